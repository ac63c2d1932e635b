#include "app/devices/link/member_entity.h"

#include <cmath>

#include "app/devices/link/link_json.h"
#include "app/services/convert_utils.h"

namespace device_link {
namespace {

using namespace link_json;

bool filled(const std::optional<std::string>& text) { return text && !text->empty(); }

MemberNames::EmployeeQuery& employeeQuery() {
  static MemberNames::EmployeeQuery query;
  return query;
}

}  // namespace

bool isStrangeNumber(double imid) { return imid >= 4110000000.0 && imid <= 4119999999.0; }

void MemberNames::setEmployeeQuery(EmployeeQuery query) { employeeQuery() = std::move(query); }

std::string MemberNames::showName(double imid, const std::optional<std::string>& employeeName,
                                  const std::optional<std::string>& name,
                                  const std::optional<std::string>& moniker,
                                  const std::optional<std::string>& nickName,
                                  const std::optional<std::string>& lid,
                                  const std::optional<std::string>& displayName,
                                  const std::optional<std::string>& plat,
                                  const std::optional<std::string>& phone) {
  if (!isStrangeNumber(imid) && !filled(employeeName) && employeeQuery()) employeeQuery()(imid);
  for (const auto* candidate : {&employeeName, &name, &moniker, &nickName, &lid, &displayName})
    if (filled(*candidate)) return **candidate;
  const std::string platform = plat.value_or("");
  if (platform == "cisco" || platform == "pstn") return filled(phone) ? *phone : "未知联系人";
  if (platform == "webim") return "Web参会方";
  return "未知联系人";
}

MemberEntity MemberEntity::fromJson(const Json& map) {
  requireObject(map, "member");
  MemberEntity m;
  m.imid = textAt(map, "imid");
  m.plat = textAt(map, "plat");
  m.deviceId = textAt(map, "device_id");
  m.roomId = textAt(map, "room_id");
  m.displayName = textAt(map, "display_name");
  m.phone = textAt(map, "phone");
  m.phoneType = intAt(map, "phone_type");
  m.callType = textAt(map, "call_type");
  m.callNumber = textAt(map, "call_number");
  m.state = intAt(map, "state");
  m.version = textAt(map, "version");
  m.creator = textAt(map, "creator");
  m.cancelAdd = intAt(map, "cancel_add");
  m.offline = intAt(map, "offline");
  m.code = intAt(map, "code");
  m.lid = textAt(map, "lid");
  m.name = textAt(map, "name");
  m.employeeName = textAt(map, "employee_name");
  m.moniker = textAt(map, "moniker");
  m.nickName = textAt(map, "nick_name");
  m.status = textAt(map, "status");
  m.rejectReason = intAt(map, "reject_reason");
  m.reason = intAt(map, "reason");
  m.flag = textAt(map, "flag");
  m.scene = textAt(map, "scene");
  m.mute = intAt(map, "mute");
  m.videoMute = intAt(map, "video_mute");
  m.masterType = intAt(map, "master_type");
  m.shareScreen = intAt(map, "share_screen");
  m.admin = intAt(map, "admin");
  m.cameraAbility = intAt(map, "camera_ability");
  return m;
}

Json MemberEntity::toJson() const {
  Json out = Json::object();
  out["imid"] = orNull(imid);
  out["plat"] = orNull(plat);
  out["device_id"] = orNull(deviceId);
  out["room_id"] = orNull(roomId);
  out["display_name"] = orNull(displayName);
  out["phone"] = orNull(phone);
  out["phone_type"] = orNull(phoneType);
  out["call_type"] = orNull(callType);
  out["call_number"] = orNull(callNumber);
  out["state"] = orNull(state);
  out["version"] = orNull(version);
  out["creator"] = orNull(creator);
  out["cancel_add"] = orNull(cancelAdd);
  out["offline"] = orNull(offline);
  out["code"] = orNull(code);
  out["lid"] = orNull(lid);
  out["name"] = orNull(name);
  out["employee_name"] = orNull(employeeName);
  out["moniker"] = orNull(moniker);
  out["nick_name"] = orNull(nickName);
  out["status"] = orNull(status);
  out["reject_reason"] = orNull(rejectReason);
  out["reason"] = orNull(reason);
  out["flag"] = orNull(flag);
  out["scene"] = orNull(scene);
  out["mute"] = orNull(mute);
  out["video_mute"] = orNull(videoMute);
  out["master_type"] = orNull(masterType);
  out["share_screen"] = orNull(shareScreen);
  out["admin"] = orNull(admin);
  out["camera_ability"] = orNull(cameraAbility);
  return out;
}

std::string MemberEntity::toString() const {
  return "MemberEntity{imid: " + imid.value_or("null") + ", lid: " + lid.value_or("null") +
         ", name: " + name.value_or("null") + "}";
}

double MemberEntity::imidValue() const {
  if (!imid) return 0;
  const std::optional<double> value = tryParseDouble(*imid);
  return value && std::isfinite(*value) ? *value : 0;
}

std::string MemberEntity::getShowName() const {
  return MemberNames::showName(imidValue(), employeeName, name, moniker, nickName, lid, displayName,
                               plat, phone);
}

std::optional<std::vector<MemberEntity>> membersAt(const Json& map, const char* key) {
  if (!map.is_object()) return std::nullopt;
  auto it = map.find(key);
  if (it == map.end() || !it->is_array()) return std::nullopt;
  std::vector<MemberEntity> members;
  for (const Json& element : *it) {
    if (element.is_null()) continue;
    ConvertUtils::tryCatch([&] { members.push_back(MemberEntity::fromJson(element)); });
  }
  return members;
}

AddMemberEntity AddMemberEntity::of(double imid, const std::optional<std::string>& roomId,
                                    const std::optional<std::string>& phoneNumber) {
  AddMemberEntity entity;
  if (filled(roomId)) {
    entity.roomId = roomId;
  } else if (isStrangeNumber(imid)) {
    entity.callNumber = phoneNumber;
  } else {
    entity.imid = static_cast<int64_t>(imid);
  }
  return entity;
}

Json AddMemberEntity::toJson() const {
  Json out = Json::object();
  putIfSet(out, "imid", imid);
  putIfSet(out, "call_number", callNumber);
  putIfSet(out, "room_id", roomId);
  return out;
}

}  // namespace device_link
