#include "app/meeting/channels/tekl_sdk_wrapper/rtc_values.h"

namespace rtc_values {

using channels::EncodableList;
using channels::EncodableMap;
using channels::EncodableValue;

namespace {

const EncodableValue& need(const EncodableMap& map, const char* key) {
  const EncodableValue* value = map.find(EncodableValue(key));
  if (!value) throw RtcAnswerTypeError(std::string("missing \"") + key + "\"");
  return *value;
}

[[noreturn]] void wrongKind(const char* key, const char* kind) {
  throw RtcAnswerTypeError(std::string("\"") + key + "\" is not " + kind);
}

}  // namespace

bool isInt(const EncodableValue& value) { return value.is<int32_t>() || value.is<int64_t>(); }

const EncodableMap& asMap(const EncodableValue& value, const std::string& what) {
  if (const auto* map = value.getIf<EncodableMap>()) return *map;
  throw RtcAnswerTypeError(what + " is not a map");
}

const EncodableList& asList(const EncodableValue& value, const std::string& what) {
  if (const auto* list = value.getIf<EncodableList>()) return *list;
  throw RtcAnswerTypeError(what + " is not a list");
}

int64_t readInt(const EncodableMap& map, const char* key) {
  const EncodableValue& value = need(map, key);
  if (!isInt(value)) wrongKind(key, "an integer");
  return value.longValue();
}

double readDouble(const EncodableMap& map, const char* key) {
  const EncodableValue& value = need(map, key);
  if (!value.is<double>()) wrongKind(key, "a floating-point number");
  return value.as<double>();
}

bool readBool(const EncodableMap& map, const char* key) {
  const EncodableValue& value = need(map, key);
  if (!value.is<bool>()) wrongKind(key, "a boolean");
  return value.as<bool>();
}

std::string readText(const EncodableMap& map, const char* key) {
  const EncodableValue& value = need(map, key);
  if (!value.is<std::string>()) wrongKind(key, "a text");
  return value.as<std::string>();
}

const EncodableMap& readMap(const EncodableMap& map, const char* key) {
  const EncodableValue& value = need(map, key);
  if (!value.is<EncodableMap>()) wrongKind(key, "a map");
  return value.as<EncodableMap>();
}

const EncodableList& readList(const EncodableMap& map, const char* key) {
  const EncodableValue& value = need(map, key);
  if (!value.is<EncodableList>()) wrongKind(key, "a list");
  return value.as<EncodableList>();
}

}  // namespace rtc_values
