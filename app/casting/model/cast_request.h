#pragma once
// A cast the casting logic asks the plugin for, and the current cast of the
// second casting page. Requests are keyed by cast code alone: a state event
// completes the pending call for its code through a request made from that
// code.
#include <cstddef>
#include <cstdint>
#include <string>

struct CastRequest {
  std::string castCode;
  int32_t mode = 0;  // 0 mirror, 1 extend
  // Whether the caller waits, at most 10 s, for the box's state.
  bool waitResult = true;
  bool shareAudio = false;

  bool operator==(const CastRequest& other) const { return castCode == other.castCode; }
};

namespace std {
template <>
struct hash<CastRequest> {
  size_t operator()(const CastRequest& r) const { return hash<string>{}(r.castCode); }
};
}  // namespace std

struct CastScreenInfo {
  std::string tpCode;
  std::string roomName;
  bool shareAudio = false;
};
