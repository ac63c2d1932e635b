#pragma once
// The booked-meeting query answer: "code", "msg" and the meeting as "data".
// Absent keys leave their fields absent; a value of another kind fails the
// reading with a MeetingTypeError naming the key.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/meeting/model/data/book_meeting_records.h"
#include "app/meeting/model/data/meeting_enums.h"
#include "app/meeting/model/data/model_json.h"

struct MeetingQueryInfo {
  // "conf_id": the conference id as the service writes it.
  std::optional<std::string> confId;
  std::optional<int64_t> confClass;
  // 0: the invitation is no longer valid.
  std::optional<int64_t> status;
  std::optional<std::string> uriSign;
  std::optional<std::string> subject;
  // 1: the meeting has ended.
  std::optional<int64_t> flag;
  std::optional<int64_t> confStatus;
  // 1: locked.
  std::optional<int64_t> confFlag;
  // 1: full.
  std::optional<int64_t> confFull;
  std::optional<int64_t> appointmentId;
  std::optional<std::string> eventId;
  std::optional<std::string> recurrenceId;
  std::optional<int64_t> id;
  std::optional<std::string> uuid;
  std::optional<std::string> invitationUrl;
  // "booking_start_time": the booked start in seconds since the epoch.
  std::optional<int64_t> bookingStartTime;
  std::optional<int64_t> bookingEndTime;
  std::optional<int64_t> bookingCreateTime;
  std::optional<int64_t> bookingExpireTime;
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
  std::optional<std::vector<BookingMember>> confMembers;
  std::optional<int64_t> confTopicId;
  std::optional<int64_t> confMediaType;
  std::optional<std::string> confSid;
  std::optional<int64_t> confMeeting;
  std::optional<BookingMember> organizer;
  std::optional<int64_t> type;
  ConfEntryMediaType entryMediaType = ConfEntryMediaType::unknown;

  static MeetingQueryInfo fromJson(const Json& map);
  // The conference id's integer value; none when it is absent or no integer.
  std::optional<int64_t> confIdValue() const;
  // The keys in their fixed order, absent values as null ("conf_members" and
  // "organizer" only when present); the entry media type goes out as
  // "conf_entry_media_type".
  Json toJson() const;
  // A real conference (an id above 0), not closed (status neither 0 nor 4),
  // whose lock (or full) flag is 1.
  bool isConfLocked() const;
  bool isConfFull() const;
  // "yyyy-M-d HH:mm-HH:mm" in local time from the booked start and end; none
  // (and a warning line) when either is missing.
  std::optional<std::string> getShowTimeText() const;
  // The detail page's map: "encrypt", "subject", "time", "location",
  // "body", "urlStr", "confIdStr", "phoneStr" and the info itself as "data".
  Json getDetailPageInfo() const;
};

struct MeetingQueryResponse {
  std::optional<int64_t> code;
  std::optional<std::string> msg;
  std::optional<MeetingQueryInfo> data;

  static MeetingQueryResponse fromJson(const Json& map);
  Json toJson() const;
};
