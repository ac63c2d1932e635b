#include "app/casting/model/casting_host_records.h"

#include "app/services/convert_utils.h"

namespace {

using Json = nlohmann::ordered_json;

template <typename T>
void putIf(Json& out, const char* key, const std::optional<T>& value) {
  if (value) out[key] = *value;
}

}  // namespace

Json StatusPollingResponse::toJson() const {
  return {{"cast_code", cast_code}, {"device_status", device_status}};
}

AddDeviceRequest AddDeviceRequest::fromJson(const Json& json) {
  return {ConvertUtils::memberAsT<std::string>(json, "cast_code"),
          ConvertUtils::memberAsT<bool>(json, "retry")};
}

Json AddDeviceRequest::toJson() const {
  Json out = Json::object();
  putIf(out, "cast_code", cast_code);
  putIf(out, "retry", retry);
  return out;
}

QueryWirelessConfig QueryWirelessConfig::fromJson(const Json& json) {
  return {ConvertUtils::memberAsT<int64_t>(json, "lum_share"),
          ConvertUtils::memberAsT<std::string>(json, "server_url"),
          ConvertUtils::memberAsT<std::string>(json, "user_name")};
}

Json QueryWirelessConfig::toJson() const {
  Json out = Json::object();
  putIf(out, "lum_share", lum_share);
  putIf(out, "server_url", server_url);
  putIf(out, "user_name", user_name);
  return out;
}

DeviceItem DeviceItem::fromMap(const Json& map) {
  auto text = [&](const char* key) -> std::string {
    if (!map.is_object()) throw DeviceItemFormatError("a device item is no map");
    auto it = map.find(key);
    if (it == map.end() || !it->is_string())
      throw DeviceItemFormatError(std::string("a device item's \"") + key + "\" is no text");
    return it->get<std::string>();
  };
  DeviceItem d;
  d.code = text("code");
  d.location = text("location");
  d.name = text("name");
  return d;
}

Json DeviceItem::toJson() const {
  Json out = Json::object();
  putIf(out, "code", code);
  putIf(out, "location", location);
  putIf(out, "name", name);
  return out;
}

SearchLocationException::SearchLocationException(int64_t code, std::string message)
    : std::runtime_error("SearchLocationException{code: " + std::to_string(code) +
                         ", message: " + message + "}"),
      code(code),
      message(std::move(message)) {}

std::string SearchLocationException::toString() const { return what(); }
