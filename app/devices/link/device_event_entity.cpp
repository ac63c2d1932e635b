/*
 * Converts device events between the protocol form, the form handed to the rest of the module,
 * JSON and log text. A received CDeviceEventEntity goes through fromNotify, which copies it into a
 * DeviceEventEntity with optional fields; that one can be written to JSON and read back. On
 * reading, a missing key or one that holds an object or array leaves the field absent. The text
 * forms share the helpers that print absent values and hide the token.
 */
#include "app/devices/link/device_event_entity.h"

#include "app/services/convert_utils.h"

namespace device_link {
namespace {

// Only an absent value prints as null; a present but empty text prints as nothing, so a log line
// still tells the two apart.
std::string orNull(const std::optional<std::string>& v) { return v ? *v : "null"; }
std::string orNull(const std::optional<int64_t>& v) { return v ? std::to_string(*v) : "null"; }
std::string orNull(const std::optional<bool>& v) { return v ? (*v ? "true" : "false") : "null"; }

std::string listText(const std::vector<DeviceFuncEntity>& list) {
  std::string out = "[";
  for (size_t i = 0; i < list.size(); ++i) {
    if (i > 0) out += ", ";
    out += list[i].toString();
  }
  return out + "]";
}

template <typename T>
std::optional<T> scalarAt(const Json& map, const char* key) {
  // Input that is no object yields nothing for every key, so the fromJson readers return a record
  // of defaults or absent fields for it.
  if (!map.is_object()) return std::nullopt;
  auto it = map.find(key);
  // Containers are refused here; other values, JSON null included, go on to ConvertUtils::asT for
  // the conversion.
  if (it == map.end() || it->is_object() || it->is_array()) return std::nullopt;
  return ConvertUtils::asT<T>(*it);
}

template <typename T>
void putIfSet(Json& out, const char* key, const std::optional<T>& value) {
  if (value) out[key] = *value;
}

}  // namespace

int64_t deviceTypeCode(DeviceType type) {
  switch (type) {
    case DeviceType::QE_BOX:
      return 1;
    case DeviceType::QE_TV:
      return 2;
    case DeviceType::QE_TV_NEW:
      return 3;
  }
  // Reached only by a value outside the three enumerators, which then counts as QE_TV_NEW, the
  // type a fresh CDeviceEventEntity has.
  return 3;
}

std::string deviceTypeText(DeviceType type) {
  switch (type) {
    case DeviceType::QE_BOX:
      return "DeviceType.QE_BOX";
    case DeviceType::QE_TV:
      return "DeviceType.QE_TV";
    case DeviceType::QE_TV_NEW:
      return "DeviceType.QE_TV_NEW";
  }
  return "DeviceType.QE_TV_NEW";
}

std::string maskedToken(const std::optional<std::string>& token) {
  // Three cases stay apart: absent gives "null", empty gives "", and a token of whatever length
  // gives the same "***", so its length does not show either.
  if (!token) return "null";
  return token->empty() ? "" : "***";
}

std::string DeviceFuncEntity::toString() const {
  return "DeviceFuncEntity{funcId: " + std::to_string(funcId) +
         ", funcInternalName: " + funcInternalName + ", funcName: " + funcName + ", data: " + data +
         "}";
}

Json DeviceFuncEntity::toJson() const {
  // nlohmann reads a braced list of pairs that each start with a string as an object, and
  // ordered_json keeps the keys in this order.
  return Json{{"func_id", funcId},
              {"func_internal_name", funcInternalName},
              {"func_name", funcName},
              {"data", data}};
}

DeviceFuncEntity DeviceFuncEntity::fromJson(const Json& map) {
  DeviceFuncEntity f;
  // The fields here are not optional, so a missing key becomes 0 or "": {"func_id": 7} gives
  // funcId 7 and three empty texts.
  f.funcId = scalarAt<int64_t>(map, "func_id").value_or(0);
  f.funcInternalName = scalarAt<std::string>(map, "func_internal_name").value_or("");
  f.funcName = scalarAt<std::string>(map, "func_name").value_or("");
  f.data = scalarAt<std::string>(map, "data").value_or("");
  return f;
}

void CDeviceEventEntity::setDeviceType(int64_t code) {
  if (code == 1) deviceType = DeviceType::QE_BOX;
  if (code == 2) deviceType = DeviceType::QE_TV;
  if (code == 3) deviceType = DeviceType::QE_TV_NEW;
}

std::string CDeviceEventEntity::toString() const {
  return "DeviceEventEntity{authToken: " + maskedToken(authToken) +
         ", deviceType: " + deviceTypeText(deviceType) + ", funcType: " + std::to_string(funcType) +
         ", funcId: " + std::to_string(funcId) + ", data: " + data +
         ", resCode: " + orNull(resCode) + ", resMsg: " + orNull(resMsg) +
         ", resInternalMsg: " + orNull(resInternalMsg) + ", fromUid: " + std::to_string(fromUid) +
         ", seq: " + orNull(seq) + "funcEntityList " + listText(funcEntityList) + " funcSeq " +
         orNull(funcSeq);
}

// seq, version and decodeData stay absent in the result. Fields that are plain in the protocol
// form become present here even at their defaults, so a fromUid of 0 later shows in toJson as
// "from_uid": 0.
DeviceEventEntity DeviceEventEntity::fromNotify(const CDeviceEventEntity& event) {
  DeviceEventEntity e;
  e.authToken = event.authToken;
  e.currentToQe = event.funcType == 2;
  e.data = event.data;
  e.deviceType = std::to_string(deviceTypeCode(event.deviceType));
  e.fromUid = event.fromUid;
  e.funcEntityList = event.funcEntityList;
  e.funcId = event.funcId;
  e.funcType = event.funcType;
  e.resCode = event.resCode;
  e.resMsg = event.resMsg;
  e.resInternalMsg = event.resInternalMsg;
  e.funcSeq = event.funcSeq;
  return e;
}

std::string DeviceEventEntity::toString() const {
  return "DeviceEventEntity{authToken: " + maskedToken(authToken) +
         ",currentToQe: " + orNull(currentToQe) + ",data: " + orNull(data) +
         ",decodeData: " + orNull(decodeData) + ",deviceType: " + orNull(deviceType) +
         ",fromUid: " + orNull(fromUid) +
         ",funcEntityList: " + (funcEntityList ? listText(*funcEntityList) : "null") +
         ",funcId: " + orNull(funcId) + ",funcType: " + orNull(funcType) +
         ",resCode: " + orNull(resCode) + ",resMsg: " + orNull(resMsg) +
         ",resInternalMsg: " + orNull(resInternalMsg) + ",seq: " + orNull(seq) +
         ",version: " + orNull(version) + ",funcSeq: " + orNull(funcSeq) + "}";
}

Json DeviceEventEntity::toJson() const {
  Json out = Json::object();
  putIfSet(out, "auth_token", authToken);
  putIfSet(out, "current_to_qe", currentToQe);
  putIfSet(out, "data", data);
  putIfSet(out, "device_type", deviceType);
  putIfSet(out, "from_uid", fromUid);
  // An empty list is written as [] and only an absent one is left out, so fromJson can restore the
  // difference.
  if (funcEntityList) {
    Json list = Json::array();
    for (const auto& f : *funcEntityList) list.push_back(f.toJson());
    out["func_entity_list"] = std::move(list);
  }
  putIfSet(out, "func_id", funcId);
  putIfSet(out, "func_type", funcType);
  putIfSet(out, "res_code", resCode);
  putIfSet(out, "res_msg", resMsg);
  putIfSet(out, "res_internal_msg", resInternalMsg);
  putIfSet(out, "seq", seq);
  putIfSet(out, "version", version);
  putIfSet(out, "func_seq", funcSeq);
  return out;
}

DeviceEventEntity DeviceEventEntity::fromJson(const Json& map) {
  DeviceEventEntity e;
  e.authToken = scalarAt<std::string>(map, "auth_token");
  e.currentToQe = scalarAt<bool>(map, "current_to_qe");
  e.data = scalarAt<std::string>(map, "data");
  e.deviceType = scalarAt<std::string>(map, "device_type");
  e.fromUid = scalarAt<int64_t>(map, "from_uid");
  if (map.is_object()) {
    if (auto it = map.find("func_entity_list"); it != map.end() && it->is_array()) {
      // The list is made present before entries are added, so [] gives an empty list and not an
      // absent one. Elements that are no objects are skipped: [{"func_id": 7}, 5] gives one entry.
      e.funcEntityList.emplace();
      for (const auto& f : *it)
        if (f.is_object()) e.funcEntityList->push_back(DeviceFuncEntity::fromJson(f));
    }
  }
  e.funcId = scalarAt<int64_t>(map, "func_id");
  e.funcType = scalarAt<int64_t>(map, "func_type");
  e.resCode = scalarAt<int64_t>(map, "res_code");
  e.resMsg = scalarAt<std::string>(map, "res_msg");
  e.resInternalMsg = scalarAt<std::string>(map, "res_internal_msg");
  e.seq = scalarAt<std::string>(map, "seq");
  e.version = scalarAt<std::string>(map, "version");
  e.funcSeq = scalarAt<int64_t>(map, "func_seq");
  return e;
}

}  // namespace device_link
