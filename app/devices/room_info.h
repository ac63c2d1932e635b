#pragma once
// A meeting room as the room search lists it, with its devices.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

// A device of a room in the room search. The user id is a number; values are
// read leniently (a numeric text counts as its number, anything unreadable
// as none), so that one odd entry never costs the room list.
struct Deviceinfo {
  std::optional<std::string> deviceType;
  std::optional<int64_t> deviceTypeId;
  std::optional<std::string> lyncNum, tel;
  std::optional<int64_t> uid;

  static Deviceinfo fromJson(const nlohmann::ordered_json& json);
  // Members without a value are left out.
  nlohmann::ordered_json toJson() const;
};

struct RoomInfo {
  std::optional<std::string> id, serialNumber, address, video, title, capacity, model;
  std::optional<std::vector<Deviceinfo>> deviceinfo;

  // Texts are read leniently (null when absent); "deviceinfo" only when it is
  // a list, an entry that is no map read as an empty device.
  static RoomInfo fromJson(const nlohmann::ordered_json& json);
  // The same keys in the same order; members without a value are left out.
  nlohmann::ordered_json toJson() const;
};
