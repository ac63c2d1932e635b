#pragma once
// The identifiers of the booked meeting behind a conference, and the links
// of an interview meeting.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/meeting/model/data/meeting_enums.h"
#include "app/meeting/model/data/model_json.h"

struct MeetingQueryInfo;  // the booking service's answer, kept whole

class InterviewInfo {
 public:
  InterviewInfo() = default;
  // A type error without an integer "interviewType", a range error for one
  // outside the interview kinds.
  explicit InterviewInfo(const Json* map);

  std::optional<std::string> interviewUrl;
  std::optional<int64_t> resumeOwnerID;
  std::optional<std::string> publicUrl;
  std::optional<QeBMInterviewType> interviewType;
  std::optional<std::string> codingUrl;

  std::string toString() const;
};

class BookingInfo {
 public:
  std::optional<std::string> invitationId;
  std::optional<std::string> uuid;
  std::optional<int64_t> appointmentId;
  std::optional<int64_t> id;
  std::optional<int64_t> masterId;
  std::optional<int64_t> recurrenceId;
  std::optional<std::string> eventId;
  std::optional<std::string> tempEventId;
  std::optional<std::string> tempRecurrenceId;
  std::shared_ptr<InterviewInfo> interviewDetail;
  std::shared_ptr<MeetingQueryInfo> queryInfo;
  std::optional<bool> docEdited;

  std::string toString() const;
};
