#pragma once
// How the linkage records read and write their JSON. Reading is lenient: a
// value of the wanted kind is taken, null stays null, anything else goes
// through its text form (a tolerant integer parse that gives null when it is
// no number, a strict real parse whose failure fails the whole read, "1" and
// "0" as truth values). A nested record must be a JSON object.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace device_link {

using Json = nlohmann::ordered_json;

namespace link_json {

std::optional<int64_t> intAt(const Json& map, const char* key);
// LinkRecordError for a text that is no number.
std::optional<double> realAt(const Json& map, const char* key);
std::optional<std::string> textAt(const Json& map, const char* key);
std::optional<bool> boolAt(const Json& map, const char* key);
// The nested record's object, null when the key is missing or null;
// LinkRecordError when it is something else.
const Json* objectAt(const Json& map, const char* key);
// LinkRecordError when `map` is no object.
const Json& requireObject(const Json& map, const char* what);

template <typename T>
Json orNull(const std::optional<T>& value) {
  return value ? Json(*value) : Json();
}
template <typename T>
void putIfSet(Json& out, const char* key, const std::optional<T>& value) {
  if (value) out[key] = *value;
}
// A list of records through their toJson.
template <typename T>
Json listJson(const std::vector<T>& list) {
  Json out = Json::array();
  for (const auto& item : list) out.push_back(item.toJson());
  return out;
}
template <typename T>
Json listOrNull(const std::optional<std::vector<T>>& list) {
  return list ? listJson(*list) : Json();
}

}  // namespace link_json
}  // namespace device_link
