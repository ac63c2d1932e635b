#pragma once
// Lookups in the JSON objects of card data.
#include <nlohmann/json.hpp>

// The value under `key` of a JSON object; none when the object is no object,
// or the key is absent or null.
inline const nlohmann::ordered_json* jsonMember(const nlohmann::ordered_json& object,
                                                const char* key) {
  if (!object.is_object()) return nullptr;
  auto found = object.find(key);
  if (found == object.end() || found->is_null()) return nullptr;
  return &*found;
}
