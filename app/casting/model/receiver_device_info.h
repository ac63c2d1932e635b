#pragma once
// A receiver box as the casting pages list it.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app/casting/model/search_result_item_data.h"

namespace cast_receiver {

// The host's device status of a box's "box_status" read as an integer: 2
// ready (1), 4 or 5 busy (2), anything else offline (0).
int64_t deviceStatusOfBox(const std::optional<std::string>& boxStatus);

struct DeviceInfo {
  std::optional<std::string> cityName, areaName, castCode, meettingName;
  // 0 offline, 1 ready, 2 busy.
  std::optional<int64_t> deviceStatus;

  // Values are read leniently (null when absent or not convertible).
  static DeviceInfo fromJson(const nlohmann::ordered_json& json);
  // Keys with a null value are left out.
  nlohmann::ordered_json toJson() const;
  // Every field set: texts "" when the search item has none, the box status
  // "2" as 1, "4" or "5" as 2, anything else as 0.
  static DeviceInfo fromSearchResultItemData(const SearchResultItemData& item);
};

}  // namespace cast_receiver
