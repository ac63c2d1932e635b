#pragma once
// Exchanges two methods' implementations, so one platform method can run the
// proxy's code and the proxy's selector the platform's original.
#include <string>

#include "platform/foundation/runtime.h"

namespace webproxy {

class VQASVRunTime {
 public:
  // Instance methods. Null classes or empty selectors do nothing.
  static void replaceClassSelWithClassWithSEL(foundation::runtime::Class* cls, const std::string& sel,
                                              foundation::runtime::Class* other,
                                              const std::string& otherSel);
  static void replaceClassSelWithClassWithSELIsClassMethod(foundation::runtime::Class* cls,
                                                           const std::string& sel,
                                                           foundation::runtime::Class* other,
                                                           const std::string& otherSel,
                                                           bool isClassMethod);
};

}  // namespace webproxy
