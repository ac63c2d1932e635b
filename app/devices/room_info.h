#pragma once
// A meeting room as the room search lists it, with its devices.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/services/locations.h"

struct RoomInfo {
  std::optional<std::string> id, serialNumber, address, video, title, capacity, model;
  std::optional<std::vector<meeting_room::DeviceInfo>> deviceinfo;

  // Texts are read leniently (null when absent); "deviceinfo" only when it is
  // a list. A device entry of the wrong type fails the read, as it does alone.
  static RoomInfo fromJson(const nlohmann::ordered_json& json);
  // The same keys in the same order; members without a value are left out.
  nlohmann::ordered_json toJson() const;
};
