// The conference service's handling of the members' own status reports, of
// user information changes, of a new login (the current conference is
// brought into line with the service's view) and of the network state.
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/meeting/model/data/member_network_quality.h"
#include "app/meeting/model/data/model_text.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/service/zelk_conference_service.h"
#include "app/meeting/service/zelk_meeting_manage_service.h"
#include "app/meeting/service/zelk_meeting_module_center.h"
#include "app/meeting/service/zelk_meeting_small_services.h"
#include "app/services/user_manager.h"
#include "platform/engine/uncaught_errors.h"

namespace {

constexpr const char* kStatusTag = "ConferenceService";
using SA = MultimediaStatusSelfAction;
using Ability = MultimediaStatusAbility;

// Read afresh at each call, never cached here, so a check compares with whatever uid the directory
// holds at that moment.
int64_t selfUid() { return MeetingUserDirectory::current().currentUid(); }

// Hands user changes to the service as long as it lives.
class UserInfoRelay : public UserInfoListener {
 public:
  explicit UserInfoRelay(std::weak_ptr<ZelkConferenceService> service)
      : service_(std::move(service)) {}
  void onUserInfoDidChanged(const User& user) override {
    // Once the service is gone the lock yields null and the change is dropped. While it exists,
    // the locked pointer keeps it alive until the call returns.
    if (auto service = service_.lock()) service->onUserInfoDidChanged(user);
  }

 private:
  std::weak_ptr<ZelkConferenceService> service_;
};

}  // namespace

// Needs a service already owned by a shared_ptr, since shared_from_this() throws otherwise, so it
// can't run from the constructor. Each call adds a further set of listeners, and every event would
// then be handled once per set.
void ZelkConferenceService::watchUserAndNetworkState() {
  // The callbacks hold the service weakly because the service itself keeps them in stateWatches_.
  // A strong capture would form a cycle, and the service would never be destroyed.
  std::weak_ptr<ZelkConferenceService> weak =
      std::static_pointer_cast<ZelkConferenceService>(shared_from_this());
  auto relay = std::make_shared<UserInfoRelay>(weak);
  UserManager::registerListener(relay);
  stateWatches_.push_back(relay);
  auto login = makeListener<void(ZelkUserState)>([weak](ZelkUserState state) {
    if (auto service = weak.lock()) service->userStateChanged(state);
  });
  VelacordStateChangeUtil::velacordStateChangeListener().add(login);
  stateWatches_.push_back(login);
  stateWatches_.push_back(ZelkNetworkConnection::instance().listen([weak](QEIMSNetworkState state) {
    if (auto service = weak.lock()) service->networkStatusDidChanged(state);
  }));
}

// Applies one report to the member it came from. The ability, self action, media status and share
// parts are handled one after another, so a single report may change several fields and send
// several notifications.
void ZelkConferenceService::onStatusNotify(const MultimediaStatusNotify& notify) {
  // Reports for another conference stop here, before the sequence check, so they never reach the
  // interceptor.
  if (!currentConf || notify.cid != currentConf->cid || notify.fromUid == 0) return;
  if (notify.needCheckStatusSeq() && !statusSeqInterceptor->statusNotifyAvailable(notify)) return;
  Conference& conf = *currentConf;
  MemberPtr member = conf.getMemberById(notify.fromUid);
  if (!member) {
    MeetingLog::info(
        kStatusTag, MeetingContext::normal,
        "onStatusNotify: no member in allMembersMap uid = " + std::to_string(notify.fromUid));
    return;
  }
  // Our own uid is left out for device states only: an ability report from ourselves changes
  // neither micState nor camState here, while the self actions below apply to us as well.
  if (notify.ability && notify.fromUid != selfUid()) {
    switch (*notify.ability) {
      case Ability::closeAudio:
        // A member's own report gives closeBySelf, which records that the member closed the
        // device. The camera case below does the same.
        member->micState = DeviceState::closeBySelf;
        break;
      case Ability::openAudio:
        member->micState = DeviceState::open;
        break;
      case Ability::openVideo:
        member->camState = DeviceState::open;
        break;
      case Ability::closeVideo:
        member->camState = DeviceState::closeBySelf;
        break;
      default:
        break;
    }
    // Sent for every ability, including those the switch ignores, and camState goes along even
    // when only the microphone changed.
    notifyConferenceMemberChanged(conf, member, member->camState);
  }
  switch (notify.selfAction.value_or(SA::unknown)) {
    case SA::start_leave_temporary:
    case SA::stop_leave_temporary:
      // Both actions share this branch, and the comparison picks the value: start_leave_temporary
      // stores true, stop_leave_temporary stores false.
      member->isTempLeave = notify.selfAction == SA::start_leave_temporary;
      notifyConferenceMemberChanged(conf, member);
      break;
    case SA::customize_name:
      // The name arrives base64 encoded. A report without one clears customName, and listeners
      // then get an empty string instead of nullopt, which tells a removed name from a
      // notification that carries no name at all.
      member->customName = notify.customizedName
                               ? std::optional(model_text::base64Decode(*notify.customizedName))
                               : std::nullopt;
      notifyConferenceMemberChanged(conf, member, std::nullopt, member->customName.value_or(""));
      break;
    case SA::enter_conf_room:
      notifyEnterConfRoom(conf.cid);
      break;
    case SA::leave_conf_room:
      notifyLeaveConfRoom(conf.cid);
      break;
    case SA::background_change:
      if (notify.backgroundData) {
        const BackgroundData& data = *notify.backgroundData;
        // One time field serves both directions: beginTime while in the background, otherwise
        // endTime, or 0 if the report has none. With status background and beginTime 500,
        // backgroundTime becomes 500.
        member->backgroundStatus = static_cast<int64_t>(data.status);
        member->backgroundTime =
            data.status == BackgroundStatus::background ? data.beginTime : data.endTime.value_or(0);
      }
      notifyBackgroundChange();
      break;
    default:
      break;
  }
  if (notify.mediaStatus) {
    // The raw text is kept even if it can't be parsed. In that case networkQuality keeps its
    // former value and no quality notification goes out.
    member->mediaStatus = notify.mediaStatus;
    if (auto quality = MemberNetworkQuality::fromString(notify.mediaStatus)) {
      member->networkQuality = std::make_shared<MemberNetworkQuality>(*quality);
      notifyConferenceMemberChanged(conf, member, std::nullopt, std::nullopt, std::nullopt,
                                    quality->status);
    }
  }
  const auto action = notify.selfAction.value_or(SA::unknown);
  if (action == SA::share_screen || action == SA::start_rezizodivi ||
      action == SA::start_lum_share) {
    // Only fields present in the report overwrite the conference, so a share report without a name
    // leaves confName as it was. The notification follows either way.
    if (notify.meeting) conf.isMeeting = *notify.meeting;
    if (notify.confName) conf.confName = notify.confName;
    notifyConferenceMeetingChanged();
  }
}

// Changes for users outside the current conference are ignored. The member's status, read after
// the update, decides which of the two lists is announced as changed.
void ZelkConferenceService::onUserInfoDidChanged(const User& user) {
  if (!currentConf || !user.imid) return;
  MemberPtr member = currentConf->getMemberById(*user.imid);
  if (!member) return;
  member->updateWithUser(&user);
  if (member->status() == ConfMemberStatus::inCall) {
    notifyJoinedMemberChanged();
  } else {
    notifyNotInMemberChanged();
  }
}

void ZelkConferenceService::userStateChanged(ZelkUserState state) {
  if (state != ZelkUserState::loggedin) return;
  // Detached, so the status report below doesn't wait for the server's answer about the
  // conference.
  engine::detach(restoreCurrentConferenceStatus());
  if (auto manage = ZelkMeetingModuleCenter::shared().read<ZelkMeetingManageService>())
    manage->reportCurrentMemberStatus();
}

// Asks the server for the state of the current conference and acts on the difference: still
// running refreshes the members, otherwise the local side is left, cancelled or ended according to
// its own state and who invited.
QCoro::Task<void> ZelkConferenceService::restoreCurrentConferenceStatus() {
  // The local shared_ptr keeps this conference alive across the awaits, even if currentConf is
  // replaced meanwhile.
  std::shared_ptr<Conference> conf = currentConf;
  if (!conf || conf->isPlaceholderConf ||
      conf->waitingRoomStatus == ZelkMeetingWaitingRoomStatus::calleeWaiting)
    co_return;
  const int64_t cid = conf->cid;
  auto query = protocolProcessor().sendQueryConfStaRequest({cid});
  auto reply = co_await std::move(query);
  // No reply, or a reply without this cid, leaves the local conference untouched: silence is not
  // taken as an end.
  if (!reply) co_return;
  auto item = reply->itemsByCid.find(cid);
  if (item == reply->itemsByCid.end()) co_return;
  const ConfServerStatus status = item->second.status;
  MeetingLog::info(kStatusTag, MeetingContext::normal,
                   "restore current conf status: " + enumName(status));
  using SS = ConfServerStatus;
  switch (status) {
    case SS::created:
    // Nothing to align in these two states; the local conference stays as it is.
    case SS::onGoingWithoutSelf:
      co_return;
    case SS::onGoing: {
      auto refresh = refreshMembersOfConference(conf, false, true);
      co_await std::move(refresh);
    }
      co_return;
    default:
      break;
  }
  // A meeting outlives its guests for the one who invited: if all callees rejected or all members
  // left, the inviter's local conference is kept. The same status in a conference that is not a
  // meeting goes on to the branches below.
  const bool inviterIsMe = conf->inviter && conf->inviter->uid == selfUid();
  if (inviterIsMe && conf->isMeeting &&
      (status == SS::allCalleeReject || status == SS::allMemberLeave))
    co_return;
  // For example, with allMemberLeave and no meeting, a client that is onGoing leaves, an inviter
  // whose client is neither onGoing nor ended cancels, and an invited user in that same state only
  // ends the conference locally.
  const auto client = conf->clientStatus();
  if (client == ConfClientStatus::onGoing) {
    auto leave = leaveConference(conf);
    co_await std::move(leave);
  } else if (client == ConfClientStatus::ended) {
    co_return;
  } else if (inviterIsMe) {
    auto cancel = cancelConference(conf);
    co_await std::move(cancel);
  } else {
    auto end = endLocalConference("restoreCurrentConferenceStatus");
    co_await std::move(end);
  }
}

void ZelkConferenceService::networkStatusDidChanged(QEIMSNetworkState state) {
  // Acts on the change to connected alone, when a new upload attempt has a chance; other states
  // pass without effect.
  if (state != QEIMSNetworkState::connected) return;
  if (auto feedback = ZelkMeetingModuleCenter::shared().feedbackService())
    engine::detach(feedback->_uploadFeedbackFilesOfFailed());
}
