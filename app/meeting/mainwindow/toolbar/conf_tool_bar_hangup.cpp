// Leaving the meeting from the main window: the choice between leaving,
// ending for everybody, cancelling, rejecting and quitting the waiting room,
// and the dialogs that go with it.
#include "app/l10n/s.h"
#include "app/meeting/mainwindow/toolbar/conf_tool_bar_state_change_notifier.h"
#include "app/meeting/model/config/voip_ab_test_config.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/model/report/zelk_meeting_common_report.h"
#include "app/meeting/service/zelk_conference_service.h"
#include "app/meeting/service/zelk_meeting_content_service.h"
#include "app/meeting/service/zelk_meeting_module_center.h"
#include "app/services/local_report.h"
#include "app/shell/app_runtime.h"
#include "app/shell/controls/desktop_dialog_utils.h"
#include "platform/engine/uncaught_errors.h"

namespace {

// Turns a click on the hang-up button into one call on the conference service. hangupAction
// refuses the click while a dialog is open or the conference is over, asks the user where a choice
// or a confirmation is due, and then passes the conference it asked about to hangupAllOf or
// hangupOf. hangupOf picks between quitting the waiting room, leaving, cancelling and rejecting by
// the client status. The service's coroutines are detached, so a result of ended means that the
// request was started, not that the service has finished.
constexpr const char* kTag = ConfToolBarStateChangeNotifier::kTag;

// A placeholder stands for no conference.
bool ended(const Conference* conference) {
  // A conference without a client status counts as ended too. hangupOf relies on this: it
  // dereferences the optional status only after this test has let the conference through.
  return !conference || conference->isPlaceholderConf || !conference->clientStatus() ||
         *conference->clientStatus() == ConfClientStatus::ended;
}

// The conference a dialog was opened for is still the one on screen: the
// user's answer is about it and nothing else.
bool stillCurrent(const std::shared_ptr<Conference>& asked) {
  // Compares the objects, not their cids, so a conference replaced while the dialog was open voids
  // the answer.
  auto service = ZelkMeetingModuleCenter::shared().conferenceServiceOrNull();
  return service && service->currentConf == asked && !ended(asked.get());
}

}  // namespace

QCoro::Task<ConfHangupResult> ConfToolBarStateChangeNotifier::hangupAction(bool showTips,
                                                                           std::string source) {
  // The bar may be disposed while a dialog is open.
  const auto keep = shared_from_this();
  nlohmann::ordered_json event{{"event_name", "hangup_conference"}, {"source", source}};
  LocalReport::uploadCommonEventReport(event);
  MeetingLog::info(kTag, MeetingContext::end, "hangupAction 点击挂断按钮");
  // Refusing here keeps a second click from stacking another dialog on the first. The click has
  // already been reported above.
  if (DesktopDialogUtils::isFrontDialogShowing()) {
    MeetingLog::info(kTag, MeetingContext::end, "hangupAction 拒绝响应，正在模态弹窗中");
    co_return ConfHangupResult::endedNothing;
  }
  // Held for the whole coroutine: the answer is applied to this object and not to whatever is
  // current once the dialog closes.
  const std::shared_ptr<Conference> conference = currentConference();
  if (ended(conference.get())) {
    MeetingLog::error(kTag, MeetingContext::end,
                      "hangup 无效 status: " + (conference ? enumText(conference->clientStatus())
                                                           : std::string("null")));
    co_return ConfHangupResult::endedNothing;
  }
  const MemberPtr self = conference->currentMember();
  const bool manager = self && (self->isHost || self->isCohost);
  // Only a host or co-host in a running meeting of the multi-person style gets the choice between
  // ending for all and leaving alone; everybody else goes on to the plain path below.
  if (manager && conference->clientStatus() == ConfClientStatus::onGoing &&
      conference->isMultiPersonStyle()) {
    setUsingFrontDialog(checkShowFrontDialog());
    // Built outside the await: GCC 12 cannot keep a braced list across it.
    std::vector<std::string> buttons{S().conf_video_quit_all(), S().conf_video_quit_self()};
    const int64_t answer = co_await DesktopDialogUtils::showButtonDialog(
        std::move(buttons), S().conf_video_ended_internet_call_tip(), S().setting_remind(),
        usingFrontDialog(), true);
    setUsingFrontDialog(false);
    // The answer is the button's index: 0 ends the meeting for all, 1 leaves alone. Another value,
    // as when no button was chosen, changes nothing.
    if (answer != 0 && answer != 1) co_return ConfHangupResult::endedNothing;
    if (!stillCurrent(conference)) {
      MeetingLog::info(
          kTag, MeetingContext::end,
          "hangupAction 会议已变化，忽略弹窗结果 cid:" + std::to_string(conference->cid));
      co_return ConfHangupResult::endedNothing;
    }
    if (answer == 0) {
      hangupAllOf(conference);
      ZelkMeetingCommonReport::reportMeetingHangup(1);
      if (self->isCohost) ZelkMeetingCommonReport::reportCoAdminOp(12);
      co_return ConfHangupResult::ended;
    }
    const ConfHangupResult result = hangupOf(conference);
    ZelkMeetingCommonReport::reportAdminLeave();
    ZelkMeetingCommonReport::reportMeetingHangup(0);
    co_return result;
  }
  // Here index 0 is cancel and 1 is confirm, so only 1 goes on. Without showTips the conference is
  // left at once.
  if (showTips) {
    setUsingFrontDialog(checkShowFrontDialog());
    std::vector<std::string> buttons{S().common_cancel(), S().common_confirm()};
    const int64_t answer = co_await DesktopDialogUtils::showButtonDialog(
        std::move(buttons), S().conf_video_ended_close_window_tip(), S().setting_remind(),
        usingFrontDialog());
    setUsingFrontDialog(false);
    if (answer != 1 || !stillCurrent(conference)) co_return ConfHangupResult::endedNothing;
  }
  co_return hangupOf(conference);
}

ConfHangupResult ConfToolBarStateChangeNotifier::hangup() { return hangupOf(currentConference()); }

// Shares are stopped before the status is looked at, so they end even when there is no live
// conference to leave and the result is endedNothing.
ConfHangupResult ConfToolBarStateChangeNotifier::hangupOf(
    const std::shared_ptr<Conference>& conference) {
  MeetingLog::info(kTag, MeetingContext::end, "hangup 会议挂断");
  // The bar lives in the main meeting engine, where stopping every share of
  // the user is the content service's.
  if (auto content = ZelkMeetingModuleCenter::shared().read<ZelkMeetingContentServiceProtocol>())
    content->stopAllShare();
  if (ended(conference.get())) return ConfHangupResult::endedNothing;
  auto service = ZelkMeetingModuleCenter::shared().conferenceServiceOrNull();
  if (!service) return ConfHangupResult::endedNothing;
  switch (*conference->clientStatus()) {
    case ConfClientStatus::waitingMasterJoin:
      service->processQuitWaitingRoom(conference);
      break;
    case ConfClientStatus::onGoing:
      engine::detach(service->leaveConference(conference));
      break;
    // Reached by the statuses other than waiting, ongoing and ended, the last being filtered out
    // above. The admin cancels the conference for its members; another user merely rejects it.
    default:
      if (conference->isAdmin()) {
        engine::detach(service->cancelConference(conference));
      } else {
        engine::detach(service->rejectConference(conference));
      }
      break;
  }
  return ConfHangupResult::ended;
}

// Goes straight to the service with its current conference: no dialog, no stopping of shares and
// no look at the status, unlike hangupOf.
void ConfToolBarStateChangeNotifier::leaveConference() {
  auto service = ZelkMeetingModuleCenter::shared().conferenceServiceOrNull();
  if (service) engine::detach(service->leaveConference(service->currentConf));
}

void ConfToolBarStateChangeNotifier::hangupAll() { hangupAllOf(currentConference()); }

// Returns nothing, so a missing service or conference passes silently, and hangupAction reports
// ended after calling it in either case.
void ConfToolBarStateChangeNotifier::hangupAllOf(const std::shared_ptr<Conference>& conference) {
  MeetingLog::info(kTag, MeetingContext::end, "hangupAll 全员挂断");
  auto service = ZelkMeetingModuleCenter::shared().conferenceServiceOrNull();
  if (service && conference) engine::detach(service->cancelConference(conference, 3));
}

// Needs window_ to be set. The screen-share and small styles rule the front dialog out before the
// configuration switch and the mounted page are asked.
bool ConfToolBarStateChangeNotifier::checkShowFrontDialog() const {
  if (window_->styleIsScreenShare() || window_->styleIsSmall()) return false;
  return VoipABTestConfig::can_use_mac_front_dialog() &&
         AppRuntime::instance().hasMountedPage();
}
