/*
 * Converts the casting commands and their answers between JSON and records. Requests are read
 * through lenient helpers that yield unset fields rather than errors, so a caller has to check for
 * the fields it needs. The writers differ in how they show an unset value: some leave the key out,
 * others write null.
 */
#include "app/meeting/model/data/invite_records.h"

using namespace model_json;

namespace {
const Json& orEmpty(const Json* map) {
  // Static because a reference to it is returned and must outlive the call. A null pointer and a
  // value that is no object both end up here.
  static const Json kEmpty = Json::object();
  return map && map->is_object() ? *map : kEmpty;
}
std::optional<int64_t> intAt(const Json& m, const char* key) {
  return lenientInt(setValue(m, key));
}
std::optional<std::string> textAt(const Json& m, const char* key) {
  return lenientString(setValue(m, key));
}
}  // namespace

InviteRequest InviteRequest::fromJson(const Json* mapPtr) {
  const Json& m = orEmpty(mapPtr);
  InviteRequest r;
  r.cid = intAt(m, "cid");
  r.inviteId = textAt(m, "invite_id");
  r.pin = textAt(m, "pin");
  r.subject = textAt(m, "subject");
  r.roomId = intAt(m, "room_id");
  r.displayName = textAt(m, "display_name");
  r.location = textAt(m, "location");
  r.deviceImid = textAt(m, "device_imid");
  r.deviceTypeId = intAt(m, "deviceTypeId");
  r.phone = textAt(m, "phone");
  return r;
}

Json InviteRequest::toJson() const {
  Json j = Json::object();
  // Unset fields leave no key at all, unlike in the cancel request below.
  auto put = [&](const char* key, Json v) {
    if (!v.is_null()) j[key] = std::move(v);
  };
  put("cid", intOrNull(cid));
  put("invite_id", stringOrNull(inviteId));
  put("pin", stringOrNull(pin));
  put("subject", stringOrNull(subject));
  put("room_id", intOrNull(roomId));
  put("display_name", stringOrNull(displayName));
  put("location", stringOrNull(location));
  put("device_imid", stringOrNull(deviceImid));
  put("deviceTypeId", intOrNull(deviceTypeId));
  put("phone", stringOrNull(phone));
  return j;
}

Json InviteResponse::toJson() const {
  Json j = Json::object();
  j["code"] = code;
  // The key appears only when there is a message; code is always written.
  if (msg) j["msg"] = *msg;
  return j;
}

CancelInviteRequest CancelInviteRequest::fromJson(const Json* mapPtr) {
  const Json& m = orEmpty(mapPtr);
  CancelInviteRequest r;
  r.cid = intAt(m, "cid");
  r.roomId = intAt(m, "room_id");
  r.imid = textAt(m, "imid");
  r.inviteId = textAt(m, "invite_id");
  return r;
}

// All four keys are always present, with null for what is unset.
Json CancelInviteRequest::toJson() const {
  Json j = Json::object();
  j["cid"] = intOrNull(cid);
  j["room_id"] = intOrNull(roomId);
  j["imid"] = stringOrNull(imid);
  j["invite_id"] = stringOrNull(inviteId);
  return j;
}

Json CancelInviteResponse::toJson() const {
  Json j = Json::object();
  j["code"] = code;
  j["cid"] = intOrNull(cid);
  // Goes out as a number, 0 if never set, although the request holds imid as optional text.
  j["imid"] = imid;
  j["invite_id"] = stringOrNull(inviteId);
  return j;
}
