/*
 * Answers two system values by name, taking an environment setting first and the build target or
 * the firmware after it. sysctl_by_name picks the source, and copy_out applies one size protocol
 * to both, so a caller may ask for the length, then for the bytes. Nothing is kept between the
 * calls: a setting changed in between can change the length.
 */
#include "platform/sysctl/sysctl_values.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>

namespace velacord::platform {
namespace {

constexpr int32_t kCpuTypeIntel = 7;
constexpr int32_t kCpuTypeArm = 12;

int32_t cpu_type() {
  if (const char* setting = std::getenv("VELACORD_HW_CPUTYPE")) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(setting, &end, 10);
    // The whole text must be a number that fits 32 bits: an empty text, "7x" or "3000000000" falls
    // through to the family the build targets.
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

// The first line of a firmware file, without trailing blanks and NULs.
std::optional<std::string> firmware_text(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  if (!in || !std::getline(in, line)) return std::nullopt;
  // The device tree ends its model with a NUL, which would otherwise count as part of the name.
  while (!line.empty() && (line.back() == '\0' || line.back() == ' ' || line.back() == '\r'))
    line.pop_back();
  if (line.empty()) return std::nullopt;
  return line;
}

std::optional<std::string> hw_model() {
  if (const char* setting = std::getenv("VELACORD_HW_MODEL")) return std::string(setting);
  for (const char* path : {"/sys/class/dmi/id/product_name", "/sys/firmware/devicetree/base/model"})
    if (auto text = firmware_text(path)) return text;
  return std::nullopt;
}

int copy_out(const void* bytes, size_t size, void* value, size_t* length) {
  if (value == nullptr) {
    *length = size;
    return 0;
  }
  if (*length < size) return -1;
  std::memcpy(value, bytes, size);
  *length = size;
  return 0;
}

}  // namespace

int sysctl_by_name(const char* name, void* value, size_t* length) {
  if (name == nullptr || length == nullptr) return -1;
  if (std::strcmp(name, "hw.cputype") == 0) {
    const int32_t type = cpu_type();
    return copy_out(&type, sizeof type, value, length);
  }
  if (std::strcmp(name, "hw.model") == 0) {
    const auto model = hw_model();
    if (!model) return -1;
    // size() + 1 takes in the terminating NUL, so "AB" has length 3.
    return copy_out(model->c_str(), model->size() + 1, value, length);
  }
  return -1;
}

}  // namespace velacord::platform
