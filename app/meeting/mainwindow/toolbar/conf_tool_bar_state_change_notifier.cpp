/*
 * Turns clicks, the microphone mute key and commands from other windows into device actions, panel
 * changes and the tool bar's visible state. A bar is made through create, which registers it with
 * the meeting services, and stays registered until dispose. Clicks enter at onButtonClick and
 * commands at toFrontCommand, which passes some on to onButtonClick and sends others to their own
 * handlers. The conference is looked up afresh for each action and may be missing, so handlers
 * test it. Most state ends up in setters that skip unchanged values and notify the listeners, and
 * panel changes are then sent on to the native layout.
 */
#include "app/meeting/mainwindow/toolbar/conf_tool_bar_state_change_notifier.h"

#include <array>

#include "app/l10n/s.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_wrapper.h"
#include "app/meeting/model/config/zelk_app_config_storage.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/meeting/model/report/ai_usage_reports.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/model/report/zelk_meeting_common_report.h"
#include "app/meeting/service/zelk_conference_service.h"
#include "app/meeting/service/zelk_meeting_manage_service.h"
#include "app/meeting/service/zelk_meeting_module_center.h"
#include "app/meeting/service/zelk_meeting_toast_manager.h"
#include "app/meeting/state/conf_engine_state_util.h"
#include "app/services/json_params.h"
#include "app/shell/desktop_channel_manager.h"
#include "app/shell/device_change_event_util.h"
#include "app/shell/device_manager.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using Json = nlohmann::ordered_json;
constexpr const char* kTag = ConfToolBarStateChangeNotifier::kTag;

struct ButtonName {
  ConfButton button;
  const char* name;
};
// Serves both as the names for the log and as the list of indices that confButtonAt accepts. The
// size must match the rows: one row too many does not compile, and an unused slot would have a
// null name.
constexpr std::array<ButtonName, 21> kButtonNames{{
    {ConfButton::microphone, "microphone"},
    {ConfButton::camera, "camera"},
    {ConfButton::share, "share"},
    {ConfButton::record, "record"},
    {ConfButton::chat, "chat"},
    {ConfButton::face, "face"},
    {ConfButton::interview, "interview"},
    {ConfButton::coding, "coding"},
    {ConfButton::more, "more"},
    {ConfButton::hangup, "hangup"},
    {ConfButton::member, "member"},
    {ConfButton::summary, "summary"},
    {ConfButton::aigc, "aigc"},
    {ConfButton::note, "note"},
    {ConfButton::subtitles, "subtitles"},
    {ConfButton::barrage, "barrage"},
    {ConfButton::session, "session"},
    {ConfButton::timepiece, "timepiece"},
    {ConfButton::setting, "setting"},
    {ConfButton::dial, "dial"},
    {ConfButton::inviter, "inviter"},
}};

// The result is null when the module center does not hold the service, so callers test it before
// use.
template <typename Service>
std::shared_ptr<Service> service() {
  return ZelkMeetingModuleCenter::shared().read<Service>();
}

}  // namespace

// One shared set of actions for the whole process, made on first use. It is returned by mutable
// reference so that it can be filled from elsewhere; until then its entries may be empty and
// callers test them.
ConfToolBarMinutesActions& ConfToolBarMinutesActions::installed() {
  static ConfToolBarMinutesActions actions;
  return actions;
}

std::string confButtonText(ConfButton button) {
  for (const auto& entry : kButtonNames)
    if (entry.button == button) return std::string("ConfButton.") + entry.name;
  // A button without a row in the table is still logged, by its number.
  return "ConfButton." + std::to_string(static_cast<int>(button));
}

// Compares the index with the enum's value, not with the row's position, so the table's order is
// free. An index without a row gives nullopt, which keeps numbers from other windows from being
// cast blindly to a button.
std::optional<ConfButton> confButtonAt(int64_t index) {
  for (const auto& entry : kButtonNames)
    if (static_cast<int64_t>(entry.button) == index) return entry.button;
  return std::nullopt;
}

std::shared_ptr<ConfToolBarStateChangeNotifier> ConfToolBarStateChangeNotifier::create(
    std::shared_ptr<ConfToolBarWindowPeer> window) {
  std::shared_ptr<ConfToolBarStateChangeNotifier> bar(new ConfToolBarStateChangeNotifier());
  // A null window is replaced by a plain ConfToolBarWindowPeer, so the rest of the class calls
  // window_ without testing it.
  bar->window_ = window ? std::move(window) : std::make_shared<ConfToolBarWindowPeer>();
  // Registration has to wait until a shared_ptr owns the bar: it calls shared_from_this, which
  // throws std::bad_weak_ptr inside the constructor.
  bar->registerWithServices();
  return bar;
}

// Covers a bar released without dispose: its timers and its mute listener must not outlive it.
// After dispose the timer list is empty and both members are cleared, so nothing is cancelled
// twice.
ConfToolBarStateChangeNotifier::~ConfToolBarStateChangeNotifier() {
  for (engine::TimerId timer : autoAigcTimers_) engine::Scheduler::current().cancel(timer);
  if (joinMidWayTimer_) engine::Scheduler::current().cancel(joinMidWayTimer_);
  if (muteListener_) DeviceChangeEventUtil::unregisterMicrophoneMuteListener(muteListener_);
}

void ConfToolBarStateChangeNotifier::registerWithServices() {
  const auto self = shared_from_this();
  auto& centre = ZelkMeetingModuleCenter::shared();
  // A service that is absent at this moment is passed over, and the bar gets no events from it
  // through this call.
  if (auto conference = centre.conferenceServiceOrNull()) conference->registerListener(self);
  if (auto im = service<ZelkMeetingIMService>()) im->registerListener(self);
  if (auto record = service<ZelkMeetingSmartRecordService>()) record->registerListener(self);
  if (auto minutes = service<ZelkMeetingAigcService>()) minutes->registerListener(self);
  if (auto content = service<ZelkMeetingContentServiceProtocol>()) content->registerListener(self);
  ZelkTeklSdkWrapper::instance().registerListener(self);
  // The closures below are stored outside the bar and hold it weakly, so they neither keep it
  // alive nor call into it once it is gone.
  std::weak_ptr<ConfToolBarStateChangeNotifier> weak = self;
  // Other windows' clicks and selections come through the main engine's
  // dispatcher; hearing the channel too would run each of them twice.
  ConfEngineVoipMain::setToolBarActions(
      {[weak](const std::string& command, const channels::EncodableValue& params) {
         // No test for disposal is needed here, since toFrontCommand makes it; onButtonClick does
         // not, so the closure for clicks does.
         if (auto bar = weak.lock()) bar->toFrontCommand(command, params);
       },
       [weak](ConfButton button) {
         if (auto bar = weak.lock(); bar && !bar->isDisposed()) bar->onButtonClick(button);
       }});
  muteListener_ = makeListener<void(bool)>([weak](bool muted) {
    if (auto bar = weak.lock()) bar->muteEventHandler(muted);
  });
  // The listener object is kept in muteListener_ because unregistering needs the same object
  // again.
  DeviceChangeEventUtil::microphoneMuteListener().add(muteListener_);
  registered_ = true;
}

void ConfToolBarStateChangeNotifier::dispose() {
  // Lets the listeners be removed once; a second dispose goes straight on to the timers, which are
  // already cleared by then.
  if (registered_) {
    registered_ = false;
    auto& centre = ZelkMeetingModuleCenter::shared();
    // Registration handed over a shared pointer, while removal takes the raw pointer to identify
    // the same listener.
    if (auto conference = centre.conferenceServiceOrNull()) conference->unregisterListener(this);
    if (auto im = service<ZelkMeetingIMService>()) im->unregisterListener(this);
    if (auto record = service<ZelkMeetingSmartRecordService>()) record->unregisterListener(this);
    if (auto minutes = service<ZelkMeetingAigcService>()) minutes->unregisterListener(this);
    if (auto content = service<ZelkMeetingContentServiceProtocol>())
      content->unregisterListener(this);
    ZelkTeklSdkWrapper::instance().unregisterListener(this);
    DeviceChangeEventUtil::unregisterMicrophoneMuteListener(muteListener_);
    muteListener_.reset();
  }
  for (engine::TimerId timer : autoAigcTimers_) engine::Scheduler::current().cancel(timer);
  autoAigcTimers_.clear();
  joinMidWayNoteParams_ = Json::object();
  _stopJoinMidWayTimer();
  // The base class comes last, when no listener or timer of this bar is left to report to it.
  ZelkMeetingBaseViewModel::dispose();
}

// Null both when there is no conference service and when the service has no current meeting. The
// shared pointer keeps the conference alive for as long as the caller uses it.
std::shared_ptr<Conference> ConfToolBarStateChangeNotifier::currentConference() const {
  auto conference = ZelkMeetingModuleCenter::shared().conferenceServiceOrNull();
  return conference ? conference->currentConf : nullptr;
}

bool ConfToolBarStateChangeNotifier::idleShouldCancel() const {
  return window_->idleShouldCancel();
}

void ConfToolBarStateChangeNotifier::resizeWindowSize() { window_->resizeWindowSize(); }

bool ConfToolBarStateChangeNotifier::inScreenShareStyle() const {
  return window_->styleIsScreenShare();
}

// ---- clicks ---------------------------------------------------------------------

bool ConfToolBarStateChangeNotifier::onButtonClick(ConfButton button) {
  // Asked once and kept, so the log line and the decision below rest on the same answer.
  const bool idle = idleShouldCancel();
  MeetingLog::info(kTag, MeetingContext::ui,
                   "onButtonClick: button=" + confButtonText(button) +
                       ", idleShouldCancel=" + (idle ? "true" : "false"));
  // The click only ends the idle reminder.
  if (idle) return true;
  switch (button) {
    case ConfButton::microphone:
      _microphoneAction();
      return true;
    case ConfButton::camera:
      _cameraAction();
      return true;
    case ConfButton::record:
      // Cleared before the action: onSmartRecordStatusChanged leaves AI minutes alone for a
      // recording that started by itself, and after a click by hand they are to follow it.
      if (auto conference = currentConference()) conference->smartRecord.autoStarted = false;
      _recordAction();
      return true;
    case ConfButton::interview:
      _interviewAction();
      return true;
    case ConfButton::coding:
      _codeAssetmentAction();
      return true;
    case ConfButton::hangup:
      // The coroutine actions are detached, so true means that the click was taken, not that the
      // work is done.
      engine::detach(hangupAction());
      return true;
    case ConfButton::member:
      _memberAction();
      ZelkMeetingCommonReport::reportOpenMemberPage();
      // Reads selectMember_ after _memberAction has flipped it, so the report carries the panel's
      // new state.
      ZelkMeetingCommonReport::reportMemberPanel(selectMember_);
      return true;
    case ConfButton::summary:
      engine::detach(_summaryAction());
      return true;
    case ConfButton::note:
      engine::detach(_noteAction());
      return true;
    default:
      // Buttons such as chat, share and more have no action here; false tells the caller that the
      // click was not handled.
      return false;
  }
}

void ConfToolBarStateChangeNotifier::_microphoneAction() {
  // With a microphone error the click shows the notice and changes neither the member's state nor
  // the reports.
  if (showMicError()) {
    window_->showNoMicNotice("ClickeMic");
    return;
  }
  auto conference = currentConference();
  const MemberPtr member = conference ? conference->currentMember() : nullptr;
  if (!member) {
    MeetingLog::info(kTag, MeetingContext::audio,
                     "microphoneAction 成员操作麦克风err：未找到该成员");
    return;
  }
  // Any state other than open counts as muted, so a microphone that was closed in whatever way is
  // opened by this click.
  const bool mute = member->micState == DeviceState::open;
  const std::string action =
      mute ? "microphoneAction 成员操作麦克风静音：" : "microphoneAction 成员操作麦克风取消静音：";
  MeetingLog::info(kTag, MeetingContext::audio, action + member->_getShowName());
  _setMicrophone(member, mute);
  // The second value is the state after the click: 0 for muted, 1 for open.
  ZelkMeetingCommonReport::reportMicControlInfo(1, mute ? 0 : 1);
  refreshMicAndCameraState();
}

// Sets the member's state at once, without waiting for the service's result and even if the
// service is missing. refreshMicAndCameraState reads that state, so callers run it afterwards.
void ConfToolBarStateChangeNotifier::_setMicrophone(const MemberPtr& member, bool mute) {
  auto manage = service<ZelkMeetingManageService>();
  if (mute) {
    if (manage) manage->muteAudio(member);
    member->micState = DeviceState::closeBySelf;
  } else {
    if (manage) manage->unmuteAudio(member);
    member->micState = DeviceState::open;
  }
}

// The key is not the button: it sends no click report.
void ConfToolBarStateChangeNotifier::muteEventHandler(bool muted) {
  if (showMicError()) {
    window_->showNoMicNotice("ClickeMic");
    return;
  }
  auto conference = currentConference();
  const MemberPtr member = conference ? conference->currentMember() : nullptr;
  if (!member) return;
  // The event carries the wanted state, so it is set, not toggled: two events with muted = true
  // leave the microphone muted.
  _setMicrophone(member, muted);
  refreshMicAndCameraState();
}

void ConfToolBarStateChangeNotifier::_cameraAction() {
  auto conference = currentConference();
  const MemberPtr member = conference ? conference->currentMember() : nullptr;
  if (!member) return;
  auto manage = service<ZelkMeetingManageService>();
  const bool interview = conference->meetingSource == MeetingSource::interview;
  // Toggles the camera from the member's state, as _microphoneAction does for the microphone:
  // whatever is not open gets opened.
  if (member->camState == DeviceState::open) {
    MeetingLog::info(kTag, MeetingContext::video,
                     "cameraAction 成员操作摄像头关闭：" + member->_getShowName());
    if (manage) manage->muteVideo(member);
    member->camState = DeviceState::closeBySelf;
    ZelkMeetingCommonReport::reportCameraControlInfo(1, 0);
    // The flag is true for closing and false for opening, the reverse of the 0 and 1 in the camera
    // report above it.
    if (interview) ZelkMeetingCommonReport::reportCameraStateInInterviewConf(true, member->uid);
  } else {
    MeetingLog::info(kTag, MeetingContext::video,
                     "cameraAction 成员操作摄像头开启：" + member->_getShowName());
    if (manage) manage->unmuteVideo(member);
    member->camState = DeviceState::open;
    ZelkMeetingCommonReport::reportCameraControlInfo(1, 1);
    if (interview) ZelkMeetingCommonReport::reportCameraStateInInterviewConf(false, member->uid);
  }
  refreshMicAndCameraState();
}

// Copies the member's device states to the bar and tells the device manager about the microphone.
// It reads micState and camState, so these must be changed before the call.
void ConfToolBarStateChangeNotifier::refreshMicAndCameraState() {
  auto conference = currentConference();
  const MemberPtr member = conference ? conference->currentMember() : nullptr;
  if (member) {
    if (member->micState == DeviceState::open) {
      // Speaking is shown only on an open microphone; a muted member is shown as off whatever
      // isSpeaking says.
      setMicState(member->isSpeaking.value() ? MicState::speaking : MicState::on);
      DeviceManager::instance().setMicrophoneUnmute(conference->cid);
    } else {
      setMicState(MicState::off);
      DeviceManager::instance().setMicrophoneMute(conference->cid);
    }
    setCameraState(member->camState == DeviceState::open);
  }
  // Outside the test for the member, so listeners are notified even when no state could be read.
  notifyListeners();
}

void ConfToolBarStateChangeNotifier::_recordAction() {
  if (auto& action = ConfToolBarMinutesActions::installed().smartRecordAction) action();
  auto conference = currentConference();
  const MemberPtr member = conference ? conference->currentMember() : nullptr;
  // Only a manager's click while the bar shows no recording is reported as a start, with 1.
  // confirmStopRecording reports the stop, with 2.
  if (member && (member->isHost || member->isCohost) && !recordState())
    SmartRecordReport::smartRecordClickDesktopReport(1);
}

void ConfToolBarStateChangeNotifier::_recordClickFromEngine() {
  const auto& minutes = ConfToolBarMinutesActions::installed();
  auto conference = currentConference();
  // Chooses between start and stop itself, by the conference's own flag, where _recordAction
  // leaves that to the installed action. Without a conference it takes the start path.
  if (!conference || !conference->smartRecord.isRecording) {
    if (minutes.smartRecordAction) minutes.smartRecordAction();
    SmartRecordReport::smartRecordClickDesktopReport(1);
  } else {
    if (minutes.stopSmartRecordRecoring) minutes.stopSmartRecordRecoring();
    SmartRecordReport::smartRecordClickDesktopReport(2);
  }
}

void ConfToolBarStateChangeNotifier::_interviewAction() {
  // The new state is the opposite of what the window shows, not of the button's selection flag, so
  // the two cannot drift apart through a click.
  refreshInterviewSpace(!window_->interviewSpaceShown(), kHRSpaceReasonManual);
}

void ConfToolBarStateChangeNotifier::_codeAssetmentAction() {
  refreshCodeAssetment(!window_->codeAssessmentShown(), kHRSpaceReasonManual);
  // The stored flag needs to be written only once, so later clicks on this bar skip the storage.
  if (codeAssetmentClicked_) return;
  codeAssetmentClicked_ = true;
  // The code-review guide is not offered again once the button was used.
  engine::detach(updateCodeReviewGuideNeedShow());
}

// One flag of the client, under its own name: not a setting of each user.
QCoro::Task<void> ConfToolBarStateChangeNotifier::updateCodeReviewGuideNeedShow() {
  KeyValuePreferences* store = co_await ZelkAppConfigStorage::getInstanceOnPlatform();
  co_await store->set(kCodeReviewGuideNeedShow, channels::EncodableValue(false));
}

// The window is updated first and the button then reads back what it shows, so the button follows
// the real state and not the requested one.
void ConfToolBarStateChangeNotifier::refreshInterviewSpace(bool show, int64_t reason) {
  window_->updateInterviewSpace(show, reason);
  updateInterviewSpaceBtnStatus();
}

void ConfToolBarStateChangeNotifier::refreshCodeAssetment(bool show, int64_t reason) {
  window_->updateCodeAssetment(show, reason);
  updateCodeAssetmentBtnStatus();
}

void ConfToolBarStateChangeNotifier::updateInterviewSpaceBtnStatus() {
  setSelectInterView(window_->interviewSpaceShown());
  // Interview space and coding are never both marked: the one just updated wins.
  // updateCodeAssetmentBtnStatus does the same the other way round.
  if (selectInterView() && selectCoding_) setSelectCoding(false);
}

void ConfToolBarStateChangeNotifier::updateCodeAssetmentBtnStatus() {
  setSelectCoding(window_->codeAssessmentShown());
  if (selectCoding_ && selectInterView()) setSelectInterView(false);
}

void ConfToolBarStateChangeNotifier::_memberAction() {
  const bool old = selectMember_;
  if (!old) {
    // Directly: the member panel takes the place of the other two.
    selectSummary_ = false;
    selectNote_ = false;
  }
  // The other two flags were changed without their setters, so this call gives one notification
  // and one resize for the whole switch.
  setSelectMember(!old);
  // Sent after the flags are final, because the message is built from them. Closing the member
  // panel sends none unless another panel is selected.
  syncRightPanelStateToNative();
  if (!old) {
    ZelkMeetingCommonReport::reportSideBarOpen(0);
  } else {
    ZelkMeetingCommonReport::reportSideBarClose(0);
  }
}

// ---- panels and selection ---------------------------------------------------------

ConfRightPanelSel ConfToolBarStateChangeNotifier::_getRightPanelSel() const {
  // A selected panel counts only while its button is shown, and summary goes before note, note
  // before member. With summary and member both selected but the summary button hidden, the result
  // is member.
  if (showSummaryBtn() && selectSummary_) return ConfRightPanelSel::summary;
  if (showNoteBtn() && selectNote_) return ConfRightPanelSel::note;
  if (selectMember_) return ConfRightPanelSel::member;
  return ConfRightPanelSel::none;
}

// Shares the "conf_layout_switch" message with syncAIGCPanelStateToNative, but each sends only its
// own key.
void ConfToolBarStateChangeNotifier::syncRightPanelStateToNative() {
  engine::detach(DesktopChannelManager::instance().sendMessage(
      "conf_layout_switch", Json{{"rightPanelSel", static_cast<int>(_getRightPanelSel())}}));
}

void ConfToolBarStateChangeNotifier::syncAIGCPanelStateToNative() {
  engine::detach(DesktopChannelManager::instance().sendMessage(
      "conf_layout_switch", Json{{"showAIGCPanel", showAigcBar()}}));
}

void ConfToolBarStateChangeNotifier::setSelectMember(bool value) {
  if (selectMember_ == value) return;
  selectMember_ = value;
  notifyListeners();
  // The right panel takes part in the window's size, so these panel setters also resize, which the
  // plain setters further down do not.
  resizeWindowSize();
}

void ConfToolBarStateChangeNotifier::setSelectSummary(bool value) {
  if (selectSummary_ == value) return;
  MeetingLog::info(kTag, MeetingContext::ui,
                   std::string("[MEETING_SUMMARY] selectSummary chagned, new: ") +
                       (value ? "true" : "false") +
                       ", old: " + (selectSummary_ ? "true" : "false"));
  selectSummary_ = value;
  notifyListeners();
  resizeWindowSize();
}

void ConfToolBarStateChangeNotifier::setSelectNote(bool value) {
  if (selectNote_ == value) return;
  selectNote_ = value;
  // Opening the notes uses up the pending join-mid-way guide, before listeners hear of the change.
  // If notes are already open the early return above leaves the flag as it is.
  if (value) noteGuidePending_ = false;
  notifyListeners();
  resizeWindowSize();
}

// Writes setters that skip an unchanged value and otherwise store it and notify, with no resize
// and no other effect. A flag that needs more than this gets a setter of its own.
#define VELACORD_PLAIN_SETTER(setter, field)                \
  void ConfToolBarStateChangeNotifier::setter(bool value) { \
    if (field == value) return;                             \
    field = value;                                          \
    notifyListeners();                                      \
  }
VELACORD_PLAIN_SETTER(setSelectChat, selectChat_)
VELACORD_PLAIN_SETTER(setSelectFace, selectFace_)
VELACORD_PLAIN_SETTER(setSelectMore, selectMore_)
VELACORD_PLAIN_SETTER(setSelectCoding, selectCoding_)
VELACORD_PLAIN_SETTER(setShowCodingBtn, showCodingBtn_)
#undef VELACORD_PLAIN_SETTER

bool ConfToolBarStateChangeNotifier::canShowSummaryEntry() const {
  auto conference = currentConference();
  if (conference) return conference->canShowMoreSubTitlesEntry();
  // Without a conference the user decides: only an account marked as not anonymous gets the entry.
  return MeetingUserDirectory::current().currentUser().isAnonymous == false;
}

void ConfToolBarStateChangeNotifier::refershButtonShowState() {
  auto conference = currentConference();
  const bool summary = canShowSummaryEntry();
  // Summary and note follow the same rule, so their buttons appear and disappear together.
  setShowSummaryBtn(summary);
  setShowNoteBtn(summary);
  // Each of these entries needs a conference; without one its button is hidden.
  setIsShowAIGCEntry(conference && conference->canShowAIGCEntry());
  setShowRecordBtn(conference && conference->canShowSmartRecordEntry());
  setShowInterViewBtn(conference && conference->canShowInterviewSpace());
  bool coding = false;
  if (conference && conference->meetingSource == MeetingSource::interview) {
    const auto& detail = conference->bookingInfo.interviewDetail;
    // Coding is offered only in an interview for a single person with a non-empty coding address.
    // The detail may be missing, so it is tested before its fields are read.
    coding = detail && detail->interviewType == QeBMInterviewType::SignlePerson &&
             detail->codingUrl && !detail->codingUrl->empty();
  }
  setShowCodingBtn(coding);
  // One resize after all the buttons are set, so the window is measured with the final set.
  resizeWindowSize();
}

QCoro::Task<void> ConfToolBarStateChangeNotifier::updateButtonState() {
  refershButtonShowState();
  // Nothing is awaited; the co_return makes this a coroutine, so callers can await the update like
  // other tasks.
  co_return;
}

// Chat, face and more exclude each other: selecting one clears the other two, while deselecting
// one leaves them untouched. Other buttons are ignored here.
void ConfToolBarStateChangeNotifier::updateButtonSelectStatus(ConfButton button, bool selected) {
  switch (button) {
    case ConfButton::chat:
      setSelectChat(selected);
      if (selected) {
        setSelectMore(false);
        setSelectFace(false);
      }
      break;
    case ConfButton::face:
      setSelectFace(selected);
      if (selected) {
        setSelectChat(false);
        setSelectMore(false);
      }
      break;
    case ConfButton::more:
      setSelectMore(selected);
      if (selected) {
        setSelectChat(false);
        setSelectFace(false);
      }
      break;
    default:
      break;
  }
}

// The arrows are set one by one and do not exclude each other; buttons without an arrow case are
// ignored.
void ConfToolBarStateChangeNotifier::updateArrowSelectStatus(ConfButton button, bool selected) {
  switch (button) {
    case ConfButton::microphone:
      setSelectMicArrow(selected);
      break;
    case ConfButton::camera:
      setSelectCameraArrow(selected);
      break;
    case ConfButton::share:
      setSelectShareArrow(selected);
      break;
    case ConfButton::record:
      setSelectRecordArrow(selected);
      break;
    case ConfButton::member:
      setSelectMemberArrow(selected);
      break;
    default:
      break;
  }
}

// Clears face, more and the five arrows. The chat, coding and right panel selections are left as
// they are.
void ConfToolBarStateChangeNotifier::resetAllSelectStatusAsFloatPageClosed() {
  setSelectFace(false);
  setSelectMore(false);
  setSelectMicArrow(false);
  setSelectCameraArrow(false);
  setSelectShareArrow(false);
  setSelectMemberArrow(false);
  setSelectRecordArrow(false);
}

// ---- commands of the other windows ---------------------------------------------------

std::optional<std::pair<ConfButton, bool>> ConfToolBarStateChangeNotifier::parseButtonSelection(
    const channels::EncodableValue& params) {
  // Parameters from another window are checked step by step, and whatever does not fit gives
  // nullopt instead of an exception.
  const auto* map = params.getIf<channels::EncodableMap>();
  if (!map) return std::nullopt;
  const auto* button = map->find(channels::EncodableValue("button"));
  const auto* selected = map->find(channels::EncodableValue("isSelect"));
  if (!button || !selected) return std::nullopt;
  // The integer may arrive in 32 or 64 bits, so both are tried. An optional keeps index 0 apart
  // from a missing index.
  std::optional<int64_t> index;
  if (const auto* small = button->getIf<int32_t>()) index = *small;
  if (const auto* large = button->getIf<int64_t>()) index = *large;
  const auto* flag = selected->getIf<bool>();
  if (!index || !flag) return std::nullopt;
  // A well-formed index can still name no button in the table, and then the whole selection is
  // refused.
  const auto which = confButtonAt(*index);
  if (!which) return std::nullopt;
  return std::make_pair(*which, *flag);
}

void ConfToolBarStateChangeNotifier::toFrontCommand(const std::string& command,
                                                    const channels::EncodableValue& params) {
  // A command can still arrive after dispose while something holds the bar, and it is then
  // ignored.
  if (isDisposed()) return;
  if (command == "microphone_click") {
    // Goes through onButtonClick, so a click from another window can also merely end the idle
    // reminder. The hangup and record commands do not pass that check.
    onButtonClick(ConfButton::microphone);
  } else if (command == "camera_click") {
    onButtonClick(ConfButton::camera);
  } else if (command == "hangup") {
    engine::detach(hangupAction(false, "desktopBar"));
  } else if (command == "record_click") {
    _recordClickFromEngine();
  } else if (command == "update_button_select_status" || command == "update_arrow_select_status") {
    // Selection state is kept in the main meeting engine only; a bar in another engine ignores
    // these commands.
    if (!inMainMeetingEngine()) return;
    const auto selection = parseButtonSelection(params);
    // A malformed selection is logged with its command and changes nothing.
    if (!selection) {
      MeetingLog::waring(kTag, MeetingContext::ui,
                         command + ": no button selection in the command");
      return;
    }
    if (command == "update_button_select_status") {
      updateButtonSelectStatus(selection->first, selection->second);
    } else {
      updateArrowSelectStatus(selection->first, selection->second);
    }
  } else if (command == "reset_buttons_election") {
    if (inMainMeetingEngine()) resetAllSelectStatusAsFloatPageClosed();
  } else if (command == "start_aigc") {
    // Reported before the encryption test, so a click that ends in the toast is counted too.
    ZelkAIGCReport::aigcEntryClickReport("1");
    auto conference = currentConference();
    // In an encrypted meeting AI minutes can be neither started nor asked for; the user gets a
    // toast instead. Without a conference the command goes on.
    if (conference && conference->encrypt) {
      ZelkMeetingToastManager::show(S().conf_aigc_encrypt());
      return;
    }
    engine::detach(startAigcSilently(false));
  } else if (command == "ask_aigc") {
    auto conference = currentConference();
    if (conference && conference->encrypt) {
      ZelkMeetingToastManager::show(S().conf_aigc_encrypt());
      return;
    }
    engine::detach(askAigcSilently());
  } else if (command == "stop_aigc") {
    engine::detach(stopAigcSilently());
  } else if (command == "expand_aigc" || command == "close_aigc") {
    // Both commands share this call: expand_aigc passes true and close_aigc false.
    switchAigc(command == "expand_aigc");
  } else if (command == "open_note_window") {
    openAInoteWindow();
  } else if (command == "open_note_window_and_locate") {
    // The parameters are handed on unparsed, so checking them is left to the called method. A
    // command that matches no branch has no effect.
    engine::detach(openNoteWindowAndLocate(params));
  } else if (command == "open_meeting_template_window") {
    engine::detach(openMeetingTemplateWindow());
  } else if (command == "open_meeting_template_window_and_locate") {
    engine::detach(openMeetingTemplateWindowAndLocate(params));
  }
}
