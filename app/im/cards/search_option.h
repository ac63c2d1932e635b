#pragma once
// Small value records of the card's choice views and at-mentions. The
// members of a group are the host bridge's `GroupMember`.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

// An option of a search field or selector; equal when the ids are.
struct SearchOption {
  std::string id, name, desc;
  std::optional<nlohmann::ordered_json> expand = nlohmann::ordered_json::object();
  bool isSelected = false;
  // Throws CardContentError for a value of the wrong type.
  static SearchOption fromMap(const nlohmann::ordered_json& map);
  nlohmann::ordered_json toMap() const;
  std::string toString() const;
  bool operator==(const SearchOption& other) const { return id == other.id; }
};

struct OptionEntity {
  std::string text;
  bool enabled = true;
};

struct OptionItem {
  std::string itemId, itemText;
  int enabled = 1;
  int selected = 0;
};

struct AtValue {
  std::optional<std::string> disPlayName;
  std::optional<uint32_t> color;
  std::optional<int64_t> userType;
  static AtValue fromMap(const nlohmann::ordered_json& map);
  nlohmann::ordered_json toMap() const;
};
