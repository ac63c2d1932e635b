/*
 * Converts statuses between the service's JSON and records of texts, and orders and finds them.
 * One table ties each JSON key to its member, and reading, writing and logging all loop over it,
 * so a field added there reaches all three. Lists hold shared pointers, so a change to a found
 * status shows in each list that holds it.
 */
#include "app/workstatus/work_status_info_item.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "app/workstatus/status_emotion_manager.h"
#include "app/workstatus/work_status_data_error.h"
#include "app/workstatus/work_status_language.h"
#include "platform/bounded_json/bounded_json.h"

namespace {

using Json = nlohmann::ordered_json;

// The service sends numbers or texts for the same keys; whatever else it
// sends is kept as its JSON text.
std::string textOf(const Json& map, const char* key, const char* fallback) {
  // A key set to null counts as missing, but an empty text is kept, even for fromApp. The number 5
  // becomes "5" and true becomes "true".
  auto it = map.find(key);
  if (it == map.end() || it->is_null()) return fallback;
  if (it->is_string()) return it->get<std::string>();
  return bounded_json::dump(*it);
}

struct Field {
  const char* key;
  std::string WorkStatusInfoItem::*member;
};

// toJsonMap's order.
constexpr Field kFields[] = {
    {"statusId", &WorkStatusInfoItem::statusId},
    {"icon", &WorkStatusInfoItem::icon},
    {"statusName", &WorkStatusInfoItem::storedStatusName},
    {"defaultSeq", &WorkStatusInfoItem::defaultSeq},
    {"fromApp", &WorkStatusInfoItem::fromApp},
    {"customFlag", &WorkStatusInfoItem::customFlag},
    {"duration", &WorkStatusInfoItem::duration},
    {"customTime", &WorkStatusInfoItem::customTime},
    {"endTime", &WorkStatusInfoItem::endTime},
    {"muteSwitch", &WorkStatusInfoItem::muteSwitch},
    {"atmeSwitch", &WorkStatusInfoItem::atmeSwitch},
    {"followSwitch", &WorkStatusInfoItem::followSwitch},
    {"sysSwitch", &WorkStatusInfoItem::sysSwitch},
    {"timeDesCN", &WorkStatusInfoItem::timeDesCN},
    {"timeDesEN", &WorkStatusInfoItem::timeDesEN},
    {"statusNameEN", &WorkStatusInfoItem::statusNameEN},
    {"statusSort", &WorkStatusInfoItem::statusSort},
    {"listHide", &WorkStatusInfoItem::listHide},
};

bool sortsBefore(const WorkStatusInfoItem& a, const WorkStatusInfoItem& b) {
  const bool customA = a.isCustom();
  const bool customB = b.isCustom();
  // Compared as text, so "10" comes before "9". Equal texts give false both ways, and the stable
  // sort keeps their order.
  if (!customA && !customB) return a.statusSort < b.statusSort;
  if (customA != customB) return !customA;
  // For decimal ids without leading zeros, length first and then text is descending numeric order,
  // with no parsing that could overflow: "1000" comes before "999", and "102" before "101".
  if (a.statusId.size() != b.statusId.size()) return a.statusId.size() > b.statusId.size();
  return a.statusId > b.statusId;
}

}  // namespace

WorkStatusInfoItem WorkStatusInfoItem::fromMap(const Json& map) {
  // Without this check an array or a number would pass as a status with nothing but fallback
  // values, since find on a non-object finds nothing.
  if (!map.is_object()) throw WorkStatusDataError("a status is not an object");
  WorkStatusInfoItem item;
  for (const Field& field : kFields) {
    item.*field.member =
        textOf(map, field.key, field.member == &WorkStatusInfoItem::fromApp ? "0" : "");
  }
  return item;
}

Json WorkStatusInfoItem::toJsonMap() const {
  Json map = Json::object();
  // Writes the stored name, not statusName(), so the window's language never gets into the JSON.
  // isChoiced is not in the table and stays out.
  for (const Field& field : kFields) map[field.key] = this->*field.member;
  return map;
}

WorkStatusInfoItem WorkStatusInfoItem::defaultItem() {
  WorkStatusInfoItem item;
  item.statusId = "99999";
  item.icon = "ws01";
  item.statusSort = "0";
  // Makes isCustom() true, which setStatusName needs before it accepts a name for the new status.
  item.defaultSeq = kCustomStatusSeq;
  item.fromApp = "1";
  item.customFlag = "1";
  item.duration = "2";
  item.customTime = "0";
  item.endTime = "1";
  item.muteSwitch = "0";
  item.atmeSwitch = "0";
  item.followSwitch = "0";
  item.sysSwitch = "0";
  item.listHide = "0";
  return item;
}

// The copy has its own texts, including the same statusId, so it equals the original until its id
// changes. isChoiced is copied too.
std::shared_ptr<WorkStatusInfoItem> WorkStatusInfoItem::copy() const {
  return std::make_shared<WorkStatusInfoItem>(*this);
}

void WorkStatusInfoItem::changeWith(const WorkStatusInfoItem& other) {
  // Saved first because the assignment overwrites every member, isChoiced included.
  const std::string id = statusId;
  *this = other;
  statusId = id;
}

// customTime, endTime and the time descriptions are not taken, so the current status keeps its own
// running time.
void WorkStatusInfoItem::takeListedFields(const WorkStatusInfoItem& listed) {
  isChoiced = true;
  defaultSeq = listed.defaultSeq;
  storedStatusName = listed.storedStatusName;
  icon = listed.icon;
  muteSwitch = listed.muteSwitch;
  atmeSwitch = listed.atmeSwitch;
  followSwitch = listed.followSwitch;
  sysSwitch = listed.sysSwitch;
  duration = listed.duration;
}

WorkStatusItemList WorkStatusInfoItem::changeDataList(const std::vector<Json>& maps) {
  WorkStatusItemList items;
  items.reserve(maps.size());
  // An element that is not an object throws out of the loop, so the caller gets no partial list.
  for (const Json& map : maps) items.push_back(std::make_shared<WorkStatusInfoItem>(fromMap(map)));
  sortItems(items);
  return items;
}

// The pointers are dereferenced unchecked: the list must hold no null.
void WorkStatusInfoItem::sortItems(WorkStatusItemList& items) {
  std::stable_sort(
      items.begin(), items.end(),
      [](const WorkStatusItemPtr& a, const WorkStatusItemPtr& b) { return sortsBefore(*a, *b); });
}

// "11" is from another system, "10" is not.
bool WorkStatusInfoItem::isFromSystem() const { return decimalInteger(fromApp).value_or(0) > 10; }

std::string WorkStatusInfoItem::statusName() const {
  if (statusNameEN.empty()) return storedStatusName;
  return workStatusIsEnglish() ? statusNameEN : storedStatusName;
}

void WorkStatusInfoItem::setStatusName(const std::string& name) {
  if (isCustom()) storedStatusName = name;
}

std::string WorkStatusInfoItem::iconPath() const {
  return StatusEmotionManager::getInstance().getIconPathById(icon);
}

CurTimeCellItem WorkStatusInfoItem::curTimeCellItem() const { return {customFlag, duration}; }

std::string CurTimeCellItem::toString() const {
  return "CurTimeCellItem{customFlag: " + customFlag + ", duration: " + duration + "}";
}

std::string WorkStatusInfoItem::toString() const {
  std::string out = "WorkStatusInfoItem{";
  for (const Field& field : kFields)
    out += std::string(field.key) + ": " + this->*field.member + ", ";
  return out + "isChoiced: " + (isChoiced ? "true" : "false") + "}";
}

WorkStatusItemPtr findStatus(const WorkStatusItemList& list, const std::string& statusId) {
  // A linear search in which the first match wins. The result shares the list's record; it is not
  // a copy.
  for (const auto& item : list) {
    if (item->statusId == statusId) return item;
  }
  return nullptr;
}
