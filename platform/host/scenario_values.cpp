/*
 * Converts between JSON and the codec's values by walking nested maps and lists recursively in
 * both directions. The way back is not exact: keys become texts, and values without a JSON form
 * become null.
 */
#include "platform/host/scenario_values.h"

#include <type_traits>
#include <variant>

namespace devhost {

channels::EncodableValue encodableOf(const nlohmann::ordered_json& value) {
  using channels::EncodableValue;
  if (value.is_object()) {
    channels::EncodableMap map;
    for (const auto& [key, item] : value.items()) map[EncodableValue(key)] = encodableOf(item);
    return map;
  }
  if (value.is_array()) {
    channels::EncodableList list;
    for (const auto& item : value) list.push_back(encodableOf(item));
    return list;
  }
  if (value.is_string()) return EncodableValue(value.get<std::string>());
  if (value.is_boolean()) return EncodableValue(value.get<bool>());
  // Must come before the test for any number, which integers pass too: 3 stays an int64 while 3.0
  // becomes a double.
  if (value.is_number_integer()) return EncodableValue(value.get<int64_t>());
  if (value.is_number()) return EncodableValue(value.get<double>());
  // What is left, such as JSON null, becomes the empty value.
  return EncodableValue();
}

nlohmann::ordered_json jsonOf(const channels::EncodableValue& value) {
  using Json = nlohmann::ordered_json;
  return std::visit(
      [](const auto& v) -> Json {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, channels::EncodableMap>) {
          Json map = Json::object();
          for (const auto& [key, item] : v) {
            const auto* text = key.template getIf<std::string>();
            // The integer key 5 becomes "5". If the map also holds the text key "5", the later of
            // the two replaces the earlier.
            map[text ? *text : jsonOf(key).dump()] = jsonOf(item);
          }
          return map;
        } else if constexpr (std::is_same_v<T, channels::EncodableList>) {
          Json list = Json::array();
          for (const auto& item : v) list.push_back(jsonOf(item));
          return list;
        } else if constexpr (std::is_same_v<T, std::monostate> ||
                             std::is_same_v<T, channels::CustomEncodableValue>) {
          return Json();
        } else {
          // Scalars and the typed lists of numbers.
          return Json(v);
        }
      },
      static_cast<const channels::EncodableVariant&>(value));
}

}  // namespace devhost
