/*
 * Turns the booked-meeting answer into typed records and back into JSON. Reading goes from the
 * outside in: the list result reads its meetings, and a meeting reads its members; writing follows
 * the same nesting. Meetings and the list result keep their keys and write null for an absent
 * value, while a member leaves the key out.
 */
#include "app/casting/model/book_calendar_info.h"

#include "app/casting/model/json_lists.h"
#include "app/services/convert_utils.h"

namespace {

using Json = nlohmann::ordered_json;
using C = ConvertUtils;

template <typename T>
Json orNull(const std::optional<T>& v) {
  return v ? Json(*v) : Json(nullptr);
}

using casting_json::listOf;

}  // namespace

MemberInBookingMeeting MemberInBookingMeeting::fromJson(const Json& json) {
  // Values are matched to fields by position, so this order has to follow the declaration: status,
  // plat, uid, reason. Swapping uid and reason would still compile, as both are integers.
  return {C::memberAsT<int64_t>(json, "status"), C::memberAsT<std::string>(json, "plat"),
          C::memberAsT<int64_t>(json, "uid"), C::memberAsT<int64_t>(json, "reason")};
}

Json MemberInBookingMeeting::toJson() const {
  Json out = Json::object();
  if (status) out["status"] = *status;
  if (plat) out["plat"] = *plat;
  if (uid) out["uid"] = *uid;
  if (reason) out["reason"] = *reason;
  return out;
}

BookCalendarInfo BookCalendarInfo::fromJson(const Json& json) {
  BookCalendarInfo b;
  b.id = C::memberAsT<int64_t>(json, "id");
  b.masterId = C::memberAsT<int64_t>(json, "masterId");
  b.subject = C::memberAsT<std::string>(json, "subject");
  b.videoUrl = C::memberAsT<std::string>(json, "videoUrl");
  b.start = C::memberAsT<int64_t>(json, "start");
  // A value that is no list leaves locations absent, while an empty list gives a present but empty
  // one. Entries without a text form are dropped, so the result can be shorter than the input.
  if (const auto list = C::memberAsT<Json>(json, "locations"); list && list->is_array()) {
    b.locations.emplace();
    for (const auto& name : *list)
      if (auto text = C::asT<std::string>(name)) b.locations->push_back(*text);
  }
  b.confClass = C::memberAsT<std::string>(json, "confClass");
  b.recurrenceId = C::memberAsT<int64_t>(json, "recurrenceId");
  b.inviteId = C::memberAsT<std::string>(json, "inviteId");
  b.confId = C::memberAsT<int64_t>(json, "confId");
  b.bzStatus = C::memberAsT<int64_t>(json, "bzStatus");
  b.eventId = C::memberAsT<std::string>(json, "eventId");
  b.pin = C::memberAsT<std::string>(json, "pin");
  b.end = C::memberAsT<int64_t>(json, "end");
  b.organizer = C::memberAsT<int64_t>(json, "organizer");
  b.members = listOf<MemberInBookingMeeting>(json, "members");
  return b;
}

Json BookCalendarInfo::toJson() const {
  // Starts as null and becomes a list once members is present. A meeting with an empty member list
  // therefore writes [], and one without a list writes null.
  Json members = nullptr;
  if (this->members) {
    members = Json::array();
    for (const auto& m : *this->members) members.push_back(m.toJson());
  }
  return {{"id", orNull(id)},           {"masterId", orNull(masterId)},   {"subject", orNull(subject)},
          {"videoUrl", orNull(videoUrl)}, {"start", orNull(start)},       {"locations", orNull(locations)},
          {"confClass", orNull(confClass)}, {"recurrenceId", orNull(recurrenceId)},
          {"inviteId", orNull(inviteId)}, {"confId", orNull(confId)},     {"bzStatus", orNull(bzStatus)},
          {"eventId", orNull(eventId)},   {"pin", orNull(pin)},           {"end", orNull(end)},
          {"organizer", orNull(organizer)}, {"members", members}};
}

QueryBookCalendarListResult QueryBookCalendarListResult::fromJson(const Json& json) {
  return {C::memberAsT<std::string>(json, "msg"), listOf<BookCalendarInfo>(json, "data"),
          C::memberAsT<int64_t>(json, "code")};
}

Json QueryBookCalendarListResult::toJson() const {
  // Keeps an absent list (null) apart from an answer with no meetings ([]).
  Json list = nullptr;
  if (data) {
    list = Json::array();
    for (const auto& b : *data) list.push_back(b.toJson());
  }
  return {{"msg", orNull(msg)}, {"data", list}, {"code", orNull(code)}};
}
