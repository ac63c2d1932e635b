#pragma once
// The replies and requests the meeting side's HTTP channels own: the meeting
// timer list, and the chat record count of a knowledge share.
#include <cstdint>
#include <optional>
#include <string>

#include "app/meeting/model/data/conf_timer_entity.h"
#include "app/meeting/model/data/model_json.h"

class ZelkConfTimerListResponse {
 public:
  std::optional<int64_t> code;
  std::optional<std::string> msg;
  std::optional<TimerListData> data;

  // A body that is not a map is logged ("TimerBean") and leaves every field
  // absent; a field of the wrong kind raises MeetingTypeError.
  static ZelkConfTimerListResponse fromJson(const Json& body);
  // "code" and "msg" always, "data" only when present.
  Json toJson() const;
};

struct ZelkLumShareGetChatRecordListRequest {
  std::string token;
  int64_t pageSize = 0;
  Json toJson(int64_t rlId) const;
};

class QeBMLumShareGetChatRecordListResponse {
 public:
  int64_t total = 0;
  // "code" (integer), "msg" and "en_msg" (texts) must have their kinds when
  // present, else MeetingTypeError; they are not kept.
  static QeBMLumShareGetChatRecordListResponse fromJson(const Json& body);
  std::string toString() const;
};
