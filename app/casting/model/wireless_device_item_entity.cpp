/*
 * Gives a receiver box its identity, its status and title, and the keys by which a list row knows
 * it must redraw. Equality and hashCode go by the lookup record, while the four identify keys are
 * built with rebuildKey from the parts a row shows. The keys are computed afresh from the current
 * members at each call, so a caller has to keep the old key to notice a change. MainScreen
 * compares a code with the typed one and with that of the box it holds.
 */
#include "app/casting/model/wireless_device_item_entity.h"

#include <atomic>
#include <functional>
#include <initializer_list>

namespace {

// Atomic, so entries made on different threads still get different ids. A copied entry keeps the
// id of its source, as copying does not run the constructor below.
std::atomic<int64_t> nextEntityId{0};

// Absent and empty texts hash alike, so a change from one to the other does not alter a key.
size_t textHash(const std::optional<std::string>& text) {
  return std::hash<std::string>{}(text.value_or(""));
}

const char* flagText(bool flag) { return flag ? "true" : "false"; }

}  // namespace

size_t flagHash(bool flag) { return flag ? 1231 : 1237; }

// Multiplying before each addition makes the order count: {1, 2} gives (17 * 31 + 1) * 31 + 2 =
// 16370 and {2, 1} gives 16400. Overflow wraps around, as size_t is unsigned.
size_t rebuildKey(std::initializer_list<size_t> parts) {
  size_t h = 17;
  for (size_t p : parts) h = h * 31 + p;
  return h;
}

WirelessDeviceItemEntity::WirelessDeviceItemEntity(std::optional<SearchResultItemData> data)
    : id(++nextEntityId), searchResultItemData(std::move(data)) {}

// An empty optional equals none of the literals and falls through to OFFLINE.
DeviceStatus WirelessDeviceItemEntity::parseSdkStatus(const std::optional<std::string>& boxStatus) {
  if (boxStatus == "2") return DeviceStatus::READY;
  if (boxStatus == "4" || boxStatus == "5") return DeviceStatus::BUSY;
  return DeviceStatus::OFFLINE;
}

DeviceStatus WirelessDeviceItemEntity::getDeviceStatus() const {
  return parseSdkStatus(searchResultItemData ? searchResultItemData->boxStatus.value_or("") : "");
}

std::string WirelessDeviceItemEntity::getTitleName() const {
  if (!searchResultItemData) return "";
  std::string title = searchResultItemData->roomName.value_or("");
  const std::string office = searchResultItemData->officeName.value_or("");
  if (!office.empty()) title += "（" + office + "）";
  return title;
}

size_t WirelessDeviceItemEntity::identify1HashCode() const {
  // An empty record takes the place of a missing one, so an entry without a box has a key too. It
  // must outlive d, which may refer to it.
  const SearchResultItemData none;
  const SearchResultItemData& d = searchResultItemData ? *searchResultItemData : none;
  return rebuildKey({textHash(d.tpCode), textHash(d.roomName), textHash(d.officeName),
                  std::hash<int>{}(static_cast<int>(getDeviceStatus()))});
}

size_t WirelessDeviceItemEntity::identify2HashCode() const {
  return rebuildKey({identify1HashCode(), flagHash(isSelected)});
}

size_t WirelessDeviceItemEntity::identify3HashCode() const {
  return rebuildKey({identify1HashCode(), flagHash(isSuccess)});
}

size_t WirelessDeviceItemEntity::identify4HashCode() const {
  // The id makes two entries for the same box differ, unlike in the other keys.
  return rebuildKey({std::hash<int64_t>{}(id), identify1HashCode(), flagHash(isSuccess), flagHash(isRetry)});
}

std::string WirelessDeviceItemEntity::toString() const {
  return std::string("WirelessDeviceItemEntity{searchResultItemData: ") +
         (searchResultItemData ? searchResultItemData->toString() : "null") +
         ", isSelected: " + flagText(isSelected) + ", hasAdded: " + flagText(hasAdded) +
         ", isSuccess: " + flagText(isSuccess) + ", isRetry: " + flagText(isRetry) +
         ", isMainScreen: " + flagText(isMainScreen) + "}";
}

size_t WirelessDeviceItemEntity::hashCode() const {
  // Entries without a box are equal to one another, so they need the same hash.
  return searchResultItemData ? searchResultItemData->hashCode() : 0;
}

bool MainScreen::matchCode(const std::string& code) const {
  // Counts bytes. It also keeps an empty code from matching an empty tpCode.
  if (code.size() != 6) return false;
  if (code == tpCode) return true;
  // An absent tpCode never equals a code, so a box without one does not match.
  return device && device->searchResultItemData && device->searchResultItemData->tpCode == code;
}
