#pragma once
// One receiver box found by the receiver search.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

struct SearchResultItemData {
  std::optional<std::string> areaName;    // "area_name"
  std::optional<std::string> boxStatus;   // "box_status"
  std::optional<std::string> floorName;   // "floor_name"
  std::optional<std::string> lanIp;       // "lan_ip"
  std::optional<std::string> officeName;  // "office_name"
  std::optional<std::string> roomName;    // "room_name"
  std::optional<std::string> tpCode;      // "tp_code", the box's cast code

  // Values are read as text; each is null when absent.
  static SearchResultItemData fromJson(const nlohmann::ordered_json& json);
};
