#pragma once
// A meeting room of a meeting search result, with its devices. Its texts are
// read as the room search reads them, its devices as meeting-room device
// entries; its JSON form has the keys in alphabetical order.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/services/locations.h"

struct MeetingRoom {
  std::optional<std::string> address, capacity, id, model, serialNumber, title, video;
  std::optional<std::vector<meeting_room::DeviceInfo>> deviceinfo;

  // A device list that is no list, an entry that is no map or a device value
  // of another type fails the read.
  static MeetingRoom fromJson(const nlohmann::ordered_json& json);
  // Every text key, null when absent; "deviceinfo" only when present.
  nlohmann::ordered_json toJson() const;
};
