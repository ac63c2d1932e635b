#pragma once
// The booked-meeting query answer: "code", "msg" and the meeting as "data".
// Absent keys leave their fields absent; a value of another kind fails the
// reading with a MeetingTypeError naming the key.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/meeting/model/data/meeting_enums.h"
#include "app/meeting/model/data/model_json.h"

struct MeetingQueryInfo {
  std::optional<int64_t> confId;  // "conf_id", a number or its decimal text
  std::optional<int64_t> confClass;
  std::optional<int64_t> status;
  std::optional<std::string> uriSign;
  std::optional<std::string> subject;
  std::optional<int64_t> flag;
  std::optional<int64_t> confStatus;
  std::optional<int64_t> confFlag;
  std::optional<int64_t> confFull;
  std::optional<int64_t> appointmentId;
  std::optional<std::string> eventId;
  std::optional<std::string> recurrenceId;
  std::optional<std::string> id;
  std::optional<std::string> uuid;
  std::optional<std::string> invitationUrl;
  // "booking_start_time": the booked start in seconds, a number or its text.
  std::optional<int64_t> bookingStartTime;
  std::optional<int64_t> bookingEndTime;
  std::optional<int64_t> confType;
  // 1: the meeting is encrypted.
  std::optional<int64_t> linkEncrypt;
  // The meeting id shown to users.
  std::optional<std::string> pin;
  std::optional<std::string> location;
  // The description, plain text when "body_type" is "TEXT".
  std::optional<std::string> body;
  std::optional<std::string> bodyType;
  // Telephone join numbers; empty when the answer names none.
  std::vector<std::string> invitationPstn;
  ConfEntryMediaType entryMediaType = ConfEntryMediaType::unknown;

  static MeetingQueryInfo fromJson(const Json& map);
  Json toJson() const;
  // A real conference, not closed, whose lock (or full) flag is set.
  bool isConfLocked() const;
  bool isConfFull() const;
};

struct MeetingQueryResponse {
  std::optional<int64_t> code;
  std::optional<std::string> msg;
  std::optional<MeetingQueryInfo> data;

  static MeetingQueryResponse fromJson(const Json& map);
  Json toJson() const;
};
