#pragma once
// A receiver box as an entry of the casting pages' lists, and the main box of
// the code-input scene. Entries are the same box when their lookup records
// are (by cast code), whatever their flags.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

#include "app/casting/model/casting_enums.h"
#include "app/casting/model/search_result_item_data.h"

// Keys that tell a list row to redraw. Order-sensitive, so that two flags
// turning over together (an add that starts casting: waiting off, casting
// on) still change the key; a flag counts as 1231 when set, 1237 when not.
size_t rebuildKey(std::initializer_list<size_t> parts);
size_t flagHash(bool flag);

class WirelessDeviceItemEntity {
 public:
  // Takes the next id of the counter all entries share.
  explicit WirelessDeviceItemEntity(std::optional<SearchResultItemData> searchResultItemData = std::nullopt);

  int64_t id;
  std::optional<SearchResultItemData> searchResultItemData;
  bool isSelected = false;
  bool hasAdded = false;
  bool isSuccess = false;   // casting to this box has started
  bool isRetry = false;     // an add request for this box is pending
  bool isMainScreen = false;
  std::string searchText;

  // "2" READY; "4" and "5" BUSY; anything else, none included, OFFLINE.
  static DeviceStatus parseSdkStatus(const std::optional<std::string>& boxStatus);
  DeviceStatus getDeviceStatus() const;
  // The room, then the office in full-width parentheses when there is one.
  std::string getTitleName() const;

  // Keys that change when what a row shows changes.
  size_t identify1HashCode() const;  // code, room, office, status
  size_t identify2HashCode() const;  // and whether it is ticked
  size_t identify3HashCode() const;  // and whether it casts
  size_t identify4HashCode() const;  // id, and whether it casts or waits to be added

  std::string toString() const;
  bool operator==(const WirelessDeviceItemEntity& other) const {
    return searchResultItemData == other.searchResultItemData;
  }
  size_t hashCode() const;
};

namespace std {
template <>
struct hash<WirelessDeviceItemEntity> {
  size_t operator()(const WirelessDeviceItemEntity& e) const { return e.hashCode(); }
};
}  // namespace std

// The main box of the code-input scene.
struct MainScreen {
  enum Type : int { kEditing = 1, kResolved = 2, kEmpty = 3 };
  int type = kEmpty;
  std::string tpCode;
  std::shared_ptr<WirelessDeviceItemEntity> device;

  // Only a 6-character code matches: the typed code or the box's.
  bool matchCode(const std::string& code) const;
};
