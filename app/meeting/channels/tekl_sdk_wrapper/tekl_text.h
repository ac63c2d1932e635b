#pragma once
// How the RTC wrappers write values into their log lines.
#include <cstdint>
#include <optional>
#include <string>

inline std::string teklText(bool b) { return b ? "true" : "false"; }
inline std::string teklText(const std::optional<int64_t>& v) {
  return v ? std::to_string(*v) : "null";
}
