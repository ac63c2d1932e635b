#pragma once
// The plugin's answer to a lookup by cast code or room name.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/casting/model/search_result_item_data.h"

struct SearchResultEntity {
  std::optional<std::string> message;
  // Absent when "result" is no list; null entries are skipped and entries
  // that are no map read as empty records.
  std::optional<std::vector<SearchResultItemData>> result;
  std::optional<int64_t> status;
  // The looked-up key; the caller sets it to the key it asked for.
  std::string key;

  // Never fails: a member of the wrong type reads as absent.
  static SearchResultEntity fromJson(const nlohmann::ordered_json& json);
  nlohmann::ordered_json toJson() const;
};
