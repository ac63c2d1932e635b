#pragma once
// The booked meeting over HTTP: look it up by conference id, dial-in PIN or
// invitation signature, join it by its id, read its attendees and the
// documents and summary of its appointment. Stateless; every method
// completes with the reply record, or none for an HTTP status other than 200.
//
// Failures of URL resolution, of the HTTP client and of reading the reply
// reach the caller, except for the attendee list (logged, none).
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>
#include <string>

#include "app/meeting/model/data/book_meeting_records.h"
#include "app/meeting/model/data/meeting_enums.h"
#include "app/meeting/model/data/meeting_query_records.h"
#include "app/services/host_api/host_api_records.h"

class BookMeetingHttpChannel {
 public:
  static constexpr char kTag[] = "BookMeetingHttpChannel";

  // {"user": base user map of the current user, "user_agent": the UA map}.
  static QCoro::Task<Json> getBaseParams();
  // "uid", "corp_id" (0 when unknown), "name", "email", "phone".
  static Json getBaseUser(const User& user);
  // "plat" "mac", "multi_ver" "9.8", "version": at most four dotted parts.
  static Json getBaseUA(const std::string& version);

  static QCoro::Task<std::optional<MeetingQueryResponse>> queryMeetingInfoByCid(
      int64_t cid, int64_t confClass, ConfEntryMediaType entryMediaType,
      std::optional<User> organizer = std::nullopt);
  static QCoro::Task<std::optional<BookMeetingJoinResponse>> joinMeetingById(std::string id,
                                                                             MediaType mediaType);
  static QCoro::Task<std::optional<MeetingQueryResponse>> queryMeetingInfoByPin(
      std::string pin, std::string recurrenceId);
  static QCoro::Task<std::optional<MeetingQueryResponse>> queryMeetingInfo(std::string uriSign);
  static QCoro::Task<std::optional<MeetingQueryResponse>> queryMeetingInfoByInvitationId(
      std::string id) {
    return queryMeetingInfo(std::move(id));
  }
  // Never fails: every failure is logged and gives none.
  static QCoro::Task<std::optional<BookMeetingAttendeeResponse>> queryMeetingAttendeesById(
      std::string cid, std::string id);
  // GET on the work server; "event_id" is "null" without an event id.
  static QCoro::Task<std::optional<BookMeetingDocResponse>> queryMeetingFileAndSummaryInfo(
      int64_t appointmentId, std::optional<std::string> eventId, std::string recurrenceId);
};
