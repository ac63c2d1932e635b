/*
 * Turns events of the conference service into a set of raised notices and publishes one of them to
 * the listeners. Each event leads to a refresh that reads the conference's present state and
 * raises or clears its own notice; the choice is then made again from the whole set. The network
 * and audio refreshes are coroutines that first wait for the conference's settings, so they hold
 * the model and the conference alive meanwhile. Two notices also end by timer: the return from the
 * background and the audio device failure.
 */
#include "app/meeting/extras/status_notice/zelk_staus_notice_view_model.h"

#include <algorithm>

#include "app/meeting/model/config/voip_ab_test_config.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/service/zelk_conference_service.h"
#include "app/meeting/service/zelk_meeting_module_center.h"
#include "platform/engine/uncaught_errors.h"

namespace {

std::shared_ptr<ZelkConferenceService> conferenceService() {
  return ZelkMeetingModuleCenter::shared().read<ZelkConferenceService>();
}

// An empty status equals neither value and so counts as not weak.
bool weak(std::optional<MemberNetworkStatus> status) {
  return status == MemberNetworkStatus::bad || status == MemberNetworkStatus::disconnect;
}

}  // namespace

std::shared_ptr<Conference> noticeConference() {
  auto service = conferenceService();
  return service ? service->currentConf : nullptr;
}

std::shared_ptr<ZelkStausNoticeViewModel> ZelkStausNoticeViewModel::create() {
  // The refreshes below call shared_from_this(), which works only once a shared_ptr owns the
  // object.
  std::shared_ptr<ZelkStausNoticeViewModel> self(new ZelkStausNoticeViewModel());
  if (auto service = conferenceService()) {
    service->registerListener(self);
    // Remembered so that dispose() unregisters only what was registered, and only once if it is
    // called again.
    self->registered_ = true;
  }
  const auto conference = noticeConference();
  engine::detach(self->refreshAudioDeviceError(conference));
  self->refreshBackgroundStatus();
  engine::detach(self->refreshUdpBlock(conference));
  engine::detach(self->refreshWeakNetTips(conference));
  return self;
}

void ZelkStausNoticeViewModel::dispose() {
  if (registered_) {
    registered_ = false;
    if (auto service = conferenceService()) service->unregisterListener(this);
  }
  // Running timers still clear their notice; nobody hears of it any more.
  ZelkMeetingBaseViewModel::dispose();
}

// Id 0 means that no timer is running; the reference lets the caller's field be reset together
// with the cancelling.
void ZelkStausNoticeViewModel::cancel(engine::TimerId& timer) {
  if (timer != 0) engine::Scheduler::current().cancel(timer);
  timer = 0;
}

void ZelkStausNoticeViewModel::_addNotice(NoticeType notice) {
  activeNotices_.insert(notice);
  _updateCurrentNotice();
}

void ZelkStausNoticeViewModel::_removeNotice(NoticeType notice) {
  activeNotices_.erase(notice);
  _updateCurrentNotice();
}

void ZelkStausNoticeViewModel::_updateCurrentNotice() {
  // The list is ordered from highest to lowest priority. With udpError and weakNetworkSelf both
  // raised, udpError is shown; once it is removed, weakNetworkSelf comes forward without being
  // raised again.
  auto first = std::find_if(noticePriority_.begin(), noticePriority_.end(),
                            [this](NoticeType type) { return activeNotices_.count(type) > 0; });
  setCurrentNotice(first == noticePriority_.end() ? NoticeType::unknown : *first);
}

void ZelkStausNoticeViewModel::setCurrentNotice(NoticeType notice) {
  if (notice == currentNotice_) return;
  // Stored before notifying, because listeners read the new value back from the model.
  currentNotice_ = notice;
  notifyListeners();
  if (notice != NoticeType::audioDeviceError)
    ZelkMeetingCommonReport::reportWeakStatus(noticeConference(), notice);
}

void ZelkStausNoticeViewModel::setBackgroundStatus(BackgroundStatus status) {
  if (status == backgroundStatus_) return;
  backgroundStatus_ = status;
  notifyListeners();
}

void ZelkStausNoticeViewModel::setAudioDeviceStatus(int64_t status) {
  if (status == audioDeviceStatus_) return;
  audioDeviceStatus_ = status;
  notifyListeners();
  // 0 stands for no error: going back to it notifies the listeners but reports nothing.
  if (status != 0)
    ZelkMeetingCommonReport::reportWeakStatus(noticeConference(), NoticeType::audioDeviceError,
                                              status);
}

void ZelkStausNoticeViewModel::onJoinedMemberChanged() {
  const auto conference = noticeConference();
  if (conference) refreshBackgroundStatus();
  // A change of members says nothing about the own network, so false leaves that notice as it is
  // and rechecks the other party's.
  engine::detach(refreshWeakNetTips(conference, false));
}

void ZelkStausNoticeViewModel::onConferenceMemberChanged(
    Conference&, const MemberPtr&, std::optional<DeviceState>, std::optional<std::string>,
    std::optional<bool>, std::optional<MemberNetworkStatus> netStatus) {
  if (netStatus) engine::detach(refreshWeakNetTips(noticeConference()));
}

void ZelkStausNoticeViewModel::onBackgroundChange() { refreshBackgroundStatus(); }

void ZelkStausNoticeViewModel::onSdkAudioMediaStateChanged() {
  engine::detach(refreshUdpBlock(noticeConference()));
}

void ZelkStausNoticeViewModel::onSdkAudioDeviceError() {
  engine::detach(refreshAudioDeviceError(noticeConference()));
}

QCoro::Task<void> ZelkStausNoticeViewModel::refreshWeakNetTips(
    std::shared_ptr<Conference> conference, bool self) {
  if (!conference) co_return;
  // The task is detached, so this reference keeps the model alive until the wait is over.
  auto keep = shared_from_this();
  if (!co_await conference->netTipsEntity.enableForCurrentConf(*conference)) co_return;
  if (self) {
    // Read after the wait, so the decision rests on the status at that moment; an unset one clears
    // the notice.
    if (weak(conference->networkStatus().value_or(MemberNetworkStatus::unKnow))) {
      _addNotice(NoticeType::weakNetworkSelf);
    } else {
      _removeNotice(NoticeType::weakNetworkSelf);
    }
  }
  const MemberPtr opposite = conference->getJoinedOpposite();
  // With no opposite member, or no quality known for them, the notice is cleared.
  const bool otherWeak = opposite && opposite->networkQuality && weak(opposite->networkQuality->status);
  if (otherWeak) {
    _addNotice(NoticeType::wekNetworkOther);
  } else {
    _removeNotice(NoticeType::wekNetworkOther);
  }
}

QCoro::Task<void> ZelkStausNoticeViewModel::refreshUdpBlock(std::shared_ptr<Conference> conference) {
  if (!conference) co_return;
  auto keep = shared_from_this();
  if (!co_await conference->netTipsEntity.enableForUdpBlock(*conference)) co_return;
  const auto state = conference->audioNetworkState;
  MeetingLog::info(kTag, MeetingContext::net,
                   "onSdkAudioMediaStateChanged:" + (state ? std::to_string(*state) : "null"));
  // An empty state never equals 3, so it clears the notice like any other value.
  if (state == 3) {
    _addNotice(NoticeType::udpError);
  } else {
    _removeNotice(NoticeType::udpError);
  }
}

void ZelkStausNoticeViewModel::refreshBackgroundStatus() {
  const auto conference = noticeConference();
  if (conference && !conference->canShowBackgroundNotice()) {
    cancel(backgroundTimer_);
    _removeNotice(NoticeType::background);
    setBackgroundStatus(BackgroundStatus::none);
    return;
  }
  const BackgroundStatus peer =
      conference ? conference->getPeerBackgroundStatus() : BackgroundStatus::none;
  MeetingLog::info(kTag, MeetingContext::Background, "onBackgroundChange: " + enumText(peer));
  switch (peer) {
    case BackgroundStatus::background:
      // Leaving again within the 3 seconds stops the earlier return's timer, which would otherwise
      // clear this new notice.
      cancel(backgroundTimer_);
      _addNotice(NoticeType::background);
      break;
    case BackgroundStatus::none:
      cancel(backgroundTimer_);
      _removeNotice(NoticeType::background);
      break;
    case BackgroundStatus::foreground:
      // A return is announced only in place of a background notice on display, so a peer who was
      // in the foreground all along raises nothing.
      if (currentNotice_ != NoticeType::background) break;
      _addNotice(NoticeType::background);
      // Further foreground events during the 3 seconds keep the running timer and do not prolong
      // the notice.
      if (backgroundTimer_ == 0) {
        // Held by its timer: one still running at the disposal clears its notice.
        backgroundTimer_ =
            engine::Scheduler::current().singleShot(kReturnedMs, [self = shared_from_this()] {
              // Reset first, so that a later return can start a timer of its own.
              self->backgroundTimer_ = 0;
              self->_removeNotice(NoticeType::background);
            });
      }
      break;
  }
  // Set after the notice, so listeners may hear twice; the second call brings the text and icon
  // that match the new status.
  setBackgroundStatus(peer);
}

bool ZelkStausNoticeViewModel::_isAudioDeviceError(int64_t value) {
  switch (value) {
    case 5:
    case 6:
    case 15:
    case 20:
      return true;
    case 18:
      return !VoipABTestConfig::auto_restart_coreaudio();
    default:
      return false;
  }
}

QCoro::Task<void> ZelkStausNoticeViewModel::refreshAudioDeviceError(
    std::shared_ptr<Conference> conference) {
  if (!conference) co_return;
  auto keep = shared_from_this();
  if (!co_await conference->netTipsEntity.enableForCurrentConf(*conference)) co_return;
  const int64_t value = conference->audioDeviceInfo;
  // Values outside the list leave a notice already shown alone; its timer is what ends it.
  if (!_isAudioDeviceError(value)) co_return;
  MeetingLog::info(kTag, MeetingContext::audioDeviceError,
                   "onAudioDeviceError: " + std::to_string(value));
  const int64_t seconds = co_await conference->netTipsEntity.getAudioDeviceShowTime();
  // Compared after the last wait, so a repeat that arrived meanwhile is caught too. If 5 is
  // showing, another 5 changes nothing and its time runs on, while a 6 replaces the text and
  // starts a new timer.
  if (value == audioDeviceStatus_) co_return;
  cancel(audioDeviceTimer_);
  _addNotice(NoticeType::audioDeviceError);
  // The page has no text for status 0, so the notice raised just above becomes visible with this
  // call.
  setAudioDeviceStatus(value);
  // Held by its timer: one still running at the disposal clears its notice.
  audioDeviceTimer_ =
      engine::Scheduler::current().singleShot(seconds * 1000, [self = shared_from_this()] {
        // Resetting the status to 0 as well lets the same value raise the notice again later.
        self->audioDeviceTimer_ = 0;
        self->_removeNotice(NoticeType::audioDeviceError);
        self->setAudioDeviceStatus(0);
      });
}
