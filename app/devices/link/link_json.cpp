/*
 * Looks up single values in a JSON record. The readers by key share one lookup that treats a
 * missing key, a null and a map that is no object alike as absent; they differ only in what they
 * do with a value that is there.
 */
#include "app/devices/link/link_json.h"

#include "app/devices/link/link_errors.h"
#include "app/services/convert_utils.h"

namespace device_link::link_json {
namespace {

// Points into `map`, so the result must not outlive it or be kept across a change to it.
const Json* valueAt(const Json& map, const char* key) {
  if (!map.is_object()) return nullptr;
  auto it = map.find(key);
  if (it == map.end() || it->is_null()) return nullptr;
  return &*it;
}

}  // namespace

std::optional<int64_t> intAt(const Json& map, const char* key) {
  const Json* v = valueAt(map, key);
  return v ? ConvertUtils::asT<int64_t>(*v) : std::nullopt;
}

std::optional<double> realAt(const Json& map, const char* key) {
  const Json* v = valueAt(map, key);
  if (!v) return std::nullopt;
  // A number skips the text parse, so a real loses nothing on the way.
  if (v->is_number()) return v->get<double>();
  const std::string text = ConvertUtils::textForm(*v);
  if (auto parsed = tryParseDouble(text)) return parsed;
  throw LinkRecordError(std::string("\"") + key + "\" is not a number: " + text);
}

std::optional<std::string> textAt(const Json& map, const char* key) {
  const Json* v = valueAt(map, key);
  return v ? ConvertUtils::asT<std::string>(*v) : std::nullopt;
}

std::optional<bool> boolAt(const Json& map, const char* key) {
  const Json* v = valueAt(map, key);
  return v ? ConvertUtils::asT<bool>(*v) : std::nullopt;
}

const Json* objectAt(const Json& map, const char* key) {
  const Json* v = valueAt(map, key);
  if (!v) return nullptr;
  if (!v->is_object()) throw LinkRecordError(std::string("\"") + key + "\" is not an object");
  return v;
}

// Returns `map` itself, not a copy; `what` serves only the message.
const Json& requireObject(const Json& map, const char* what) {
  if (!map.is_object()) throw LinkRecordError(std::string(what) + " is not an object");
  return map;
}

}  // namespace device_link::link_json
