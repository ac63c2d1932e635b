#pragma once
// How the RTC wrappers write values into their log lines, and the user names
// of the engine read as uids.
#include <cstdint>
#include <optional>
#include <string>

inline std::string teklText(bool b) { return b ? "true" : "false"; }
inline std::string teklText(const std::optional<int64_t>& v) {
  return v ? std::to_string(*v) : "null";
}

// An empty name is 0; a name that is not a decimal integer throws
// RtcAnswerTypeError.
int64_t uidFromName(const std::string& name);
