#pragma once
// The replies and requests the meeting side's HTTP channels own: the meeting
// timer list, the chat record count of a knowledge share, and the reply of
// the meeting-room search.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/devices/meeting_room.h"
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

// One page of the meeting-room search. Every field may be absent; a number
// that is not an integer or a text that is not one raises MeetingTypeError.
class ZelkMeetingSearchResult {
 public:
  std::optional<int64_t> code;
  std::optional<int64_t> elapsedTime;
  // Only when the reply has "items": one room per element, in order.
  std::optional<std::vector<MeetingRoom>> items;
  std::optional<std::string> message;
  std::optional<int64_t> page;
  std::optional<int64_t> pageSize;
  std::optional<int64_t> qTime;
  std::optional<int64_t> rows;
  std::optional<int64_t> start;
  std::optional<int64_t> total;
  std::optional<int64_t> totalPage;

  static ZelkMeetingSearchResult fromJson(const Json& json);
  // Every key under its field's name, "items" only when present.
  Json toJson() const;
};

// The reply of the meeting-room search; its "data" is the page of rooms.
class ZelkMeetingSearchResponse {
 public:
  std::optional<int64_t> code;
  std::optional<std::string> message;
  std::optional<ZelkMeetingSearchResult> data;
  std::optional<int64_t> durationTime;
  std::optional<std::string> qid;
  std::optional<std::string> query;

  // Same rules as the page; "data" is read only when the reply has it.
  static ZelkMeetingSearchResponse fromJson(const Json& json);
  // Every key under its field's name, "data" only when present.
  Json toJson() const;
};
