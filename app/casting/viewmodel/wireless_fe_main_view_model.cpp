/*
 * Turns the host's requests into casting plugin calls and the plugin's states into host calls,
 * while one shared model remembers the cast. Requests enter through WirelessFeLogic, whose
 * coroutines may ask the user before they start, extend or stop a cast. The outcome comes back as
 * states through the listener table, and those states, not the requests, switch the model between
 * casting and idle. Lookups fill the polled records, from which busy checks and box addresses are
 * read. The main box's code is stored before a start, and an end state wipes it together with the
 * polled boxes, so whatever must outlive a stop has to be copied first.
 */
#include "app/casting/viewmodel/wireless_fe_main_view_model.h"

#include "app/casting/link/wireless_encrypt.h"
#include "app/casting/link/wireless_socket.h"
#include "app/casting/logic/wireless_book_meeting_logic.h"
#include "app/casting/logic/wireless_event.h"
#include "app/casting/logic/wireless_fe_logic.h"
#include "app/casting/logic/wireless_report.h"
#include "app/casting/model/receiver_device_info.h"
#include "app/casting/viewmodel/wireless_ocr_logic.h"
#include "app/casting/viewmodel/wireless_state_view_models.h"
#include "app/l10n/s.h"
#include "app/meeting/channels/multimedia_notifies.h"
#include "app/services/api2_front_impl.h"
#include "app/services/log_util.h"
#include "app/services/tcp_channel.h"
#include "platform/engine/uncaught_errors.h"

namespace {

constexpr char kTag[] = "QZWirelessFeMainVM";
using cast_state::kAddedBoxCasting;
using cast_state::kCasting;
using cast_state::kIgnored;
using cast_state::kNoPermission;

// The holder itself is never freed, so no model destructor runs at process exit; a model is
// destroyed only through resetForTest().
std::unique_ptr<WirelessFeMainViewModel>& slot() {
  static auto* s = new std::unique_ptr<WirelessFeMainViewModel>();
  return *s;
}

// An absent state and a state without a status both give nullopt, which equals none of the
// cast_state values. The main state listeners therefore treat such a state as the end of the cast.
std::optional<int64_t> statusOf(const std::optional<ScreenStateEntity>& state) {
  return state ? state->status : std::nullopt;
}

std::string codeOf(const std::optional<ScreenStateEntity>& state) {
  return state && state->tpCode ? *state->tpCode : "";
}

}  // namespace

// For main states WirelessFeLogic comes before the model, so while it talks to the host,
// isCasting() and the main box's record still show the time before the state. For child states the
// model comes first.
WirelessPageListeners wirelessFeMainPageListeners() {
  return {{&WirelessFeLogic::getCurrState, &WirelessFeMainViewModel::onCurrState,
           &WirelessFeModeViewModel::getCurrState, &WirelessFeReport::getCurrState,
           &WirelessDurationViewModel::getCurrState, &WirelessVolumeViewModel::getCurrState},
          {&WirelessFeMainViewModel::onChildCurrState, &WirelessFeLogic::getChildCurrState,
           &WirelessFeReport::getChildCurrState}};
}

WirelessFeMainViewModel& WirelessFeMainViewModel::instance() {
  auto& s = slot();
  if (!s) s.reset(new WirelessFeMainViewModel());
  return *s;
}

void WirelessFeMainViewModel::resetForTest() { slot().reset(); }

WirelessFeMainViewModel::~WirelessFeMainViewModel() {
  *alive_ = false;
  // The timer's callback holds a bare this, so it must be cancelled before the model goes. Lookups
  // hold their own share of alive_ instead and can read the flag after the destruction.
  stopStatusPollingTimer();
}

int64_t WirelessFeMainViewModel::hostDeviceStatusOf(const std::optional<std::string>& boxStatus) {
  return cast_receiver::deviceStatusOfBox(boxStatus);
}

// Stops every box without asking the user. Nothing in the model changes here: isCasting() stays
// true until the end state arrives and getCurrState clears the record.
void WirelessFeLogic::stopConnectDirectly() {
  LogUtil::info("QZWirelessFeLogic", "stopConnectDirectly");
  const CastRequest request{WirelessFeMainViewModel::instance().mainScreenInfo().tpCode,
                            WirelessFeModeViewModel::instance().castMode(),
                            true, false};
  const engine::Future<std::optional<ScreenStateEntity>> stopped =
      WirelessLogic::stopAllScreens(request);
  // The callback keeps its own copy of the future, as the local one is gone by the time the stop
  // completes. get() is called only to rethrow a failure for the log.
  stopped.onComplete([stopped] {
    try {
      stopped.get();
    } catch (...) {
      LogUtil::error("QZWirelessFeLogic",
                     "stopConnectDirectly::" + engine::describeError(std::current_exception()));
    }
  });
}

void WirelessFeLogic::getCurrState(const std::optional<ScreenStateEntity>& state) {
  const std::optional<int64_t> status = statusOf(state);
  const std::string code = codeOf(state);
  if (status == kIgnored) return;
  // Tested before the mode change below, so a refused permission reaches the host even in the
  // middle of a switch. The model ignores this state, so its record stays.
  if (status == kNoPermission) {
    WirelessNativeInfo::startConnect(code, false, kNoPermission);
    WirelessNativeInfo::noShareScreenPermission();
    return;
  }
  // A mode change stops the cast and starts it again. Passing those states on would make the host
  // leave and re-enter the casting page. The model still hears them and resets itself, which is
  // why modeChange saves the main box first.
  if (WirelessFeModeViewModel::instance().isChangingMode()) {
    LogUtil::info("QZWirelessFeLogic", "getCurrState::isChangModeInCasting::do nothing");
    return;
  }
  if (status == kCasting) {
    WirelessNativeInfo::startConnect(code, true, 1);
    WirelessNativeInfo::airplayStatusChange();
    // Runs on its own; the state listener cannot wait for it.
    engine::detach(WirelessOCRLogic::startOCR());
  } else {
    WirelessNativeInfo::deviceStatusChange(code, deviceStatusOf(state));
    WirelessNativeInfo::exitConnect();
    WirelessNativeInfo::stopOCR();
    // removeDevice puts the start type into its report, so the ended cast's value must not stay
    // for later removals.
    instance().setStartType(0);
    WirelessNativeInfo::stopConnect();
  }
  // Gives 1 for a running cast and 2 for each other state that gets this far, one without a status
  // included.
  WirelessNativeInfo::castStateChange(status == kCasting ? 1 : 2);
}

// Checks whether the boxes are busy, asks at most one question, then hands over to
// _startConnectDirectly. The parameter is taken by value because the coroutine still reads it
// after its waits.
QCoro::Task<void> WirelessFeLogic::startConnect(StartConnectRequestParam param) {
  const std::string code = param.cast_code.value_or("");
  if (code.empty()) {
    LogUtil::error("QZWirelessFeLogic", "startConnect::cast_code is null");
    co_return;
  }
  if (param.hardware_meeting == 1) WirelessFeReport::currentConfContainTvOrCisco();
  // At most one of the two reports goes out: code type 4 wins, even when exist_manual_cast is set
  // as well.
  if (param.cast_code_type == 4) {
    WirelessReport::secondWirelessWithoutInputCode(3);
  } else if (param.exist_manual_cast.value_or(false)) {
    WirelessReport::secondWirelessWithoutInputCode(4);
  }
  try {
    instance().setStartType(param.start_type.value_or(0));
    instance().setCastCodeType(param.cast_code_type.value_or(1));
    WirelessFeMainViewModel& vm = WirelessFeMainViewModel::instance();
    bool mainBusy = false;
    // A failed lookup does not fail the start. The polled record answers instead, and a box that
    // is not polled counts as free, so the cast then starts without a question.
    try {
      QCoro::Task<bool> busy = vm.isCodeCastingByCheckFromMivo(code);
      mainBusy = co_await std::move(busy);
    } catch (...) {
      LogUtil::error("QZWirelessFeLogic",
                     "startConnect::" + engine::describeError(std::current_exception()));
      mainBusy = vm.isTargetDevicesContainsCasting({code});
    }
    const std::vector<std::string> others = param.other_code.value_or(std::vector<std::string>{});
    // Unlike the main box, the other boxes are judged by their polled records alone, with no fresh
    // lookup.
    const bool otherBusy = vm.isTargetDevicesContainsCasting(others);
    const S s;
    // The main box's question takes precedence: with the main box and another one both busy, only
    // wireless_cast_this_casting_tip is shown. An empty text means that nobody needs to be asked.
    const std::string question = mainBusy    ? s.wireless_cast_this_casting_tip()
                                 : otherBusy ? s.wireless_cast_casting_tip()
                                             : std::string();
    if (!question.empty()) {
      QCoro::Task<ShowAlertResponse> asked = WirelessNativeInfo::showAlert(question);
      const ShowAlertResponse answer = co_await std::move(asked);
      // Any answer but 1 is a refusal. The host is told that the start failed, as no plugin state
      // will follow for a cast that was never started.
      if (answer.result != 1) {
        WirelessNativeInfo::startConnect(code, false, 1);
        co_return;
      }
    }
    QCoro::Task<void> started =
        _startConnectDirectly(param.mode.value_or(0), code, param.main_meeting_name.value_or(""),
                              param.share_audio.value_or(false), others);
    co_await std::move(started);
  } catch (...) {
    // A failed dialog ends up here, and so does a failed configuration query, since
    // _startConnectDirectly catches only what comes after it.
    LogUtil::error("QZWirelessFeLogic",
                   "startConnect::" + engine::describeError(std::current_exception()));
  }
}

// Used by startConnect once its checks are done, and by modeChange, which detaches it. The strings
// and the list are therefore taken by value, so that they live in the coroutine and not in the
// caller.
QCoro::Task<void> WirelessFeLogic::_startConnectDirectly(int64_t mode, std::string code,
                                                         std::string name, bool shareAudio,
                                                         std::vector<std::string> otherCodes) {
  LogUtil::info("QZWirelessFeLogic", "_startConnectDirectly::" + code +
                                         ",mode=" + std::to_string(mode) + ",name=" + name);
  WirelessFeMainViewModel& vm = WirelessFeMainViewModel::instance();
  // Stored before the first wait, so that a polling answer arriving meanwhile is recognised as the
  // main box's and can refresh its name.
  vm.updateMainScreenCode(code);
  vm.updateMainScreenShareAudio(shareAudio);
  vm.updateMainScreenName(name);
  // The plugin is configured before the start; a configuration the host
  // cannot give fails the start. The configuring call itself is not waited
  // for, and its failure is logged there.
  QCoro::Task<QueryWirelessConfig> asked = WirelessNativeInfo::queryWirelessConfig();
  const QueryWirelessConfig config = co_await std::move(asked);
  InitParam init;
  init.serverUrl = config.server_url;
  init.userName = config.user_name;
  // An absent value is sent as an empty text, not as "0", so the two stay distinct.
  init.lumshare = config.lum_share ? std::to_string(*config.lum_share) : std::string();
  WirelessLogic::initConfig(init);
  WirelessNativeInfo::startConnectLoading();
  if (mode == 1) WirelessNativeInfo::gotoPage(1);
  // Only mode 1 is not mirroring; any other number, 0 included, counts as mirror.
  const bool mirror = mode != 1;
  try {
    const CastRequest request{code, static_cast<int32_t>(mode), mirror, shareAudio};
    const engine::Future<std::optional<ScreenStateEntity>> starting =
        WirelessLogic::startScreen(request);
    const std::optional<ScreenStateEntity> state = co_await starting;
    const std::optional<int64_t> status = statusOf(state);
    if (status == kCasting) {
      WirelessNativeInfo::startConnect(codeOf(state), true, 1);
      WirelessNativeInfo::airplayStatusChange();
      // The other boxes join only once the main box is casting; after a failed start they are not
      // touched.
      _startAppendScreen(otherCodes);
    } else if (status != kIgnored && status != kNoPermission) {
      // 4044 and 4045 are passed on as they are, every other status becomes 1. So 4044 gives 4044,
      // while 211030 or no status at all gives 1.
      WirelessNativeInfo::startConnect(code, false, status == 4044 || status == 4045 ? *status : 1);
    }
  } catch (...) {
    // What the start throws is reported to the host for mirroring only; in mode 1 the coroutine
    // just ends.
    if (!mirror) co_return;
    LogUtil::error("QZWirelessFeLogic",
                   "_startConnectDirectly::" + engine::describeError(std::current_exception()));
    WirelessNativeInfo::startConnect(code, false, 1);
  }
}

// The joined text is for the log alone: 111111 and 222222 give "[111111,222222]". With an empty
// list the plugin is not called.
void WirelessFeLogic::_startAppendScreen(const std::vector<std::string>& codes) {
  std::string listed;
  for (const std::string& code : codes) listed += (listed.empty() ? "" : ",") + code;
  LogUtil::info("QZWirelessFeLogic", "_startAppendScreen::[" + listed + "]");
  if (!codes.empty()) WirelessLogic::appendScreens(codes);  // failures are logged there
}

// Any value but 1, an absent one included, selects mode 0. The restart is handed to changeCastMode
// as a callback, so it works from copies and not from the model's record.
void WirelessFeLogic::modeChange(std::optional<int64_t> mode) {
  const int32_t newMode = mode == 1 ? 1 : 0;
  WirelessFeMainViewModel& vm = WirelessFeMainViewModel::instance();
  // The stop resets the main box's record: keep what the restart needs.
  const CastScreenInfo main = vm.mainScreenInfo();
  const std::string ip = vm.mainScreenIp();
  WirelessFeModeViewModel::instance().changeCastMode(
      newMode, vm.isCasting(), main.tpCode, [newMode, main, ip] {
        // _reset has emptied both the address and the polled records, so _getDeviceIp would find
        // nothing for the control link. The restored address is what _socketForStartCast falls
        // back on.
        WirelessFeMainViewModel::instance().updateMainScreenIp(ip);
        // The empty list means that only the main box is restarted here; boxes added to the old
        // cast are not passed along.
        engine::detach(
            _startConnectDirectly(newMode, main.tpCode, main.roomName, main.shareAudio, {}));
      });
}

QCoro::Task<void> WirelessFeLogic::addDevice(AddDeviceRequest request) {
  const std::string code = request.cast_code.value_or("");
  WirelessFeMainViewModel& vm = WirelessFeMainViewModel::instance();
  LogUtil::info("QZWirelessFeLogic",
                "addDevice::" + code + ",_isCasting=" + (vm.isCasting() ? "true" : "false"));
  // A box can only join a running cast, so a request without one, or without a code, is dropped.
  if (!vm.isCasting() || code.empty()) co_return;
  // The polled record decides, so a box that is not polled, or whose lookup has not answered yet,
  // is added without a question.
  if (!vm.isTargetDevicesContainsCasting({code})) {
    _startRemoteDeviceDirectly(code);
    co_return;
  }
  QCoro::Task<ShowAlertResponse> asked =
      WirelessNativeInfo::showAlert(S().wireless_cast_casting_tip());
  const ShowAlertResponse answer = co_await std::move(asked);
  if (answer.result == 1) {
    _startRemoteDeviceDirectly(code);
  } else {
    WirelessNativeInfo::addDevice(code);
  }
}

void WirelessFeLogic::_startRemoteDeviceDirectly(const std::string& code) {
  LogUtil::info("QZWirelessFeLogic", "_startRemoteDeviceDirectly::" + code);
  // Codes have exactly six characters; anything else is dropped with no word to the host.
  if (code.size() != 6) return;
  const engine::Future<std::optional<ScreenStateEntity>> added =
      WirelessLogic::appendScreen(CastRequest{code});
  // Only a thrown failure is handled here. The box joining or leaving the cast comes as a child
  // state and goes through getChildCurrState.
  added.onComplete([added, code] {
    try {
      added.get();
    } catch (...) {
      LogUtil::error("QZWirelessFeLogic", "_startRemoteDeviceDirectly::" +
                                              engine::describeError(std::current_exception()));
      WirelessNativeInfo::deviceStatusChange(code, 1);
    }
  });
}

// The count includes the main box, so one added box is enough for the question. Without a cast the
// count is 0: nobody is asked, yet the stop is still sent.
QCoro::Task<void> WirelessFeLogic::stopConnect() {
  if (WirelessFeMainViewModel::instance().queryCastingDeviceNum() > 1) {
    QCoro::Task<ShowAlertResponse> asked =
        WirelessNativeInfo::showAlert(S().wireless_using_multi_disconnect_all_rooms());
    const ShowAlertResponse answer = co_await std::move(asked);
    if (answer.result != 1) co_return;
  }
  WirelessNativeInfo::stopLoading();
  stopConnectDirectly();
}

// Hands the host's own parameter back with only cast_status filled in.
InitContextParam WirelessFeLogic::initContext(InitContextParam param) {
  param.cast_status = WirelessFeMainViewModel::instance().isCasting();
  return param;
}

// Only mode 0 is stopped, and without a question; a cast in mode 1 goes on through sleep.
void WirelessFeLogic::osSleep() {
  if (WirelessFeModeViewModel::instance().castMode() != 0) return;
  LogUtil::info("QZWirelessFeLogic", "osSleep::cur mode is mirror=>stop screen");
  stopConnectDirectly();
}

// A refusal leaves both the cast and the window as they are. After a yes, the window closes
// without waiting for the stop to complete.
QCoro::Task<void> WirelessFeLogic::closeWindow() {
  if (WirelessFeMainViewModel::instance().isCasting()) {
    QCoro::Task<ShowAlertResponse> asked = WirelessNativeInfo::showAlert(S().wireless_exit_check());
    const ShowAlertResponse answer = co_await std::move(asked);
    if (answer.result != 1) co_return;
    stopConnectDirectly();
  }
  WirelessNativeInfo::closeWindow();
}

nlohmann::ordered_json WirelessFeLogic::removeDevice(const std::string& code) {
  WirelessFeMainViewModel& vm = WirelessFeMainViewModel::instance();
  LogUtil::info("QZWirelessFeLogic",
                "removeDevice::" + code + ",_isCasting=" + (vm.isCasting() ? "true" : "false"));
  if (code.empty()) return nlohmann::ordered_json::object();
  // Polling ends with or without a cast, while the plugin is asked only during one. The box stays
  // in the set of casting boxes until a child state takes it out.
  vm.removeStatusPolling(code);
  if (vm.isCasting())
    WirelessLogic::removeItemScreen(CastRequest{code});  // failures are logged there
  WirelessFeReport::removeDevice(code, instance().startType());
  return WirelessNativeInfo::removeDevice(code);
}

// A request without a code becomes an empty text, which addStatusPolling ignores.
void WirelessFeLogic::statusPolling(const StatusPollingRequest& request) {
  WirelessFeMainViewModel::instance().addStatusPolling(request.cast_code.value_or(""));
}

void WirelessFeLogic::removeStatusPolling(const StatusPollingRequest& request) {
  WirelessFeMainViewModel::instance().removeStatusPolling(request.cast_code.value_or(""));
}

void WirelessFeLogic::removePollingAll() { WirelessFeMainViewModel::instance().removePollingAll(); }

// Page start and end.

void WirelessFeMainViewModel::onWirelessFeMainPageInitState(
    const LaunchWireLessMainPageParam& param) {
  LogUtil::info(kTag, std::string("onWirelessFeMainPageInitState::_isCasting=") +
                          (_isCasting ? "true" : "false"));
  // The listeners are set before the module starts, so that a state raised during the start
  // already finds them.
  WirelessLogic::pageListeners(true) = wirelessFeMainPageListeners();
  WirelessLogic::initWirelessModule(param, true);  // failures are logged there
  _initTcp();
  startStatusPollingTimer();
  WirelessReport::onWirelessMainPageInit();
  // The link's settings first, then its key; settings that cannot be read
  // load no key and reach the engine's report.
  engine::detach([](std::optional<std::string> imid) -> QCoro::Task<void> {
    // imid comes in as a parameter and not as a capture: parameters are moved into the coroutine's
    // frame, whereas the lambda and its captures are gone once this statement ends.
    co_await WirelessSocket::instance().initConfig(std::move(imid));
    co_await WirelessEncrypt::initConfig();
  }(param.imid));
}

void WirelessFeMainViewModel::_initTcp() {
  engine::detach(TcpChannel::registerReceiver({"multimedia:invite_ack", "multimedia:invite"}));
  // The page can start several times on one model. Registering the listeners again would make each
  // of them hear the same invite answer twice.
  if (!_inviteAckNotifyProcess) {
    _inviteAckNotifyProcess =
        std::make_shared<MultimediaInviteAckNotifyProcess>(Api2FrontImpl::getEventBus());
    _inviteAckNotifyProcess->registerListener(WirelessBookMeetingLogic::shared());
    _inviteAckNotifyProcess->registerListener(WirelessFeLogic::shared());
  }
}

// Stops the timer alone. The cast, the main box's record and the polled codes stay, so a page
// opened again goes on polling the same boxes.
void WirelessFeMainViewModel::onWirelessFeMainPageDispose() {
  LogUtil::info(kTag, "onWirelessFeMainPageDispose");
  stopStatusPollingTimer();
}

void WirelessFeMainViewModel::startStatusPollingTimer() {
  // Cancelling first keeps it to one timer, however often the page starts.
  stopStatusPollingTimer();
  _statusPollingTimer = engine::Scheduler::current().repeating(
      kStatusPollingMs, [this] { _refreshCastingDevices(); });
}

void WirelessFeMainViewModel::stopStatusPollingTimer() {
  if (_statusPollingTimer) engine::Scheduler::current().cancel(_statusPollingTimer);
  // 0 stands for no timer. isPolling() relies on it, and it makes a second stop harmless.
  _statusPollingTimer = 0;
}

// Status polling.

void WirelessFeMainViewModel::addStatusPolling(const std::string& code) {
  LogUtil::info(kTag, "addStatusPolling::" + code);
  if (code.empty()) return;
  // A new entry without a record, which the lookup's answer fills.
  _pollingDevices.insert_or_assign(code, WirelessDeviceItemEntity());
  // Asks now instead of leaving the host up to 10 s without a status. For a code already polled,
  // the insertion has just dropped its old record, so until the answer comes the box counts as
  // free and without an address.
  _refreshOne(code);
  LogUtil::info(kTag, "addStatusPolling::size=" + std::to_string(_pollingDevices.size()));
}

void WirelessFeMainViewModel::removeStatusPolling(const std::string& code) {
  _pollingDevices.erase(code);
  LogUtil::info(kTag,
                "removeStatusPolling::" + code + ",size=" + std::to_string(_pollingDevices.size()));
}

void WirelessFeMainViewModel::removePollingAll() {
  _pollingDevices.clear();
  LogUtil::info(kTag, "removePollingAll::size=" + std::to_string(_pollingDevices.size()));
}

void WirelessFeMainViewModel::_refreshCastingDevices() {
  LogUtil::info(kTag, "_refreshCastingDevices::size=" + std::to_string(_pollingDevices.size()));
  // The codes are copied first, so that an answer which changes the map cannot disturb the loop.
  std::vector<std::string> codes;
  for (const auto& entry : _pollingDevices) codes.push_back(entry.first);
  for (const std::string& code : codes) _refreshOne(code);
}

// Not waited for. A failure is only logged: the last record stays in use and the next tick asks
// again.
void WirelessFeMainViewModel::_refreshOne(const std::string& code) {
  const engine::Future<SearchResultEntity> found = WirelessLogic::search(code);
  found.onComplete([found, code, alive = alive_] {
    // Must come before instance(): after a reset, that call would create or fetch another model
    // and put the old one's answer into it.
    if (!*alive) return;
    try {
      instance()._onGetSearchResponse(found.get());
    } catch (...) {
      LogUtil::error(kTag,
                     "search::" + code + "," + engine::describeError(std::current_exception()));
    }
  });
}

void WirelessFeMainViewModel::_onGetSearchResponse(const SearchResultEntity& result) {
  if (!result.result || result.result->empty()) return;
  // Only the first hit is used. Without a code it could be neither stored nor named to the host,
  // so it is dropped.
  const SearchResultItemData& item = result.result->front();
  const std::string code = item.tpCode.value_or("");
  if (code.empty()) return;
  _pollingDevices[code].searchResultItemData = item;
  WirelessNativeInfo::statusPolling(
      StatusPollingResponse{code, hostDeviceStatusOf(item.boxStatus)});
  // The main box's name follows the lookup, so an answer without a room name empties it.
  if (code == _mainScreenInfo.tpCode) updateMainScreenName(item.roomName.value_or(""));
}

// The main box and the boxes cast to.

void WirelessFeMainViewModel::getCurrState(const std::optional<ScreenStateEntity>& state) {
  const std::optional<int64_t> status = statusOf(state);
  // Neither state says anything about a running cast, so the record stays as it is.
  if (status == kIgnored || status == kNoPermission) return;
  if (status == kCasting) {
    _isCasting = true;
    notifyListeners();
    // Has to run before the link is opened: it stores the address that _socketForStartCast uses
    // when the polled record has none.
    _onMainScreenCastStart(state);
    engine::detach(_socketForStartCast(codeOf(state)));
    // A callback and not a copy, so the main box is read at the moment the binding needs it.
    engine::detach(WirelessBookMeetingLogic::shared()->bindFreeCastcodeToCalendar(
        [] { return instance().mainScreenInfo(); }));
    return;
  }
  // An extend-mode stop ends with no code: it is still the main box's end.
  const std::string code = codeOf(state).empty() ? _mainScreenInfo.tpCode : codeOf(state);
  // The code above had to be worked out before _reset clears the main box. If 123456 is the main
  // box and the state names no code, 123456 is still the one removed below.
  _isCasting = false;
  notifyListeners();
  _reset();
  removeCastingDevice(code);
  _socketForStopCast();
}

QCoro::Task<void> WirelessFeMainViewModel::_socketForStartCast(std::string code) {
  if (!WirelessEncrypt::existEncryptKey()) {
    // Casting goes on without the link: no page turning from the box.
    LogUtil::error(kTag, "加密密钥不存在，无法智能翻页");
    co_return;
  }
  WirelessSocket& link = WirelessSocket::instance();
  // Enabled before connecting; _socketForStopCast switches it off again before it tears the link
  // down.
  link.enabled = true;
  const std::string ip = _getDeviceIp(code);
  // The polled record's address is preferred. The remembered one serves when the record is gone,
  // as after a mode change.
  const std::string address = ip.empty() ? _mainScreenIp : ip;
  LogUtil::info(kTag, "socket连接::" + address);
  // The greeting is sent only over a link that was really opened.
  if (co_await link.connect(address)) link.sendHello();
}

void WirelessFeMainViewModel::_socketForStopCast() {
  if (!WirelessEncrypt::existEncryptKey()) return;
  WirelessSocket::instance().enabled = false;
  WirelessSocket::instance().destory();
}

void WirelessFeMainViewModel::getChildCurrState(const std::optional<ScreenStateEntity>& state) {
  const std::optional<int64_t> status = statusOf(state);
  if (status == kIgnored || status == kNoPermission) return;
  // Each status other than kAddedBoxCasting takes the box out, an absent one too, apart from the
  // two returned on above.
  if (status == kAddedBoxCasting) {
    addCastingDevice(codeOf(state));
  } else {
    removeCastingDevice(codeOf(state));
  }
}

void WirelessFeMainViewModel::_onMainScreenCastStart(
    const std::optional<ScreenStateEntity>& state) {
  const std::string code = codeOf(state);
  if (!code.empty()) {
    updateMainScreenCode(code);
    updateMainScreenIpForCastCode(code);
  }
  // The main box joins the same set as the added ones, so with one added box
  // queryCastingDeviceNum() gives 2. An empty code is ignored there.
  addCastingDevice(code);
}

// Leaves _castingDevices alone: the caller removes the main box, and child states remove the
// others. Polling ends for all boxes, so the host has to register them again.
void WirelessFeMainViewModel::_reset() {
  LogUtil::info(kTag, "_reset");
  _isCasting = false;
  _mainScreenIp.clear();
  removePollingAll();
  _mainScreenInfo = CastScreenInfo{};
}

void WirelessFeMainViewModel::addCastingDevice(const std::string& code) {
  if (code.empty()) return;
  // A set, so a repeated casting state does not count the same box twice.
  _castingDevices.insert(code);
  LogUtil::info(
      kTag, "addCastingDevice::_castingDevices.length=" + std::to_string(_castingDevices.size()));
}

void WirelessFeMainViewModel::removeCastingDevice(const std::string& code) {
  if (code.empty()) return;
  _castingDevices.erase(code);
  LogUtil::info(kTag, "removeCastingDevice::_castingDevices.length=" +
                          std::to_string(_castingDevices.size()));
}

void WirelessFeMainViewModel::updateMainScreenName(const std::string& name) {
  _mainScreenInfo.roomName = name;
  notifyListeners();
}

void WirelessFeMainViewModel::updateMainScreenCode(const std::string& code) {
  _mainScreenInfo.tpCode = code;
  notifyListeners();
}

void WirelessFeMainViewModel::updateMainScreenShareAudio(bool shareAudio) {
  _mainScreenInfo.shareAudio = shareAudio;
  notifyListeners();
}

void WirelessFeMainViewModel::updateMainScreenIp(const std::string& ip) {
  if (!ip.empty()) _mainScreenIp = ip;
}

void WirelessFeMainViewModel::updateMainScreenIpForCastCode(const std::string& code) {
  updateMainScreenIp(_getDeviceIp(code));
}

// Gives an empty text for a code that is not polled, one whose lookup has not answered yet, and a
// record without an address. Callers take all three as address unknown.
std::string WirelessFeMainViewModel::_getDeviceIp(const std::string& code) const {
  if (code.empty()) return "";
  const auto it = _pollingDevices.find(code);
  if (it == _pollingDevices.end() || !it->second.searchResultItemData) return "";
  return it->second.searchResultItemData->lanIp.value_or("");
}

size_t WirelessFeMainViewModel::queryCastingDeviceNum() const {
  // The set may still hold added boxes after the main cast has ended, so its size counts only
  // during a cast.
  return _isCasting ? _castingDevices.size() : 0;
}

// Reads only what the last lookups brought, so the status can be a polling interval old. A code
// without a record never counts as busy.
bool WirelessFeMainViewModel::isTargetDevicesContainsCasting(
    const std::vector<std::string>& codes) const {
  for (const std::string& code : codes) {
    const auto it = _pollingDevices.find(code);
    if (it != _pollingDevices.end() && it->second.searchResultItemData &&
        it->second.getDeviceStatus() == DeviceStatus::BUSY)
      return true;
  }
  return false;
}

QCoro::Task<bool> WirelessFeMainViewModel::isCodeCastingByCheckFromMivo(std::string code) {
  const engine::Future<SearchResultEntity> looking = WirelessLogic::search(code);
  const SearchResultEntity found = co_await looking;
  // Throws instead of returning false, so that startConnect can tell an unknown box from a free
  // one and fall back on the polled record.
  if (!found.result || found.result->empty())
    throw std::runtime_error("isCodeCastingByCheckFromMivo::设备状态获取失败::" + code);
  co_return WirelessDeviceItemEntity::parseSdkStatus(found.result->front().boxStatus) ==
      DeviceStatus::BUSY;
}
