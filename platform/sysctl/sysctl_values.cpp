#include "platform/sysctl/sysctl_values.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace velacord::platform {
namespace {

constexpr int32_t kCpuTypeIntel = 7;
constexpr int32_t kCpuTypeArm = 12;

int32_t cpu_type() {
  if (const char* setting = std::getenv("VELACORD_HW_CPUTYPE")) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(setting, &end, 10);
    if (end != setting && *end == '\0' && errno == 0 && value >= INT32_MIN && value <= INT32_MAX) {
      return static_cast<int32_t>(value);
    }
  }
#if defined(__x86_64__) || defined(__i386__)
  return kCpuTypeIntel;
#else
  return kCpuTypeArm;
#endif
}

}  // namespace

int sysctl_by_name(const char* name, void* value, size_t* length) {
  if (name == nullptr || value == nullptr || length == nullptr) return -1;
  if (std::strcmp(name, "hw.cputype") != 0) return -1;
  if (*length < sizeof(int32_t)) return -1;
  const int32_t type = cpu_type();
  std::memcpy(value, &type, sizeof type);
  *length = sizeof type;
  return 0;
}

}  // namespace velacord::platform
