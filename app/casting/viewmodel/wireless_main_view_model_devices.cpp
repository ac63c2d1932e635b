// The main page's further boxes: add-room rows, boxes added and removed
// while casting, the end of a cast, and the boxes suggested from the user's
// meetings.
#include <algorithm>

#include "app/casting/logic/calendar_logic.h"
#include "app/casting/logic/wireless_report.h"
#include "app/casting/viewmodel/wireless_main_view_model.h"
#include "app/l10n/s.h"
#include "app/services/log_util.h"
#include "app/services/toast_util.h"
#include "platform/engine/uncaught_errors.h"

namespace {

constexpr char kTag[] = "QZWireless-WirelessMainModule";

using Entry = WirelessMainViewModel::Entry;
using Entries = WirelessMainViewModel::Entries;

// Gives "" for a null entry, a row without a pick and a pick without a code alike, so callers can
// test for empty() instead of checking each level.
std::string codeOf(const Entry& e) {
  return e && e->searchResultItemData && e->searchResultItemData->tpCode ? *e->searchResultItemData->tpCode : "";
}

// An entry without a pick never equals a record, so empty rows do not count as a match. The
// entries themselves must not be null.
bool contains(const Entries& list, const SearchResultItemData& record) {
  return std::any_of(list.begin(), list.end(),
                     [&](const Entry& e) { return e->searchResultItemData == record; });
}

// Takes out one entry: the entry itself, else the first one of the same box.
// Rows without a pick are all the same box, so a wider removal would take the
// user's other empty rows with it.
void removeEntry(Entries& list, const Entry& entry) {
  // Identity comes first: with two empty rows A and B, deleting B finds B itself, while a
  // comparison by value would stop at A.
  auto it = std::find(list.begin(), list.end(), entry);
  if (it == list.end()) it = std::find_if(list.begin(), list.end(), [&](const Entry& e) { return *e == *entry; });
  if (it != list.end()) list.erase(it);
}

// Only the given list loses the rows. A row shared with _toSearchDevices stays on the page there.
void dropUnpicked(Entries& list) {
  std::erase_if(list, [](const Entry& e) { return !e->searchResultItemData; });
}

}  // namespace

// Add-room rows.

void WirelessMainViewModel::onClickAppendScreenBtn() {
  WirelessReport::clickAppendScreenBtn(_isCasting);
  auto row = std::make_shared<WirelessDeviceItemEntity>();
  // Refused only once the rows already exceed remote_count: one row more
  // than the number the toast names is still taken.
  if (static_cast<int64_t>(_toSearchDevices.size()) > remoteCount()) {
    // With a remoteCount() of 5, the sixth row is still added at size 5, and the toast first shows
    // at size 6.
    ToastUtil::showToast(S().wireless_max_count(static_cast<int>(remoteCount())));
    return;
  }
  // The new row joins only the search rows. It enters _appendDevices once onSearchItemClick gives
  // it a pick.
  _toSearchDevices.push_back(row);
  notifyListeners();
}

void WirelessMainViewModel::onSearchResultChange(const Entry& row, const std::string& text,
                                                 const Entries& results) {
  // New text alone leaves an earlier pick in place; the pick is dropped only when the search finds
  // nothing.
  row->searchText = text;
  if (results.empty()) _clearRowPick(row);
}

// The pick must be cleared before dropUnpicked runs, because the missing pick is what takes the
// row out of _appendDevices. Entries are shared, so another list holding this row sees the pick
// vanish too.
void WirelessMainViewModel::_clearRowPick(const Entry& row) {
  row->searchResultItemData.reset();
  dropUnpicked(_appendDevices);
  notifyListeners();
}

void WirelessMainViewModel::onSearchItemClick(const Entry& row, const std::optional<SearchResultItemData>& target) {
  if (!target) {
    _clearRowPick(row);
    return;
  }
  // Tested before the row is touched, so a refused target leaves the row's previous pick as it was
  // and notifies nobody.
  if (checkContainsSearchItem(*target)) {
    LogUtil::info(kTag, "onSearchItemClick::already added " + target->tpCode.value_or(""));
    return;
  }
  row->searchResultItemData = target;
  _appendDevices.push_back(row);
  dropUnpicked(_appendDevices);
  notifyListeners();
}

// During a cast the selected and appended boxes decide. Before it, the main box's code, the
// appended boxes and the ticked meeting boxes do; an unticked meeting box can still be added
// through a row.
bool WirelessMainViewModel::checkContainsSearchItem(const SearchResultItemData& target) const {
  if (_isCasting) return contains(_selectedDevices, target) || contains(_appendDevices, target);
  if (target.tpCode.value_or("") == mainScreen.tpCode) return true;
  if (contains(_appendDevices, target)) return true;
  return std::any_of(_castDevicesInMeeting.begin(), _castDevicesInMeeting.end(),
                     [&](const Entry& e) { return e->isSelected && e->searchResultItemData == target; });
}

// Unlike onDeleteOneDeviceWhenCasting, this leaves _selectedDevices alone and asks the casting
// logic for a removal only during a cast.
void WirelessMainViewModel::onDeleteAppendDevice(const Entry& row) {
  removeEntry(_toSearchDevices, row);
  removeEntry(_appendDevices, row);
  notifyListeners();
  // Its failure is logged by the casting logic.
  if (_isCasting) WirelessLogic::removeItemScreen(CastRequest{codeOf(row)});
}

// Boxes added and removed while casting.

void WirelessMainViewModel::appendOneDeviceWhenCasting(const Entry& entry) {
  if (codeOf(entry).empty()) return;
  // Set before the request goes out, so that onOneInCastingDeviceTap ignores taps on the box
  // meanwhile. _appendScreen takes the mark back if the request fails.
  entry->isRetry = true;
  notifyListeners();
  _appendScreen(entry);
}

void WirelessMainViewModel::_appendScreen(const Entry& entry) {
  const engine::Future<std::optional<ScreenStateEntity>> added = WirelessLogic::appendScreen(CastRequest{codeOf(entry)});
  // The callback may run after the model is gone. Its own copy of the shared flag outlives the
  // model and can be read without touching this.
  const auto alive = alive_;
  added.onComplete([this, alive, added, entry] {
    if (!added.hasError()) return;
    try {
      added.get();
    } catch (...) {
      LogUtil::error(kTag, "_appendScreen::" + engine::describeError(std::current_exception()));
    }
    // Logging needs no model state and comes first; from here on the callback uses the model.
    if (!*alive) return;
    // With both flags false, a tap on the box offers the reconnect question again.
    entry->isRetry = false;
    entry->isSuccess = false;
    notifyListeners();
  });
}

void WirelessMainViewModel::onDeleteOneDeviceWhenCasting(const Entry& entry) {
  removeEntry(_toSearchDevices, entry);
  removeEntry(_appendDevices, entry);
  removeEntry(_selectedDevices, entry);
  notifyListeners();
  WirelessLogic::removeItemScreen(CastRequest{codeOf(entry)});
  WirelessReport::onRemoveOneDeviceWhenCasting();
}

void WirelessMainViewModel::onOneInCastingDeviceTap(const Entry& entry, bool isMainScreen) {
  // Only a further box that is neither connected nor being retried goes on to the question.
  if (isMainScreen || entry->isSuccess || entry->isRetry) return;
  confirm(S().RiravaDoru_should_reconnect_remote_device(), [this, entry] {
    _appendScreen(entry);
    _updateCastStateInSelectedDevices(codeOf(entry), true, std::nullopt);
  });
}

void WirelessMainViewModel::onCastDevicesInMeetingItemTap(const Entry& entry) {
  entry->isSelected = !entry->isSelected;
  notifyListeners();
}

int64_t WirelessMainViewModel::selectedAppendDevicesCount() const {
  return std::count_if(_appendDevices.begin(), _appendDevices.end(), [](const Entry& e) { return e->isSelected; });
}

// The end of a cast.

void WirelessMainViewModel::stopAllScreenAndQueryLocations(bool queryLocations, bool reset, bool stopMivoScreen) {
  // The reset forgets the boxes: the stop's wait needs the main code first.
  const std::string code = getMainScreenCode();
  if (reset) _reset();
  if (stopMivoScreen) _stopAllScreens(code);
  // Success handling ignores suggestions during a cast and switches only from the input scene. A
  // preceding _reset clears both obstacles; without it, a query answered while still casting
  // changes nothing.
  if (queryLocations) queryCalendarLocations(true);
}

// Listeners are notified once, after every field is set, so they see no half-reset page. Timers,
// the launch parameter and the page context are kept.
void WirelessMainViewModel::_reset() {
  mainScreen = MainScreen{};
  _appendDevices = {};
  _toSearchDevices = {};
  _castDevicesInMeeting = {};
  _sugDevices = {};
  _selectedDevices = {};
  _isCasting = false;
  _isStartCasting = false;
  _viewType = ViewType::SCENE_INPUT_CODE;
  _codeInputComplete = false;
  _mainDeviceQueryState = MainDeviceQueryState::UNKNOWN;
  notifyListeners();
}

void WirelessMainViewModel::stopAllScreens() { _stopAllScreens(getMainScreenCode()); }

void WirelessMainViewModel::_stopAllScreens(const std::string& code) {
  // A mirror stop ends every cast of the kit, an extend cast's included.
  const CastRequest request{code};
  const engine::Future<std::optional<ScreenStateEntity>> stopped = WirelessLogic::stopAllScreens(request);
  // This callback captures only the future, not the model, so it needs no alive check. A failure
  // is logged and changes no page state.
  stopped.onComplete([stopped] {
    if (!stopped.hasError()) return;
    try {
      stopped.get();
    } catch (...) {
      LogUtil::error(kTag, "stopAllScreens::" + engine::describeError(std::current_exception()));
    }
  });
}

// Only requests the stop; lists and scene are not reset here.
void WirelessMainViewModel::cancelScreen() {
  LogUtil::info(kTag, "cancelScreen");
  stopAllScreens();
}

void WirelessMainViewModel::onCancelCastBtnClick() {
  LogUtil::info(kTag, "onCancelCastBtnClick");
  stopAllScreens();
}

// Suggestions from the user's meetings.

void WirelessMainViewModel::queryCalendarLocations(bool switchScene) {
  engine::detach(_queryCalendarLocations(switchScene));
}

QCoro::Task<void> WirelessMainViewModel::_queryCalendarLocations(bool switchScene) {
  // Copied before the first suspension, since the model may be replaced while the query waits.
  const auto alive = alive_;
  std::optional<QeCalLocationListResult> result;
  std::string error;
  try {
    result = co_await CalendarLogic::getQeCalendarLocationList();
  } catch (...) {
    // Kept as text so that one alive check below covers both outcomes.
    error = engine::describeError(std::current_exception());
  }
  if (!*alive) co_return;
  if (result) {
    co_await queryCalendarLocationsSuccess(std::move(*result), switchScene);
  } else {
    queryCalendarLocationsError(error);
  }
}

QCoro::Task<void> WirelessMainViewModel::queryCalendarLocationsSuccess(QeCalLocationListResult result,
                                                                       bool switchScene) {
  const auto alive = alive_;
  const std::vector<std::string> rooms = result.data.fetchSortMeetingRoom().value_or(std::vector<std::string>{});
  std::vector<SearchResultItemData> boxes;
  try {
    const engine::Future<std::vector<SearchResultItemData>> found = WirelessLogic::searchLocations(rooms);
    boxes = co_await found;
  } catch (...) {
    // A failed search then counts as one that found no boxes.
    boxes.clear();  // logged by the casting logic
  }
  // The search was another suspension, so the caller's earlier check no longer holds.
  if (!*alive) co_return;
  // A cast may have started during the wait, and its scene must not be replaced by suggestions.
  if (_isCasting) {
    LogUtil::info(kTag, "queryCalendarLocationsSuccess::casting, suggestions unchanged");
    co_return;
  }
  if (!boxes.empty()) {
    Entries sug;
    // Fresh entries replace the old ones, and ticks on the old entries are not carried over.
    for (const SearchResultItemData& box : boxes) sug.push_back(std::make_shared<WirelessDeviceItemEntity>(box));
    _sugDevices = std::move(sug);
    notifyListeners();
    // The refresh timer passes false, so a periodic refresh updates the list without pulling the
    // user away from typing a code.
    if (_viewType == ViewType::SCENE_INPUT_CODE && switchScene) updateViewType(ViewType::SCENE_SELECT_SUG_DEVICES);
  } else if (_viewType == ViewType::SCENE_SELECT_SUG_DEVICES) {
    updateViewType(ViewType::SCENE_INPUT_CODE);
  }
}

void WirelessMainViewModel::queryCalendarLocationsError(const std::string& error) {
  LogUtil::error(kTag, "queryCalendarLocationsError::" + error);
  if (_isCasting) return;
  if (_viewType == ViewType::SCENE_SELECT_SUG_DEVICES) updateViewType(ViewType::SCENE_INPUT_CODE);
}

void WirelessMainViewModel::_startRefreshSugDevicesTimer() {
  // Keeps at most one timer running; overwriting a live id would leave the earlier timer with no
  // way to cancel it.
  _stopRefreshSugDevicesTimer();
  _sugDevicesTimer = engine::Scheduler::current().repeating(kSugDevicesRefreshMs, [this] { queryCalendarLocations(false); });
}

void WirelessMainViewModel::_stopRefreshSugDevicesTimer() {
  if (_sugDevicesTimer) engine::Scheduler::current().cancel(_sugDevicesTimer);
  // Zero stands for no timer, which sugDevicesTimerRunning() relies on.
  _sugDevicesTimer = 0;
}

void WirelessMainViewModel::onSugDeviceItemTap(const Entry& entry) {
  if (!entry->isSelected) {
    // With a remoteCount() of 5 the limit is 6: the sixth tick is accepted and the seventh gets
    // the toast. Unticking has no limit.
    const int64_t limit = remoteCount() + 1;
    if (selectedSugDevicesCount() >= limit) {
      ToastUtil::showToast(S().wireless_max_count(static_cast<int>(limit)));
    } else {
      entry->isSelected = true;
    }
  } else {
    entry->isSelected = false;
  }
  notifyListeners();
}

int64_t WirelessMainViewModel::selectedSugDevicesCount() const {
  return std::count_if(_sugDevices.begin(), _sugDevices.end(), [](const Entry& e) { return e->isSelected; });
}

size_t WirelessMainViewModel::listenAttributesInSceneSelectSugDevices() const {
  // Only the number of ticks and the starting flag enter the key, so moving a tick from one box to
  // another leaves it unchanged.
  return std::hash<int64_t>{}(selectedSugDevicesCount()) ^ flagHash(_isStartCasting);
}
