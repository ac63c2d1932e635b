/*
 * Turns the booking service's JSON answers into records and back. The join and document records
 * read strictly, so a value of the wrong kind is a type error, while the attendee record converts
 * what it can and falls back to defaults. A response's fromJson hands the whole map to the
 * envelope's read, which passes "data" on to the fromJson of its own record. Writing does not
 * mirror reading exactly: some values go out under another key, and some unset ones go out as a
 * default.
 */
#include "app/meeting/model/data/book_meeting_records.h"

#include <array>

using namespace model_json;

namespace {
// The index is the number on the wire, so "android" is 4 and "cisco" is 10. Inserting or
// reordering names would change what the numbers mean, both here and in platMap.
const std::array<const char*, 11> kPlatforms = {"unknown", "webim",  "pc",   "mac",
                                                "android", "iphone", "mini", "mrlon",
                                                "pstn",    "mrlat",  "cisco"};

// Joins the key lookup and the text conversion, so the attendee fields below share one lenient way
// of reading.
std::optional<std::string> lenientText(const Json& map, const char* key) {
  return lenientString(setValue(map, key));
}
}  // namespace

BookingMember BookingMember::fromJson(const Json& map) {
  // The check covers the element itself; the four keys are optional, so an empty map gives a
  // member with nothing set.
  asMap(map, "members");
  BookingMember m;
  m.uid = optString(map, "uid");
  m.name = optString(map, "name");
  m.email = optString(map, "email");
  m.phone = optString(map, "phone");
  return m;
}

Json BookingMember::toJson() const {
  Json j = Json::object();
  j["uid"] = stringOrNull(uid);
  j["name"] = stringOrNull(name);
  j["email"] = stringOrNull(email);
  j["phone"] = stringOrNull(phone);
  return j;
}

std::string BookMeetingAttendeeInfo::_parsePlatInt2String(std::optional<int64_t> number) {
  // The upper bound is exclusive: 10 gives "cisco", while 11, -1 and an absent number give
  // "unknown".
  if (!number || *number < 0 || *number >= int64_t(kPlatforms.size())) return "unknown";
  return kPlatforms[size_t(*number)];
}

int64_t BookMeetingAttendeeInfo::_parsePlatString2Int(
    const std::optional<std::string>& plat) const {
  // The answer depends on platMap, which fromJson fills; while that map is empty, every name gives
  // 0. An unlisted name also gives 0, the number of "unknown".
  if (!plat) return 0;
  auto it = platMap.find(*plat);
  return it == platMap.end() ? 0 : it->second;
}

MemberPtr BookMeetingAttendeeInfo::_conferenceMemberFromMap(const Json& map) const {
  auto m = ConferenceMember::create(0, std::string(), "");
  m->uid = lenientInt(setValue(map, "uid")).value_or(0);
  m->phone = lenientText(map, "phone");
  auto phoneType = lenientText(map, "phone_type");
  // The comparison is made on text after the conversion, and whatever is neither "0" nor "1", an
  // absent value included, ends up as voip.
  m->phoneType = phoneType == "0"   ? MediaPhoneType::landline
                 : phoneType == "1" ? MediaPhoneType::mobile
                                    : MediaPhoneType::voip;
  auto callType = lenientText(map, "call_type");
  m->callType = callType == "1"   ? MediaCallPhoneType::phoneContact
                : callType == "2" ? MediaCallPhoneType::mobile
                                  : MediaCallPhoneType::voip;
  m->plat = _parsePlatInt2String(lenientInt(setValue(map, "plat_type")));
  m->account = lenientText(map, "user_name");
  // The role is compared as a whole number, not as a bit mask, so 129 would not make a host; an
  // absent role compares unequal.
  m->isHost = lenientInt(setValue(map, "role")) == 128;
  m->isCreator = lenientText(map, "creator") == "1";
  m->personType = parseValue<MeetingPersonType>(lenientText(map, "person_type"));
  m->name = lenientText(map, "nick_name").value_or("");
  std::string shown = lenientText(map, "display_name").value_or("");
  m->displayName = shown;
  m->roomId = lenientText(map, "room_id");
  m->isAnonymous = lenientInt(setValue(map, "anonymous")) == 1;
  // An empty room id becomes an absent one, and such a member leaves here without a roomInfo. The
  // name fallback below therefore reaches only members with a room: without one, an empty
  // "nick_name" stays an empty name.
  if (!m->roomId || m->roomId->empty()) {
    m->roomId.reset();
    return m;
  }
  if (m->name.empty()) m->name = shown;
  auto room = std::make_shared<ConferenceRoom>();
  room->roomId = *m->roomId;
  room->name = m->name;
  room->location = "";
  // This number is what Conference::getMemberByRoom compares with a member's phone, so it has to
  // be the same text.
  if (m->isCisco()) room->ciscoNum = m->phone;
  m->roomInfo = room;
  return m;
}

Json BookMeetingAttendeeInfo::_conferenceMemberToMap(const ConferenceMember& m) const {
  Json j = Json::object();
  j["uid"] = m.uid;
  j["phone"] = stringOrNull(m.phone);
  j["phone_type"] = wireValue(m.phoneType);
  j["call_type"] = wireValue(m.callType);
  j["plat_type"] = _parsePlatString2Int(m.plat);
  j["user_name"] = stringOrNull(m.account);
  // Only the host flag survives reading, so a role other than 128 goes back as 0.
  j["role"] = m.isHost ? 128 : 0;
  j["creator"] = m.isCreator ? 1 : 0;
  j["person_type"] = wireValue(m.personType);
  j["name"] = m.name;
  j["display_name"] = m._getShowName();
  j["room_id"] = stringOrNull(m.roomId);
  return j;
}

BookMeetingAttendeeInfo BookMeetingAttendeeInfo::fromJson(const Json& map) {
  BookMeetingAttendeeInfo info;
  // Builds the reverse of kPlatforms, "pc" to 2 for example. It belongs to the record because
  // _parsePlatString2Int needs it when the record is written.
  for (size_t i = 0; i < kPlatforms.size(); ++i) info.platMap[kPlatforms[i]] = int64_t(i);
  static const Json kEmpty = Json::object();
  // A value that is no map is read as an empty one instead of failing. The empty map is static, so
  // the reference stays valid.
  const Json& m = map.is_object() ? map : kEmpty;
  info.confId = lenientInt(setValue(m, "conf_id"));
  info.havePermissionSee = lenientInt(setValue(m, "have_permission_see"));
  auto readList = [&](const char* key, std::optional<std::vector<MemberPtr>>& field) {
    const Json* v = setValue(m, key);
    // No value, or one that is no array, leaves the field unset, while an empty array gives a list
    // that is set but empty. toJson writes both as an empty array.
    if (!v || !v->is_array()) return;
    field.emplace();
    for (const auto& element : *v) {
      // Null elements are dropped, but another element that is no map still becomes a member, read
      // from the empty map: [null, 5, {}] gives two members.
      if (element.is_null()) continue;
      field->push_back(info._conferenceMemberFromMap(element.is_object() ? element : kEmpty));
    }
  };
  readList("attendee_in_meeting", info.attendeeInMeeting);
  readList("get_member", info.getMember);
  return info;
}

Json BookMeetingAttendeeInfo::toJson() const {
  Json j = Json::object();
  j["conf_id"] = intOrNull(confId);
  j["have_permission_see"] = intOrNull(havePermissionSee);
  auto writeList = [&](const std::optional<std::vector<MemberPtr>>& list) {
    Json out = Json::array();
    if (list) {
      for (const auto& member : *list) out.push_back(_conferenceMemberToMap(*member));
    }
    return out;
  };
  j["attendee_in_meeting"] = writeList(attendeeInMeeting);
  j["get_member"] = writeList(getMember);
  return j;
}

BookMeetingJoinInfo BookMeetingJoinInfo::fromJson(const Json& map) {
  asMap(map, "data");
  BookMeetingJoinInfo info;
  info.uid = optString(map, "uid");
  info.confId = optString(map, "conf_id");
  info.topicId = optInt(map, "topic_id");
  info.mediaType = optInt(map, "media_type");
  info.confType = optInt(map, "conf_type");
  info.uuid = optString(map, "uuid");
  info.sid = optString(map, "sid");
  // Without a member list the field stays unset, and toJson then leaves the key out, whereas it
  // writes the other unset values as null.
  if (const Json* list = setValue(map, "members")) {
    info.members.emplace();
    for (const auto& element : asList(*list, "members")) {
      info.members->push_back(BookingMember::fromJson(element));
    }
  }
  info.newCreated = optInt(map, "new_created");
  info.encrypt = optInt(map, "encrypt");
  // Kept in whatever kind it arrives; an absent key becomes null, so toJson has a value to write.
  info.recurrenceId = map.contains("recurrence_id") ? map["recurrence_id"] : Json(nullptr);
  // An absent key takes the text "null", which falls through to unknown together with every text
  // other than "0" and "2".
  std::string media =
      map.contains("actual_media_type") ? textForm(map["actual_media_type"]) : "null";
  info.entryMediaType = media == "0"   ? ConfEntryMediaType::audio
                        : media == "2" ? ConfEntryMediaType::video
                                       : ConfEntryMediaType::unknown;
  return info;
}

Json BookMeetingJoinInfo::toJson() const {
  Json j = Json::object();
  j["uid"] = stringOrNull(uid);
  j["conf_id"] = stringOrNull(confId);
  j["topic_id"] = intOrNull(topicId);
  j["media_type"] = intOrNull(mediaType);
  j["conf_type"] = intOrNull(confType);
  j["uuid"] = stringOrNull(uuid);
  j["sid"] = stringOrNull(sid);
  if (members) {
    Json list = Json::array();
    for (const auto& m : *members) list.push_back(m.toJson());
    j["members"] = std::move(list);
  }
  j["new_created"] = intOrNull(newCreated);
  j["encrypt"] = intOrNull(encrypt);
  j["recurrence_id"] = recurrenceId;
  // The key differs from the "actual_media_type" that fromJson reads, so a record read back from
  // this output has an unknown entry type.
  j["conf_entry_media_type"] = wireValue(entryMediaType);
  return j;
}

BookMeetingDocInfo BookMeetingDocInfo::fromJson(const Json& map) {
  asMap(map, "data");
  BookMeetingDocInfo info;
  info.eventId = optString(map, "eventId");
  info.id = optInt(map, "id");
  info.masterId = optInt(map, "masterId");
  info.recurrenceId = optInt(map, "recurrenceId");
  info.hasMeetingSummary = optBool(map, "hasMeetingSummary");
  info.docEdited = optBool(map, "docEdited");
  info.fileCount = optInt(map, "fileCount");
  info.interviewDetail = map.contains("interviewDetail") ? map["interviewDetail"] : Json(nullptr);
  // This value must be a map once it is set, while interviewDetail above is kept whatever its
  // kind.
  if (const Json* v = setValue(map, "lumShareData")) info.lumShareData = asMap(*v, "lumShareData");
  return info;
}

Json BookMeetingDocInfo::toJson() const {
  Json j = Json::object();
  j["eventId"] = stringOrNull(eventId);
  j["id"] = intOrNull(id);
  j["masterId"] = intOrNull(masterId);
  j["recurrenceId"] = intOrNull(recurrenceId);
  j["hasMeetingSummary"] = boolOrNull(hasMeetingSummary);
  j["docEdited"] = boolOrNull(docEdited);
  j["fileCount"] = intOrNull(fileCount);
  j["interviewDetail"] = interviewDetail;
  j["lumShareData"] = lumShareData ? *lumShareData : Json(nullptr);
  return j;
}

BookMeetingAttendeeResponse BookMeetingAttendeeResponse::fromJson(const Json& map) {
  BookMeetingAttendeeResponse r;
  // Only the outer shape is strict here: the response must be a map, while "code", "msg" and the
  // attendee data are converted.
  r.read(map);
  return r;
}

BookMeetingJoinResponse BookMeetingJoinResponse::fromJson(const Json& map) {
  BookMeetingJoinResponse r;
  // Strict from the envelope down: a "code" sent as text is a type error. Without a "data" value
  // the record stays unset.
  r.read(map);
  return r;
}

BookMeetingDocResponse BookMeetingDocResponse::fromJson(const Json& map) {
  BookMeetingDocResponse r;
  r.read(map);
  return r;
}
