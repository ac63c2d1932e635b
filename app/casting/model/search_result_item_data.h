#pragma once
// One receiver box found by the receiver search. Records are the same box
// when their cast codes are equal, so they serve as keys and list entries.
#include <cstddef>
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
  // The seven keys, null for an absent value.
  nlohmann::ordered_json toJson() const;
  std::string toString() const;

  bool operator==(const SearchResultItemData& other) const { return tpCode == other.tpCode; }
  size_t hashCode() const;
};

namespace std {
template <>
struct hash<SearchResultItemData> {
  size_t operator()(const SearchResultItemData& d) const { return d.hashCode(); }
};
}  // namespace std
