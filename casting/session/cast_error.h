#pragma once
// The casting kit's error objects: a domain, a negative code and the message
// under "errorInfo". They travel to delegates and callbacks; nothing here is
// thrown.
#include <cstdint>
#include <string>

namespace casting {

struct LinkError {
  std::string domain;
  int64_t code = 0;
  std::string errorInfo;

  bool operator==(const LinkError&) const = default;
};

}  // namespace casting
