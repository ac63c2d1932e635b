#pragma once
// A meeting room of a meeting search result, with its devices. Its texts are
// read as the room search reads them; its JSON form has the keys in
// alphabetical order.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/devices/room_info.h"

struct MeetingRoom {
  std::optional<std::string> address, capacity, id, model, serialNumber, title, video;
  std::optional<std::vector<Deviceinfo>> deviceinfo;

  static MeetingRoom fromJson(const nlohmann::ordered_json& json);
  // Every text key, null when absent; "deviceinfo" only when present.
  nlohmann::ordered_json toJson() const;
};
