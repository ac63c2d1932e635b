/*
 * Converts the linkage records between JSON and typed fields. An envelope enters at
 * BaseJsonBean::fromJson, which hands each nested object to that record's own fromJson, and toJson
 * goes back the same way. Single values are read leniently through link_json, except in Organizer
 * and ShareTo, which insist on the exact kind. ConfBookingQueryResponseBean, Organizer,
 * ScreenStateEntity and QeTVFeedbackRequest write absent values as null; the other records here
 * with optional fields leave those keys out. A LinkRecordError in a nested record ends the whole
 * read, so no half-filled envelope is returned.
 */
#include "app/devices/link/linkage_records.h"

#include "app/devices/link/link_errors.h"
#include "app/devices/link/link_json.h"
#include "platform/bounded_json/bounded_json.h"

namespace device_link {
namespace {

using namespace link_json;

// An absent list writes no key at all, while an empty one writes [], so the difference survives a
// round trip.
void putMembers(Json& out, const char* key, const std::optional<std::vector<MemberEntity>>& list) {
  if (list) out[key] = listJson(*list);
}

// T needs a static fromJson. A missing or null key ends here as none, and a value of another kind
// throws in objectAt with the key in its message, so T::fromJson is called with objects only.
template <typename T>
std::optional<T> nested(const Json& map, const char* key) {
  if (const Json* object = objectAt(map, key)) return T::fromJson(*object);
  return std::nullopt;
}

// A record that is present but has no field set still writes its key: a DeviceScreenNotify without
// `enable` gives "device_screen": {}. Reading that back gives a present, empty record again.
template <typename T>
void putNested(Json& out, const char* key, const std::optional<T>& record) {
  if (record) out[key] = record->toJson();
}

// A strict text: none for missing or null, LinkRecordError for another kind.
std::optional<std::string> strictText(const Json& map, const char* key) {
  auto it = map.find(key);
  if (it == map.end() || it->is_null()) return std::nullopt;
  // A number 5 is refused here, where textAt would take its text form.
  if (!it->is_string()) throw LinkRecordError(std::string("\"") + key + "\" is not a text");
  return it->get<std::string>();
}

// Missing, null, the text "7" and the real 7.0 all throw, since is_number_integer accepts only
// whole JSON numbers. Use it for fields that have no absent state.
int64_t requiredInt(const Json& map, const char* key) {
  auto it = map.find(key);
  if (it == map.end() || !it->is_number_integer())
    throw LinkRecordError(std::string("\"") + key + "\" is not an integer");
  return it->get<int64_t>();
}

}  // namespace

ConfCreateRequestBean ConfCreateRequestBean::fromJson(const Json& map) {
  // Inside an envelope, objectAt has already made this check. It matters to callers that pass a
  // map straight to fromJson, and the name given here is what their error shows.
  requireObject(map, "conf_create_request");
  return {intAt(map, "media_type"), membersAt(map, "member_set")};
}

Json ConfCreateRequestBean::toJson() const {
  Json out = Json::object();
  putIfSet(out, "media_type", mediaType);
  putMembers(out, "member_set", memberSet);
  return out;
}

ConfCreateResponseBean ConfCreateResponseBean::fromJson(const Json& map) {
  requireObject(map, "conf_create_response");
  return {membersAt(map, "member_set")};
}

Json ConfCreateResponseBean::toJson() const {
  Json out = Json::object();
  putMembers(out, "member_set", memberSet);
  return out;
}

ConfManageRequestBean ConfManageRequestBean::fromJson(const Json& map) {
  requireObject(map, "conf_manage_request");
  ConfManageRequestBean b;
  b.action = textAt(map, "action");
  b.pageIndex = intAt(map, "page_index");
  b.enable = intAt(map, "enable");
  // This is a text in requests and notifies, but ConfManageResponseBean reads the same key as a
  // real, so the value cannot be passed between the records without a conversion.
  b.size = textAt(map, "size");
  b.memberSet = membersAt(map, "member_set");
  // The reals are the strict part of this record: an unreadable `x`, `y` or `imid` throws and the
  // request is lost, while an unreadable `enable` merely becomes none.
  b.x = realAt(map, "x");
  b.y = realAt(map, "y");
  b.imid = realAt(map, "imid");
  b.masterType = intAt(map, "master_type");
  b.scene = textAt(map, "scene");
  return b;
}

Json ConfManageRequestBean::toJson() const {
  Json out = Json::object();
  putIfSet(out, "action", action);
  putIfSet(out, "page_index", pageIndex);
  putIfSet(out, "enable", enable);
  putIfSet(out, "size", size);
  putMembers(out, "member_set", memberSet);
  putIfSet(out, "x", x);
  putIfSet(out, "y", y);
  putIfSet(out, "imid", imid);
  putIfSet(out, "master_type", masterType);
  putIfSet(out, "scene", scene);
  return out;
}

ConfManageResponseBean ConfManageResponseBean::fromJson(const Json& map) {
  requireObject(map, "conf_manage_response");
  ConfManageResponseBean b;
  b.action = textAt(map, "action");
  b.pageIndex = intAt(map, "page_index");
  b.pageNum = intAt(map, "page_num");
  b.enable = intAt(map, "enable");
  // Must be a number or a text that parses as one. Any other value throws, and with it goes the
  // whole response and the envelope around it.
  b.size = realAt(map, "size");
  b.memberSet = membersAt(map, "member_set");
  b.allMembers = membersAt(map, "all_members");
  b.x = realAt(map, "x");
  b.y = realAt(map, "y");
  b.scale = realAt(map, "scale");
  b.scene = textAt(map, "scene");
  b.sceneInfo = intAt(map, "scene_info");
  return b;
}

Json ConfManageResponseBean::toJson() const {
  Json out = Json::object();
  putIfSet(out, "action", action);
  putIfSet(out, "page_index", pageIndex);
  putIfSet(out, "page_num", pageNum);
  putIfSet(out, "enable", enable);
  putIfSet(out, "size", size);
  putMembers(out, "member_set", memberSet);
  putMembers(out, "all_members", allMembers);
  putIfSet(out, "x", x);
  putIfSet(out, "y", y);
  putIfSet(out, "scale", scale);
  putIfSet(out, "scene", scene);
  putIfSet(out, "scene_info", sceneInfo);
  return out;
}

// The record that NotifyEvent carries. No field is required, so {} reads as a notify with nothing
// set and callers have to test `action` before acting on it.
ConfManageNotifyBean ConfManageNotifyBean::fromJson(const Json& map) {
  requireObject(map, "conf_manage_notify");
  ConfManageNotifyBean b;
  b.action = textAt(map, "action");
  b.encrypt = textAt(map, "encrypt");
  b.size = textAt(map, "size");
  b.memberSet = membersAt(map, "member_set");
  b.allMembers = membersAt(map, "all_members");
  b.inviter = nested<MemberEntity>(map, "inviter");
  b.x = realAt(map, "x");
  b.y = realAt(map, "y");
  b.enable = intAt(map, "enable");
  // The page index and count stay texts here, unlike the integers of ConfManageRequestBean and
  // ConfManageResponseBean, so a number in the JSON is kept in its text form.
  b.pageIndex = textAt(map, "page_index");
  b.pageNum = textAt(map, "page_num");
  b.scale = realAt(map, "scale");
  b.disconnectCause = intAt(map, "disconnect_cause");
  b.mediaType = intAt(map, "media_type");
  return b;
}

// Also supplies the notify part of the events' debug text. Keys come out in the order of these
// calls because ordered_json keeps insertion order.
Json ConfManageNotifyBean::toJson() const {
  Json out = Json::object();
  putIfSet(out, "action", action);
  putIfSet(out, "encrypt", encrypt);
  putIfSet(out, "size", size);
  putMembers(out, "member_set", memberSet);
  putMembers(out, "all_members", allMembers);
  putNested(out, "inviter", inviter);
  putIfSet(out, "x", x);
  putIfSet(out, "y", y);
  putIfSet(out, "enable", enable);
  putIfSet(out, "page_index", pageIndex);
  putIfSet(out, "page_num", pageNum);
  putIfSet(out, "scale", scale);
  putIfSet(out, "disconnect_cause", disconnectCause);
  putIfSet(out, "media_type", mediaType);
  return out;
}

ConfBookingQueryRequestBean ConfBookingQueryRequestBean::fromJson(const Json& map) {
  requireObject(map, "conf_booking_query");
  // The values are matched to the fields by position. `mute` and `video_mute` are both integers,
  // so swapping them here or in the struct would still compile.
  return {textAt(map, "pin"), intAt(map, "mute"), intAt(map, "video_mute")};
}

Json ConfBookingQueryRequestBean::toJson() const {
  Json out = Json::object();
  putIfSet(out, "pin", pin);
  putIfSet(out, "mute", mute);
  putIfSet(out, "video_mute", videoMute);
  return out;
}

OrganizerInfo OrganizerInfo::fromJson(const Json& map) {
  requireObject(map, "organizer");
  // Four texts matched by position: a new order of fields in the struct has to be repeated here,
  // as the compiler would not notice a mix-up.
  return {textAt(map, "email"), textAt(map, "name"), textAt(map, "phone"), textAt(map, "uid")};
}

Json OrganizerInfo::toJson() const {
  Json out = Json::object();
  putIfSet(out, "email", email);
  putIfSet(out, "name", name);
  putIfSet(out, "phone", phone);
  putIfSet(out, "uid", uid);
  return out;
}

// Reads the same four keys as OrganizerInfo but strictly: "phone": 123 is taken as text there and
// throws here. Both report their error under the name "organizer".
Organizer Organizer::fromJson(const Json& map) {
  requireObject(map, "organizer");
  return {strictText(map, "email"), strictText(map, "name"), strictText(map, "phone"),
          strictText(map, "uid")};
}

Json Organizer::toJson() const {
  // A braced list whose elements are all pairs beginning with a text becomes a JSON object. All
  // four keys are written, null standing for an absent value, which strictText reads back as none.
  return Json{{"email", orNull(email)},
              {"name", orNull(name)},
              {"phone", orNull(phone)},
              {"uid", orNull(uid)}};
}

// Apart from the number list and the organizer, every field is read as text, times and flags
// included, so callers do their own parsing and comparing.
ConfBookingQueryResponseBean ConfBookingQueryResponseBean::fromJson(const Json& map) {
  requireObject(map, "conf_booking_query_response");
  ConfBookingQueryResponseBean b;
  b.body = textAt(map, "body");
  b.bookingCreateTime = textAt(map, "booking_create_time");
  b.bookingEndTime = textAt(map, "booking_end_time");
  b.bookingExpireTime = textAt(map, "booking_expire_time");
  b.bookingStartTime = textAt(map, "booking_start_time");
  b.bookingInterval = textAt(map, "booking_interval");
  b.confClass = textAt(map, "conf_class");
  b.confFlag = textAt(map, "conf_flag");
  b.confFull = textAt(map, "conf_full");
  b.confId = textAt(map, "conf_id");
  b.confStatus = textAt(map, "conf_status");
  b.confType = textAt(map, "conf_type");
  b.createTime = textAt(map, "create_time");
  b.expireTime = textAt(map, "expire_time");
  b.flag = textAt(map, "flag");
  b.id = textAt(map, "id");
  // A missing key, a null or a value that is no array leaves the list absent without an error.
  if (auto it = map.find("invitation_pstn"); it != map.end() && it->is_array()) {
    // Created before the loop so that [] and [null] give an empty list, not none. For ["100",
    // null, 200] the null is skipped and the number is added as its JSON text, giving "100" and
    // "200".
    b.invitationPstn.emplace();
    for (const Json& number : *it) {
      if (number.is_null()) continue;
      b.invitationPstn->push_back(number.is_string() ? number.get<std::string>()
                                                     : bounded_json::dump(number));
    }
  }
  b.invitationUrl = textAt(map, "invitation_url");
  b.linkEncrypt = textAt(map, "link_encrypt");
  b.location = textAt(map, "location");
  // Uses the lenient OrganizerInfo, so an odd value inside does not fail the answer, though an
  // organizer that is no object still does.
  b.organizer = nested<OrganizerInfo>(map, "organizer");
  b.pin = textAt(map, "pin");
  b.status = textAt(map, "status");
  b.subject = textAt(map, "subject");
  b.type = textAt(map, "type");
  b.uriSign = textAt(map, "uri_sign");
  b.uuid = textAt(map, "uuid");
  return b;
}

// Every key is written even when nothing is set, so a receiver finds the full set of keys and has
// to test for null, not for presence.
Json ConfBookingQueryResponseBean::toJson() const {
  Json out = Json::object();
  out["body"] = orNull(body);
  out["booking_create_time"] = orNull(bookingCreateTime);
  out["booking_end_time"] = orNull(bookingEndTime);
  out["booking_expire_time"] = orNull(bookingExpireTime);
  out["booking_start_time"] = orNull(bookingStartTime);
  out["booking_interval"] = orNull(bookingInterval);
  out["conf_class"] = orNull(confClass);
  out["conf_flag"] = orNull(confFlag);
  out["conf_full"] = orNull(confFull);
  out["conf_id"] = orNull(confId);
  out["conf_status"] = orNull(confStatus);
  out["conf_type"] = orNull(confType);
  out["create_time"] = orNull(createTime);
  out["expire_time"] = orNull(expireTime);
  out["flag"] = orNull(flag);
  out["id"] = orNull(id);
  out["invitation_pstn"] = invitationPstn ? Json(*invitationPstn) : Json();
  out["invitation_url"] = orNull(invitationUrl);
  out["link_encrypt"] = orNull(linkEncrypt);
  out["location"] = orNull(location);
  // Two styles meet here: an absent organizer is null, but a present one leaves out its own absent
  // keys.
  out["organizer"] = organizer ? organizer->toJson() : Json();
  out["pin"] = orNull(pin);
  out["status"] = orNull(status);
  out["subject"] = orNull(subject);
  out["type"] = orNull(type);
  out["uri_sign"] = orNull(uriSign);
  out["uuid"] = orNull(uuid);
  return out;
}

DeviceKickOutNotify DeviceKickOutNotify::fromJson(const Json& map) {
  requireObject(map, "device_kickout");
  // A reason that is no number becomes none and does not fail the read, so the kick-out itself
  // still reaches the caller.
  return {intAt(map, "reason")};
}

Json DeviceKickOutNotify::toJson() const {
  Json out = Json::object();
  putIfSet(out, "reason", reason);
  return out;
}

DeviceProjectingNotify DeviceProjectingNotify::fromJson(const Json& map) {
  requireObject(map, "device_projecting");
  return {textAt(map, "action"), textAt(map, "status"), textAt(map, "tp_code")};
}

Json DeviceProjectingNotify::toJson() const {
  Json out = Json::object();
  putIfSet(out, "action", action);
  putIfSet(out, "status", status);
  putIfSet(out, "tp_code", tpCode);
  return out;
}

DeviceScreenNotify DeviceScreenNotify::fromJson(const Json& map) {
  requireObject(map, "device_screen");
  return {intAt(map, "enable")};
}

Json DeviceScreenNotify::toJson() const {
  Json out = Json::object();
  putIfSet(out, "enable", enable);
  return out;
}

// The parts are read independently, and nothing demands exactly one: {} gives an envelope with
// nothing set, and several parts may be set together. Callers test each part they handle. Keys not
// named here are ignored and so are lost when the envelope is written again.
BaseJsonBean BaseJsonBean::fromJson(const Json& map) {
  requireObject(map, "envelope");
  BaseJsonBean b;
  b.confCreateRequest = nested<ConfCreateRequestBean>(map, "conf_create_request");
  b.confCreateResponse = nested<ConfCreateResponseBean>(map, "conf_create_response");
  b.confManageRequest = nested<ConfManageRequestBean>(map, "conf_manage_request");
  b.confManageResponse = nested<ConfManageResponseBean>(map, "conf_manage_response");
  b.confManageNotify = nested<ConfManageNotifyBean>(map, "conf_manage_notify");
  b.deviceKickout = nested<DeviceKickOutNotify>(map, "device_kickout");
  b.confBookingQuery = nested<ConfBookingQueryRequestBean>(map, "conf_booking_query");
  b.confBookingQueryResponse =
      nested<ConfBookingQueryResponseBean>(map, "conf_booking_query_response");
  // The trace id belongs to the envelope itself and is a plain text, so it is read directly and
  // not through nested.
  b.traceId = textAt(map, "trace_id");
  b.deviceProjecting = nested<DeviceProjectingNotify>(map, "device_projecting");
  b.confBookingJoin = nested<ConfBookingJoinRequestBean>(map, "conf_booking_join");
  b.deviceScreen = nested<DeviceScreenNotify>(map, "device_screen");
  return b;
}

// Writes only the parts that are set. A new part needs a line both here and in fromJson, or it is
// dropped in one direction.
Json BaseJsonBean::toJson() const {
  Json out = Json::object();
  putNested(out, "conf_create_request", confCreateRequest);
  putNested(out, "conf_create_response", confCreateResponse);
  putNested(out, "conf_manage_request", confManageRequest);
  putNested(out, "conf_manage_response", confManageResponse);
  putNested(out, "conf_manage_notify", confManageNotify);
  putNested(out, "device_kickout", deviceKickout);
  putNested(out, "conf_booking_query", confBookingQuery);
  putNested(out, "conf_booking_query_response", confBookingQueryResponse);
  putIfSet(out, "trace_id", traceId);
  putNested(out, "device_projecting", deviceProjecting);
  putNested(out, "conf_booking_join", confBookingJoin);
  putNested(out, "device_screen", deviceScreen);
  return out;
}

ScreenStateEntity ScreenStateEntity::fromJson(const Json& map) {
  requireObject(map, "screen state");
  return {textAt(map, "message"), textAt(map, "room_name"), intAt(map, "status"),
          textAt(map, "tp_code")};
}

Json ScreenStateEntity::toJson() const {
  // A state read from {} is written with all four keys as null, so a round trip can add keys but
  // keeps the same values.
  return Json{{"message", orNull(message)},
              {"room_name", orNull(roomName)},
              {"status", orNull(status)},
              {"tp_code", orNull(tpCode)}};
}

QeTVFeedbackRequest QeTVFeedbackRequest::fromJson(const Json& map) {
  requireObject(map, "feedback request");
  return {textAt(map, "survey"), textAt(map, "trace_id"), intAt(map, "upload")};
}

Json QeTVFeedbackRequest::toJson() const {
  return Json{
      {"survey", orNull(survey)}, {"trace_id", orNull(traceId)}, {"upload", orNull(upload)}};
}

// An object without a status is accepted and gives none; an answer that is no object throws.
MeetingShareResData MeetingShareResData::fromJson(const Json& map) {
  requireObject(map, "share answer");
  return {intAt(map, "status")};
}

Json MeetingShareResData::toJson() const {
  Json out = Json::object();
  putIfSet(out, "status", status);
  return out;
}

// All three fields are required and read strictly, so a chat returned from here is complete. An
// empty chatName passes, as only its kind is checked.
ShareTo ShareTo::fromJson(const Json& map) {
  requireObject(map, "chat");
  ShareTo chat;
  chat.chatId = requiredInt(map, "chatId");
  chat.chatType = requiredInt(map, "chatType");
  auto name = map.find("chatName");
  if (name == map.end() || !name->is_string()) throw LinkRecordError("\"chatName\" is not a text");
  chat.chatName = name->get<std::string>();
  return chat;
}

Json ShareTo::toJson() const {
  // The keys are in camel case, unlike those of the other records, and must match the ones
  // fromJson looks for.
  return Json{{"chatId", chatId}, {"chatType", chatType}, {"chatName", chatName}};
}

}  // namespace device_link
