/*
 * Converts the messages exchanged with the host between JSON and typed records. Most readers are
 * lenient and leave a value absent, but a device item throws when a text is missing. Writers
 * differ in how they show absence: some leave the key out, others write null, so check the one in
 * question before relying on a key. The search failure at the end carries its code and message
 * both as fields and as one text.
 */
#include "app/casting/model/casting_host_records.h"

#include "app/services/convert_utils.h"

namespace {

using Json = nlohmann::ordered_json;

template <typename T>
void putIf(Json& out, const char* key, const std::optional<T>& value) {
  if (value) out[key] = *value;
}

}  // namespace

WirelessEventParams WirelessEventParams::fromMap(const Json& map) {
  WirelessEventParams params;
  params.cmd = ConvertUtils::memberAsT<std::string>(map, "cmd");
  const auto data = map.find("data");
  // The payload is kept as it came, whatever its kind. A missing key and an explicit null both end
  // up as null and cannot be told apart later.
  params.data = data == map.end() ? Json() : *data;
  return params;
}

Json WirelessEventParams::toJson() const {
  return {{"cmd", cmd ? Json(*cmd) : Json()}, {"data", data}};
}

Json StatusPollingResponse::toJson() const {
  return {{"cast_code", cast_code}, {"device_status", device_status}};
}

AddDeviceRequest AddDeviceRequest::fromJson(const Json& json) {
  // Filled by position, so the order has to match the fields' declaration.
  return {ConvertUtils::memberAsT<std::string>(json, "cast_code"),
          ConvertUtils::memberAsT<bool>(json, "retry")};
}

Json AddDeviceRequest::toJson() const {
  Json out = Json::object();
  putIf(out, "cast_code", cast_code);
  putIf(out, "retry", retry);
  return out;
}

namespace {

// Returns absent when the key is missing or holds no list, and an empty list when the list is
// empty.
std::optional<std::vector<std::string>> textList(const Json& json, const char* key) {
  const auto it = json.is_object() ? json.find(key) : json.end();
  if (!json.is_object() || it == json.end() || !it->is_array()) return std::nullopt;
  std::vector<std::string> out;
  for (const Json& item : *it)
    if (!item.is_null()) out.push_back(ConvertUtils::asT<std::string>(item).value_or(""));
  return out;
}

}  // namespace

StartConnectRequestParam StartConnectRequestParam::fromJson(const Json& json) {
  using C = ConvertUtils;
  StartConnectRequestParam p;
  p.cast_code = C::memberAsT<std::string>(json, "cast_code");
  p.other_code = textList(json, "other_code");
  p.mode = C::memberAsT<int64_t>(json, "mode");
  p.start_type = C::memberAsT<int64_t>(json, "start_type");
  p.main_meeting_name = C::memberAsT<std::string>(json, "main_meeting_name");
  p.other_meeting_name = textList(json, "other_meeting_name");
  p.hardware_meeting = C::memberAsT<int64_t>(json, "hardware_meeting");
  p.cast_code_type = C::memberAsT<int64_t>(json, "cast_code_type");
  // Has to come after cast_code_type is read. For type 4 the flag is not taken from the input at
  // all; for other types, and when the type is absent, a missing flag becomes false.
  if (p.cast_code_type != 4)
    p.exist_manual_cast = C::memberAsT<bool>(json, "exist_manual_cast").value_or(false);
  // Always given a value, so toJson writes "share_audio" even if the host did not send it.
  p.share_audio = C::memberAsT<bool>(json, "share_audio").value_or(false);
  return p;
}

Json StartConnectRequestParam::toJson() const {
  Json j = Json::object();
  putIf(j, "cast_code", cast_code);
  putIf(j, "other_code", other_code);
  putIf(j, "mode", mode);
  putIf(j, "start_type", start_type);
  putIf(j, "main_meeting_name", main_meeting_name);
  putIf(j, "other_meeting_name", other_meeting_name);
  putIf(j, "hardware_meeting", hardware_meeting);
  putIf(j, "cast_code_type", cast_code_type);
  putIf(j, "exist_manual_cast", exist_manual_cast);
  putIf(j, "share_audio", share_audio);
  return j;
}

InitContextParam InitContextParam::fromJson(const Json& json) {
  using C = ConvertUtils;
  // Eight values matched by position. Several neighbours share a type, so a changed order could
  // compile and still fill the wrong fields.
  return {C::memberAsT<bool>(json, "net_status"),       C::memberAsT<bool>(json, "cast_status"),
          C::memberAsT<int64_t>(json, "remote_count"),  C::memberAsT<bool>(json, "show_guide"),
          C::memberAsT<std::string>(json, "cast_code"), C::memberAsT<bool>(json, "exec_connect"),
          C::memberAsT<int64_t>(json, "wave_ability"),  C::memberAsT<bool>(json, "showShareAudio")};
}

Json InitContextParam::toJson() const {
  const auto orNull = [](const auto& value) { return value ? Json(*value) : Json(); };
  // Unlike the start request, all eight keys are written, with null for an absent value.
  return {{"net_status", orNull(net_status)},     {"cast_status", orNull(cast_status)},
          {"remote_count", orNull(remote_count)}, {"show_guide", orNull(show_guide)},
          {"cast_code", orNull(cast_code)},       {"exec_connect", orNull(exec_connect)},
          {"wave_ability", orNull(wave_ability)}, {"showShareAudio", orNull(showShareAudio)}};
}

StatusPollingRequest StatusPollingRequest::fromJson(const Json& json) {
  return {ConvertUtils::memberAsT<std::string>(json, "cast_code")};
}

SearchRequest SearchRequest::fromJson(const Json& json) {
  return {ConvertUtils::memberAsT<std::string>(json, "key"),
          ConvertUtils::memberAsT<std::string>(json, "tid"),
          ConvertUtils::memberAsT<std::string>(json, "scene")};
}

Json SearchResponse::toJson() const {
  Json out = Json::object();
  putIf(out, "code", code);
  // An absent list leaves "infos" out, while a search with no hits writes [].
  if (infos) {
    Json list = Json::array();
    for (const auto& info : *infos) list.push_back(info.toJson());
    out["infos"] = std::move(list);
  }
  putIf(out, "key", key);
  putIf(out, "tid", tid);
  return out;
}

ReportDataRequest ReportDataRequest::fromJson(const Json& json) {
  ReportDataRequest request;
  request.action = ConvertUtils::memberAsT<std::string>(json, "action");
  const auto body = json.is_object() ? json.find("body") : json.end();
  // A named object, because bodyObject is a reference and may refer to it until the function ends.
  const Json empty = Json::object();
  const Json& bodyObject = body != json.end() && body->is_object() ? *body : empty;
  const auto data = bodyObject.find("data");
  // A missing or wrongly typed "body" or "data" ends in the same empty object, so the report's
  // data is read without an error at either level.
  request.data = report_body::Data::fromJson(data != bodyObject.end() && data->is_object() ? *data : empty);
  return request;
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
  // Shared by the three required texts. It throws when the item is no map or the key is missing or
  // not a string; an empty string is accepted. The keys are read in the order code, location,
  // name, so the first bad one is the one named in the error.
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
  // Leaves absent texts out, though fromMap does not accept an item that lacks one.
  Json out = Json::object();
  putIf(out, "code", code);
  putIf(out, "location", location);
  putIf(out, "name", name);
  return out;
}

// The base class is initialised before the members, so the full text is built while message still
// holds its value, and only then is it moved. Code 5 with message "x" reads
// "SearchLocationException{code: 5, message: x}".
SearchLocationException::SearchLocationException(int64_t code, std::string message)
    : std::runtime_error("SearchLocationException{code: " + std::to_string(code) +
                         ", message: " + message + "}"),
      code(code),
      message(std::move(message)) {}

std::string SearchLocationException::toString() const { return what(); }
