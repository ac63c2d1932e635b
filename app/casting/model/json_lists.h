#pragma once
// Lenient reading of a list member, shared by the booking records.
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "app/services/convert_utils.h"

namespace casting_json {

// The entries of a list member: absent ones skipped, non-objects read as
// empty; absent when the member is no list.
template <typename T>
std::optional<std::vector<T>> listOf(const nlohmann::ordered_json& json, const char* key) {
  const auto list = ConvertUtils::memberAsT<nlohmann::ordered_json>(json, key);
  if (!list || !list->is_array()) return std::nullopt;
  std::vector<T> out;
  for (const auto& item : *list)
    if (!item.is_null()) out.push_back(T::fromJson(item.is_object() ? item : nlohmann::ordered_json::object()));
  return out;
}

}  // namespace casting_json
