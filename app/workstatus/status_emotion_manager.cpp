/*
 * Keeps the emoji catalogue in four lists and finds a picture by emoji id. One table ties each
 * JSON key to its list, and loading, joining and lookup walk it in the same order. That order
 * therefore decides both the sequence of the joined list and which group wins when two hold the
 * same id.
 */
#include "app/workstatus/status_emotion_manager.h"

#include <nlohmann/json.hpp>

#include "app/workstatus/work_status_data_error.h"

namespace {

using Json = nlohmann::ordered_json;

struct Group {
  const char* key;
  std::vector<WorkStatusEmojiItem> StatusEmotionManager::*list;
};

constexpr Group kGroups[] = {
    {"recommend", &StatusEmotionManager::recommendList},
    {"default_emotion", &StatusEmotionManager::defaultList},
    {"deleted_emotion", &StatusEmotionManager::deleteList},
    {"deleted_recommend", &StatusEmotionManager::deletedRecommendList},
};

const Json& emptyObject() {
  static const Json empty = Json::object();
  return empty;
}

}  // namespace

StatusEmotionManager& StatusEmotionManager::getInstance() {
  static StatusEmotionManager manager;
  return manager;
}

void StatusEmotionManager::setData(const Json& catalogue) {
  if (!catalogue.is_object()) throw WorkStatusDataError("the emoji catalogue is not an object");
  // A pass of its own, so a wrong type in the last group is found before the first list is
  // touched.
  for (const Group& group : kGroups) {
    auto it = catalogue.find(group.key);
    if (it != catalogue.end() && !it->is_object())
      throw WorkStatusDataError(std::string("emoji group \"") + group.key + "\" is not an object");
  }
  for (const Group& group : kGroups) {
    auto it = catalogue.find(group.key);
    // An absent group reads as an empty object, so its old items are dropped, not kept.
    const Json& data = it == catalogue.end() ? emptyObject() : *it;
    std::string base;
    if (auto b = data.find("baseLocalPath"); b != data.end() && !b->is_null()) {
      if (!b->is_string()) throw WorkStatusDataError("\"baseLocalPath\" is not a text");
      base = b->get<std::string>();
    }
    // Cleared before the items are read: if changeDataList throws, this group is empty, earlier
    // groups hold new items and later ones still hold their old ones.
    auto& list = this->*group.list;
    list.clear();
    auto items = data.find("list");
    if (items == data.end() || items->is_null()) continue;
    list = WorkStatusEmojiItem::changeDataList(*items, base);
  }
}

std::vector<WorkStatusEmojiItem> StatusEmotionManager::allEmojiList() const {
  std::vector<WorkStatusEmojiItem> all;
  for (const Group& group : kGroups) {
    const auto& list = this->*group.list;
    all.insert(all.end(), list.begin(), list.end());
  }
  return all;
}

std::string StatusEmotionManager::getIconPathById(const std::string& id) const {
  // Only the id is swapped, so "0" still gives the fallback path when no group holds ws01.
  const std::string wanted = id == "0" ? kFallbackEmojiId : id;
  for (const Group& group : kGroups) {
    for (const auto& emoji : this->*group.list) {
      if (emoji.iconId == wanted) return emoji.iconPath;
    }
  }
  return kFallbackEmojiPath;
}
