#pragma once
// The engine's status emoji catalogue, as the host last sent it: the
// recommended and default emoji the picker offers, and the withdrawn ones
// that statuses may still show. Each status finds its picture by id here.
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "app/workstatus/work_status_emoji_item.h"

// The picture that ships with the client, for ids the catalogue lacks.
inline constexpr char kFallbackEmojiPath[] = "images/work_status/work_status_default.png";
inline constexpr char kFallbackEmojiId[] = "ws01";

class StatusEmotionManager {
 public:
  static StatusEmotionManager& getInstance();

  // Replaces the four groups in order. Groups present but not objects are
  // refused before anything changes; a group whose list does not read stops
  // the loading there, that group left empty (WorkStatusDataError either way).
  void setData(const nlohmann::ordered_json& catalogue);
  std::vector<WorkStatusEmojiItem> allEmojiList() const;
  // "0" stands for "ws01"; an unknown id gives the fallback picture.
  std::string getIconPathById(const std::string& id) const;

  std::vector<WorkStatusEmojiItem> recommendList;
  std::vector<WorkStatusEmojiItem> defaultList;
  std::vector<WorkStatusEmojiItem> deleteList;
  std::vector<WorkStatusEmojiItem> deletedRecommendList;
};
