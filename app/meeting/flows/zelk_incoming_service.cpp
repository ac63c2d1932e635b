// A call or meeting that reaches the user: the incoming conference built from
// the create or add-member notify, made current or kept as the second
// incoming call, the ring, the incoming-call time-out, the short wait for the
// RTC engine to know the call, and the notice that opens the host's
// incoming-call window.
#include <algorithm>

#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_wrapper.h"
#include "app/meeting/model/config/voip_config.h"
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/service/zelk_conference_service.h"
#include "app/meeting/service/zelk_meeting_audio_service.h"
#include "app/meeting/service/zelk_meeting_encrypt_service.h"
#include "app/meeting/service/zelk_meeting_module_center.h"
#include "app/meeting/service/zelk_meeting_ringing_receipt_service.h"
#include "platform/engine/uncaught_errors.h"

namespace {

constexpr char kIncomingTag[] = "IncomingService";

void info(const std::string& text) {
  MeetingLog::info(kIncomingTag, MeetingContext::incoming, text);
}

int64_t selfUid() { return MeetingUserDirectory::current().currentUid(); }

// {5, 7} becomes "[5, 7]" and an empty list becomes "[]".
std::string cidList(const std::vector<int64_t>& cids) {
  std::string out = "[";
  for (size_t i = 0; i < cids.size(); ++i) out += (i ? ", " : "") + std::to_string(cids[i]);
  return out + "]";
}

// Keeps the list free of repeats when two notify entries resolve to the same member. The order of
// first arrival is kept.
void appendOnce(std::vector<MemberPtr>& list, const MemberPtr& member) {
  if (std::find(list.begin(), list.end(), member) == list.end()) list.push_back(member);
}

// Temporary uids of invited telephone numbers are looked up by number.
bool lookedUpByPhone(const ConferenceMember& m) {
  return isPhoneParticipantUid(m.uid) && m.isPstnMember();
}

std::shared_ptr<ZelkMeetingAudioService> audioService() {
  return ZelkMeetingModuleCenter::shared().audioService();
}

}  // namespace

// The entry is set before _handleIncomingConference because that call can hand the conference to
// the host at once. The callee report is written afterwards, also for a conference that
// _handleIncomingConference ignores for its media type.
void ZelkConferenceService::handleCreateNotify(const MultimediaCreateNotify& notify) {
  auto conference = _conferenceWithCreateNotify(notify);
  conference->entry = VoipEntry::added_by_inviter;
  _handleIncomingConference(conference);
  setCreateNotifyCalleeReport(*conference);
}

// Builds a conference in the incoming state without touching currentConf;
// _handleIncomingConference decides where it goes. While reading the members it sorts them into
// two lookup lists, uids and phone numbers, and hands both to updateConfMembers without waiting,
// so the caller must not count on full member details yet.
std::shared_ptr<Conference> ZelkConferenceService::_conferenceWithCreateNotify(
    const MultimediaCreateNotify& notify) {
  auto c = std::make_shared<Conference>();
  std::vector<int64_t> uids;
  std::vector<std::string> phones;
  c->callType = notify.callType;
  MemberPtr inviter;
  if (notify.inviter) {
    inviter = c->getMember(notify.inviter->uid, notify.inviter);
    if (inviter->isPhoneContact() && inviter->phone) phones.push_back(*inviter->phone);
    if (notify.inviter->isHost) {
      c->hostMember = inviter;
      uids.push_back(inviter->uid);
    }
    c->allMembersMap.put(inviter->uid, inviter);
    // Must be set before the member loop, which copies c->inviter into the entries. A notify
    // without an inviter leaves it as the new conference had it.
    c->inviter = inviter;
  }
  c->cid = notify.cid;
  c->oppositeId = notify.id;
  c->encrypt = notify.encrypt;
  c->callDirection = 1;
  c->setClientStatus(ConfClientStatus::incoming);
  c->mediaType = notify.mediaType;
  c->confName = notify.confName;
  c->isMeeting = notify.meeting;
  c->smartRecord.isRecording = notify.recording;
  if (notify.orderConf) c->bookingInfo.uuid = *notify.orderConf;
  c->setEntryMediaType(notify.actualMediaType);
  for (const auto& entry : notify.members) {
    entry->inviter = c->inviter;
    MemberPtr member = c->getMember(entry->uid, entry);
    // The user's own entry is only marked as waiting. It is kept out of notJoinedMembers, does not
    // start ringing as a remote member, and is not looked up.
    if (member->uid == selfUid()) {
      member->setStatus(ConfMemberStatus::waiting);
      continue;
    }
    appendOnce(c->notJoinedMembers, member);
    if (entry->status() == ConfMemberStatus::waiting) startMemberRinging(member);
    // A Web IM member is already in notJoinedMembers at this point and may be ringing; it just
    // skips the lookup.
    if (member->isWebIM()) continue;
    // A telephone participant without a number goes into neither list, since its temporary uid is
    // no use for a lookup.
    if (lookedUpByPhone(*member)) {
      if (member->phone) phones.push_back(*member->phone);
    } else {
      uids.push_back(member->uid);
    }
  }
  c->updateCurrentMember();
  engine::detach(updateConfMembers(c, uids, {}, phones));
  return c;
}

// Sorts an incoming conference into one of two places. If a started conference is current, the new
// one becomes secondConference and the host is told at once. Otherwise it becomes currentConf and
// gets the full treatment: ring, key sync if encrypted, time-out, wait for the engine and ringing
// receipt. Conferences whose media type is not video are dropped before any state changes.
void ZelkConferenceService::_handleIncomingConference(std::shared_ptr<Conference> conference) {
  if (conference->mediaType != MediaType::video) return;
  info("Front新来电:" + std::to_string(conference->cid) + ", " + conference->confName.value_or("") +
       ", inviter = " + std::to_string(conference->inviter ? conference->inviter->uid : 0));
  // A later second call replaces the one held in secondConference, while currentConf stays as it
  // is. This path starts no time-out, and the incoming timer looks at currentConf alone.
  if (currentConf && currentConf->isStarted()) {
    secondConference = conference;
    // Three cases: with the first call ongoing there is no ring; with the first still calling, the
    // cid is checked against cidNeedStopRing so that a repeated notify does not start the ring
    // again. With the list at [7], a call 9 rings and makes it [7, 9]; a second notify for 9 then
    // only logs.
    if (currentConf->clientStatus() == ConfClientStatus::onGoing) {
      MeetingLog::info(kIncomingTag, MeetingContext::normal,
                       "2nd calling, 1st is ongoing, needn't play ring.");
    } else if (std::find(cidNeedStopRing.begin(), cidNeedStopRing.end(), conference->cid) !=
               cidNeedStopRing.end()) {
      info("2nd calling, 1st is still calling, already have cid:" +
           std::to_string(conference->cid) + ", cids:" + cidList(cidNeedStopRing));
    } else {
      cidNeedStopRing.push_back(conference->cid);
      if (auto audio = audioService())
        engine::detach(audio->playVoipRing(ZelkMeetingRingType::calleeCalling));
      info("2nd calling, 1st is still calling, need play ring, cid:" +
           std::to_string(conference->cid) + ", cids:" + cidList(cidNeedStopRing));
    }
    _notifyNativeConferenceIncoming(*conference);
    return;
  }
  // Must come before the timer and the engine wait below, as both read currentConf when they fire.
  currentConf = conference;
  cidNeedStopRing.push_back(conference->cid);
  if (auto audio = audioService())
    engine::detach(audio->playVoipRing(ZelkMeetingRingType::calleeCalling));
  info("1st calling, need play ring, cid:" + std::to_string(conference->cid) +
       ", cids:" + cidList(cidNeedStopRing));
  // The key sync runs alongside the ring and does not hold back the steps below.
  if (conference->encrypt) {
    if (auto encrypt = ZelkMeetingModuleCenter::shared().read<ZelkMeetingEncryptService>())
      engine::detach(encrypt->syncKeyForConference(conference));
  }
  startIncomingTimerImpl();
  _syncIncomingCallToSDK(conference);
  if (auto receipts = ZelkMeetingModuleCenter::shared().read<ZelkMeetingRingingReceiptService>())
    engine::detach(receipts->reportRingingReceipt(MultimediaStatusStatus::ringing));
}

// Gives the current incoming call a limited time to be answered. Starting again cancels the
// earlier timer, so one time-out is pending at most. The configured value is multiplied by 1000
// for the scheduler, so 30 would become 30000.
void ZelkConferenceService::startIncomingTimerImpl() {
  auto& scheduler = engine::Scheduler::current();
  if (incomingTimer) scheduler.cancel(incomingTimer);
  incomingTimer = scheduler.singleShot(VoipConfig::multiVoipIncomingTimeout * 1000, [this] {
    // Zero means no timer is pending. It is cleared first so that a later start does not try to
    // cancel an id that has already fired.
    incomingTimer = 0;
    auto conference = currentConf;
    // The check is made on whatever is current when the timer fires, so a call answered or ended
    // meanwhile is left alone. Reason 4 is the one that setConfRejectCause and rejectReport turn
    // into disconnect cause 9.
    if (conference && conference->clientStatus() == ConfClientStatus::incoming)
      engine::detach(rejectConference(conference, 4));
  });
}

// Holds back the host's notice until the engine announces the call or kSdkIncomingWaitMs has
// passed. Both ends lead to the same notice if the call still rings, so an engine that stays
// silent delays the notice but does not suppress it.
void ZelkConferenceService::_syncIncomingCallToSDK(std::shared_ptr<Conference> conference) {
  auto& scheduler = engine::Scheduler::current();
  auto& rtc = ZelkTeklSdkWrapper::instance();
  // Both the timer and the engine's announcement end the wait; whichever
  // comes first cancels the other.
  auto timer = std::make_shared<engine::TimerId>(0);
  // Evaluated at the end of the wait, not at its start, because the call may have been answered,
  // rejected or replaced by a placeholder in between. In that case the host gets no notice and
  // ended() just logs.
  auto stillRinging = [this, conference] {
    return currentConf && !currentConf->isPlaceholderConf &&
           conference->clientStatus() == ConfClientStatus::incoming;
  };
  auto ended = [conference] {
    info("等待sdk回调期间会议结束,无需通知端来电 cid:" + std::to_string(conference->cid));
  };
  *timer = scheduler.singleShot(kSdkIncomingWaitMs, [this, conference, timer, stillRinging, ended] {
    *timer = 0;
    ZelkTeklSdkWrapper::instance().cancelWaitSDKNotify();
    if (!stillRinging()) return ended();
    info("wait SDK inComingCall timeout cid:" + std::to_string(conference->cid));
    _notifyNativeConferenceIncoming(*conference);
  });
  // Registered after the timer has been started, because the callback takes a zero *timer as a
  // finished wait and would ignore the announcement. The id is held in a shared pointer so that
  // both callbacks see the same value after this method has returned.
  rtc.asyncSDKCreateNotify(conference->cid,
                           [this, conference, timer, stillRinging, ended](int64_t) {
                             if (!*timer) return;  // the wait already ended
                             engine::Scheduler::current().cancel(*timer);
                             *timer = 0;
                             ZelkTeklSdkWrapper::instance().cancelWaitSDKNotify();
                             if (!stillRinging()) return ended();
                             _notifyNativeConferenceIncoming(*conference);
                           });
}

// Sends the state as it is at this moment. Member details that the detached updateConfMembers
// brings in later are not part of this message.
void ZelkConferenceService::_notifyNativeConferenceIncoming(const Conference& conference) {
  info("通知Native有新会议到来");
  Json members = Json::array();
  for (const auto& [uid, member] : conference.allMembersMap) members.push_back(member->toJson());
  sendMessageToHost("on_new_conference_incoming",
                    Json{{"conf_info", conference.toJson()}, {"members", members}});
}

// Serves two situations. If the notify is about the current conference and that has not ended, its
// member lists are updated in place; otherwise a new incoming conference is built. Whether the
// user is among the added members then decides if this is treated as an incoming call or as a
// change of members.
void ZelkConferenceService::handleAddMemberNotify(const MultimediaAddMemberNotify& notify) {
  auto fresh = std::make_shared<Conference>();
  std::vector<int64_t> uids;
  std::vector<std::string> phones;
  MemberPtr inviter = fresh->getMember(notify.uid, notify.inviter);
  std::shared_ptr<Conference> target;
  // A matching cid is not enough: once the current conference has ended, being added again must
  // produce a new incoming conference and not revive the ended one.
  if (currentConf && notify.cid == currentConf->cid &&
      currentConf->clientStatus() != ConfClientStatus::ended) {
    target = currentConf;
    target->inviter = inviter;
  } else {
    target = fresh;
    uids.push_back(inviter->uid);
    target->inviter = inviter;
    target->allMembersMap.put(inviter->uid, inviter);
    // An adminId of 0 means that no host was given. Otherwise the notify supplies just the uid, so
    // the host flag is set by hand and the uid is queued for lookup.
    if (notify.adminId != 0) {
      target->hostMember = target->getMember(notify.adminId);
      uids.push_back(notify.adminId);
      target->hostMember->isHost = true;
    }
    target->cid = notify.cid;
    target->encrypt = notify.encrypt;
    target->callDirection = 1;
    target->callType = notify.callType;
    target->setClientStatus(ConfClientStatus::incoming);
    target->mediaType = notify.mediaType;
    target->confName = notify.confName;
    target->isMeeting = notify.meeting;
    target->bookingInfo.uuid = notify.orderConf;
    target->setEntryMediaType(notify.actualMediaType);
    target->oppositeId = notify.mid;
    target->sid = notify.sid;
  }
  bool selfAdded = false;
  for (const auto& entry : notify.memberSet) {
    MemberPtr member = target->getMember(entry->uid, entry);
    member->inviter = target->inviter;
    // Remembered for the end of the method, where it turns the notify into an incoming call.
    if (member->uid == selfUid()) {
      member->setStatus(ConfMemberStatus::waiting);
      selfAdded = true;
    } else {
      if (!target->allMembersMap.contains(member->uid)) {
        target->allMembersMap.put(member->uid, member);
        target->removeSuggestMeetingRoom(member);
      }
      // A member already in the call must not be put back to waiting or rung again. The continue
      // also skips the lookup lists below.
      if (member->status() == ConfMemberStatus::inCall) continue;
      if (std::find(target->notJoinedMembers.begin(), target->notJoinedMembers.end(), member) ==
          target->notJoinedMembers.end()) {
        target->notJoinedMembers.push_back(member);
        target->removeSuggestMeetingRoom(member);
      }
      // The media state tells whether the member can be rung. Low version, in a PSTN call and
      // blocked count as having left, offline is kept as offline, and the other states set the
      // member to waiting and start the ring.
      switch (entry->mediaState) {
        case ConfMemberMediaState::lowVersion:
        case ConfMemberMediaState::inPSTN:
        case ConfMemberMediaState::blocked:
          member->setStatus(ConfMemberStatus::leave);
          break;
        case ConfMemberMediaState::offline:
          member->setStatus(ConfMemberStatus::offline);
          break;
        default:
          member->setStatus(ConfMemberStatus::waiting);
          startMemberRinging(member, true);
          break;
      }
    }
    // Room members, Web IM members and the user are not looked up.
    if (member->roomInfo || member->isWebIM() || member->uid == selfUid()) continue;
    if (lookedUpByPhone(*member)) {
      if (member->phone) phones.push_back(*member->phone);
    } else {
      uids.push_back(member->uid);
    }
  }
  // Fills in members that the notify lists but the conference does not hold yet. Their status is
  // not changed here, they do not ring, and they are not added to the lookup lists.
  for (const auto& entry : notify.allMembers) {
    MemberPtr member = target->getMember(entry->uid, entry);
    if (member->uid == selfUid()) continue;
    if (!target->allMembersMap.contains(member->uid))
      target->allMembersMap.put(member->uid, member);
  }
  engine::detach(updateConfMembers(target, uids, {}, phones));
  target->updateCurrentMember();
  // When the user was not added and the notify concerns another conference, neither branch runs
  // and currentConf keeps its value.
  if (selfAdded) {
    target->entry = VoipEntry::added_by_inviter;
    _handleIncomingConference(target);
    setAddMemberNotifyReport(*target);
  } else if (currentConf && currentConf->cid == notify.cid) {
    notifyNotInMemberChanged();
  }
}
