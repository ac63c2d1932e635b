#include "webproxy/vqasv_foundation/vqasv_run_time.h"

#include <mutex>

namespace webproxy {

namespace rt = foundation::runtime;

void VQASVRunTime::replaceClassSelWithClassWithSEL(rt::Class* cls, const std::string& sel,
                                                   rt::Class* other, const std::string& otherSel) {
  replaceClassSelWithClassWithSELIsClassMethod(cls, sel, other, otherSel, false);
}

void VQASVRunTime::replaceClassSelWithClassWithSELIsClassMethod(rt::Class* cls,
                                                                const std::string& sel,
                                                                rt::Class* other,
                                                                const std::string& otherSel,
                                                                bool isClassMethod) {
  if (!cls || sel.empty() || !other || otherSel.empty()) return;
  static std::mutex exchangeLock;
  std::lock_guard guard(exchangeLock);
  auto get = [&](rt::Class& c, const std::string& s) {
    return isClassMethod ? rt::class_getClassMethod(c, s) : rt::class_getInstanceMethod(c, s);
  };
  auto target = get(*cls, sel);
  auto replacement = get(*other, otherSel);
  if (!target || !replacement) return;
  if (!rt::class_addMethod(*cls, otherSel, replacement->imp, target->types, isClassMethod)) {
    // The class has that selector already: it takes the replacement's code.
    auto own = get(*cls, otherSel);
    rt::method_setImplementation(*own, replacement->imp);
    if (sel == otherSel) return;
  }
  rt::method_exchangeImplementations(*target, *get(*cls, otherSel));
}

}  // namespace webproxy
