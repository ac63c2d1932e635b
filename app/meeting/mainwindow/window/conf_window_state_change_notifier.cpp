/*
 * Keeps the state of the meeting's main window and turns what the host, the services and the
 * conference report into style changes, panel choices, dialogs and the closing of the page.
 * create() builds the object and registers it with the services, and dispose() undoes this; host
 * commands come in through toFrontCommand, which starts a detached task for most of them. Setters
 * store a value and then notify the views, and do nothing when the value is unchanged. The
 * conference is looked up anew through currentConf() and may be null. When a conference ends, the
 * page closes unless a pending switch is there to run instead.
 */
#include "app/meeting/mainwindow/window/conf_window_state_change_notifier.h"

#include "app/l10n/s.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_wrapper.h"
#include "app/meeting/mainwindow/title/conf_title_bar_view_model.h"
#include "app/meeting/mainwindow/window/conf_main_content_state_change_notifier.h"
#include "app/meeting/mainwindow/window/conf_window_reports.h"
#include "app/meeting/mainwindow/window/conf_window_tool_bar.h"
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/service/zelk_conference_service.h"
#include "app/meeting/service/zelk_meeting_module_center.h"
#include "app/meeting/service/zelk_meeting_timer_service.h"
#include "app/meeting/state/conf_engine_info.h"
#include "app/meeting/state/conf_engine_state_util.h"
#include "app/services/json_params.h"
#include "app/services/serial_queue.h"
#include "app/services/toast_util.h"
#include "app/shell/controls/desktop_dialog_utils.h"
#include "app/shell/multi_window_channel.h"
#include "app/shell/window_controller.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/uncaught_errors.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using Json = nlohmann::ordered_json;

// Takes the result by value, so the coroutine owns it until it is finished, and drops the outcome.
QCoro::Task<void> discardResult(ZelkTeklSdkWrapper::Result result) { co_await std::move(result); }

// One hook for the whole process, as it has to outlast the notifier it disposes. Empty until
// setResetHook is called.
std::function<void()>& resetHook() {
  static std::function<void()> hook;
  return hook;
}

std::string confText(const Conference* conference) {
  return conference ? conference->toString() : std::string("null");
}

// A conference without a client status compares unequal here and so counts as not ended.
bool ended(const Conference& conference) {
  return conference.clientStatus() == ConfClientStatus::ended;
}

}  // namespace

// Registers nothing: the listeners need a shared_ptr to this object, which exists only once
// create() has wrapped it.
ConfWindowStateChangeNotifier::ConfWindowStateChangeNotifier()
    : windowController_(std::make_unique<WindowControllerImpl>(multiWindowChannel(), -1)),
      layoutQueue_(std::make_unique<SerialQueue>()) {}

// Sets up the object in the order it needs: ownership first, then the registrations, then the
// host's events. A service that is not available is passed over, and its events then do not
// arrive.
std::shared_ptr<ConfWindowStateChangeNotifier> ConfWindowStateChangeNotifier::create() {
  std::shared_ptr<ConfWindowStateChangeNotifier> self(new ConfWindowStateChangeNotifier());
  auto& centre = ZelkMeetingModuleCenter::shared();
  if (auto minutes = centre.read<ZelkMeetingAigcService>()) minutes->registerListener(self);
  if (auto* conference = self->service()) conference->registerListener(self);
  if (auto booking = centre.read<ZelkBookMeetingService>()) booking->registerListener(self);
  if (auto im = centre.read<ZelkMeetingIMService>()) im->registerListener(self);
  ZelkMeetingChannel::instance().registerListener(self);
  if (auto timers = centre.read<ZelkMeetingTimerService>()) timers->registerListener(self);
  // Tells dispose() that there are registrations to undo.
  self->registered_ = true;
  // The handler sits in a list outside this object. A strong pointer in it would keep the notifier
  // alive for as long as it is listed.
  std::weak_ptr<ConfWindowStateChangeNotifier> weak = self;
  // Kept in a member because dispose() must hand the very same handler back to have it removed.
  self->loginStateHandler_ = makeListener<void(ZelkUserState)>([weak](ZelkUserState state) {
    if (auto alive = weak.lock(); alive && !alive->isDisposed())
      alive->spawn(alive->waitingRoomNetCheck(state));
  });
  VelacordStateChangeUtil::velacordStateChangeListener().add(self->loginStateHandler_);
  self->listenToNativeEvents();
  self->log(MeetingContext::normal,
            std::to_string(reinterpret_cast<uintptr_t>(self.get())) + " init");
  return self;
}

ConfWindowStateChangeNotifier::~ConfWindowStateChangeNotifier() = default;

// May be called more than once: the registrations are undone the first time only, while the timers
// and the base class are handled on each call.
void ConfWindowStateChangeNotifier::dispose() {
  if (registered_) {
    registered_ = false;
    log(MeetingContext::normal, std::to_string(reinterpret_cast<uintptr_t>(this)) + " dispose");
    auto& centre = ZelkMeetingModuleCenter::shared();
    if (auto* conference = service()) conference->unregisterListener(this);
    if (auto minutes = centre.read<ZelkMeetingAigcService>()) minutes->unregisterListener(this);
    if (auto booking = centre.read<ZelkBookMeetingService>()) booking->unregisterListener(this);
    if (auto im = centre.read<ZelkMeetingIMService>()) im->unregisterListener(this);
    // Checked first, so that taking down the notifier does not ask for a channel that is not
    // there.
    if (ZelkMeetingChannel::exists()) ZelkMeetingChannel::instance().unregisterListener(this);
    if (auto timers = centre.read<ZelkMeetingTimerService>()) timers->unregisterListener(this);
    VelacordStateChangeUtil::unregisterVelacordStateChangeListener(loginStateHandler_);
    loginStateHandler_.reset();
    meetingDetail_.reset();
    // Ends the subscriptions made in listenToNativeEvents.
    nativeEvents_.clear();
  }
  cancelTimer(disappearTimer_);
  cancelTimer(guideTimer_);
  cancelTimer(guideHideTimer_);
  ZelkMeetingBaseViewModel::dispose();
}

void ConfWindowStateChangeNotifier::setResetHook(std::function<void()> hook) {
  resetHook() = std::move(hook);
}

// Returns a plain pointer that the caller does not own, or null when there is no conference
// service. Callers check it each time and do not store it.
ZelkConferenceService* ConfWindowStateChangeNotifier::service() const {
  return ZelkMeetingModuleCenter::shared().conferenceServiceOrNull().get();
}

// Does not keep the conference alive. A task that needs it after a co_await has to hold a
// shared_ptr or ask again.
Conference* ConfWindowStateChangeNotifier::currentConf() const {
  auto* s = service();
  return s ? s->currentConf.get() : nullptr;
}

void ConfWindowStateChangeNotifier::log(MeetingContext context, const std::string& text) const {
  MeetingLog::info(kTag, context, text);
}

void ConfWindowStateChangeNotifier::warn(MeetingContext context, const std::string& text) const {
  MeetingLog::waring(kTag, context, text);
}

// Starts a task that nobody waits for: the caller goes on, and the result is not seen here.
void ConfWindowStateChangeNotifier::spawn(QCoro::Task<void> task) {
  engine::detach(std::move(task));
}

// ---- setters ----------------------------------------------------------------------

void ConfWindowStateChangeNotifier::setStyle(ConfMainWndStyle style) {
  // The same style again is no change: no log line, no new generation, no notification.
  if (style == style_) return;
  log(MeetingContext::ui, std::to_string(reinterpret_cast<uintptr_t>(this)) +
                              " Style Change:" + enumText(style_) + " -> " + enumText(style));
  style_ = style;
  // Readiness belongs to the style just left, so each change takes it back.
  shareModeReady_ = false;
  // Goes up once for each real change, so a number remembered earlier differs once the style has
  // moved on, even if it has come back to the same value.
  ++styleGeneration_;
  // Comes last, so that listeners see the style, the flag and the generation in step.
  notifyListeners();
}

void ConfWindowStateChangeNotifier::setSmallStyle(ConfSmallWndStyle style) {
  if (style == smallStyle_) return;
  smallStyle_ = style;
  notifyListeners();
}

void ConfWindowStateChangeNotifier::setMemberPanelSel(ConfMemberPanelSel sel) {
  if (sel == memberPanelSel_) return;
  memberPanelSel_ = sel;
  notifyListeners();
}

// ---- host commands ----------------------------------------------------------------

void ConfWindowStateChangeNotifier::toFrontCommand(const std::string& command,
                                                   const channels::EncodableValue& value) {
  // Entry point for the host's commands. Those that arrive after dispose are dropped, and a name
  // that matches no branch is ignored.
  if (isDisposed()) return;
  const Json params = fromEncodable(value);
  if (command == "conf_main_window_event_should_close") {
    spawn(mainWindowShouldCloseEvent());
  } else if (command == "conf_main_window_event_mini") {
    spawn(mainWindowMiniEvent());
  } else if (command == "conf_main_window_event_change_style") {
    spawn(_mainWindowChangeStyleEvent(params));
  } else if (command == "sync_rejoin_conf_event") {
    spawn(_syncRejoinConfEvent(params));
  } else if (command == "main_engine_switch_to_join_conference" ||
             command == "main_engine_switch_to_start_new_conference" ||
             command == "main_engine_switch_remote_to_local_conference") {
    // The host's conference is read here, before any task runs: a value of the wrong type
    // ends this command, not the process.
    std::shared_ptr<Conference> conference;
    try {
      conference = _conference(params);
    } catch (...) {
      // Reported and then given up: without a readable conference none of the three switches is
      // started.
      engine::reportUncaught(std::current_exception());
      return;
    }
    if (command == "main_engine_switch_to_join_conference")
      spawn(_switchToJoinConference(std::move(conference)));
    else if (command == "main_engine_switch_to_start_new_conference")
      spawn(_switchToStartNewConference(std::move(conference)));
    else
      spawn(_switchRemoteToLocalConference(std::move(conference)));
  } else if (command == "end_front_current_call") {
    spawn(_endCurrentCall(params));
  } else if (command == "conf_screen_shot_shortcut") {
    spawn(_screenShotShortcut());
  } else if (command == "conf_feature_support") {
    // A present "screenshot" must be a truth value: anything else (null too)
    // is the host's error, reported, and the flag stays as it was.
    if (params.is_object()) {
      // A message without the key leaves the flag as it was.
      if (auto it = params.find("screenshot"); it != params.end()) {
        if (!it->is_boolean()) {
          engine::reportUncaught(std::make_exception_ptr(HostMessageFormatError(
              std::string("\"screenshot\" is a ") + it->type_name() + ", not a truth value")));
          return;
        }
        screenshot_ = it->get<bool>();
      }
    }
  }
}

// Decides what a press on the window's close button leads to: nothing while a dialog is open, a
// question in the waiting room, otherwise hanging up or closing the page.
QCoro::Task<void> ConfWindowStateChangeNotifier::mainWindowShouldCloseEvent() {
  log(MeetingContext::ui, "mainWindowShouldCloseEvent");
  if (DesktopDialogUtils::isFrontDialogShowing()) {
    log(MeetingContext::ui, "mainWindowShouldCloseEvent 拒绝响应，正在模态弹窗中");
    co_return;
  }
  if (waitingRoomStatus_ == ZelkMeetingWaitingRoomStatus::calleeWaiting ||
      waitingRoomStatus_ == ZelkMeetingWaitingRoomStatus::linking) {
    // The answer is the index of the button in this list: 0 for cancel, 1 for OK. Anything but 1
    // leaves the window open.
    std::vector<std::string> buttons{S().common_cancel(), S().common_ok()};
    auto dialog = DesktopDialogUtils::showButtonNaiveDialog(
        std::move(buttons), S().conf_video_ended_close_window_waingroom_tip(), S().setting_remind(),
        std::nullopt, true);
    const int64_t answer = co_await std::move(dialog);
    if (answer == 1) {
      // The service is asked for again after the wait, so the conference that is current now is
      // the one that is left.
      if (auto* s = service()) s->processQuitWaitingRoom(s->currentConf);
    }
    co_return;
  }
  co_await _hangupAction();
}

QCoro::Task<void> ConfWindowStateChangeNotifier::_hangupAction() {
  Conference* conference = currentConf();
  // A conference with an id that has not ended is hung up through the tool bar, and the page is
  // not closed here. With no conference, id 0 or an ended one, there is nothing to hang up and the
  // page closes at once.
  if (conference && conference->cid != 0 && !ended(*conference)) {
    auto bar = toolBar();
    if (!bar) {
      warn(MeetingContext::end, "_hangupAction: no tool bar to hang up with");
      co_return;
    }
    auto hangup = bar->hangupAction(true);
    co_await std::move(hangup);
    co_return;
  }
  co_await closeMainPage();
}

// During a running conference minimizing means the small style, not the system's minimized state.
// Only the cases that fall through to the end really miniaturize the window.
QCoro::Task<void> ConfWindowStateChangeNotifier::mainWindowMiniEvent() {
  if (DesktopDialogUtils::isFrontDialogShowing()) {
    log(MeetingContext::ui, "mainWindowMiniEvent 拒绝响应，正在模态弹窗中");
    co_return;
  }
  Conference* conference = currentConf();
  if (conference && conference->clientStatus() && !ended(*conference)) {
    log(MeetingContext::ui, "mainWindowMiniEvent style:" + enumText(style_) +
                                " clientStatus:" + enumText(conference->clientStatus()));
    if (conference->clientStatus() != ConfClientStatus::waitingMasterJoin) {
      // A full-screen window first leaves full screen and the request ends there; it does not go
      // on to the small style.
      if (style_ == ConfMainWndStyle::fullscreen) {
        co_await windowController_->toggleFullScreen();
        co_return;
      }
      const MemberPtr master = conference->getMasterMember();
      const MemberPtr self = conference->currentMember();
      const auto& share = conference->shareData;
      // All of this must hold for the question to appear: the master's forced type is lumShare,
      // the current share is a lumShare, and the one sharing is this user. The uid is compared
      // because the two member objects need not be the same.
      if (master && master->localForceMasterType == ZelkMeetingForceMasterType::lumShare && self &&
          share.shareMember && share.shareMember->uid == self->uid &&
          share.shareType == ZelkMeetingShareType::lumShare) {
        std::vector<std::string> buttons{S().common_cancel(), S().common_ok()};
        auto dialog = DesktopDialogUtils::showButtonNaiveDialog(
            std::move(buttons), S().conf_lumshare_pause_tips(), S().setting_remind());
        const int64_t answer = co_await std::move(dialog);
        // Cancel keeps the window as it is. OK pauses the share and then shrinks; any other answer
        // shrinks without pausing.
        if (answer == 0) co_return;
        if (answer == 1) {
          if (auto content = mainContent())
            co_await content->handleShareAction(MultimediaStatusSelfAction::pause_lum_share);
        }
      }
      co_await changeMainWndStyle(ConfMainWndStyle::small);
      co_return;
    }
  }
  // Reached with no conference, with one that has no status or has ended, and while waiting for
  // the master to join.
  co_await windowController_->miniaturize();
}

// params belongs to the caller and may be gone once this task waits. A QCoro task runs at once up
// to its first co_await, so the index has to be read before that point, as it is here.
QCoro::Task<void> ConfWindowStateChangeNotifier::_mainWindowChangeStyleEvent(const Json& params) {
  if (!params.is_object()) co_return;
  auto it = params.find("style");
  if (it == params.end() || it->is_null()) co_return;
  // The index of a style: anything else fails the request.
  const int64_t index = integerOf(*it, "style");
  log(MeetingContext::ui, "mainWindowChangeStyleEvent " + std::to_string(index));
  co_await changeMainWndStyle(enumFromPosition<ConfMainWndStyle>(index));
}

// ---- member panel ---------------------------------------------------------------------

void ConfWindowStateChangeNotifier::openMemberList() {
  openPanelSection(ConfMemberPanelSel::memberList);
}

void ConfWindowStateChangeNotifier::openVideoList() {
  openPanelSection(ConfMemberPanelSel::videoList);
}

// Makes sure the panel is open before choosing its section. If the member button is already
// selected, pressing it again would toggle it, so the present state is only sent to the host.
// Nothing happens outside a video window.
void ConfWindowStateChangeNotifier::openPanelSection(ConfMemberPanelSel sel) {
  if (!isVideoWindow()) return;
  if (auto bar = toolBar()) {
    if (bar->isMemberButtonSelected())
      bar->syncRightPanelToNative();
    else
      bar->pressMemberButton();
  }
  setMemberPanelSel(sel);
}

// Creating a conference opens the member list; onConfGetMembersComplete chooses again once the
// members are known.
void ConfWindowStateChangeNotifier::onConfCreateSuccessed() { openMemberList(); }

void ConfWindowStateChangeNotifier::onConfGetMembersComplete() {
  // Only the first complete list chooses a section. Later ones would otherwise override what the
  // user has picked since.
  if (membersCompleteHandled_) return;
  membersCompleteHandled_ = true;
  Conference* conference = currentConf();
  if (conference && (conference->selfIsHost() || conference->selfIsCoAdmin()))
    openMemberList();
  else
    openVideoList();
}

// ---- conference life cycle ------------------------------------------------------------

void ConfWindowStateChangeNotifier::onConferenceStateChanged() {
  // The conference is refreshed before its status is read, so the check below sees the new state.
  updateConference();
  Conference* conference = currentConf();
  if (conference && conference->clientStatus() == ConfClientStatus::onGoing)
    spawn(_initHasShowScreenShotGuide());
}

void ConfWindowStateChangeNotifier::onConferenceInfoDidChanged() {
  updateConference();
  _updateScreenShotBtn();
  if (auto bar = toolBar()) bar->onConferenceInfoChanged();
  // The waiting room's change reaches the title only through here.
  if (auto title = titleBar_.lock()) title->_updateConferenceInfo();
}

// Only a conference that waits for its master is of interest; any other status leaves the stored
// value alone. The value kept here is what the close request and the network check go by.
void ConfWindowStateChangeNotifier::onWaitRoomStateChanged(Conference& conference) {
  if (conference.clientStatus() != ConfClientStatus::waitingMasterJoin) return;
  waitingRoomStatus_ = conference.waitingRoomStatus;
  if (auto bar = toolBar()) bar->setupWaitingRoomDevices();
  onConferenceInfoDidChanged();
  notifyListeners();
}

void ConfWindowStateChangeNotifier::onConferencePreEnded(Conference& conference) {
  // Only the end of the conference on display is told to the user. With 7 displayed, the end of 9
  // gives a warning in the log and no toast.
  if (displayed_ && displayed_->cid == conference.cid) {
    const std::string text = ZelkConferenceService::endText(
        conference.disconnectCause, conference.previousClientStatus(), &conference);
    if (!text.empty()) ToastUtil::showNativeToast(text, false, -1);
    return;
  }
  warn(MeetingContext::end, "onConferencePreEnded: 当前会议与展示的会议不一致：cur=" +
                                confText(displayed_.get()) + ", new=" + confText(&conference));
}

// First tells the engine the conference was meant for, then decides about this window. The window
// is left alone if another conference is displayed or the displayed one is still running.
void ConfWindowStateChangeNotifier::onConferenceEnded(Conference& conference) {
  std::optional<ConfEngineInfo> info;
  // Says which front engine the conference was started for. Without it no engine is notified, but
  // the checks below still run.
  if (conference.engineJsonInfo) info = ConfEngineInfo::formJson(*conference.engineJsonInfo);
  if (!info) {
    log(MeetingContext::end, "onConferenceEnded非预期的加入会议请求: " + confText(currentConf()));
  } else {
    log(MeetingContext::end, "onConferenceEnded: " + conference.toString());
    auto& util = ConfEngineStateUtil::instance();
    if (info->_engineType == ConfFrontEngineType::enterPrepare && util.enterPrepare)
      util.enterPrepare->notifyConferenceEnded(conference);
    else if (info->_engineType == ConfFrontEngineType::calledWindow && util.calledWindow)
      util.calledWindow->notifyConferenceEnded(conference);
  }
  const std::string both = "cur=" + confText(displayed_.get()) + ", new=" + conference.toString();
  // With nothing on display both this check and the next one pass, and the end is handled as
  // usual.
  if (displayed_ && displayed_->cid != conference.cid) {
    warn(MeetingContext::end, "conference ended: 当前会议与展示的会议不一致：" + both);
    return;
  }
  if (displayed_ && !ended(*displayed_)) {
    warn(MeetingContext::end, "conference ended: 当前会议并未结束，忽略底层的结束通知：" + both);
    return;
  }
  // No switch is waiting, so this is a real end: the waiting room status returns to normal and the
  // page closes.
  if (!pendingSwitch_) {
    log(MeetingContext::end, "conference ended");
    waitingRoomStatus_ = ZelkMeetingWaitingRoomStatus::normal;
    resetDefalutState();
    spawn(closeMainPage());
    return;
  }
  warn(MeetingContext::end, "conference ended: 切换操作，不关闭窗口：" + both);
  resetDefalutState();
  // Moved out and cleared before it runs, so the action can set a new pending switch without
  // losing it and cannot be run twice. The explicit null is needed because a moved-from
  // std::function may hold anything.
  auto action = std::move(pendingSwitch_);
  pendingSwitch_ = nullptr;
  action();
}

// Clears what the ended conference left behind: the forced type, the local preview and, through
// the hook, this object.
void ConfWindowStateChangeNotifier::resetDefalutState() {
  resetConfInfo();
  engine::detach(discardResult(ZelkTeklSdkWrapper::instance().stopLocalPreview()));
  // The posted call holds its own copy of the hook, so replacing the hook in the meantime does not
  // affect it.
  if (auto& hook = resetHook()) {
    // After the current event: the hook disposes this very object.
    engine::post([hook] { hook(); });
  }
}

// The forced type is what mainWindowMiniEvent tests before it asks about pausing a share, so it
// must not outlast the conference.
void ConfWindowStateChangeNotifier::resetConfInfo() {
  Conference* conference = currentConf();
  if (!conference) return;
  if (MemberPtr master = conference->getMasterMember())
    master->localForceMasterType = ZelkMeetingForceMasterType::none;
}

void ConfWindowStateChangeNotifier::onBookingInfoDidChanged() {
  Conference* conference = currentConf();
  if (!conference) return;
  if (auto bar = toolBar()) bar->onBookingInfoChanged();
  auto content = mainContent();
  // The space is opened only when the conference allows it and it is not on display yet, since
  // booking changes can arrive repeatedly.
  if (content && conference->canShowInterviewSpace() && !content->interviewSpaceInfo.show) {
    log(MeetingContext::join, "onBookingInfoDidChanged 尝试自动开面试空间");
    content->refreshInterviewSpaceWhenJoinConf();
  }
  checkOpenMeetingSummaryAndShowGuide();
  if (auto bar = toolBar()) bar->refreshLumShareGuide();
}

// Switches the meeting summary on and, for ordinary participants, opens the meeting template. Each
// early return is a condition that rules out the steps after it.
void ConfWindowStateChangeNotifier::checkOpenMeetingSummaryAndShowGuide() {
  Conference* conference = currentConf();
  if (!conference) {
    log(MeetingContext::normal, "get conf failed");
    return;
  }
  const MemberPtr& self = conference->currentMember();
  if (self && self->isAnonymous) return;
  if (conference->isHRInterVieweeForHRSpace()) return;
  // A missing id and an id of 0 are treated alike: the meeting has no appointment and goes on to
  // the summary.
  if (conference->bookingInfo.appointmentId.value_or(0) != 0) return;
  // Set before the template is considered, so the summary is on even when the document was not
  // edited or the user is the host.
  meetingSummary_ = true;
  if (!conference->bookingInfo.docEdited.value_or(false)) return;
  // A plain participant with an edited document gets the template opened; the host and the
  // co-admins do not.
  if (conference->selfIsHost() || conference->selfIsCoAdmin()) return;
  if (auto bar = toolBar()) bar->openMeetingTemplate();
}

void ConfWindowStateChangeNotifier::reportMeetingDevice(ZelkAudioDeviceReportSource source,
                                                        int64_t cid) {
  // Runs detached, so the caller is not held up by the report.
  spawn(reportAudioDevice(source, cid));
}
