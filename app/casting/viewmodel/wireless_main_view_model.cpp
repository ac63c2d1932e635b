/*
 * Takes a box from a typed code, a ticked suggestion or a launch parameter through a lookup to a
 * running cast, and moves the page between its scenes as the plugin's states arrive. The scene
 * decides which lists make up the user's choice. A start freezes that choice in _selectedDevices,
 * with the main box first, and the other boxes are added only once the main one casts. Entries are
 * shared pointers, so a record refreshed in one list shows in every list holding that entry. Work
 * that waits for the plugin checks alive_ before touching the model again.
 */
#include "app/casting/viewmodel/wireless_main_view_model.h"

#include <algorithm>

#include "app/casting/logic/wireless_book_meeting_logic.h"
#include "app/casting/logic/wireless_event.h"
#include "app/casting/logic/wireless_report.h"
#include "app/casting/viewmodel/wireless_state_view_models.h"
#include "app/l10n/s.h"
#include "app/meeting/channels/multimedia_notifies.h"
#include "app/services/api2_front_impl.h"
#include "app/services/log_util.h"
#include "app/services/tcp_channel.h"
#include "app/services/toast_util.h"
#include "platform/engine/uncaught_errors.h"

namespace {

constexpr char kTag[] = "QZWireless-WirelessMainModule";
using cast_state::kCasting;
using cast_state::kAddedBoxCasting;
using cast_state::kNoPermission;
constexpr int64_t kRecordingNotAuthorised = 211002;

// Never freed, so the model is destroyed only by resetForTest() and not at process exit.
std::unique_ptr<WirelessMainViewModel>& slot() {
  static auto* s = new std::unique_ptr<WirelessMainViewModel>();
  return *s;
}

// Empty for a null entry, for one without a record and for a record without a code, so callers
// need to test only the text.
std::string codeOf(const WirelessMainViewModel::Entry& e) {
  return e && e->searchResultItemData && e->searchResultItemData->tpCode ? *e->searchResultItemData->tpCode : "";
}

std::string withoutBlanks(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
  return text;
}

// A failed lookup counts as no box found.
QCoro::Task<std::optional<SearchResultEntity>> lookUp(std::string key) {
  try {
    const engine::Future<SearchResultEntity> found = WirelessLogic::search(key);
    co_return co_await found;
  } catch (...) {
    LogUtil::error(kTag, "search::" + key + "," + engine::describeError(std::current_exception()));
  }
  co_return std::nullopt;
}

// No answer, an answer without a list and an empty list all count as nothing found.
bool hasResults(const std::optional<SearchResultEntity>& r) { return r && r->result && !r->result->empty(); }

}  // namespace

std::string toString(WirelessMainViewModel::ViewType value) {
  switch (value) {
    case WirelessMainViewModel::ViewType::SCENE_INPUT_CODE: return "ViewType.SCENE_INPUT_CODE";
    case WirelessMainViewModel::ViewType::SCENE_SELECT_SUG_DEVICES: return "ViewType.SCENE_SELECT_SUG_DEVICES";
    case WirelessMainViewModel::ViewType::SCENE_CASTING: return "ViewType.SCENE_CASTING";
    case WirelessMainViewModel::ViewType::SCENE_CAST_GUIDE: return "ViewType.SCENE_CAST_GUIDE";
  }
  // Reached only by a value outside the enum, as each named scene returns above.
  return "ViewType.?";
}

// The model is listed ahead of WirelessModeViewModel, so _onCurScreenCastStartFail asks
// isChangingMode() before the mode model has dealt with the same state.
WirelessPageListeners wirelessMainPageListeners() {
  return {{&WirelessMainViewModel::onCurrState, &WirelessModeViewModel::getCurrState, &WirelessReport::getCurrState,
           &WirelessDurationViewModel::getCurrState, &WirelessVolumeViewModel::getCurrState},
          {&WirelessMainViewModel::onChildCurrState, &WirelessReport::getChildCurrState}};
}

WirelessMainViewModel& WirelessMainViewModel::instance() {
  auto& s = slot();
  if (!s) s.reset(new WirelessMainViewModel());
  return *s;
}

void WirelessMainViewModel::resetForTest() { slot().reset(); }

WirelessMainViewModel::WirelessMainViewModel() = default;

WirelessMainViewModel::~WirelessMainViewModel() {
  *alive_ = false;
  // Both timers call back through a bare this, so neither may outlive the model.
  stopTimer();
}

int64_t WirelessMainViewModel::remoteCount() const {
  // The default serves both before the page has started and when the launch names no count.
  return _launchParam && _launchParam->remoteCount ? *_launchParam->remoteCount : kDefaultRemoteCount;
}

// Page start and the typed code.

QCoro::Task<void> WirelessMainViewModel::onWirelessMainPageInitState(LaunchWireLessMainPageParam param) {
  // A copy of the flag, because this may be gone when the wait ends; no member may be read until
  // the copy has been checked.
  const auto alive = alive_;
  _launchParam = param;
  // Set before the module starts, so that its first state already finds the listeners.
  WirelessLogic::pageListeners(false) = wirelessMainPageListeners();
  const engine::Future<void> started = WirelessLogic::initWirelessModule(param, false);
  co_await started;
  if (!*alive) co_return;
  WirelessReport::onWirelessMainPageInit();
  _initTcp();
  // checkCodeAndAmend is used here for its check; the blank it puts in is taken out again.
  // "123456" becomes "123 456" and then "123456", while "12a456" becomes empty and leads to the
  // calendar's locations instead.
  const std::string code = withoutBlanks(checkCodeAndAmend(param.wirelessCode));
  if (code.size() == 6) {
    autoConnect(code);
  } else if (!_isCasting) {
    queryCalendarLocations(true);
  }
}

void WirelessMainViewModel::autoConnect(const std::string& code) {
  LogUtil::info(kTag, "autoConnect::" + code);
  if (_isCasting) {
    // While the main box holds its full code, its cast goes on, whatever
    // code the launch names.
    if (mainScreen.matchCode(mainScreen.tpCode)) return;
    // The location query is left out because a start with the launch's code follows at once.
    stopAllScreenAndQueryLocations(false, true, true);
  }
  checkAndStartMainScreen(code);
}

// Lays a code out for display, with a blank after the third digit: "12" stays "12", "123" becomes
// "123 " and "123456" becomes "123 456". More than six characters, or anything but digits, gives
// an empty text, so an already spaced code is refused too.
std::string WirelessMainViewModel::checkCodeAndAmend(const std::optional<std::string>& code) {
  if (!code || code->empty() || code->size() > 6) return "";
  if (!std::all_of(code->begin(), code->end(), [](char c) { return c >= '0' && c <= '9'; })) return "";
  if (code->size() <= 2) return *code;
  return code->substr(0, 3) + " " + code->substr(3);
}

void WirelessMainViewModel::_initTcp() {
  engine::detach(TcpChannel::registerReceiver({"multimedia:invite_ack", "multimedia:invite"}));
  // Created once per model, as the page can start again and a second registration would make the
  // listener hear each answer twice.
  if (!_inviteAckNotifyProcess) {
    _inviteAckNotifyProcess = std::make_shared<MultimediaInviteAckNotifyProcess>(Api2FrontImpl::getEventBus());
    _inviteAckNotifyProcess->registerListener(WirelessBookMeetingLogic::shared());
  }
}

void WirelessMainViewModel::codeInputChange(const std::string& text) {
  const std::string code = withoutBlanks(text);
  mainScreen.tpCode = code;
  mainScreen.type = MainScreen::kEditing;
  // Counted without blanks, so "123 456" is complete. Shorter texts only update the page and start
  // no lookup.
  _codeInputComplete = code.size() == 6;
  // The last verdict belonged to the previous text, so it is withdrawn until a new lookup answers.
  _mainDeviceQueryState = MainDeviceQueryState::UNKNOWN;
  notifyListeners();
  if (_codeInputComplete) engine::detach(_codeInputFinish(code));
}

QCoro::Task<void> WirelessMainViewModel::_codeInputFinish(std::string code) {
  if (code.size() != 6) co_return;
  const auto alive = alive_;
  const std::optional<SearchResultEntity> found = co_await lookUp(code);
  if (!*alive) co_return;
  // A failed lookup and an unknown code look the same to the user: the same toast and the FAIL
  // state.
  if (!hasResults(found)) {
    ToastUtil::showToast(S().RiravaDoru_meeting_exist());
    _mainDeviceQueryState = MainDeviceQueryState::FAIL;
    notifyListeners();
    co_return;
  }
  _mainDeviceQueryState = MainDeviceQueryState::SUCCESS;
  auto entity = std::make_shared<WirelessDeviceItemEntity>(found->result->front());
  mainScreen.device = entity;
  mainScreen.type = MainScreen::kResolved;
  notifyListeners();
  // Comes after the notification, so the page already shows the main box while the room's other
  // boxes are being looked up.
  co_await searchOtherCastDevices(entity);
}

QCoro::Task<void> WirelessMainViewModel::searchOtherCastDevices(Entry entity) {
  const auto& record = entity->searchResultItemData;
  const std::string room = record && record->roomName ? *record->roomName : "";
  if (room.empty()) co_return;
  // The texts are copied before the wait, because the refresh timer may replace this entry's
  // record meanwhile. The entry itself is kept alive by the by-value parameter.
  const std::string office = record->officeName.value_or("");
  const std::string code = record->tpCode.value_or("");
  const auto alive = alive_;
  const std::optional<SearchResultEntity> found = co_await lookUp(room);
  if (!*alive || !hasResults(found)) co_return;
  for (const SearchResultItemData& item : *found->result) {
    const std::string itemOffice = item.officeName.value_or("");
    // The search is by room name, which several offices may share, so only hits from the same
    // named office stay, without the box itself. For box 111111 in office A, the hits A/111111,
    // A/222222 and B/333333 leave only 222222.
    if (itemOffice.empty() || itemOffice != office || item.tpCode.value_or("") == code) continue;
    // The same code resolving again (typed anew) would list its room's boxes
    // a second time, and a box ticked twice would be cast to twice.
    if (item.tpCode && !item.tpCode->empty() &&
        std::any_of(_castDevicesInMeeting.begin(), _castDevicesInMeeting.end(), [&](const Entry& listed) {
          return listed->searchResultItemData && listed->searchResultItemData->tpCode == item.tpCode;
        }))
      continue;
    _castDevicesInMeeting.push_back(std::make_shared<WirelessDeviceItemEntity>(item));
  }
  notifyListeners();
}

// Supplies the widget that confirm() needs for its dialogs and starts the status refresh. Calling
// it again replaces the timer instead of adding a second one.
void WirelessMainViewModel::initContext(QWidget* context) {
  _context = context;
  _startRefreshCastingDevicesTimer();
}

void WirelessMainViewModel::stopTimer() {
  _stopRefreshCastingDevicesTimer();
  _stopRefreshSugDevicesTimer();
}

void WirelessMainViewModel::confirm(const std::string& text, std::function<void()> onConfirm) {
  // Without a widget the question cannot be shown, and the action is dropped, not carried out
  // unasked.
  if (!_context) return;
  const S s;
  DialogUtils::showDoubleButtonDialog(_context, text, s.common_cancel(), s.common_confirm(), std::move(onConfirm));
}

// The main road.

void WirelessMainViewModel::onCastBtnTap() {
  if (!_isCasting) {
    checkAndStartMainScreen(_findMainScreenCode());
    return;
  }
  auto stop = [this] {
    stopAllScreenAndQueryLocations();
    WirelessReport::clickStopScreenBtn();
  };
  // The main box is in the list too, so the question comes up from one added box onwards.
  if (_selectedDevices.size() <= 1) {
    stop();
  } else {
    confirm(S().RiravaDoru_exit_tips(), stop);
  }
}

std::string WirelessMainViewModel::_findMainScreenCode() const {
  // Must agree with getAllScreens: the first ticked suggestion gives the code here and is also the
  // first entry there, which makes it the main box. The remaining scenes give an empty code, which
  // checkAndStartMainScreen drops.
  switch (_viewType) {
    case ViewType::SCENE_INPUT_CODE: return mainScreen.tpCode;
    case ViewType::SCENE_SELECT_SUG_DEVICES:
      for (const Entry& e : _sugDevices)
        if (e->isSelected) return codeOf(e);
      return "";
    default: return "";
  }
}

void WirelessMainViewModel::checkAndStartMainScreen(const std::string& code, bool showCheckAlert) {
  // Also stops the empty text that _findMainScreenCode gives when nothing is chosen.
  if (code.size() != 6) return;
  engine::detach(_checkAndStartMainScreen(code, showCheckAlert));
}

QCoro::Task<void> WirelessMainViewModel::_checkAndStartMainScreen(std::string code, bool showCheckAlert) {
  const auto alive = alive_;
  // Has to come before getAllScreens, which builds an entry from this code when no box has been
  // resolved. A launch with 123456 thus gets a list of one entry even though nothing was typed.
  mainScreen.tpCode = code;
  // The choice is fixed before the wait, so boxes ticked during the lookup do not join this start.
  _selectedDevices = getAllScreens();
  notifyListeners();
  const std::optional<SearchResultEntity> found = co_await lookUp(code);
  if (!*alive) co_return;
  if (!hasResults(found)) {
    ToastUtil::showToast(S().RiravaDoru_meeting_exist());
    co_return;
  }
  const SearchResultItemData& record = found->result->front();
  mainScreen.device = std::make_shared<WirelessDeviceItemEntity>(record);
  mainScreen.type = MainScreen::kResolved;
  // Puts the fresh record into the chosen entry first, so that the busy check below sees the main
  // box's current status. The other boxes are judged by the records they already have.
  _updateSelectedDeviceOne(record);
  notifyListeners();
  // One busy box among all those chosen is enough for the question, not just a busy main box. With
  // showCheckAlert off, the start goes ahead without asking.
  if (_checkSelectedDeviceBusy() && showCheckAlert) {
    confirm(S().RiravaDoru_used_tips(), [this, code] { _startMainScreen(code); });
  } else {
    _startMainScreen(code);
  }
}

void WirelessMainViewModel::_updateSelectedDeviceOne(const SearchResultItemData& record) {
  if (!record.tpCode || record.tpCode->empty()) return;
  for (const Entry& e : _selectedDevices) {
    if (codeOf(e) == *record.tpCode) {
      // Written into the shared entry and not a new one, so the other lists holding it see the
      // change as well.
      e->searchResultItemData = record;
      return;
    }
  }
}

bool WirelessMainViewModel::_checkSelectedDeviceBusy() const {
  return std::any_of(_selectedDevices.begin(), _selectedDevices.end(),
                     [](const Entry& e) { return e->getDeviceStatus() == DeviceStatus::BUSY; });
}

void WirelessMainViewModel::_startMainScreen(const std::string& code) {
  // Keeps the button spinning; getCurrState clears it with whatever main state comes next.
  _isStartCasting = true;
  notifyListeners();
  const int32_t mode = WirelessModeViewModel::instance().castMode();
  const CastRequest request{code, mode, true, false};
  // Not waited for: the outcome comes as a main state, and a failure is only
  // logged, the button spinning until a state or a stop ends it.
  const engine::Future<std::optional<ScreenStateEntity>> started = WirelessLogic::startScreen(request);
  started.onComplete([started] {
    if (!started.hasError()) return;
    try {
      // The future is known to have failed, so get() serves only to rethrow the error for the log.
      started.get();
    } catch (...) {
      LogUtil::error(kTag, "_startMainScreen::" + engine::describeError(std::current_exception()));
    }
  });
  // Mode 1 shows the guide while the start is under way. That scene clears no list, so the counts
  // below still describe the user's choice.
  if (mode == 1) updateViewType(ViewType::SCENE_CAST_GUIDE);
  StartMainScreenFacts facts;
  facts.inputCodeScene = _viewType == ViewType::SCENE_INPUT_CODE;
  facts.castDevicesInMeetingEmpty = _castDevicesInMeeting.empty();
  facts.sugDevicesEmpty = _sugDevices.empty();
  facts.anySuggestionTicked = selectedSugDevicesCount() > 0;
  facts.selectedDevices = _selectedDevices.size();
  facts.selectedAppendDevices = static_cast<size_t>(selectedAppendDevicesCount());
  WirelessReport::startMainScreen(facts);
}

// Collects the chosen boxes of the current scene, main box first. In the code scene, a resolved
// box, one appended box and one ticked room box give three entries in that order. The guide scene
// gives none.
WirelessMainViewModel::Entries WirelessMainViewModel::getAllScreens() const {
  Entries out;
  switch (_viewType) {
    case ViewType::SCENE_INPUT_CODE:
      // The resolved box is preferred; a code without one gets a bare entry holding nothing but
      // that code.
      if (mainScreen.device) {
        out.push_back(mainScreen.device);
      } else if (!mainScreen.tpCode.empty()) {
        SearchResultItemData record;
        record.tpCode = mainScreen.tpCode;
        out.push_back(std::make_shared<WirelessDeviceItemEntity>(record));
      }
      out.insert(out.end(), _appendDevices.begin(), _appendDevices.end());
      for (const Entry& e : _castDevicesInMeeting)
        if (e->isSelected) out.push_back(e);
      break;
    case ViewType::SCENE_SELECT_SUG_DEVICES:
      for (const Entry& e : _sugDevices)
        if (e->isSelected) out.push_back(e);
      break;
    case ViewType::SCENE_CASTING: out = _selectedDevices; break;
    case ViewType::SCENE_CAST_GUIDE: break;
  }
  // The entries are shared, so the mark is set on the listed box itself and not on a copy.
  if (!out.empty()) out.front()->isMainScreen = true;
  return out;
}

std::string WirelessMainViewModel::getMainScreenCode() const {
  // During a cast the code field has been cleared, so the first chosen entry is asked before
  // mainScreen.
  if (!_selectedDevices.empty()) return codeOf(_selectedDevices.front());
  return mainScreen.tpCode;
}

void WirelessMainViewModel::getCurrState(const std::optional<ScreenStateEntity>& state) {
  const std::optional<int64_t> status = state ? state->status : std::nullopt;
  // Returns before _isCasting, the scene or the lists are touched: only the spinner ends and the
  // user and the host are told.
  if (status == kNoPermission) {
    _isStartCasting = false;
    ToastUtil::showToast(S().wireless_screen_share_no_permission());
    WirelessNativeInfo::noShareScreenPermission();
    notifyListeners();
    return;
  }
  _isStartCasting = false;
  const bool success = status == kCasting;
  _isCasting = success;
  // Marks the box while the lists still hold it, before the branches below change the scene or
  // stop the cast. A state without a code marks nothing.
  _updateCastStateInSelectedDevices(state ? state->tpCode.value_or("") : "", false, success);
  if (success) {
    _onCurScreenCastStartSuccess();
  } else {
    // Takes each remaining status, a missing one included, so the normal end of a cast passes
    // through here as well as a failed start.
    _onCurScreenCastStartFail(state);
  }
}

void WirelessMainViewModel::_onCurScreenCastStartSuccess() {
  // Comes before the scene change, which empties mainScreen; getAppendScreens compares against the
  // box held there.
  _startAppendScreen();
  updateViewType(ViewType::SCENE_CASTING);
  WirelessNativeInfo::openWirelessFloatIcon();
}

void WirelessMainViewModel::_onCurScreenCastStartFail(const std::optional<ScreenStateEntity>& state) {
  WirelessNativeInfo::closeWirelessFloatIcon();
  // A missing status becomes 0, which matches no case: no toast is shown, but the stop below still
  // runs.
  const int64_t status = state && state->status ? *state->status : 0;
  const bool reset = status != kRecordingNotAuthorised;
  // During a mode change the end is only the first half of a restart, so the calendar's locations
  // are not queried.
  const bool queryLocations = !WirelessModeViewModel::instance().isChangingMode();
  const S s;
  bool stopMivoScreen = false;
  // The status chooses the toast and the flags of the stop below. Outside a mode change, 211031
  // ends in (true, true, true), 100003 in (true, true, false) and 211002 in (true, false, false).
  switch (status) {
    case 211030:
      ToastUtil::showToast(s.plugin_network_disconnect());
      stopMivoScreen = true;
      break;
    case 211031:
    case 210012:
    case 100004:
      ToastUtil::showToast(s.RiravaDoru_main_device_disconnect());
      stopMivoScreen = true;
      break;
    case kRecordingNotAuthorised: ToastUtil::showToast(s.plugin_permission_wireless_failed()); break;
    case 100000:
    case 100001:
    case 100002:
    case 100003:
    case 100005:
    case 211001:
    case 211004:
    case 211011:
    case 211012:
    case 211027: ToastUtil::showToast(s.plugin_connect_failed()); break;
    default: break;
  }
  stopAllScreenAndQueryLocations(queryLocations, reset, stopMivoScreen);
}

void WirelessMainViewModel::getChildCurrState(const std::optional<ScreenStateEntity>& state) {
  // An absent state counts as a failure but has no code either, so it changes no entry. A box that
  // failed stays in its list with isSuccess false.
  const bool success = state && state->status == kAddedBoxCasting;
  _updateCastStateInSelectedDevices(state ? state->tpCode.value_or("") : "", false, success);
}

void WirelessMainViewModel::_updateCastStateInSelectedDevices(const std::string& code, bool retry,
                                                              std::optional<bool> success) {
  if (code.empty()) return;
  // The chosen boxes are searched first, and only the first entry with this code is changed. A
  // code found in neither list changes nothing and notifies nobody.
  for (const Entries* list : {&_selectedDevices, &_toSearchDevices}) {
    for (const Entry& e : *list) {
      if (codeOf(e) != code) continue;
      // Without a value the old result stays and only the retry mark is written.
      if (success) e->isSuccess = *success;
      e->isRetry = retry;
      notifyListeners();
      return;
    }
  }
}

WirelessMainViewModel::Entries WirelessMainViewModel::getAppendScreens() const {
  Entries out;
  for (size_t i = 0; i < _selectedDevices.size(); ++i) {
    const Entry& e = _selectedDevices[i];
    // The first entry is the main box. A repeated casting state finds
    // mainScreen cleared by the scene change, and must still not add the
    // main box to its own cast.
    if (i == 0 || (mainScreen.device && *e == *mainScreen.device)) continue;
    // Keeps the first of equal entries, so that no box is added twice: a choice of A, B, B, C with
    // main box A gives B, C.
    if (std::none_of(out.begin(), out.end(), [&](const Entry& o) { return *o == *e; })) out.push_back(e);
  }
  return out;
}

void WirelessMainViewModel::_startAppendScreen() {
  const Entries append = getAppendScreens();
  // With the main box alone there is nothing to add, and the report about added boxes must not go
  // out either.
  if (append.empty()) return;
  std::vector<std::string> codes;
  // An entry without a code cannot be cast to and is left out.
  for (const Entry& e : append)
    if (const std::string code = codeOf(e); !code.empty()) codes.push_back(code);
  WirelessLogic::appendScreens(codes);  // each box answers with its own state
  WirelessReport::addRemoteDeviceToMivo();
}

void WirelessMainViewModel::updateViewType(ViewType viewType) {
  // Done even when the scene stays the same, so the suggestion refresh runs only in the suggestion
  // scene, whatever the order of calls.
  if (viewType == ViewType::SCENE_SELECT_SUG_DEVICES) {
    _startRefreshSugDevicesTimer();
  } else {
    _stopRefreshSugDevicesTimer();
  }
  // Data is cleared only on a real change. A second casting state asks for SCENE_CASTING again and
  // must not wipe anything then.
  if (viewType != _viewType) {
    switch (viewType) {
      case ViewType::SCENE_SELECT_SUG_DEVICES:
        _clearCastingData();
        _clearCodeInputData();
        break;
      // Drops both ways of choosing boxes but keeps _selectedDevices, which from now on is the
      // list shown, refreshed and stopped.
      case ViewType::SCENE_CASTING:
        _clearCodeInputData();
        _clearSuggestionData();
        break;
      case ViewType::SCENE_INPUT_CODE:
        _clearCastingData();
        _clearSuggestionData();
        break;
      // Keeps everything: the start is still under way, and the casting state needs the chosen
      // boxes to add them.
      case ViewType::SCENE_CAST_GUIDE: break;
    }
  }
  _viewType = viewType;
  notifyListeners();
}

void WirelessMainViewModel::_clearCodeInputData() {
  mainScreen = MainScreen{};
  _appendDevices = {};
  _toSearchDevices = {};
  _castDevicesInMeeting = {};
}

void WirelessMainViewModel::_clearSuggestionData() {
  mainScreen.type = MainScreen::kEmpty;
  // The code goes too, because starting from a suggestion writes that box's code into mainScreen;
  // the code scene would otherwise open with it.
  mainScreen.tpCode.clear();
  _sugDevices = {};
}

void WirelessMainViewModel::_clearCastingData() {
  _selectedDevices = {};
  _appendDevices = {};
  _toSearchDevices = {};
}

void WirelessMainViewModel::onMainScreenDeviceStatusTap() {
  // Puts the field back into editing and leaves the code in place, so the user can correct it
  // instead of typing it anew.
  mainScreen.type = MainScreen::kEditing;
  notifyListeners();
}

int64_t WirelessMainViewModel::toCastDeviceNumInSceneInputCode() const {
  // The main box counts only with a complete code. One appended box, a six-digit code and two
  // ticked room boxes make 4; with five digits typed it is 3.
  int64_t n = static_cast<int64_t>(_appendDevices.size()) + (mainScreen.tpCode.size() == 6 ? 1 : 0);
  for (const Entry& e : _castDevicesInMeeting) n += e->isSelected ? 1 : 0;
  return n;
}

size_t WirelessMainViewModel::listenAttributesInSceneInputCode() const {
  return std::hash<int64_t>{}(toCastDeviceNumInSceneInputCode()) ^ flagHash(_isStartCasting) ^
         flagHash(_codeInputComplete);
}

// Refresh of the listed boxes: their status dots stay current.

void WirelessMainViewModel::_startRefreshCastingDevicesTimer() {
  // Cancels a running timer first, so repeated calls never leave two refreshes side by side.
  _stopRefreshCastingDevicesTimer();
  _castingDevicesTimer =
      engine::Scheduler::current().repeating(kCastingDevicesRefreshMs, [this] { _refreshCastingDevices(); });
}

void WirelessMainViewModel::_stopRefreshCastingDevicesTimer() {
  if (_castingDevicesTimer) engine::Scheduler::current().cancel(_castingDevicesTimer);
  // 0 stands for no timer, so stopping twice cancels nothing the second time.
  _castingDevicesTimer = 0;
}

void WirelessMainViewModel::_refreshCastingDevices() {
  // Asks once per box and tick, and which boxes those are follows the scene at that moment.
  for (const Entry& entry : getAllScreens()) {
    const std::string code = codeOf(entry);
    const engine::Future<SearchResultEntity> found = WirelessLogic::search(code);
    const auto alive = alive_;
    // The callback shares ownership of the entry, so a late answer still has a valid record to
    // write to after the lists have dropped the box.
    found.onComplete([this, alive, found, entry, code] {
      if (found.hasError()) {
        try {
          found.get();
        } catch (...) {
          LogUtil::error(kTag, "refresh::" + code + "," + engine::describeError(std::current_exception()));
        }
        // A failed lookup, like an empty one below, keeps the last known status until a later tick
        // brings a new one.
        return;
      }
      const SearchResultEntity answer = found.get();
      if (!answer.result || answer.result->empty()) {
        LogUtil::info(kTag, "refresh::" + code + " found nothing");
        return;
      }
      // Checked just before the model is used; the logging above needs nothing from it.
      if (!*alive) return;
      entry->searchResultItemData = answer.result->front();
      notifyListeners();
    });
  }
}
