// The waiting room of a booked meeting: signing in and out with the check
// command, the host admitting the user ("ready"), and the same user signing
// in on another device.
#include "app/l10n/s.h"
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/meeting/model/report/feature_usage_reports.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/service/zelk_book_meeting_service.h"
#include "app/meeting/service/zelk_conference_service.h"
#include "app/meeting/service/zelk_meeting_module_center.h"
#include "app/meeting/service/zelk_meeting_toast_manager.h"
#include "platform/engine/uncaught_errors.h"

namespace {

constexpr const char* kWaitTag = "WaitingRoom";
constexpr int64_t kAdmitDelayMs = 3000;
constexpr int64_t kWaitingOnAnotherDevice = 79;
constexpr int64_t kSignInRefused = 80;

int64_t selfUid() { return MeetingUserDirectory::current().currentUid(); }

// A conference the user is in or on the way into, as opposed to the empty
// one the service starts with and the placeholder an end leaves.
bool isRunning(const Conference& c) {
  const auto status = c.clientStatus();
  return !c.isPlaceholderConf && status && *status != ConfClientStatus::idle &&
         *status != ConfClientStatus::ended;
}

// Zero means no timer. The caller's id is reset through the reference, so a second call does
// nothing.
void cancelTimer(engine::TimerId& id) {
  if (id) engine::Scheduler::current().cancel(id);
  id = 0;
}

}  // namespace

// Signs in and, on code 200, makes the given conference the current one. Returns false for any
// other code and for a missing reply.
QCoro::Task<bool> ZelkConferenceService::processJoinWaitingRoom(
    std::shared_ptr<Conference> conference, std::string pin, std::string invitationId) {
  auto request = BaseWrapperCommand::create<MultimediaCheckRequest>(MultimediaCheckAction::sign_in,
                                                                    invitationId, pin);
  auto send = protocolProcessor().sendCheckRequest(request);
  const auto reply = co_await std::move(send);
  if (reply && reply->code == 200) {
    // Both states are set before the conference becomes current and the notifications go out, so
    // listeners find it already waiting. processCheckNotify drops notifies for a conference
    // without this client status.
    conference->setClientStatus(ConfClientStatus::waitingMasterJoin);
    conference->waitingRoomStatus = ZelkMeetingWaitingRoomStatus::calleeWaiting;
    currentConf = conference;
    engine::detach(
        ZelkMeetingHostApi::notifyNativeConferenceStateChanged(conference.get(), "进入等候室"));
    notifyPushMainContainerPage();
    notifyWaitRoomStateChanged();
    ZelkWaitingRoomReport::signIn(*conference, 200);
    co_return true;
  }
  ZelkMeetingToastManager::show(S().video_meeting_failed());
  MeetingLog::error(kWaitTag, MeetingContext::join, "processJoinWaitingRoom failed");
  // The end handling works on the current conference; the one that tried to
  // sign in never became current. A meeting the user is in goes on.
  if (!isRunning(*currentConf)) {
    engine::detach(handleConferenceEndState(kSignInRefused, "processJoinWaitingRoom failed"));
  }
  // No reply, or a reply without a code, is reported as 0.
  ZelkWaitingRoomReport::signIn(*currentConf, reply ? reply->code.value_or(0) : 0);
  co_return false;
}

// Leaves at once: the sign-out is sent in the background and its answer is not waited for before
// the local end handling starts. A missing invitation id or pin goes out as an empty string.
void ZelkConferenceService::processQuitWaitingRoom(std::shared_ptr<Conference> conference) {
  if (!conference) return;
  auto request = BaseWrapperCommand::create<MultimediaCheckRequest>(
      MultimediaCheckAction::sign_out, conference->bookingInfo.invitationId.value_or(""),
      conference->pin.value_or(""));
  // The service and the request are passed as parameters, not captured: parameters are kept in the
  // coroutine's frame, while captures would go with the temporary lambda at the end of this
  // statement.
  engine::detach([](ZelkConferenceService* self,
                    std::shared_ptr<MultimediaCheckRequest> r) -> QCoro::Task<void> {
    auto send = self->protocolProcessor().sendCheckRequest(std::move(r));
    co_await std::move(send);
  }(this, std::move(request)));
  // A pending admission must not fire after the user has left and start joining the meeting.
  cancelTimer(waitingRoomJoinTimer);
  notifyConferenceStateChanged();
  engine::detach(handleConferenceEndState(std::nullopt, "processQuitWaitingRoom"));
  ZelkWaitingRoomReport::signOut(*conference);
}

// The report comes before the state check, so notifies that are then ignored are reported too,
// even without a current conference.
void ZelkConferenceService::processCheckNotify(const MultimediaCheckNotify& notify) {
  ZelkWaitingRoomReport::checkNotify(currentConf.get(), notify);
  if (!currentConf || currentConf->clientStatus() != ConfClientStatus::waitingMasterJoin) {
    MeetingLog::error(kWaitTag, MeetingContext::join, "invalid CheckNotify");
    return;
  }
  MeetingLog::info(kWaitTag, MeetingContext::join,
                   "onCheckNotify " + std::to_string(notify.uid) + " " + wireValue(notify.action));
  // Keeps hold of this conference, since quitting may replace currentConf before the cause is
  // written.
  auto conference = currentConf;
  // The user's own uid signing in from a platform other than "mac" means another device has taken
  // over the waiting. A notify without a platform counts as such a device.
  if (notify.action == MultimediaCheckAction::sign_in && notify.uid == selfUid() &&
      notify.plat.value_or("") != "mac") {
    processQuitWaitingRoom(conference);
    conference->disconnectCause = kWaitingOnAnotherDevice;
    return;
  }
  // Admission counts only for the invitation this conference was booked with; a ready for another
  // one changes nothing.
  if (notify.action == MultimediaCheckAction::ready &&
      notify.inviteId == conference->bookingInfo.invitationId) {
    ZelkWaitingRoomReport::willJoinConf(*conference);
    conference->waitingRoomStatus = ZelkMeetingWaitingRoomStatus::linking;
    notifyWaitRoomStateChanged();
    // A repeated ready restarts the delay: one at 0 s and another at 2 s lead to a single join at
    // 5 s.
    cancelTimer(waitingRoomJoinTimer);
    waitingRoomJoinTimer = engine::Scheduler::current().singleShot(kAdmitDelayMs, [this] {
      // The timer has fired, so its id is cleared before the join starts and cancelTimer will not
      // act on a spent one.
      waitingRoomJoinTimer = 0;
      auto booking = ZelkMeetingModuleCenter::shared().read<ZelkBookMeetingService>();
      // Joins whatever conference is current when the delay ends, not the one that was current
      // when the notify came.
      if (booking && currentConf) engine::detach(booking->joinMeetingFromWaitingRoom(currentConf));
    });
  }
}

// A call created for the user on another device ends the waiting here just as a join there does.
void ZelkConferenceService::processCreateNotifyInWaitingRoom(const MultimediaCreateNotify& notify) {
  _quitWaitingRoomByKictout(notify.uid, notify.plat);
}

void ZelkConferenceService::processJoinNotifyInWaitingRoom(const MultimediaJoinNotify& notify) {
  _quitWaitingRoomByKictout(notify.uid, notify.plat);
}

// Shared by the create and join notifies, with the same outcome as a sign-in from another device
// in processCheckNotify.
void ZelkConferenceService::_quitWaitingRoomByKictout(int64_t uid,
                                                      const std::optional<std::string>& plat) {
  if (!currentConf || currentConf->clientStatus() != ConfClientStatus::waitingMasterJoin) {
    MeetingLog::error(kWaitTag, MeetingContext::join, "ignored CreateNotify");
    return;
  }
  // Other users' notifies and those from "mac" leave the waiting alone; a missing platform does
  // not.
  if (uid != selfUid() || plat.value_or("") == "mac") return;
  auto conference = currentConf;
  processQuitWaitingRoom(conference);
  conference->disconnectCause = kWaitingOnAnotherDevice;
}
