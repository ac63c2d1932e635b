/*
 * Turns typed text into a list of rooms. Each search stores its text as the current key and asks
 * WirelessLogic; the answer replaces the list and tells listeners only while its key is still
 * current. A failed search is logged and leaves the list alone.
 */
#include "app/casting/viewmodel/wireless_device_search_view_model.h"

#include "app/casting/logic/wireless_logic.h"
#include "app/casting/viewmodel/wireless_main_view_model.h"
#include "app/services/log_util.h"
#include "platform/engine/uncaught_errors.h"

namespace {
constexpr char kTag[] = "QZWirelessDeviceSearch";
}

// Pending search callbacks hold this shared flag and check it before touching any member.
WirelessDeviceSearchViewModel::~WirelessDeviceSearchViewModel() { *alive_ = false; }

void WirelessDeviceSearchViewModel::notifyListeners() {
  if (!disposed_) BaseViewModel::notifyListeners();
}

void WirelessDeviceSearchViewModel::search(const std::string& text) {
  // Set before the empty check, so clearing the text also outdates a search still running.
  key_ = text;
  if (text.empty()) {
    _searchResultDeviceList.clear();
    notifyListeners();
    return;
  }
  const engine::Future<SearchResultEntity> found = WirelessLogic::search(text);
  found.onComplete([this, alive = alive_, found, text] {
    if (!*alive) return;
    if (found.hasError()) {
      // Counts as out of date: the results of the last answer stay.
      try {
        found.get();
      } catch (...) {
        LogUtil::error(kTag, "search::" + text + "," + engine::describeError(std::current_exception()));
      }
      return;
    }
    const SearchResultEntity answer = found.get();
    // After searching "ab" and then "abc", a late answer keyed "ab" is dropped here.
    if (answer.key != key_) return;
    std::vector<std::shared_ptr<WirelessDeviceItemEntity>> rooms;
    if (answer.result) {
      for (const SearchResultItemData& item : *answer.result) {
        auto room = std::make_shared<WirelessDeviceItemEntity>(item);
        room->hasAdded = WirelessMainViewModel::instance().checkContainsSearchItem(item);
        rooms.push_back(std::move(room));
      }
    }
    // An answer without a result still gets here and empties the list.
    _searchResultDeviceList = std::move(rooms);
    notifyListeners();
  });
}
