#pragma once
// A page of the room search: the rooms found, with their devices.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/devices/room_info.h"

namespace room_search {

struct Data {
  std::optional<int64_t> code;
  std::optional<std::string> message;
  std::optional<int64_t> page, pageSize, start, rows, total, totalPage;
  std::optional<std::vector<RoomInfo>> items;
  std::optional<int64_t> elapsedTime, qTime;

  // Scalars are read leniently; "items" only when it is a list, an element
  // that is no map read as an empty room.
  static Data fromJson(const nlohmann::ordered_json& json);
  // Every key, null values included.
  nlohmann::ordered_json toJson() const;
};

}  // namespace room_search
