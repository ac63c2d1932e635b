/*
 * Holds the engine-wide link state and converts the device service's two answers to and from JSON.
 * Both readers first insist on a JSON object and then take each key on its own, so a wrong answer
 * shape raises LinkAnswerTypeError while a missing key only leaves its field absent. Reading an
 * answer does not touch DeviceLinkInfo; storing the values there is left to the caller.
 */
#include "app/devices/link/device_link_info.h"

#include "app/devices/link/link_errors.h"
#include "app/services/convert_utils.h"

namespace device_link {
namespace {

const Json& requireObject(const Json& map, const char* what) {
  // The second argument names the answer in the error, as in "device-id answer is not a JSON
  // object".
  if (!map.is_object()) throw LinkAnswerTypeError(std::string(what) + " is not a JSON object");
  return map;
}

// Numbers and texts only: a map or list under a key is no value of it.
template <typename T>
std::optional<T> scalarAt(const Json& map, const char* key) {
  auto it = map.find(key);
  if (it == map.end() || it->is_object() || it->is_array()) return std::nullopt;
  return ConvertUtils::asT<T>(*it);
}

template <typename T>
void putIfSet(Json& out, const char* key, const std::optional<T>& value) {
  if (value) out[key] = *value;
}

}  // namespace

DeviceLinkInfo& DeviceLinkInfo::instance() {
  static DeviceLinkInfo info;
  return info;
}

SmartDeviceInfoBean SmartDeviceInfoBean::fromMap(const Json& map) {
  requireObject(map, "device-id answer");
  SmartDeviceInfoBean bean;
  // The code is stored as it came; no value of it changes how the other fields are read.
  bean.code = scalarAt<int64_t>(map, "code");
  bean.deviceId = scalarAt<std::string>(map, "device_id");
  bean.agentId = scalarAt<int64_t>(map, "agent_id");
  return bean;
}

Json SmartDeviceInfoBean::toJson() const {
  Json out = Json::object();
  putIfSet(out, "code", code);
  putIfSet(out, "device_id", deviceId);
  putIfSet(out, "agent_id", agentId);
  return out;
}

AuthDeviceInfo AuthDeviceInfo::fromJson(const Json& map) {
  requireObject(map, "authorisation answer");
  AuthDeviceInfo info;
  info.code = scalarAt<int64_t>(map, "code");
  info.deviceUid = scalarAt<int64_t>(map, "device_uid");
  info.authToken = scalarAt<std::string>(map, "auth_token");
  return info;
}

Json AuthDeviceInfo::toJson() const {
  Json out = Json::object();
  putIfSet(out, "code", code);
  putIfSet(out, "device_uid", deviceUid);
  putIfSet(out, "auth_token", authToken);
  return out;
}

}  // namespace device_link
