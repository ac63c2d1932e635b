/*
 * Keeps the state of the share bar for the current meeting and tells its listeners when it
 * changes. State comes in by three paths: refreshes that read the current Conference, text
 * commands that the host sends to toFrontCommand, and microphone changes from the device listener.
 * Objects come from create(), which runs start() to register the listeners and do the first
 * refresh; dispose() undoes this and silences further notifications. Clicks go the other way, to
 * the voipMain engine. The clock override and the microphone name are process-wide, shared by all
 * instances.
 */
#include "app/meeting/extras/share_bar/desk_top_bar_state_change_notifier.h"

#include <chrono>

#include "app/l10n/s.h"
#include "app/meeting/model/data/conf_timer_entity.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/state/conf_engine_state_util.h"
#include "app/services/convert_utils.h"
#include "app/services/json_params.h"
#include "app/services/json_text.h"
#include "app/services/user_manager.h"
#include "app/shell/controls/desktop_dialog_utils.h"
#include "app/shell/controls/emoji_popup.h"
#include "app/shell/desktop_channel_manager.h"
#include "app/shell/device_change_event_util.h"
#include "app/shell/device_manager.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using Json = nlohmann::ordered_json;

// Empty until setWallClock fills it, and wallNowMs then uses the system clock. Setting an empty
// function brings the system clock back.
std::function<int64_t()>& wallClock() {
  static std::function<int64_t()> clock;
  return clock;
}

int64_t wallNowMs() {
  if (wallClock()) return wallClock()();
  using namespace std::chrono;
  // Plain integer division would round negative times towards zero. With us = -1 the second branch
  // gives -((1 + 999) / 1000) = -1, and -1001 gives -2, while 1999 gives 1.
  const auto us = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
  // Towards minus infinity, as the meeting times are counted.
  return us >= 0 ? us / 1000 : -((-us + 999) / 1000);
}

// Lives outside the notifier, so the name outlasts any one bar and the static
// currentMicrophoneName can return it without an instance.
std::string& microphoneName() {
  static std::string name;
  return name;
}

// Dereferences voipMain without a check, so it may be called only while that engine is set.
ConfEngineVoipMain& mainEngine() { return *ConfEngineStateUtil::instance().voipMain; }

// Returns the caller's own map, not a copy, so the result is valid only as long as params is. A
// command sent without parameters and one whose parameters are no object both throw.
const Json& needMap(const Json& params, bool hasParams, const std::string& command) {
  if (!hasParams || !params.is_object())
    throw DeskTopBarCommandError(command + " needs its parameter map");
  return params;
}

// Reads a required key strictly, without conversion: for int64_t, 5 passes but 5.0 and "5" throw.
// Every type other than bool and int64_t is checked as text, so T should otherwise be std::string.
template <typename T>
T need(const Json& map, const char* key, const std::string& command) {
  const auto it = map.find(key);
  if (it == map.end()) throw DeskTopBarCommandError(command + ": \"" + key + "\" is missing");
  if constexpr (std::is_same_v<T, bool>) {
    if (!it->is_boolean()) throw DeskTopBarCommandError(command + ": \"" + key + "\" is no truth value");
  } else if constexpr (std::is_same_v<T, int64_t>) {
    if (!it->is_number_integer())
      throw DeskTopBarCommandError(command + ": \"" + key + "\" is no integer");
  } else {
    if (!it->is_string()) throw DeskTopBarCommandError(command + ": \"" + key + "\" is no text");
  }
  return it->get<T>();
}

// "left" and the others as text, then as a real number ("12", 12 and 12.5 alike).
double realThroughText(const Json& map, const char* key, const std::string& command) {
  const auto it = map.find(key);
  if (it == map.end() || !(it->is_number() || it->is_string()))
    throw DeskTopBarCommandError(command + ": \"" + key + "\" is missing or unreadable");
  // A number is dumped to text first so that both kinds go through the same parse.
  const std::string text = it->is_string() ? it->get<std::string>() : bounded_json::dump(*it);
  try {
    size_t used = 0;
    const double value = std::stod(text, &used);
    // stod stops at the first character it can't use: "12px" yields 12 with used = 2 against a
    // size of 4, and must be refused. The throw lands in the catch below, which also takes stod's
    // own errors, such as a value out of range.
    if (used != text.size()) throw std::invalid_argument(text);
    return value;
  } catch (const std::exception&) {
    throw DeskTopBarCommandError(command + ": \"" + key + "\" is no number: " + text);
  }
}

// For optional keys: a map that is no object, an absent key and an explicit null all give the
// fallback. A value of another type still throws, so a malformed command isn't mistaken for an
// omitted one.
bool boolOr(const Json& map, const char* key, bool fallback) {
  const auto it = map.is_object() ? map.find(key) : map.end();
  if (it == map.end() || it->is_null()) return fallback;
  if (!it->is_boolean()) throw DeskTopBarCommandError(std::string("\"") + key + "\" is no truth value");
  return it->get<bool>();
}

}  // namespace

void DeskTopBarStateChangeNotifier::setWallClock(std::function<int64_t()> clock) {
  wallClock() = std::move(clock);
}

const std::string& DeskTopBarStateChangeNotifier::currentMicrophoneName() { return microphoneName(); }

DeskTopBarStateChangeNotifier::DeskTopBarStateChangeNotifier() = default;

std::shared_ptr<DeskTopBarStateChangeNotifier> DeskTopBarStateChangeNotifier::create() {
  // start() uses weak_from_this and shared_from_this, which work only once a shared_ptr owns the
  // object. That is why it runs here and not in the constructor.
  std::shared_ptr<DeskTopBarStateChangeNotifier> state(new DeskTopBarStateChangeNotifier);
  state->start();
  return state;
}

// Covers an object dropped without dispose(). After dispose() both fields are already cleared and
// nothing is done twice.
DeskTopBarStateChangeNotifier::~DeskTopBarStateChangeNotifier() {
  if (durationTimer_) engine::Scheduler::current().cancel(durationTimer_);
  if (deviceListener_) DeviceChangeEventUtil::inputAudioDeviceChangeListener().removeFirst(deviceListener_);
}

void DeskTopBarStateChangeNotifier::start() {
  DeviceManager::instance();
  ZelkMeetingChannel::instance().registerListener(weak_from_this());
  auto& sync = ConfEngineStateUtil::instance();
  sync.deskTopBar->registerListener(shared_from_this());
  ConfEngineStateUtil::callMeetingMethod(std::nullopt, {ConfFrontEngineType::voipMain},
                                         "init_conf_timer");
  std::weak_ptr<DeskTopBarStateChangeNotifier> weak = weak_from_this();
  // Holds the notifier weakly, so the device listener list does not keep it alive. The member
  // keeps the listener itself, because removal looks it up by that same object.
  deviceListener_ = makeListener<void(const std::string&)>([weak](const std::string& name) {
    if (auto self = weak.lock()) self->deviceChangeHandler2(name);
  });
  DeviceChangeEventUtil::inputAudioDeviceChangeListener().add(deviceListener_);
  // Detached: the device query may finish after start() has returned, and the microphone name and
  // error mark then follow through setCurrentMicrophoneName.
  engine::detach(initDevice());
  refreshState();
}

void DeskTopBarStateChangeNotifier::notifyListeners() {
  if (!disposed_) listeners_.notify();
}

void DeskTopBarStateChangeNotifier::dispose() {
  // Makes a second call harmless. Once disposed_ is set, refreshState returns at once and
  // notifyListeners does nothing, so a coroutine that finishes late can still write fields but
  // reaches no listener.
  if (disposed_) return;
  _stopTimer();
  listeners_.clear();
  disposed_ = true;
  if (ZelkMeetingChannel::exists()) ZelkMeetingChannel::instance().unregisterListener(this);
  auto& sync = ConfEngineStateUtil::instance();
  if (sync.deskTopBar) sync.deskTopBar->unregisterListener(shared_from_this());
  if (deviceListener_) DeviceChangeEventUtil::inputAudioDeviceChangeListener().removeFirst(deviceListener_);
  deviceListener_.reset();
}

Conference* DeskTopBarStateChangeNotifier::conference() const {
  return ConfEngineBase::_getCurrentConf();
}

// False when there is no meeting or no current member yet, so callers treat an unknown role as an
// ordinary member.
bool DeskTopBarStateChangeNotifier::isHostOrCoHost() const {
  const Conference* c = conference();
  const MemberPtr& self = c ? c->currentMember() : nullptr;
  return self && (self->isHost || self->isCohost);
}

// ---- commands ------------------------------------------------------------------------------

void DeskTopBarStateChangeNotifier::toFrontCommand(const std::string& command,
                                                   const channels::EncodableValue& params) {
  // Whether parameters were sent is passed on separately, since a null value turns into an empty
  // Json. Whatever handleCommand throws ends here as a report and does not reach the channel.
  try {
    handleCommand(command, params.isNull() ? Json() : fromEncodable(params), !params.isNull());
  } catch (...) {
    // Another listener of the channel still hears the command.
    engine::reportUncaught(std::current_exception());
  }
}

void DeskTopBarStateChangeNotifier::handleCommand(const std::string& command, const Json& params,
                                                  bool hasParams) {
  if (command == "timer_changed") {
    // Missing parameters become an empty object, which has no "timerMap", so _onTimerChanged takes
    // its reset path and clears the timer.
    _onTimerChanged(params.is_object() ? params : Json::object());
  } else if (command == "release") {
    // Must be set along with stopping the timer: refreshState calls _startTimer, and only this
    // flag keeps a later refresh from starting the clock again.
    released_ = true;
    _stopTimer();
  } else if (command == "timer_period") {
    _onTimerPeriod(needMap(params, hasParams, command));
  } else if (command == "conf_time_changed") {
    setConfTime(need<std::string>(needMap(params, hasParams, command), "confTime", command));
  } else if (command == "on_unread_msg_count_changed") {
    if (!hasParams || !params.is_object()) return;
    // An absent count is 0; one that is no integer is ignored.
    const auto it = params.find("unreadCount");
    if (it != params.end() && !it->is_number_integer()) return;
    // A count of 3 shows the dot; 0, a negative count or an absent one clears it. The number
    // itself is not kept.
    setShowChatRedDot(it != params.end() && it->get<int64_t>() > 0);
  } else if (command == "face") {
    _showEmojiPopup(needMap(params, hasParams, command));
  } else if (command == "open_topic_detail") {
    engine::detach(DesktopChannelManager::instance().sendMessage("conf_button_click",
                                                                 Json{{"button", 22}}));
  } else if (command == "aigc_bar_state_sync") {
    if (!hasParams || !params.is_object()) return;
    refreshAigcState(boolOr(params, "show", false));
  } else if (command == "subtitle_state_sync") {
    if (!hasParams || !params.is_object()) return;
    subtitleShown_ = boolOr(params, "show", false);
  } else if (command == "update_button_select_status") {
    const Json& map = needMap(params, hasParams, command);
    // Both values are read before the update is called, so a command with a bad or missing
    // "isSelect" changes nothing.
    const int64_t button = need<int64_t>(map, "button", command);
    updateButtonSelectStatus(button, need<bool>(map, "isSelect", command));
  } else if (command == "reset_buttons_election") {
    resetAllSelectStatusAsFloatPageClosed();
  } else if (command == "update_arrow_select_status") {
    const Json& map = needMap(params, hasParams, command);
    const int64_t button = need<int64_t>(map, "button", command);
    updateArrowSelectStatus(button, need<bool>(map, "isSelect", command));
  }
}

// ---- refreshing ------------------------------------------------------------------------------

void DeskTopBarStateChangeNotifier::refreshState() {
  // Re-reads everything from the current meeting, then notifies once more at the end so that
  // fields set without a notification of their own are drawn too.
  if (disposed_) return;
  refreshEntryState();
  refreshAigcState();
  refreshMicState();
  refreshCameraState();
  refreshRecordState();
  refreshUnreadRedState();
  refreshMemberNum();
  // Starts the clock whatever the meeting's status; refreshTimerState below has the last word and
  // cancels it unless the meeting is onGoing.
  _startTimer();
  refreshNetState();
  refreshTimerState();
  notifyListeners();
}

bool DeskTopBarStateChangeNotifier::canShowSummaryEntry() const {
  const std::optional<bool> anonymous = UserManager::instance().currentUser().isAnonymous;
  // An account whose anonymity is not known is treated as anonymous. With a known account and no
  // meeting the result is true, as only an interviewee in an HR space is ruled out after this.
  if (!anonymous || *anonymous) return false;
  const Conference* c = conference();
  return !(c && c->isHRInterVieweeForHRSpace());
}

void DeskTopBarStateChangeNotifier::refreshEntryState() {
  const Conference* c = conference();
  setShowRecordBtn(c && c->showSmartRecordEntry);
  setIsShowAIGCEntry(c && c->showAIGCEntry);
  const bool summary = canShowSummaryEntry();
  setShowSummaryBtn(summary);
  setShowNoteBtn(summary);
}

// The multi bar can show only while the meeting's AIGC is opened: a request to show it is dropped
// otherwise, and no value counts as hidden.
void DeskTopBarStateChangeNotifier::refreshAigcState(std::optional<bool> showAigcMultiBar) {
  const Conference* c = conference();
  if (c && c->aigcStatus == ConferenceAigcStatus::opened) {
    setAigcState(AIGCButtonState::on);
    setShowAigcBar(showAigcMultiBar.value_or(false));
  } else {
    setAigcState(AIGCButtonState::off);
    setShowAigcBar(false);
  }
  notifyListeners();
}

void DeskTopBarStateChangeNotifier::refreshMicState() {
  const Conference* c = conference();
  const MemberPtr self = c ? c->currentMember() : nullptr;
  if (self && self->micState == DeviceState::open) {
    // Speaking counts only with an open microphone, so a stale isSpeaking can't light up a muted
    // one.
    const bool speaking = ConfEngineStateUtil::instance().deskTopBar->isSpeaking;
    setMicState(speaking ? MicState::speaking : MicState::on);
  } else {
    setMicState(MicState::off);
  }
}

void DeskTopBarStateChangeNotifier::refreshCameraState() {
  const Conference* c = conference();
  const MemberPtr self = c ? c->currentMember() : nullptr;
  setCameraState(self && self->camState == DeviceState::open);
}

void DeskTopBarStateChangeNotifier::refreshRecordState() {
  const Conference* c = conference();
  const bool recording = c && c->smartRecord.isRecording;
  setRecordState(recording);
  // Three cases: with no recording anyone gets an enabled record button; during one, the host or a
  // co-host gets an enabled stop button, and others see a disabled button that only says recording
  // is on.
  if (!recording) {
    setRecordEnable(true);
    setRecordTitle(S().conf_toolbar_record());
  } else if (isHostOrCoHost()) {
    setRecordEnable(true);
    setRecordTitle(S().smart_record_stop());
  } else {
    setRecordEnable(false);
    setRecordTitle(S().smart_record_recording());
  }
}

void DeskTopBarStateChangeNotifier::refreshUnreadRedState() {
  const Conference* c = conference();
  setShowChatRedDot(c && c->unreadIMMsgCount > 0);
}

void DeskTopBarStateChangeNotifier::refreshMemberNum() {
  const Conference* c = conference();
  setMemberNum(c ? c->joinedNum : 0);
}

void DeskTopBarStateChangeNotifier::refreshNetState() {
  const Conference* c = conference();
  const MemberPtr self = c ? c->currentMember() : nullptr;
  // Without a reading the last known quality stays, rather than falling back to a default.
  if (!self || !self->networkQuality) return;
  networkQuality_ = *self->networkQuality;
  const std::string& page = DesktopChannelManager::instance().lastShownFloatPage;
  if (page != "conf_net_info" && page != "conf_top_net_info") return;
  // The Json is a parameter, not a capture: a coroutine keeps its parameters in its own frame,
  // while captures would go with the temporary lambda as soon as this statement ends.
  engine::detach([](Json param) -> QCoro::Task<> {
    co_await DesktopChannelManager::instance().callGlobalFloatPageMethod("update", std::move(param));
  }(Json{{"data", networkQuality_->toString()}}));
}

void DeskTopBarStateChangeNotifier::refreshTimerState() {
  const Conference* c = conference();
  if (c && c->clientStatus() == ConfClientStatus::onGoing) {
    _startTimer();
  } else {
    _stopTimer();
  }
}

// ---- meeting duration ---------------------------------------------------------------------------

void DeskTopBarStateChangeNotifier::_startTimer() {
  // A nonzero durationTimer_ means a timer is running, so repeated refreshes never stack up a
  // second one. The callback holds the notifier weakly and does nothing once it is gone.
  if (released_ || durationTimer_) return;
  std::weak_ptr<DeskTopBarStateChangeNotifier> weak = weak_from_this();
  durationTimer_ = engine::Scheduler::current().repeating(kDurationTickMs, [weak] {
    if (auto self = weak.lock()) self->_updateDurationTitle();
  });
}

void DeskTopBarStateChangeNotifier::_stopTimer() {
  if (!durationTimer_) return;
  engine::Scheduler::current().cancel(durationTimer_);
  durationTimer_ = 0;
}

void DeskTopBarStateChangeNotifier::_updateDurationTitle() {
  const Conference* c = conference();
  if (!c) return;
  // The difference is in milliseconds: a start at 1,000,000 and a clock at 1,065,000 pass 65,000
  // to formatTime. The conf_time_changed command writes the same text, so whichever comes last is
  // shown.
  setConfTime(IntFit::formatTime(wallNowMs() - c->startTime));
}

// ---- buttons ----------------------------------------------------------------------------------

bool DeskTopBarStateChangeNotifier::onButtonClick(ConfDeskTopBarButton button) {
  // Returns true when the click was dealt with here and false for every other button, which is
  // left to the caller.
  switch (button) {
    case ConfDeskTopBarButton::aigc:
      if (isHostOrCoHost()) {
        mainEngine().startAigc();
      } else {
        mainEngine().askAigc();
      }
      return true;
    case ConfDeskTopBarButton::chat:
      engine::detach(openChatIMPannel());
      return true;
    case ConfDeskTopBarButton::summary:
      engine::detach(openMeetingTemplateWindow());
      return true;
    case ConfDeskTopBarButton::note:
      mainEngine().openNoteWindow();
      return true;
    default:
      return false;
  }
}

QCoro::Task<void> DeskTopBarStateChangeNotifier::openChatIMPannel() {
  // Keeps the notifier alive across the await, as the task is detached and its owner may let go
  // meanwhile.
  auto self = shared_from_this();
  const QRectF frame = co_await DesktopChannelManager::instance().getFrameOfScreen();
  // Cleared before the frame is checked, so the dot goes even when no usable frame comes back and
  // the panel isn't opened.
  setShowChatRedDot(false);
  if (frame.width() <= 0) co_return;
  mainEngine().openChatIMPannel(frame.left(), frame.top(), frame.width(), frame.height());
}

QCoro::Task<void> DeskTopBarStateChangeNotifier::openMeetingTemplateWindow() {
  mainEngine().openMeetingTemplateWindow();
  co_return;
}

QCoro::Task<void> DeskTopBarStateChangeNotifier::handRecordClick() {
  auto self = shared_from_this();
  // recordAction serves for both starting and stopping. Starting needs no role check or question
  // here, while stopping is for the host or a co-host and asks first.
  if (!recordState()) {
    mainEngine().recordAction();
    co_return;
  }
  if (!isHostOrCoHost()) co_return;
  // Built outside the await: gcc cannot keep a braced list across it.
  std::vector<std::string> buttons{S().common_cancel(), S().common_confirm()};
  const int64_t answer = co_await DesktopDialogUtils::showButtonNaiveDialog(
      std::move(buttons), S().conf_smart_record_confirm_stop_record(),
      S().setting_remind(), std::nullopt, true);
  // 1 is the place of the confirm text in the list above, counted from 0. Reordering the buttons
  // means changing this test; any other answer leaves the recording running.
  if (answer == 1) mainEngine().recordAction();
}

void DeskTopBarStateChangeNotifier::updateButtonSelectStatus(int64_t button, bool isSelect) {
  if (button == static_cast<int64_t>(ConfDeskTopBarButton::more)) setSelectMore(isSelect);
}

void DeskTopBarStateChangeNotifier::updateArrowSelectStatus(int64_t button, bool isSelect) {
  // The number comes straight from the host, so it may match no enumerator; such values and
  // buttons without an arrow fall to the default and are ignored.
  switch (static_cast<ConfDeskTopBarButton>(button)) {
    case ConfDeskTopBarButton::microphone:
      return setSelectMicArrow(isSelect);
    case ConfDeskTopBarButton::camera:
      return setSelectCameraArrow(isSelect);
    case ConfDeskTopBarButton::share:
      return setSelectShareArrow(isSelect);
    case ConfDeskTopBarButton::record:
      return setSelectRecordArrow(isSelect);
    case ConfDeskTopBarButton::member:
      return setSelectMemberArrow(isSelect);
    case ConfDeskTopBarButton::annotate:
      return setSelecAnnotateArrow(isSelect);
    default:
      return;
  }
}

void DeskTopBarStateChangeNotifier::resetAllSelectStatusAsFloatPageClosed() {
  setSelectMore(false);
  setSelectMicArrow(false);
  setSelectCameraArrow(false);
  setSelectShareArrow(false);
  setSelectRecordArrow(false);
  setSelectMemberArrow(false);
  setSelecAnnotateArrow(false);
}

void DeskTopBarStateChangeNotifier::syncNativeData(const Json& map) {
  // Lenient, unlike the commands: a key that is absent or no truth value leaves its field as it
  // was, and nothing throws.
  if (!map.is_object()) return;
  if (auto it = map.find("annotateEnable"); it != map.end() && it->is_boolean())
    setAnnotateEnable(it->get<bool>());
  if (auto it = map.find("sharePause"); it != map.end() && it->is_boolean())
    setSharePause(it->get<bool>());
}

void DeskTopBarStateChangeNotifier::playTimerCountDownAudio() {
  ConfEngineStateUtil::callMeetingMethod(std::nullopt, {ConfFrontEngineType::voipMain},
                                         "play_timer_count_down_audio");
}

// ---- custom timer --------------------------------------------------------------------------------

void DeskTopBarStateChangeNotifier::setTemplateTimer(ConfTemplateTimer timer) {
  // Compared before the move, as timer is empty-handed afterwards. Ringing, opUserName and the
  // entity are stored but not compared, so a change in those alone notifies no one.
  const bool same = timer.title == templateTimer_.title && timer.flag == templateTimer_.flag &&
                    timer.idle == templateTimer_.idle && timer.flagShown == templateTimer_.flagShown;
  templateTimer_ = std::move(timer);
  if (!same) notifyListeners();
}

ConfTimerFlag DeskTopBarStateChangeNotifier::_processTimerState(int64_t code, int64_t ms) {
  // Code 10 is a running timer and 20 a paused one, as _onTimerPeriod passes them. While running,
  // 60 s gives countdown, 59 and 6 give lessOneMinute, 5 and 0 give lessFiveSecond, and -1 gives
  // timeout.
  if (code == 10) {
    const int64_t s = timerWholeSeconds(ms);
    if (s < 0) return ConfTimerFlag::timeout;
    if (s > 59) return ConfTimerFlag::countdown;
    if (s > 5) return ConfTimerFlag::lessOneMinute;
    return ConfTimerFlag::lessFiveSecond;
  }
  return code == 20 ? ConfTimerFlag::pause : ConfTimerFlag::unknown;
}

namespace {

void forwardToTimerPage(const char* type, const Json& params) {
  // Only the timer page understands these updates, so they are dropped when another float page was
  // the last one shown.
  if (DesktopChannelManager::instance().lastShownFloatPage != "conf_template_timer") return;
  engine::detach([](Json param) -> QCoro::Task<> {
    co_await DesktopChannelManager::instance().callGlobalFloatPageMethod("update", std::move(param));
  }(Json{{"type", type}, {"data", params}}));
}

CustomTimerEntity timerIn(const Json& params) {
  const auto it = params.find("timerMap");
  return CustomTimerEntity::fromJson(it == params.end() ? Json() : *it);
}

}  // namespace

void DeskTopBarStateChangeNotifier::_onTimerPeriod(const Json& params) {
  // Forwarded before any check, so an open timer page gets the raw tick even when the bar rejects
  // or ignores it.
  forwardToTimerPage("onTimerPeriod", params);
  // The map and the time left are read before anything changes: a bad one
  // leaves the bar as it was.
  const CustomTimerEntity timer = timerIn(params);
  const auto left = params.find("localRemainTimeMs");
  if (left == params.end() || !left->is_number_integer())
    throw DeskTopBarCommandError("timer_period: \"localRemainTimeMs\" is no integer");
  const int64_t ms = left->get<int64_t>();
  // An absent or zero expiry means no timer is set, and the tick leaves the digits and the look
  // alone.
  if (timer.expiry.value_or(0) == 0) return;
  // An absent "running" compares unequal to true, so it counts as paused.
  const bool running = timer.running == true;
  const int64_t seconds = timerWholeSeconds(ms);
  const int64_t code = running ? 10 : 20;
  const TimerState state = timerStateInfo.processTimerState(code, seconds);
  const TimerNumState num =
      TimerMeetingTopicController::getTimerNumStateWith(running ? state : TimerState::Pause, seconds);
  // The digits have their own setter, apart from the look, so they can advance each second while
  // the look stays the same and setTemplateTimer stays quiet.
  setNixieTube(ConfTemplateTimerNixieTube::of(num));
  // The look says whether the end chimes and who set the timer: a tick
  // without either fails here, after the digits.
  if (!timer.ringing)
    throw DeskTopBarCommandError("timer_period: \"timerMap\" without \"ringing\"");
  const auto name = params.find("opUserName");
  if (name == params.end() || !name->is_string())
    throw DeskTopBarCommandError("timer_period: \"opUserName\" is no text");
  ConfTemplateTimer shown;
  shown.title = "";
  shown.idle = false;
  shown.flag = _processTimerState(code, ms);
  shown.flagShown = shown.flag != ConfTimerFlag::unknown;
  shown.ringing = *timer.ringing;
  shown.opUserName = name->get<std::string>();
  shown.customTimerEntity = std::make_shared<CustomTimerEntity>(timer);
  setTemplateTimer(std::move(shown));
}

void DeskTopBarStateChangeNotifier::_onTimerChanged(const Json& params) {
  const bool present = params.contains("timerMap");
  const CustomTimerEntity timer = timerIn(params);
  // With a timer set, the open timer page gets two updates in this order: onTimerChanged here,
  // then onTimerPeriod from the call below.
  forwardToTimerPage("onTimerChanged", params);
  if (present && timer.expiry.value_or(0) != 0) {
    _onTimerPeriod(params);
    return;
  }
  // Reached when the timer was removed or has no expiry: look and digits are reset together so no
  // old digits stay behind.
  setTemplateTimer(ConfTemplateTimer::create());
  setNixieTube(ConfTemplateTimerNixieTube{});
}

// ---- emoji -----------------------------------------------------------------------------------

void DeskTopBarStateChangeNotifier::_showEmojiPopup(const Json& params) {
  const std::string command = "face";
  // All four values are read before the flag is set or the popup opened, so one unreadable value
  // leaves both untouched.
  const double left = realThroughText(params, "left", command);
  const double top = realThroughText(params, "top", command);
  const double width = realThroughText(params, "width", command);
  const double height = realThroughText(params, "height", command);
  isEnterEmoji_ = true;
  engine::detach(EmojiPopup::show(QRectF(left, top, width, height), ArrowEdge::top,
                                  [](const EmotionItem& item) {
                                    mainEngine().selectEmoji(item.name);
                                  }));
}

// ---- devices ---------------------------------------------------------------------------------

QCoro::Task<void> DeskTopBarStateChangeNotifier::initDevice() {
  auto self = shared_from_this();
  const channels::EncodableValue answer = co_await DeviceManager::instance().getInputAudioDeviceInfo();
  // Stays unset when the answer is null, no object, or has no text under "deviceName";
  // setCurrentMicrophoneName then raises the microphone error.
  std::optional<std::string> name;
  const Json info = answer.isNull() ? Json() : fromEncodable(answer);
  if (info.is_object()) {
    if (auto it = info.find("deviceName"); it != info.end() && it->is_string()) name = it->get<std::string>();
  }
  setCurrentMicrophoneName(name);
}

void DeskTopBarStateChangeNotifier::setCurrentMicrophoneName(const std::optional<std::string>& name) {
  microphoneName() = name.value_or("");
  // No name and an empty name are both an error, though both are stored as an empty string.
  setShowMicError(!name || name->empty());
}

void DeskTopBarStateChangeNotifier::deviceChangeHandler2(const std::optional<std::string>& name) {
  // The device type is read from shared state rather than passed in, so it must be checked first:
  // a change of another kind would otherwise overwrite the microphone's name.
  if (DeviceChangeEventUtil::deviceType() != AudioDeviceChangeType::inputAudio) return;
  setCurrentMicrophoneName(name);
}
