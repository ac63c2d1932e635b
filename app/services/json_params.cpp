#include "app/services/json_params.h"

#include "platform/bounded_json/bounded_json.h"

namespace {

const nlohmann::ordered_json* field(const nlohmann::ordered_json& object, const char* key) {
  if (!object.is_object()) {
    throw HostMessageFormatError(std::string("parameters are not an object, reading ") + key);
  }
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

[[noreturn]] void wrongType(const char* key, const char* expected,
                            const nlohmann::ordered_json& value) {
  throw HostMessageFormatError(std::string("\"") + key + "\" is a " + value.type_name() + ", not " +
                               expected);
}

}  // namespace

nlohmann::ordered_json parseParams(const std::optional<std::string>& params) {
  return bounded_json::parseOrThrow<nlohmann::ordered_json>(params.value_or(""));
}

nlohmann::ordered_json parseObjectParams(const std::optional<std::string>& params) {
  auto json = parseParams(params);
  if (!json.is_object()) throw HostMessageFormatError("parameters are not a JSON object");
  return json;
}

int64_t intOr(const nlohmann::ordered_json& object, const char* key, int64_t defaultValue) {
  return optInt(object, key).value_or(defaultValue);
}

std::optional<int64_t> optInt(const nlohmann::ordered_json& object, const char* key) {
  const auto* value = field(object, key);
  if (!value) return std::nullopt;
  if (!value->is_number_integer()) wrongType(key, "an integer", *value);
  return value->get<int64_t>();
}

int64_t integerOf(const nlohmann::ordered_json& value, const char* what) {
  if (!value.is_number_integer()) wrongType(what, "an integer", value);
  return value.get<int64_t>();
}

std::string textOr(const nlohmann::ordered_json& object, const char* key,
                   const std::string& defaultValue) {
  return optText(object, key).value_or(defaultValue);
}

std::optional<std::string> optText(const nlohmann::ordered_json& object, const char* key) {
  const auto* value = field(object, key);
  if (!value) return std::nullopt;
  if (!value->is_string()) wrongType(key, "a text", *value);
  return value->get<std::string>();
}

std::optional<bool> optBool(const nlohmann::ordered_json& object, const char* key) {
  const auto* value = field(object, key);
  if (!value) return std::nullopt;
  if (!value->is_boolean()) wrongType(key, "a truth value", *value);
  return value->get<bool>();
}

std::optional<std::vector<std::string>> optTextList(const nlohmann::ordered_json& object,
                                                    const char* key) {
  const auto* value = field(object, key);
  if (!value) return std::nullopt;
  if (!value->is_array()) wrongType(key, "a list", *value);
  std::vector<std::string> out;
  for (const auto& item : *value) {
    if (!item.is_string()) wrongType(key, "a list of texts", item);
    out.push_back(item.get<std::string>());
  }
  return out;
}

std::vector<nlohmann::ordered_json> objectList(const nlohmann::ordered_json& value,
                                               const char* what) {
  if (!value.is_array()) wrongType(what, "a list", value);
  std::vector<nlohmann::ordered_json> out;
  for (const auto& item : value) {
    if (!item.is_object()) wrongType(what, "a list of objects", item);
    out.push_back(item);
  }
  return out;
}

namespace {

// `depth` counts the lists and maps around `value`. No deeper than the host channels' codec
// carries, which is also the depth of all JSON read from outside: a value built in code could
// nest without end, and each level is a stack frame here.
channels::EncodableValue toEncodableAt(const nlohmann::ordered_json& value, int depth) {
  if (value.is_structured() && depth >= bounded_json::kDefaultMaxDepth) {
    throw HostMessageFormatError("JSON nested deeper than " +
                                 std::to_string(bounded_json::kDefaultMaxDepth) + " levels");
  }
  switch (value.type()) {
    case nlohmann::ordered_json::value_t::null:
    case nlohmann::ordered_json::value_t::discarded:
      return {};
    case nlohmann::ordered_json::value_t::boolean:
      return value.get<bool>();
    case nlohmann::ordered_json::value_t::number_integer:
      return value.get<int64_t>();
    case nlohmann::ordered_json::value_t::number_unsigned: {
      const uint64_t u = value.get<uint64_t>();
      if (u > static_cast<uint64_t>(INT64_MAX)) return static_cast<double>(u);
      return static_cast<int64_t>(u);
    }
    case nlohmann::ordered_json::value_t::number_float:
      return value.get<double>();
    case nlohmann::ordered_json::value_t::string:
      return value.get<std::string>();
    case nlohmann::ordered_json::value_t::binary:
      return std::vector<uint8_t>(value.get_binary().begin(), value.get_binary().end());
    case nlohmann::ordered_json::value_t::array: {
      channels::EncodableList list;
      for (const auto& item : value) list.push_back(toEncodableAt(item, depth + 1));
      return list;
    }
    case nlohmann::ordered_json::value_t::object: {
      channels::EncodableMap map;
      for (const auto& [k, v] : value.items()) map.set(k, toEncodableAt(v, depth + 1));
      return map;
    }
  }
  return {};
}

}  // namespace

channels::EncodableValue toEncodable(const nlohmann::ordered_json& value) {
  return toEncodableAt(value, 0);
}

nlohmann::ordered_json fromEncodable(const channels::EncodableValue& value) {
  using Json = nlohmann::ordered_json;
  return std::visit(
      [](const auto& v) -> Json {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return nullptr;
        } else if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, int32_t> ||
                             std::is_same_v<T, int64_t> || std::is_same_v<T, double> ||
                             std::is_same_v<T, std::string>) {
          return Json(v);
        } else if constexpr (std::is_same_v<T, channels::EncodableList>) {
          Json out = Json::array();
          for (const auto& item : v) out.push_back(fromEncodable(item));
          return out;
        } else if constexpr (std::is_same_v<T, channels::EncodableMap>) {
          Json out = Json::object();
          for (const auto& [k, item] : v) {
            const auto* key = k.template getIf<std::string>();
            if (!key) throw HostMessageFormatError("a map key is not a text");
            out[*key] = fromEncodable(item);
          }
          return out;
        } else if constexpr (std::is_same_v<T, channels::CustomEncodableValue>) {
          throw HostMessageFormatError("a record has no JSON form");
        } else {
          Json out = Json::array();
          for (const auto& item : v) out.push_back(item);
          return out;
        }
      },
      static_cast<const channels::EncodableVariant&>(value));
}
