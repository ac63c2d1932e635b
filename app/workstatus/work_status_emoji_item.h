#pragma once
// One emoji of the status catalogue, and a titled group of the picker.
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

struct WorkStatusEmojiItem {
  std::string iconPath;
  std::string iconId;
  int64_t sort = 0;
  std::string name;

  // "fileName" (a text, required) after `basePath`; "id", "sort" (decimal
  // text) and "name" must be texts when present. WorkStatusDataError otherwise.
  static WorkStatusEmojiItem fromMap(const nlohmann::ordered_json& map,
                                     const std::string& basePath);
  // {"id", "icon", "sort" (a number), "name"}.
  nlohmann::ordered_json toJson() const;
  // Every element read with fromMap, sorted by sort, ascending.
  static std::vector<WorkStatusEmojiItem> changeDataList(const nlohmann::ordered_json& list,
                                                         const std::string& basePath);
  std::string toString() const;
};

struct WorkStatusEmojiSection {
  std::string title;
  std::vector<WorkStatusEmojiItem> items;
  std::string toString() const;
};
