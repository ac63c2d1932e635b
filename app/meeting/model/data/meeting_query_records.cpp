/*
 * Turns the service's booked-meeting answer from JSON into records and back, and derives from a
 * record what the client shows or decides on. The response reader hands its "data" to the meeting
 * reader, which takes the keys one by one; a wrong kind anywhere, nested members included, fails
 * the whole read. The derived values are worked out from the plain fields on each call and nothing
 * is cached, so a changed field shows at once in the lock and full checks, the time text and the
 * detail page. The detail page builds on the time text and on the JSON writer.
 */
#include "app/meeting/model/data/meeting_query_records.h"

#include <QDateTime>

#include "app/l10n/s.h"
#include "app/meeting/model/report/meeting_log.h"

using namespace model_json;

namespace {

// The whole text as an integer; none for "" or anything left over.
std::optional<int64_t> wholeInteger(const std::string& text) {
  // The size check below catches a partly numeric text: for "12a" std::stoll stops after 2 of 3
  // characters, so the result is none rather than 12. A text with no number at the front, or one
  // beyond 64 bits, makes std::stoll throw, which the catch turns into none as well. Leading
  // blanks and a sign are accepted, as std::stoll takes them.
  if (text.empty()) return std::nullopt;
  try {
    size_t used = 0;
    const int64_t n = std::stoll(text, &used);
    if (used == text.size()) return n;
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

// "0" audio, "2" video, anything else unknown; numbers count by their text.
ConfEntryMediaType entryMediaTypeOf(const Json& map) {
  // The type comes in under "actual_media_type", a different key from the one toJson writes. Text
  // and number forms are brought to one text first, so "2" and 2 both give video, while "1" or an
  // absent key gives unknown.
  const Json* v = setValue(map, "actual_media_type");
  if (!v) return ConfEntryMediaType::unknown;
  const std::string text = v->is_string() ? v->get<std::string>() : textForm(*v);
  if (text == "0") return ConfEntryMediaType::audio;
  if (text == "2") return ConfEntryMediaType::video;
  return ConfEntryMediaType::unknown;
}

// A closed meeting (status 0 or 4) is neither locked nor full; one without a
// status is not closed.
bool isLockedOrFull(const MeetingQueryInfo& info, std::optional<int64_t> mark) {
  // The id must read as a whole number above 0, so an absent id, "0" or "abc" answers false
  // whatever the flag says. With id "123", status 1 and mark 1 the answer is true; with status 4
  // it is false. Comparing an absent optional with a number is false, which lets a missing status
  // pass the closed check and makes a missing mark count as not set.
  const auto id = info.confIdValue();
  if (!id || *id <= 0) return false;
  if (info.confStatus == 0 || info.confStatus == 4) return false;
  return mark == 1;
}

std::string twoDigits(int value) { return (value < 10 ? "0" : "") + std::to_string(value); }

}  // namespace

// The kind of the whole value is checked first, so that something other than a map is reported
// under "data" and not under the first key read. The key names passed to asList and asString serve
// the same end: they name the culprit in the error.
MeetingQueryInfo MeetingQueryInfo::fromJson(const Json& map) {
  asMap(map, "data");
  MeetingQueryInfo info;
  info.confId = optString(map, "conf_id");
  info.confClass = optInt(map, "conf_class");
  info.status = optInt(map, "status");
  info.uriSign = optString(map, "uri_sign");
  info.subject = optString(map, "subject");
  info.flag = optInt(map, "flag");
  info.confStatus = optInt(map, "conf_status");
  info.confFlag = optInt(map, "conf_flag");
  info.confFull = optInt(map, "conf_full");
  info.appointmentId = optInt(map, "appointment_id");
  info.eventId = optString(map, "event_id");
  info.recurrenceId = optString(map, "recurrence_id");
  info.id = optInt(map, "id");
  info.uuid = optString(map, "uuid");
  info.invitationUrl = optString(map, "invitation_url");
  info.bookingStartTime = optInt(map, "booking_start_time");
  info.bookingEndTime = optInt(map, "booking_end_time");
  info.confType = optInt(map, "conf_type");
  info.linkEncrypt = optInt(map, "link_encrypt");
  info.pin = optString(map, "pin");
  info.location = optString(map, "location");
  info.body = optString(map, "body");
  info.bodyType = optString(map, "body_type");
  // The list is a plain vector, so an absent key and an empty list look the same afterwards, and
  // toJson writes an empty list for both.
  if (const Json* numbers = setValue(map, "invitation_pstn")) {
    for (const Json& number : asList(*numbers, "invitation_pstn"))
      info.invitationPstn.push_back(asString(number, "invitation_pstn"));
  }
  if (const Json* members = setValue(map, "conf_members")) {
    // The vector is created before the loop so that an empty list stays present: toJson then
    // writes "conf_members" as an empty list, whereas an absent one leaves the key out.
    info.confMembers.emplace();
    for (const Json& member : asList(*members, "conf_members"))
      info.confMembers->push_back(BookingMember::fromJson(member));
  }
  info.bookingCreateTime = optInt(map, "booking_create_time");
  info.bookingExpireTime = optInt(map, "booking_expire_time");
  info.confTopicId = optInt(map, "conf_topic_id");
  info.confMediaType = optInt(map, "conf_media_type");
  info.confSid = optString(map, "conf_sid");
  info.confMeeting = optInt(map, "conf_meeting");
  if (const Json* organizer = setValue(map, "organizer"))
    info.organizer = BookingMember::fromJson(*organizer);
  info.type = optInt(map, "type");
  info.entryMediaType = entryMediaTypeOf(map);
  return info;
}

// Keys and kinds mirror fromJson apart from the entry media type. A new field has to be added in
// both places, or it is lost when a record is written out; the detail page also passes this map on
// as its "data".
Json MeetingQueryInfo::toJson() const {
  Json j = Json::object();
  j["id"] = intOrNull(id);
  j["conf_id"] = stringOrNull(confId);
  j["conf_class"] = intOrNull(confClass);
  j["status"] = intOrNull(status);
  j["uri_sign"] = stringOrNull(uriSign);
  j["invitation_url"] = stringOrNull(invitationUrl);
  j["link_encrypt"] = intOrNull(linkEncrypt);
  j["invitation_pstn"] = invitationPstn;
  j["pin"] = stringOrNull(pin);
  j["recurrence_id"] = stringOrNull(recurrenceId);
  j["conf_type"] = intOrNull(confType);
  j["conf_status"] = intOrNull(confStatus);
  j["conf_flag"] = intOrNull(confFlag);
  if (confMembers) {
    Json members = Json::array();
    for (const auto& m : *confMembers) members.push_back(m.toJson());
    j["conf_members"] = std::move(members);
  }
  j["conf_full"] = intOrNull(confFull);
  j["conf_topic_id"] = intOrNull(confTopicId);
  j["conf_media_type"] = intOrNull(confMediaType);
  j["conf_sid"] = stringOrNull(confSid);
  j["conf_meeting"] = intOrNull(confMeeting);
  j["uuid"] = stringOrNull(uuid);
  if (organizer) j["organizer"] = organizer->toJson();
  j["subject"] = stringOrNull(subject);
  j["type"] = intOrNull(type);
  j["flag"] = intOrNull(flag);
  j["booking_create_time"] = intOrNull(bookingCreateTime);
  j["booking_start_time"] = intOrNull(bookingStartTime);
  j["booking_end_time"] = intOrNull(bookingEndTime);
  j["booking_expire_time"] = intOrNull(bookingExpireTime);
  j["appointment_id"] = intOrNull(appointmentId);
  j["event_id"] = stringOrNull(eventId);
  j["location"] = stringOrNull(location);
  j["body"] = stringOrNull(body);
  j["body_type"] = stringOrNull(bodyType);
  j["conf_entry_media_type"] = wireValue(entryMediaType);
  return j;
}

// Keeps the id as text in the record and converts on demand, so an id that is no integer still
// reads and writes unchanged and only the numeric checks treat it as missing.
std::optional<int64_t> MeetingQueryInfo::confIdValue() const {
  return confId ? wholeInteger(*confId) : std::nullopt;
}

bool MeetingQueryInfo::isConfLocked() const { return isLockedOrFull(*this, confFlag); }
bool MeetingQueryInfo::isConfFull() const { return isLockedOrFull(*this, confFull); }

std::optional<std::string> MeetingQueryInfo::getShowTimeText() const {
  if (!bookingStartTime || !bookingEndTime) {
    // When both times are missing, the line names the start, since that is tested first.
    MeetingLog::waring("MeetingQueryInfo", MeetingContext::normal,
                       std::string("getShowTimeText error ") +
                           (bookingStartTime ? "no booking_end_time" : "no booking_start_time"));
    return std::nullopt;
  }
  const QDateTime start = QDateTime::fromSecsSinceEpoch(*bookingStartTime);
  const QDateTime end = QDateTime::fromSecsSinceEpoch(*bookingEndTime);
  // Seconds too large for a QDateTime give an invalid one without usable date or time parts, so
  // the text is given up here instead of being built from them.
  if (!start.isValid() || !end.isValid()) {
    MeetingLog::waring("MeetingQueryInfo", MeetingContext::normal,
                       "getShowTimeText error a booked time out of range");
    return std::nullopt;
  }
  // Month and day go out without padding, hours and minutes with two digits: 5 March 2024, 09:05
  // to 10:00, gives "2024-3-5 09:05-10:00". The date is the start's alone; the end adds just its
  // time of day.
  const QDate day = start.date();
  return std::to_string(day.year()) + "-" + std::to_string(day.month()) + "-" +
         std::to_string(day.day()) + " " + twoDigits(start.time().hour()) + ":" +
         twoDigits(start.time().minute()) + "-" + twoDigits(end.time().hour()) + ":" +
         twoDigits(end.time().minute());
}

// Fills each gap with something the page can show, except for the link and the displayed id, which
// stay null when absent.
Json MeetingQueryInfo::getDetailPageInfo() const {
  std::string phones;
  for (size_t i = 0; i < invitationPstn.size(); ++i) {
    // The break goes before each number but the first, so there is none at the end, and an empty
    // list gives an empty text.
    if (i > 0) phones += "\n";
    phones += invitationPstn[i];
  }
  Json page = Json::object();
  // An absent flag compares unequal to 1 and so counts as not encrypted.
  page["encrypt"] = linkEncrypt == 1;
  page["subject"] = subject.value_or("");
  page["time"] = getShowTimeText().value_or("");
  // The fallback applies to an absent location only; a location that is present but empty stays
  // empty.
  page["location"] = location ? *location : S().remote_conference();
  // The condition covers both parts: a body must exist and be marked "TEXT". A body marked "HTML",
  // or one without a type, shows as "-".
  page["body"] = body && bodyType == "TEXT" ? *body : "-";
  page["urlStr"] = stringOrNull(invitationUrl);
  // The page's id is the pin, the number meant for users, and not conf_id.
  page["confIdStr"] = stringOrNull(pin);
  page["phoneStr"] = phones;
  page["data"] = toJson();
  return page;
}

MeetingQueryResponse MeetingQueryResponse::fromJson(const Json& map) {
  asMap(map, "response");
  MeetingQueryResponse r;
  r.code = optInt(map, "code");
  r.msg = optString(map, "msg");
  // Without "data" the field stays none, so a caller has to test it before use even when a code is
  // present. toJson leaves the key out again in that case, while an absent code or msg is written
  // as null.
  if (const Json* d = setValue(map, "data")) r.data = MeetingQueryInfo::fromJson(*d);
  return r;
}

Json MeetingQueryResponse::toJson() const {
  Json j = Json::object();
  j["code"] = intOrNull(code);
  j["msg"] = stringOrNull(msg);
  if (data) j["data"] = data->toJson();
  return j;
}
