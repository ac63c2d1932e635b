/*
 * Reads each emoticon group from a JSON asset, indexes it by id and by bracketed name, and keeps a
 * recent list per group. Constructing the manager starts a coroutine that loads the groups one at
 * a time, then the stored recent ids, which can only be resolved once the groups are in place;
 * after that it sets isLoaded and tells the listeners. Catalogue entries are shared immutable
 * objects, so the lookups, the ordered list and the recent list point at the same item. Choosing
 * an emoticon reorders its group's recent list, notifies the listeners and writes all recent ids
 * back under a key for the current user.
 */
#include "app/services/emotions_manager.h"

#include <QFile>
#include <algorithm>

#include "app/services/asset_bundle.h"
#include "app/services/call_stack.h"
#include "app/services/key_value_preferences.h"
#include "app/services/log_util.h"
#include "app/services/user_manager.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/future.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/uncaught_errors.h"

namespace {
// The engine's one client of the shared preferences; it outlives every write.
const KeyValuePreferences& preferences() {
  static const KeyValuePreferences store;
  return store;
}

using OJson = nlohmann::ordered_json;

// groups_ is filled in this order, so it also decides which group a lookup searches first and how
// the saved recent ids are laid out.
constexpr EmotionType kLoadOrder[] = {EmotionType::normal, EmotionType::bear,
                                      EmotionType::bearInOffice};

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  // The search resumes behind the inserted text, so a replacement that contains the searched text
  // is not replaced again.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::unique_ptr<EmotionsManager>& slot();

// The name as a literal piece of a regular expression.
std::string escapedForPattern(const std::string& name) {
  static const std::string special = "\\^$.|?*+()[]{}";
  std::string out;
  for (char c : name) {
    if (special.find(c) != std::string::npos) out += '\\';
    out += c;
  }
  return out;
}

// Throws EmotionGroupError for a malformed element, which makes loadGroup drop the whole group.
// Only the first key of the element is read; it is the name with its brackets, and its value holds
// id, order and icon.
EmotionItem parseItem(EmotionType type, const OJson& element) {
  if (!element.is_object() || element.empty()) {
    throw EmotionGroupError("element is not a map with an emoticon");
  }
  const auto first = element.begin();
  const std::string emotionName = first.key();
  // The brackets are cut off below with size() - 2, which would wrap around for a shorter text.
  // Exactly two characters pass and give an empty name.
  if (emotionName.size() < 2) throw EmotionGroupError("name text too short: " + emotionName);
  const OJson& value = first.value();
  if (!value.is_object()) throw EmotionGroupError("entry of " + emotionName + " is not a map");
  auto field = [&](const char* key) -> const OJson& {
    auto it = value.find(key);
    if (it == value.end()) throw EmotionGroupError(std::string("missing ") + key);
    return *it;
  };
  const OJson& id = field("id");
  const OJson& order = field("order");
  const OJson& icon = field("icon");
  if (!id.is_string() || !order.is_number_integer() || !icon.is_string()) {
    throw EmotionGroupError("wrongly typed id, order or icon of " + emotionName);
  }
  EmotionItem item;
  item.type = type;
  item.setEmotionName(emotionName);
  item.name = emotionName.substr(1, emotionName.size() - 2);
  item.id = id.get<std::string>();
  item.order = order.get<int64_t>();
  const std::string iconName = icon.get<std::string>();
  const std::string base = std::string(EmotionsManager::kResourceDir) + "/";
  // The asset names one picture and the other is derived from it: "a.png" gives a.png and a.gif,
  // while "b.gif" gives b.gif and the still picture b_s.png, both under kResourceDir. An icon with
  // neither ending leaves both paths unset.
  if (iconName.find(".png") != std::string::npos) {
    item.iconPng = base + iconName;
    item.iconGif = replaceAll(*item.iconPng, ".png", ".gif");
  } else if (iconName.find(".gif") != std::string::npos) {
    item.iconGif = base + iconName;
    item.iconPng = replaceAll(*item.iconGif, ".gif", "_s.png");
  }
  return item;
}

}  // namespace

std::string emotionTypeText(EmotionType type) {
  switch (type) {
    case EmotionType::normal:
      return "EmotionType.normal";
    case EmotionType::bear:
      return "EmotionType.bear";
    case EmotionType::bearInOffice:
      return "EmotionType.bearInOffice";
  }
  return "EmotionType.normal";
}

const std::string& EmotionItem::emotionName() const {
  if (!emotionName_) throw EmotionNameUnsetError();
  return *emotionName_;
}

// The type is written as its number, 0 to 2, and a missing picture as null. The bracketed name is
// left out, so emotionName() throws on an item that went through this form.
nlohmann::ordered_json EmotionItem::toJson() const {
  OJson json = OJson::object();
  json["type"] = static_cast<int>(type);
  json["id"] = id;
  json["name"] = name;
  json["order"] = order;
  json["pngPath"] = iconPng ? OJson(*iconPng) : OJson(nullptr);
  json["gifPath"] = iconGif ? OJson(*iconGif) : OJson(nullptr);
  return json;
}

EmotionItem EmotionItem::fromJson(const nlohmann::json& json) {
  if (!json.is_object()) throw EmotionItemFormatError("emoticon is not a map");
  auto type = json.find("type");
  // The range is checked on the 64-bit value, before the narrowing to int and the cast to the enum
  // further down.
  if (type == json.end() || !type->is_number_integer() || type->get<int64_t>() < 0 ||
      type->get<int64_t>() > 2) {
    throw EmotionItemFormatError("emoticon type outside 0 to 2");
  }
  auto id = json.find("id");
  auto name = json.find("name");
  auto order = json.find("order");
  if (id == json.end() || !id->is_string() || name == json.end() || !name->is_string() ||
      order == json.end() || !order->is_number_integer()) {
    throw EmotionItemFormatError("emoticon without id, name or order");
  }
  EmotionItem item;
  item.type = static_cast<EmotionType>(type->get<int>());
  item.id = id->get<std::string>();
  item.name = name->get<std::string>();
  item.order = order->get<int64_t>();
  // The picture paths are optional: a missing, null or non-text value leaves the path unset, which
  // matches the null that toJson writes.
  if (auto png = json.find("pngPath"); png != json.end() && png->is_string()) {
    item.iconPng = png->get<std::string>();
  }
  if (auto gif = json.find("gifPath"); gif != json.end() && gif->is_string()) {
    item.iconGif = gif->get<std::string>();
  }
  return item;
}

void EmotionItem::updateRecent() const { EmotionsManager::instance().updateRecentEmotion(*this); }

namespace {
std::unique_ptr<EmotionsManager>& slot() {
  static std::unique_ptr<EmotionsManager> manager;
  return manager;
}
}  // namespace

EmotionsManager& EmotionsManager::instance() {
  if (!slot()) slot().reset(new EmotionsManager());
  return *slot();
}

void EmotionsManager::resetForTest() { slot().reset(); }

// loading_ is the last member declared, so the groups and listeners already exist when the
// coroutine starts running.
EmotionsManager::EmotionsManager() : loading_(loadReported()) {}

QCoro::Task<void> EmotionsManager::loadReported() {
  // Nobody awaits the loading: what fails it is the engine's uncaught error.
  try {
    co_await load();
  } catch (...) {
    engine::reportUncaught(std::current_exception());
  }
}

std::string EmotionsManager::assetFileOf(EmotionType type) {
  switch (type) {
    case EmotionType::normal:
      return "images/emojis/json/NormalEmotionImage.json";
    case EmotionType::bear:
      return "images/emojis/json/BearEmotionImage.json";
    case EmotionType::bearInOffice:
      return "images/emojis/json/BearInOfficeEmotionImage.json";
  }
  return {};
}

// Built anew on each call, so reading and writing follow whichever user is current at that moment.
std::string EmotionsManager::recentKey() const {
  return "front_recent_emotions" + std::string("EmotionScene.live") + UserManager::currentUidStr();
}

std::vector<std::string> EmotionsManager::groupKeys() const {
  std::vector<std::string> keys;
  for (const auto& [key, group] : groups_) keys.push_back(key);
  return keys;
}

QCoro::Task<void> EmotionsManager::load() {
  // Creation returns before anything is read: views see the catalogue fill.
  co_await engine::delay(0);
  maxRecentCount = 10;
  for (EmotionType type : kLoadOrder) {
    loadGroup(type);
    // Gives the loop a turn between groups, so other work can run and each group becomes visible
    // as soon as it is read.
    co_await engine::delay(0);
  }
  co_await loadRecent();
  // Not reached when loadRecent throws: isLoaded then stays false and no listener is told.
  isLoaded = true;
  // A listener may add or remove listeners while it is called. The loop therefore walks a copy,
  // and the lookup in the live list skips those removed meanwhile; ones added during the loop are
  // not called.
  const auto snapshot = listeners;
  for (EmotionsManagerListener* listener : snapshot) {
    if (std::find(listeners.begin(), listeners.end(), listener) != listeners.end()) {
      listener->emotionResourcesLoadedComplete();
    }
  }
}

// Builds the group in a local variable and adds it only when complete, so a bad element leaves no
// half-filled group behind. Errors are logged and not passed on, which lets the remaining groups
// load.
void EmotionsManager::loadGroup(EmotionType type) {
  const std::string key = emotionTypeText(type);
  if (groupOf(type)) return;
  const std::string asset = assetFileOf(type);
  try {
    QFile file(AssetBundle::filePath(QString::fromStdString(asset)));
    if (!file.open(QIODevice::ReadOnly)) throw EmotionGroupError("no asset " + asset);
    const QByteArray text = file.readAll();
    const OJson json = bounded_json::parseOrThrow<OJson>(text.toStdString());
    if (json.is_null()) throw EmotionGroupError("asset holds null");
    // Valid JSON of another kind, such as a list, ends here without a log entry, unlike null or a
    // missing "emotion" list.
    if (!json.is_object()) return;
    auto list = json.find("emotion");
    if (list == json.end() || !list->is_array()) throw EmotionGroupError("no emotion list");
    EmotionGroup group;
    for (size_t i = 0; i < list->size(); ++i) {
      auto item = std::make_shared<const EmotionItem>(parseItem(type, (*list)[i]));
      // For a repeated id or name the later element wins in the maps, while the items list keeps
      // both.
      group.itemsById[item->id] = item;
      group.itemsByName[item->emotionName()] = item;
      group.items.push_back(item);
      // Alternatives follow the file order, as the sort comes later: the names "OK" and "a+b" give
      // \[OK\]|\[a\+b\].
      group.namePattern += "\\[" + escapedForPattern(item->name) + "\\]";
      if (i + 1 < list->size()) group.namePattern += "|";
    }
    // A stable sort keeps items with equal order in the sequence of the file.
    std::stable_sort(
        group.items.begin(), group.items.end(),
        [](const EmotionItemRef& a, const EmotionItemRef& b) { return a->order < b->order; });
    groups_.emplace_back(key, std::move(group));
  } catch (const std::exception& e) {
    LogUtil::error("ResourcesManager",
                   std::string("读取表情配置失败 error:") + e.what() + " stack: " + callStack());
  }
}

QCoro::Task<void> EmotionsManager::loadRecent() {
  // A list that cannot be read fails the loading: defaults here would overwrite the user's
  // stored list at the next choice.
  const std::optional<std::string> stored = co_await preferences().getString(recentKey());
  std::optional<nlohmann::json> ids;
  if (stored) {
    ids = bounded_json::parseOrThrow<nlohmann::json>(*stored);
    if (!ids->is_array()) throw EmotionRecentListError("recent emoticons are not a list");
  }
  // With nothing stored for this user, each group starts with its first items by order: 4 items
  // give 4 recent ones, 60 give 10 at the default limit.
  if (!ids) {
    for (auto& [key, group] : groups_) {
      const size_t n = std::min(group.items.size(), static_cast<size_t>(maxRecentCount));
      group.recentItems.assign(group.items.begin(), group.items.begin() + n);
    }
    co_return;
  }
  // The ids of all groups stand in one list, and each goes to the group of its item's type,
  // keeping the stored order. The first entry that is not a text or not in the catalogue ends the
  // reading, so the ids after it are not taken.
  for (const auto& id : *ids) {
    EmotionItemRef item = id.is_string() ? fetchEmotionItemWithId(id.get<std::string>()) : nullptr;
    if (!item) break;
    if (EmotionGroup* group = groupOf(item->type)) group->recentItems.push_back(item);
  }
}

// The pointer leads into the groups_ vector and is valid only until another group is added; null
// when the group has not been loaded.
EmotionGroup* EmotionsManager::groupOf(EmotionType type) {
  const std::string key = emotionTypeText(type);
  for (auto& [k, group] : groups_) {
    if (k == key) return &group;
  }
  return nullptr;
}

const EmotionGroup* EmotionsManager::fetchEmotionGroupWith(EmotionType type) const {
  // The cast lets both forms share one search; groupOf itself changes nothing.
  return const_cast<EmotionsManager*>(this)->groupOf(type);
}

EmotionItemRef EmotionsManager::fetchEmotionItemWithId(const std::optional<std::string>& id) const {
  if (!id) return nullptr;
  for (const auto& [key, group] : groups_) {
    if (auto it = group.itemsById.find(*id); it != group.itemsById.end()) return it->second;
  }
  return nullptr;
}

EmotionItemRef EmotionsManager::fetchEmotionItemWithName(
    const std::optional<std::string>& name) const {
  if (!name) return nullptr;
  for (const auto& [key, group] : groups_) {
    // The keys include the brackets, so "[OK]" is found and "OK" is not.
    if (auto it = group.itemsByName.find(*name); it != group.itemsByName.end()) return it->second;
  }
  return nullptr;
}

void EmotionsManager::updateRecentEmotion(const EmotionItem& item) {
  EmotionGroup* group = groupOf(item.type);
  // The list is empty until loadRecent has filled it. Returning here keeps a choice made during
  // loading from saving over the stored list.
  if (!group || group->recentItems.empty()) return;
  // Already the most recent: no order changes, so neither a notification nor a write is needed.
  if (group->recentItems.front()->id == item.id) return;
  // By id: an item passed back from the picker's float page is a copy, and
  // must not stand in the list beside the catalogue's own.
  std::erase_if(group->recentItems, [&](const EmotionItemRef& r) { return r->id == item.id; });
  auto known = group->itemsById.find(item.id);
  // The catalogue's own object is preferred, and a copy of the passed item is used only for an id
  // the catalogue lacks.
  EmotionItemRef entry = known != group->itemsById.end() ? known->second
                                                         : std::make_shared<const EmotionItem>(item);
  group->recentItems.insert(group->recentItems.begin(), entry);
  // One insertion adds at most one item, so dropping one is enough: 10 entries without this id
  // become 11 and lose the oldest, while 10 with it went to 9 and are 10 again.
  if (static_cast<int>(group->recentItems.size()) > maxRecentCount) group->recentItems.pop_back();
  const auto snapshot = listeners;
  for (EmotionsManagerListener* listener : snapshot) {
    if (std::find(listeners.begin(), listeners.end(), listener) != listeners.end()) {
      listener->recentEmotionsChanged();
    }
  }
  save();
}

// Writes one flat list, group after group: recent a, b in normal and c in bear are stored as
// ["a","b","c"]. No group is recorded, since loadRecent finds it again through the id.
void EmotionsManager::save() {
  nlohmann::json ids = nlohmann::json::array();
  for (const auto& [key, group] : groups_) {
    for (const auto& item : group.recentItems) ids.push_back(item->id);
  }
  // Not awaited: a write the store refuses is the engine's uncaught error.
  engine::detach(preferences().set(recentKey(), bounded_json::dump(ids)));
}
