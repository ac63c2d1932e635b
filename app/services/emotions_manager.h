#pragma once
// The engine's emoticon catalogue: three groups read from the app's asset
// files, lookups by id and by name text, and the user's recently used
// emoticons kept in the shared preferences.
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

enum class EmotionType { normal = 0, bear = 1, bearInOffice = 2 };
enum class EmotionScene { live };

// "EmotionType.normal" and so on: a group's key in the catalogue.
std::string emotionTypeText(EmotionType type);

// An item read from JSON carries no name text.
class EmotionNameUnsetError : public std::logic_error {
 public:
  EmotionNameUnsetError() : std::logic_error("emotionName is not set") {}
};

// An item's JSON form lacks a field or has a wrong one.
class EmotionItemFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A group file that cannot be read or does not hold a valid catalogue.
class EmotionGroupError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The stored recent list is no list of ids.
class EmotionRecentListError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct EmotionItem {
  EmotionType type = EmotionType::normal;
  std::string name;
  std::optional<std::string> iconPng;
  std::optional<std::string> iconGif;
  std::string id;
  int64_t order = 0;

  // The name as written in messages, brackets included; throws
  // EmotionNameUnsetError for an item read from JSON.
  const std::string& emotionName() const;
  void setEmotionName(std::string name) { emotionName_ = std::move(name); }

  nlohmann::ordered_json toJson() const;
  // Throws EmotionItemFormatError.
  static EmotionItem fromJson(const nlohmann::json& json);
  // Records it as the most recent of its group in the engine's catalogue.
  void updateRecent() const;

 private:
  std::optional<std::string> emotionName_;
};

using EmotionItemRef = std::shared_ptr<const EmotionItem>;

struct EmotionGroup {
  std::map<std::string, EmotionItemRef> itemsByName;
  std::map<std::string, EmotionItemRef> itemsById;
  std::vector<EmotionItemRef> items;  // by order
  std::vector<EmotionItemRef> recentItems;  // most recent first
  std::string namePattern;
};

class EmotionsManagerListener {
 public:
  virtual ~EmotionsManagerListener() = default;
  virtual void emotionResourcesLoadedComplete() = 0;
  virtual void recentEmotionsChanged() {}
};

class EmotionsManager {
 public:
  static inline int maxRecentCount = 10;
  static constexpr const char* kResourceDir = "images/emojis/resources";

  // Created at first use; creation starts loading.
  static EmotionsManager& instance();
  // Forgets the engine's catalogue (tests only).
  static void resetForTest();

  std::vector<EmotionsManagerListener*> listeners;
  EmotionScene scene = EmotionScene::live;
  bool isLoaded = false;

  const EmotionGroup* fetchEmotionGroupWith(EmotionType type) const;
  EmotionItemRef fetchEmotionItemWithId(const std::optional<std::string>& id) const;
  EmotionItemRef fetchEmotionItemWithName(const std::optional<std::string>& name) const;
  void updateRecentEmotion(const EmotionItem& item);

  // Group keys in load order.
  std::vector<std::string> groupKeys() const;
  std::string recentKey() const;
  // Completes when loading has finished or failed.
  const QCoro::Task<void>& loading() const { return loading_; }

  // The asset file of a group.
  static std::string assetFileOf(EmotionType type);

 private:
  EmotionsManager();
  QCoro::Task<void> loadReported();
  QCoro::Task<void> load();
  void loadGroup(EmotionType type);
  QCoro::Task<void> loadRecent();
  void save();
  EmotionGroup* groupOf(EmotionType type);

  std::vector<std::pair<std::string, EmotionGroup>> groups_;
  QCoro::Task<void> loading_;
};
