// How the tool bar follows the running conference: enablement, sharing,
// members, the own microphone and camera, the record button and the
// automatic start of AI minutes.
#include "app/l10n/s.h"
#include "app/meeting/mainwindow/toolbar/conf_tool_bar_state_change_notifier.h"
#include "app/meeting/model/config/voip_feature_config.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/meeting/model/report/ai_usage_reports.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/model/report/zelk_meeting_common_report.h"
#include "app/meeting/service/zelk_meeting_manage_service.h"
#include "app/meeting/service/zelk_meeting_module_center.h"
#include "app/meeting/state/conf_engine_state_util.h"
#include "app/shell/controls/desktop_dialog_utils.h"
#include "app/shell/desktop_channel_manager.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/uncaught_errors.h"

namespace {

constexpr const char* kTag = ConfToolBarStateChangeNotifier::kTag;

const char* boolText(bool value) { return value ? "true" : "false"; }

bool isSelf(const ConferenceMember& member) {
  return member.uid == MeetingUserDirectory::current().currentUid();
}

// An ended or placeholder conference counts as none.
bool live(const Conference* conference) {
  return conference && !conference->isPlaceholderConf &&
         conference->clientStatus() != ConfClientStatus::ended;
}

void run(const std::function<void()>& action) {
  if (action) action();
}

}  // namespace

// Derives the buttons from the conference status. `onGoing` enables them and lets the SDK state
// decide about sharing; `connected` enables them but keeps sharing off. Any other status, or no
// conference, disables the buttons and leaves the share field as it was.
void ConfToolBarStateChangeNotifier::onConferenceStateChanged() {
  auto conference = currentConference();
  const auto status = conference ? conference->clientStatus() : std::nullopt;
  if (status == ConfClientStatus::onGoing || status == ConfClientStatus::connected) {
    if (status == ConfClientStatus::onGoing) {
      // The conference can be ongoing before the SDK call is connected. Sharing then stays off
      // until onSDKStateCallStateChanged turns it on.
      if (conference->sdkCallState != ZelkTeklCallStateType::connected) {
        MeetingLog::info(kTag, MeetingContext::screenShare, "SDK 还没有连接成功，不激活共享按钮");
        setShareEnable(false);
      } else {
        setShareEnable(true);
        refreshStartLumShareGuide();
      }
      if (conference->isMeeting) engine::detach(queryConfFileAndSummaryInfo());
    } else {
      setShareEnable(false);
      setStartLumshareGuide(false);
    }
    setButtonEnable(true);
  } else {
    setButtonEnable(false);
    setStartLumshareGuide(false);
  }
  MeetingLog::info(kTag, MeetingContext::ui,
                   std::string("onConferenceStateChanged buttonEnable=") +
                       boolText(buttonEnable()) + " clientStatus=" + enumText(status) +
                       " isActive=" + boolText(status == ConfClientStatus::onGoing));
  if (status == ConfClientStatus::onGoing) refershButtonShowState();
}

void ConfToolBarStateChangeNotifier::notifyConfInfoDidChanged() {
  auto conference = currentConference();
  const auto status = conference ? conference->clientStatus() : std::nullopt;
  // `waitingMasterJoin` also enables the buttons here, but the steps after the log run for
  // `onGoing` only.
  setButtonEnable(status == ConfClientStatus::onGoing || status == ConfClientStatus::connected ||
                  status == ConfClientStatus::waitingMasterJoin);
  MeetingLog::info(kTag, MeetingContext::ui,
                   std::string("notifyConfInfoDidChanged ") + boolText(buttonEnable()));
  if (status != ConfClientStatus::onGoing) return;
  refershButtonShowState();
  startAIGCForAuto();
  // The field setters notify only on a change, so this call tells listeners about conference data
  // that no field carries.
  notifyListeners();
}

void ConfToolBarStateChangeNotifier::onConfCreateSuccessed() {
  MeetingLog::info(kTag, MeetingContext::ui, "onConfCreateSuccessed--");
  refershButtonShowState();
  if (isShowAIGCEntry() && !showAigcGuide()) setShowAigcGuide(true);
}

// Sets the minutes fields from the conference once its members are loaded, so a user who joins
// while minutes are running sees the panel, the lit button and the existing content.
void ConfToolBarStateChangeNotifier::onConfGetMembersComplete() {
  MeetingLog::info(kTag, MeetingContext::ui, "onConfGetMembersComplete--");
  refershButtonShowState();
  startAIGCForAuto();
  auto conference = currentConference();
  const bool opened = conference && conference->aigcStatus == ConferenceAigcStatus::opened;
  setShowAigcBar(opened);
  if (opened) {
    setAigcState(AIGCButtonState::on);
    setAigcAnimation(AIGCAnimation::start);
    setShowAigcGuide(false);
  } else {
    setAigcState(AIGCButtonState::off);
  }
  // Needs no condition here, because the method returns by itself unless minutes are opened.
  requestAigcData();
}

void ConfToolBarStateChangeNotifier::requestAigcData() {
  auto conference = currentConference();
  if (!conference || conference->aigcStatus != ConferenceAigcStatus::opened) return;
  const auto& actions = ConfToolBarMinutesActions::installed();
  run(actions.queryAllAigc);
  run(actions.queryAllTag);
  // Takes the conference id, so it cannot go through `run` and checks for an empty action itself.
  if (actions.queryScreenShotList) actions.queryScreenShotList(conference->cid);
}

// Schedules the automatic start instead of running it at once. Each call adds its own timer, and
// runAutoAigc checks the conditions again when one fires, since role, status or conference may
// have changed during the delay.
void ConfToolBarStateChangeNotifier::startAIGCForAuto() {
  auto conference = currentConference();
  if (!live(conference.get()) || !conference->canShowAIGCEntry()) return;
  // A pending timer must not keep the bar alive, so the callback holds a weak pointer and does
  // nothing once the bar is gone.
  std::weak_ptr<ConfToolBarStateChangeNotifier> weak = weak_from_this();
  // The callback has to know its own timer id, which exists only after singleShot returns. The
  // shared holder is filled in then and read when the timer fires.
  auto timer = std::make_shared<engine::TimerId>(0);
  *timer = engine::Scheduler::current().singleShot(kAutoAigcDelayMs, [weak, timer] {
    auto bar = weak.lock();
    if (!bar) return;
    // A fired timer removes its id first, so the list holds only timers that are still pending.
    std::erase(bar->autoAigcTimers_, *timer);
    if (!bar->isDisposed()) engine::detach(bar->runAutoAigc());
  });
  autoAigcTimers_.push_back(*timer);
}

// A series of gates, each of which logs why the automatic start stops. Host rights, minutes not
// yet running and no encryption are required on every path; the remaining checks choose between
// the meeting's own setting and the configuration.
QCoro::Task<void> ConfToolBarStateChangeNotifier::runAutoAigc() {
  const auto keep = shared_from_this();
  auto conference = currentConference();
  if (!live(conference.get())) co_return;
  const std::string cid = std::to_string(conference->cid);
  if (!conference->isAdmin()) {
    MeetingLog::info(kTag, MeetingContext::aigc, "自动打开AIGC拦截(非主持人)");
    co_return;
  }
  if (conference->aigcStatus == ConferenceAigcStatus::opened) {
    MeetingLog::info(kTag, MeetingContext::aigc, "自动打开AIGC拦截(AIGC已开启)");
    co_return;
  }
  if (conference->encrypt) {
    MeetingLog::info(kTag, MeetingContext::aigc, "增强加密会议不支持AIGC");
    co_return;
  }
  // The meeting's own setting comes before the media switches, so it starts minutes in a video
  // meeting even when videoAutoOpen is false. Requiring `neverOpened` means that minutes someone
  // has already stopped are not started again by this branch.
  if (conference->isMeeting && conference->aigcStatus == ConferenceAigcStatus::neverOpened &&
      conference->aigcAutoStart == true) {
    MeetingLog::info(kTag, MeetingContext::aigc,
                     "会前设置了自动开启，自动开启AIGC(join) cid:" + cid);
    co_await startAigcSilently(true);
    co_return;
  }
  // Any media type other than video is held to the audio switch.
  const bool video = conference->mediaType == MediaType::video;
  if (video && !VoipAigcConfig::videoAutoOpen) {
    MeetingLog::info(kTag, MeetingContext::aigc, "自动打开AIGC拦截(视频)");
    co_return;
  }
  if (!video && !VoipAigcConfig::audioAutoOpen) {
    MeetingLog::info(kTag, MeetingContext::aigc, "自动打开AIGC拦截(音频)");
    co_return;
  }
  if (conference->isMeeting && VoipAigcConfig::videoAutoOpen) {
    MeetingLog::info(kTag, MeetingContext::aigc, "立即开会创建者在动态配置中 cid:" + cid);
    co_await startAigcSilently(true);
  }
}

// With `direct` the start action runs without a dialog or a click report, as the automatic start
// needs. Otherwise the user has to confirm first, and cancelling leaves everything unchanged.
QCoro::Task<void> ConfToolBarStateChangeNotifier::startAigcSilently(bool direct) {
  const auto keep = shared_from_this();
  const auto& actions = ConfToolBarMinutesActions::installed();
  if (direct) {
    run(actions.startAigc);
    co_return;
  }
  // Built outside the await: GCC 12 cannot keep a braced list across it.
  std::vector<std::string> buttons{S().common_cancel(), S().conf_aigc_activate()};
  const int64_t answer = co_await DesktopDialogUtils::showButtonNaiveDialog(
      std::move(buttons), S().conf_aigc_start_tip(), S().conf_aigc_enable_activate());
  if (answer != 1) co_return;
  run(ConfToolBarMinutesActions::installed().startAigc);
  ZelkAIGCReport::aigcEntryClickReport("3");
}

void ConfToolBarStateChangeNotifier::pushConference(bool syncDeskBar) {
  auto conference = currentConference();
  if (conference)
    ConfEngineStateUtil::instance().voipMain->updateConference(*conference, false, syncDeskBar);
}

void ConfToolBarStateChangeNotifier::onJoinedMemberChanged() {
  auto conference = currentConference();
  // Without a conference the last number stays on the bar.
  if (conference) setMemberNum(static_cast<int64_t>(conference->joinedMembers.size()));
  refreshMicAndCameraState();
  howlingReport();
  pushConference();
  // The desktop bar runs in an engine of its own and does not see this bar's fields, so during
  // sharing it is sent the new data.
  if (inScreenShareStyle()) {
    ConfEngineStateUtil::instance().voipMain->syncConfToSubEngine(
        {ConfFrontStateType::confInfo, ConfFrontStateType::selfMember},
        {ConfFrontEngineType::deskTopBar});
  }
}

void ConfToolBarStateChangeNotifier::howlingReport() {
  auto conference = currentConference();
  // Runs on each change of the joined members; the window decides by conference id whether there
  // is anything to report.
  if (!conference || !window_->howlingSuppressedWithToast(conference->cid)) return;
  if (conference->containCiscoOriTV()) return;
  ZelkMeetingCommonReport::reportHowlingSupessing("20003.9.54", conference->cid, 3);
}

void ConfToolBarStateChangeNotifier::onConferenceMemberChanged(
    Conference& conference, const MemberPtr& member, std::optional<DeviceState> /*camState*/,
    std::optional<std::string> /*customName*/, std::optional<bool> isCoHost,
    std::optional<MemberNetworkStatus> netStatus) {
  auto current = currentConference();
  // Changes to other members, or in a conference that is not the current one, do not concern the
  // own microphone, camera and record buttons.
  if (!current || current->cid != conference.cid || !member || !isSelf(*member)) return;
  refreshSmartRecordEnableState();
  refreshMicAndCameraState();
  if (netStatus) {
    // `netStatus` only signals that something changed; the values come from the member. Without
    // any, a default quality replaces the old one, so stale figures do not stay on display.
    selfNetworkQuality_ = member->networkQuality ? *member->networkQuality : MemberNetworkQuality{};
    // The network-information page, when it is the one shown, follows live.
    auto& desktop = DesktopChannelManager::instance();
    if (desktop.lastShownFloatPage == "conf_net_info" ||
        desktop.lastShownFloatPage == "conf_top_net_info") {
      engine::detach(desktop.callGlobalFloatPageMethod(
          "update", nlohmann::ordered_json{{"data", selfNetworkQuality_.toString()}}));
    }
  }
  if (inScreenShareStyle()) {
    ConfEngineStateUtil::instance().voipMain->syncConfToSubEngine(
        {ConfFrontStateType::selfMember}, {ConfFrontEngineType::deskTopBar});
  }
  // Tests whether the optional holds a value, not what the value is: losing the co-host role
  // arrives as `false` and is pushed just like gaining it.
  if (isCoHost) pushConference();
  notifyListeners();
}

void ConfToolBarStateChangeNotifier::onConferenceAdminChanged(Conference&, const MemberPtr&) {
  // The record title depends on whether the user is host or co-host, so a change of host can alter
  // it without any change to the recording.
  refreshSmartRecordEnableState();
  pushConference(true);
}

void ConfToolBarStateChangeNotifier::refreshSmartRecordEnableState() {
  const auto& enable = ConfToolBarMinutesActions::installed().smartRecordEnable;
  // Recording counts as enabled both when no check is installed and when the check has no answer.
  setRecordEnable(enable ? enable().value_or(true) : true);
  auto conference = currentConference();
  if (!conference || !conference->smartRecord.isRecording) {
    setRecordTitle(S().conf_toolbar_record());
    return;
  }
  const MemberPtr self = conference->currentMember();
  // Host and co-host are offered to stop the recording. Other users, and a user without a member
  // entry, only read that it is running.
  const bool manager = self && (self->isHost || self->isCohost);
  setRecordTitle(manager ? S().smart_record_stop() : S().smart_record_recording());
}

// The counterpart to onConferenceStateChanged: sharing needs both an ongoing conference and a
// connected SDK call. The two can arrive in either order, and whichever comes second enables the
// button.
void ConfToolBarStateChangeNotifier::onSDKStateCallStateChanged(Conference& conference) {
  auto current = currentConference();
  if (!current || current->cid != conference.cid) return;
  if (current->clientStatus() != ConfClientStatus::onGoing ||
      current->sdkCallState != ZelkTeklCallStateType::connected)
    return;
  MeetingLog::info(kTag, MeetingContext::screenShare, "SDK 连接成功，激活共享按钮");
  setShareEnable(true);
  refreshStartLumShareGuide();
}

// Applies the camera and microphone states chosen for the waiting room to the devices. A state
// other than `open` is written back as `closeBySelf`. That happens even when the manage service is
// missing; only the device calls are skipped then.
void ConfToolBarStateChangeNotifier::initMediaDeviceStateForWaitingRoom() {
  auto conference = currentConference();
  const MemberPtr self = conference ? conference->currentMember() : nullptr;
  if (!self) return;
  auto manage = ZelkMeetingModuleCenter::shared().read<ZelkMeetingManageService>();
  if (self->camState == DeviceState::open) {
    if (manage) manage->unmuteVideo(self);
  } else {
    if (manage) manage->muteVideo(self);
    self->camState = DeviceState::closeBySelf;
  }
  if (self->micState == DeviceState::open) {
    if (manage) manage->unmuteAudio(self);
  } else {
    if (manage) manage->muteAudio(self);
    self->micState = DeviceState::closeBySelf;
  }
  // Comes last because the buttons have to show the states just written.
  refreshMicAndCameraState();
}

void ConfToolBarStateChangeNotifier::refreshToolbarAsBookInfoChanged() {
  refershButtonShowState();
  // Listeners are told even if the refresh changed no field.
  notifyListeners();
}
