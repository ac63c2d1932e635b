/*
 * Reads emoji lists from JSON into items ordered by their sort number, and writes items out as
 * JSON or readable text. Input of the wrong shape raises WorkStatusDataError instead of being
 * skipped.
 */
#include "app/workstatus/work_status_emoji_item.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "app/workstatus/work_status_data_error.h"

namespace {

using Json = nlohmann::ordered_json;

// A missing key and an explicit null both give the fallback, but a value of another type throws,
// so "sort" must arrive as the text "3", not the number 3.
std::string optionalText(const Json& map, const char* key, const char* fallback) {
  auto it = map.find(key);
  if (it == map.end() || it->is_null()) return fallback;
  if (!it->is_string())
    throw WorkStatusDataError(std::string("emoji \"") + key + "\" is not a text");
  return it->get<std::string>();
}

}  // namespace

WorkStatusEmojiItem WorkStatusEmojiItem::fromMap(const Json& map, const std::string& basePath) {
  if (!map.is_object()) throw WorkStatusDataError("an emoji is not an object");
  auto file = map.find("fileName");
  if (file == map.end() || !file->is_string())
    throw WorkStatusDataError("an emoji without a text \"fileName\"");
  WorkStatusEmojiItem item;
  // The two parts are joined without a separator, so basePath has to end in one: "icons/" and
  // "a.png" give "icons/a.png".
  item.iconPath = basePath + file->get<std::string>();
  item.iconId = optionalText(map, "id", "");
  const std::string sort = optionalText(map, "sort", "0");
  const auto number = decimalInteger(sort);
  if (!number) throw WorkStatusDataError("emoji \"sort\" is not a decimal integer: " + sort);
  item.sort = *number;
  item.name = optionalText(map, "name", "");
  return item;
}

// Not the inverse of fromMap: the full path is written under "icon", while fromMap requires
// "fileName".
Json WorkStatusEmojiItem::toJson() const {
  return Json{{"id", iconId}, {"icon", iconPath}, {"sort", sort}, {"name", name}};
}

std::vector<WorkStatusEmojiItem> WorkStatusEmojiItem::changeDataList(const Json& list,
                                                                     const std::string& basePath) {
  if (!list.is_array()) throw WorkStatusDataError("an emoji list is not a list");
  std::vector<WorkStatusEmojiItem> items;
  items.reserve(list.size());
  // One bad entry throws and abandons the whole list; an empty list gives an empty result.
  for (const Json& map : list) items.push_back(fromMap(map, basePath));
  // Stable, so items with equal sort keep their order in the list: A(2), B(0), C(2) becomes B, A,
  // C. Items without a sort count as 0.
  std::stable_sort(items.begin(), items.end(),
                   [](const auto& a, const auto& b) { return a.sort < b.sort; });
  return items;
}

std::string WorkStatusEmojiItem::toString() const {
  return "WorkStatusEmojiItem{iconPath: " + iconPath + ", iconId: " + iconId +
         ", sort: " + std::to_string(sort) + ", name: " + name + "}";
}

std::string WorkStatusEmojiSection::toString() const {
  std::string out = "WorkStatusEmojiSection{title: " + title + ", items: [";
  for (size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + items[i].toString();
  return out + "]}";
}
