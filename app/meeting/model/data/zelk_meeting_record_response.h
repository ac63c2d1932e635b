#pragma once
// The live-broadcast service's answer to creating the live stream of a
// smart recording, and the failure of that creation.
#include <cstdint>
#include <stdexcept>
#include <string>

#include "app/meeting/model/data/model_json.h"

struct ZelkMeetingRecordEntityData {
  std::string pushUrl;
};

struct ZelkMeetingRecordResponse {
  int64_t code = 0;
  std::string enMsg;
  ZelkMeetingRecordEntityData data;
  // "msg", "live_id" and "conf_id" must be texts when present; another kind
  // raises MeetingTypeError.
  static ZelkMeetingRecordResponse fromMap(const Json& map);
};

// The recording's live stream could not be created; what() names why.
class SmartRecordException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
