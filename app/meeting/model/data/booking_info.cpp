/*
 * Reads the links of an interview meeting from JSON and prints them, together with the booking's
 * identifiers, as one line of text. Unset values are printed as "null".
 */
#include "app/meeting/model/data/booking_info.h"

using namespace model_json;

namespace {
std::string show(const std::optional<std::string>& v) { return v ? *v : "null"; }
std::string show(const std::optional<int64_t>& v) { return v ? std::to_string(*v) : "null"; }
}  // namespace

InterviewInfo::InterviewInfo(const Json* map) {
  // No map, or a null one, leaves every field unset without an error; the type is demanded only of
  // a map that is there.
  if (!map || map->is_null()) return;
  interviewUrl = optString(*map, "resumeUrl");
  resumeOwnerID = optInt(*map, "resumeUrlOwner");
  publicUrl = optString(*map, "publicInterviewUrl");
  codingUrl = optString(*map, "codingUrl");
  const Json* type = setValue(*map, "interviewType");
  if (!type) throw MeetingTypeError("\"interviewType\": expected integer, got null");
  // The number is a position in the enum, so the order of QeBMInterviewType is part of the wire
  // format.
  interviewType = enumFromPosition<QeBMInterviewType>(asInt(*type, "interviewType"));
}

std::string InterviewInfo::toString() const {
  return "InterviewInfo{interviewUrl: " + show(interviewUrl) +
         ", resumeOwnerID: " + show(resumeOwnerID) + ", publicUrl: " + show(publicUrl) +
         ", interviewType: " + enumText(interviewType) + ", codingUrl: " + show(codingUrl) + "}";
}

std::string BookingInfo::toString() const {
  // invitationId, uuid, queryInfo and docEdited do not appear in this text.
  return "BookingInfo{appointmentId: " + show(appointmentId) + ", id: " + show(id) +
         ", masterId: " + show(masterId) + ", recurrenceId: " + show(recurrenceId) +
         ", eventId: " + show(eventId) + ", tempEventId: " + show(tempEventId) +
         ", tempRecurrenceId: " + show(tempRecurrenceId) +
         ", interviewDetail: " + (interviewDetail ? interviewDetail->toString() : "null") + "}";
}
