#include "platform/host/scenario_values.h"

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
  if (value.is_number_integer()) return EncodableValue(value.get<int64_t>());
  if (value.is_number()) return EncodableValue(value.get<double>());
  return EncodableValue();
}

}  // namespace devhost
