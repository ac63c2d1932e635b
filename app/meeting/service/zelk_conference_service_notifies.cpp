// The conference service's handling of the notifies of creation, join,
// leave, cancel, reject and added members: what each changes in the current
// conference, when it ends the conference, the in-meeting tip, and how the
// host's status bar and the incoming ring follow.
#include <algorithm>

#include "app/l10n/s.h"
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/meeting/model/data/model_text.h"
#include "app/meeting/model/data/server_conference.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/service/zelk_conference_service.h"
#include "app/meeting/service/zelk_meeting_manage_service.h"
#include "app/meeting/service/zelk_meeting_module_center.h"
#include "app/services/convert_utils.h"
#include "platform/engine/uncaught_errors.h"

namespace {

// Applies the server's notifies to currentConf. A handler updates the blue bar first, then tells
// by cid whether the notify is about the current conference, and by uid and plat whether it came
// from the user's other client. For the current conference it changes one member or ends the
// conference through handleConferenceEndState; for another cid it clears the second incoming call
// or stops the ring. In the join, leave and reject handlers a notify with a positive statusSeq
// must pass statusSeqInterceptor before it changes a member. The handlers dereference currentConf,
// so a conference object must exist, even one whose cid is still 0.
constexpr char kNotifyTag[] = "ConferenceNotify";

int64_t selfUid() { return MeetingUserDirectory::current().currentUid(); }

// 0 is audio and 2 is video. Any other code, 1 included, becomes unknown, which _supportConf
// refuses unless the cid is that of the current conference.
MediaType joinMediaType(int64_t code) {
  return code == 0 ? MediaType::audio : code == 2 ? MediaType::video : MediaType::unknown;
}

bool fromMyOtherClient(int64_t uid, const std::optional<std::string>& plat) {
  return ConferenceUtil::notifyFromMyOtherClient(uid, plat);
}

// The wire value of each type passed in, unknown included, must be a decimal text, because
// std::stoll throws on anything else.
int64_t mediaTypeInt(MediaType type) { return std::stoll(wireValue(type)); }

// The cast relies on the enum having the same numbers as the wire. 0, 14 or a negative number lies
// outside the range and becomes unknown.
MemberRejectReason rejectReason(int64_t reason) {
  if (reason >= 1 && reason <= 13) return static_cast<MemberRejectReason>(reason);
  return MemberRejectReason::unknown;
}

// A two-party call placed to the callee's telephone.
bool isPstnDoubleCall(const Conference& c) {
  if (!c.isDoubleCall()) return false;
  auto callee = c.getDoubleCalleeMember();
  return callee && callee->isPstnMember();
}

// Callees from this version on turn their camera off by themselves when they
// join a voice call; older ones are turned off after a moment.
constexpr char kCameraOffVersion[] = "9.8";
constexpr int64_t kCameraOffDelayMs = 200;
constexpr int64_t kMiniCameraOffDelayMs = 1600;

// Lower than the camera-off version, or not comparable with it: another
// number of parts, or a part that is no number.
bool olderThanCameraOff(const std::string& version) {
  try {
    // Asks whether 9.8 is greater than the given version: for "9.7" it is, for "9.8" itself it is
    // not. An empty result and a FormatError both give true, so a version that cannot be compared
    // is handled like an old one.
    return StringUtil::greaterThanDotTypeVersion(kCameraOffVersion, version).value_or(true);
  } catch (const FormatError&) {
    return true;
  }
}

// The user's own voice call that `member` answered, with the user still its host.
bool ownVoiceCallAnsweredBy(const Conference& c, const ConferenceMember& member) {
  return c.inviter && c.inviter->uid == selfUid() && c.inviter->isHost && !c.isMeeting &&
         c.entryMediaType() == ConfEntryMediaType::audio && member.uid != selfUid();
}

bool platTurnsCameraOff(const std::optional<std::string>& plat) {
  // A missing plat equals none of these names and gives false.
  return plat == "android" || plat == "iphone" || plat == "mac" || plat == "mini";
}

// An old callee that answered the user's voice call with its camera on has
// its camera turned off, as not chosen by the user; every condition is read
// again when the delay ends, since the call may have changed meanwhile.
void turnOldCalleeCameraOff(const Conference& conference, const MemberPtr& member) {
  if (!ownVoiceCallAnsweredBy(conference, *member) || member->camState != DeviceState::open)
    return;
  // A callee that reports no version is taken as "0.0" and so counts as older than 9.8.
  const std::string version = member->version.value_or("0.0");
  if (!olderThanCameraOff(version)) return;
  // The timer gets the cid and not the conference, so it does not keep an ended conference alive;
  // comparing the cid later tells whether the same call is still the current one.
  const int64_t cid = conference.cid;
  std::weak_ptr<ConferenceMember> weak = member;
  engine::Scheduler::current().singleShot(
      member->plat == "mini" ? kMiniCameraOffDelayMs : kCameraOffDelayMs, [weak, cid, version] {
        // The service is looked up again when the delay ends. If it or the member is gone by then,
        // nothing is sent.
        auto service = ZelkMeetingModuleCenter::shared().conferenceServiceOrNull();
        const MemberPtr callee = weak.lock();
        if (!service || !callee) return;
        const auto& now = service->currentConf;
        // The inviter need only still be host: who holds that role may have
        // changed meanwhile.
        if (!now || now->cid != cid || now->entryMediaType() != ConfEntryMediaType::audio ||
            callee->camState != DeviceState::open || !now->inviter || !now->inviter->isHost ||
            callee->uid == selfUid() || !platTurnsCameraOff(callee->plat))
          return;
        MeetingLog::info(kNotifyTag, MeetingContext::join,
                         "mute callee after join, callee version: " + version);
        // The member must still be the callee of a two-party call. If there is no such callee any
        // more, or it is somebody else, the camera is left alone.
        const MemberPtr doubleCallee = now->getDoubleCalleeMember();
        if (!doubleCallee || doubleCallee->uid != callee->uid) return;
        auto manage = ZelkMeetingModuleCenter::shared().read<ZelkMeetingManageService>();
        if (!manage) {
          MeetingLog::waring(kNotifyTag, MeetingContext::join,
                             "mute callee after join: no manage service, camera left on");
          return;
        }
        MeetingLog::info(kNotifyTag, MeetingContext::join,
                         "mute callee after join, send mute action: " +
                             std::to_string(callee->uid));
        manage->muteVideo(callee, false);
      });
}

// Given to the gallery cache as the step to run after a delayed removal. It captures nothing and
// looks the service up when called, so it does nothing once the service is gone.
void notifyNotInMembersAgain() {
  if (auto service = ZelkMeetingModuleCenter::shared().conferenceServiceOrNull())
    service->notifyNotInMemberChanged();
}

}  // namespace

// The current conference's own cid passes whatever the scene and type. For any other cid live
// scenes are refused and only video gets through: an audio notify for cid 8 is refused while the
// current cid is 5, but accepted while it is 8. A missing scene is not refused. A cid of 0 would
// match a conference that has no cid yet, so the leave and cancel handlers test for 0 first.
bool ZelkConferenceService::_supportConf(std::optional<MultimediaScene> scene, MediaType mediaType,
                                         int64_t cid) const {
  if (currentConf && currentConf->cid == cid) return true;
  if (scene == MultimediaScene::live || scene == MultimediaScene::prepareLive) return false;
  if (mediaType != MediaType::video) return false;
  return true;
}

// Both flags fall together. A leave, cancel or reject notify clears them before its handler looks
// at whom or which conference it is about, and the next member refresh sets the first one again.
void ZelkConferenceService::_updateSmartRecordForAutoState() {
  smartRecordForGetMember = false;
  smartRecordForSDKConnect = false;
}

void ZelkConferenceService::resetAnotherIncomingCall(bool isCreateAIO) {
  MeetingLog::info(kNotifyTag, MeetingContext::incoming,
                   "resetAnotherIncomingCall：currentConf = " +
                       std::to_string(currentConf ? currentConf->cid : 0) + "，secondConference = " +
                       std::to_string(secondConference ? secondConference->cid : 0));
  if (!secondConference) return;
  // Listeners are told before the reset, because they may be handed the raw pointer of the
  // conference that is about to be released; it is meant for use during the call only. Without
  // isCreateAIO they get null.
  notifyIncomingAnotherCallCancelled(isCreateAIO ? secondConference.get() : nullptr);
  secondConference.reset();
}

// Splits by sender once the blue bar and the waiting room have been served. A conference created
// by somebody else goes to handleCreateNotify; one of the user's own is followed further only if
// it was created on "mac".
void ZelkConferenceService::onCreateNotify(const MultimediaCreateNotify& notify) {
  if (!_supportConf(std::nullopt, notify.mediaType, notify.cid)) return;
  BlueBarParams bar;
  bar.senderUid = notify.uid;
  bar.callType = notify.callType;
  bar.confName = notify.confName;
  bar.encrypt = notify.encrypt;
  bar.meeting = notify.meeting;
  bar.mediaType = mediaTypeInt(notify.mediaType);
  bar.plat = notify.plat;
  _updateBlueBarStatus("create", notify.cid, bar);
  processCreateNotifyInWaitingRoom(notify);
  if (notify.uid == selfUid()) {
    if (notify.plat != "mac") return;
  } else {
    handleCreateNotify(notify);
    return;
  }
  // The user's own meeting goes to the ongoing state at once. A call only reports the member
  // status here and becomes ongoing in onJoinNotify.
  if (notify.meeting) {
    // The conference may have been set up before its cid was known. One that is already set is not
    // overwritten.
    if (currentConf->cid == 0) currentConf->cid = notify.cid;
    engine::detach(enterOngoingState());
  } else {
    MeetingLog::info(kNotifyTag, MeetingContext::create,
                     "create video call successed, so begin reportCurrentMemberStatus");
    if (auto manage = ZelkMeetingModuleCenter::shared().read<ZelkMeetingManageService>()) {
      manage->reportCurrentMemberStatus();
    } else {
      MeetingLog::waring(kNotifyTag, MeetingContext::create,
                         "no manage service: the member status was not reported");
    }
  }
}

// Tells three cases apart. A join to the current conference adds the member, unless it is the user
// joining from another client, which ends the conference on this one. A join to another conference
// only concerns the ring and the second incoming call.
void ZelkConferenceService::onJoinNotify(const MultimediaJoinNotify& notify) {
  const MediaType mediaType = joinMediaType(notify.mediaTypeCode);
  if (!_supportConf(notify.scene, mediaType, notify.cid)) return;
  BlueBarParams bar;
  bar.totalNumber = notify.allUserNum;
  bar.aliveNumber = notify.aliveNum;
  bar.senderUid = notify.uid;
  bar.callType = parseValue<ConferenceCallType>(notify.callTypeCode);
  bar.meeting = notify.meeting != 0;
  bar.mediaType = mediaTypeInt(mediaType);
  bar.plat = notify.plat;
  _updateBlueBarStatus("join", notify.cid, bar);
  processJoinNotifyInWaitingRoom(notify);
  MeetingLog::info(kNotifyTag, MeetingContext::join,
                   "=== onJoinNotify cid = " + std::to_string(notify.cid) + " currentConf cid = " +
                       std::to_string(currentConf->cid) + " isSelfJoinedNotify = " +
                       (notify.isSelfJoinedNotify() ? "true" : "false"));
  // A notify without a uid still reaches the blue bar and the waiting room, but there is no member
  // to change.
  if (notify.uid == 0) return;
  // A shared copy, because the detached task below still reads the notify after this method has
  // returned and the caller's reference may be gone.
  auto held = std::make_shared<const MultimediaJoinNotify>(notify);
  if (notify.statusSeq > 0 && !statusSeqInterceptor->userInCallStatusOpAvailable(held)) return;
  const bool otherClient = fromMyOtherClient(notify.uid, notify.plat.value_or("unknow"));
  if (notify.cid == currentConf->cid && !otherClient) {
    engine::detach([](ZelkConferenceService* self,
                      std::shared_ptr<const MultimediaJoinNotify> n) -> QCoro::Task<void> {
      // Taken once and kept for the whole task, so the steps before the wait and the name lookup
      // work on the same conference.
      auto conference = self->currentConf;
      self->_checkAndDoRingStop(n->cid, n->uid);
      MemberPtr member = conference->getMember(n->uid, n->member);
      // plat and version must be in place before turnOldCalleeCameraOff is called, since it reads
      // both to choose the delay and to judge the age of the client.
      if (n->member) {
        member->plat = n->member->plat;
        member->version = n->member->version;
      }
      turnOldCalleeCameraOff(*conference, member);
      // On the inviter's side a join moves the conference to the ongoing state; later joins find
      // it ongoing and skip this.
      if (conference->inviter && conference->inviter->uid == selfUid() &&
          conference->clientStatus() != ConfClientStatus::onGoing) {
        engine::detach(self->enterOngoingState());
      }
      member->personType = n->member ? n->member->personType : MeetingPersonType::unknown;
      // Status, anonymity and join time are set before _addJoinedMember, whose notifies let
      // listeners read them.
      member->setStatus(ConfMemberStatus::inCall);
      member->isAnonymous = n->anonymous;
      // A member who joins again gets a new time, whereas a member refresh keeps a time that is
      // already set.
      member->joinTimestamp = engine::now();
      if (member->uid != selfUid()) {
        member->cancelRingingTimer();
        // Its pending step still runs; it only finds the member gone.
        std::erase(*conference->galleryCache.pendingRemoval, member);
      }
      if (!conference->getMemberById(n->uid)) conference->addConfAllMember(member);
      conference->removeSuggestMeetingRoom(member);
      self->_addJoinedMember(member);
      // The tip has to wait for the name lookup: it is built from displayName, and a plain member
      // with an empty name gets no tip at all.
      auto update = self->updateConfMembers(conference, {}, {member}, {});
      co_await std::move(update);
      self->_showNotifyTip(member, NotifyTipKind::join, n->keepalive == 1);
    }(this, held));
    return;
  }
  if (notify.cid == currentConf->cid && otherClient) {
    engine::detach(handleConferenceEndState(302, "onJoinNotify", true, notify.keepalive));
    return;
  }
  // From here on the notify is about another conference. If the user answered it on another
  // client, its incoming call and the alert are taken away; the ring stop is asked for in either
  // case.
  if (otherClient) {
    if (secondConference && secondConference->cid == notify.cid) resetAnotherIncomingCall();
    notifyDisMissAlertDialog();
  }
  _checkAndDoRingStop(notify.cid, notify.uid);
}

// Handles, in this order, an emptied conference, the user's leave on another client, the user's
// leave here and the leave of another member. The last two concern the current conference only.
void ZelkConferenceService::onLeaveNotify(const MultimediaLeaveNotify& notify) {
  const MediaType mediaType = joinMediaType(notify.mediaTypeCode);
  if (notify.cid == 0 || !_supportConf(notify.scene, mediaType, notify.cid)) return;
  _updateSmartRecordForAutoState();
  BlueBarParams bar;
  bar.totalNumber = notify.allUserNum;
  bar.aliveNumber = notify.aliveNum;
  bar.senderUid = notify.uid;
  bar.mediaType = mediaTypeInt(mediaType);
  bar.callType = notify.callType;
  _updateBlueBarStatus("leave", notify.cid, bar);
  auto held = std::make_shared<const MultimediaLeaveNotify>(notify);
  if (notify.statusSeq > 0 && !statusSeqInterceptor->userInCallStatusOpAvailable(held)) return;
  // Nobody is left in that conference, so its incoming call, the alert and its ring go, whether or
  // not it is the current one.
  if (notify.aliveNum == 0) {
    if (secondConference && secondConference->cid == notify.cid) resetAnotherIncomingCall();
    notifyDisMissAlertDialog();
    _checkAndDoRingStop(notify.cid);
  }
  const bool current = notify.cid == currentConf->cid;
  if (fromMyOtherClient(notify.uid, notify.plat.value_or("")) && current) {
    engine::detach(handleConferenceEndState(303, "onLeaveNotify", true, notify.keepalive));
    return;
  }
  if (!current) return;
  if (notify.uid == selfUid()) {
    switch (notify.reason) {
      case 10:
      case 12:
      case 14:
      case 17:
      case 18:
      case 19:
        // Must run before handleConferenceEndState, which is passed the disconnectCause that the
        // reason leads to.
        setConfHangupCause(currentConf.get(), notify.reason);
        hangupReport(notify.reason, -1, std::nullopt);
        engine::detach(handleConferenceEndState(currentConf->disconnectCause, "onLeaveNotify1"));
        return;
      // This reason leaves the conference open, whatever keepalive and aliveNum say.
      case 15:
        return;
      default:
        // With keepalive 1 the leave is only reported and the conference stays open. Without it
        // the end code depends on who remains: an aliveNum of 3 ends with 2, an aliveNum of 0 with
        // 1.
        if (notify.keepalive == 1) {
          setLeaveNotifyReport();
          return;
        }
        if (notify.aliveNum != 0) {
          engine::detach(handleConferenceEndState(2, "onLeaveNotify3"));
        } else {
          engine::detach(handleConferenceEndState(1, "onLeaveNotify2"));
        }
        return;
    }
  }
  // For another member a leave with keepalive 1 changes nothing: the member keeps its status and
  // its place in the lists.
  if (notify.keepalive == 1) return;
  MemberPtr member = currentConf->getMemberById(notify.uid);
  // Only logged and not returned from here, because with nobody left the conference has to end
  // even if the one who left is unknown. The return for an unknown member follows inside the other
  // branch.
  if (!member) {
    MeetingLog::error(kNotifyTag, MeetingContext::end,
                      "member list not contain uid " + std::to_string(notify.uid));
  }
  if (notify.aliveNum != 0) {
    if (!member) return;
    member->setStatus(ConfMemberStatus::leave);
    // Anonymous and web members disappear from the map and the joined list, while all others move
    // to the not-in list and lose the host flag. After the erase, the local pointer still holds
    // the member for the list change and the tip.
    if (member->isAnonymous || member->isWebIM()) {
      currentConf->allMembersMap.erase(member->uid);
      _removeJoinedMember(member);
    } else {
      member->isHost = false;
      _addNotInMember(member);
    }
    _showNotifyTip(member, NotifyTipKind::leave);
  } else {
    engine::detach(handleConferenceEndState(73, "_handleLeaveNotifyMulti"));
  }
}

void ZelkConferenceService::onCancelNotify(const MultimediaCancelNotify& notify) {
  if (notify.cid == 0 || !_supportConf(notify.scene, notify.mediaType, notify.cid)) return;
  _updateSmartRecordForAutoState();
  BlueBarParams bar;
  bar.senderUid = notify.uid;
  bar.meeting = notify.meeting != 0;
  bar.mediaType = mediaTypeInt(notify.mediaType);
  bar.callType = notify.callType;
  _updateBlueBarStatus("cancel", notify.cid, bar);
  if (notify.cid == currentConf->cid) {
    // A cancel does not end a two-party call to a telephone. The blue bar has been updated by
    // then; the conference, the alert and the ring stay as they are.
    if (isPstnDoubleCall(*currentConf)) return;
    // Sets the disconnectCause that the next line passes on, so the order matters.
    setConfCancelNotifyCause(currentConf.get(), notify);
    engine::detach(handleConferenceEndState(currentConf->disconnectCause, "_handleCancelNotifyMulti"));
    return;
  }
  // With true the listeners get the cancelled conference itself; after a join, leave or reject
  // they get null.
  if (secondConference && secondConference->cid == notify.cid) resetAnotherIncomingCall(true);
  notifyDisMissAlertDialog();
  _checkAndDoRingStop(notify.cid);
}

// A reject by the user, on another client or on this one once the conference has started, ends it.
// A reject by somebody else changes that member's status, and ends a call the user placed when
// nobody else is waiting or in it.
void ZelkConferenceService::onRejectNotify(const MultimediaRejectNotify& notify) {
  _updateSmartRecordForAutoState();
  BlueBarParams bar;
  bar.senderUid = notify.uid;
  bar.callType = notify.confType;
  bar.meeting = notify.meeting != 0;
  _updateBlueBarStatus("reject", notify.cid, bar);
  const bool otherClient = fromMyOtherClient(notify.uid, notify.plat);
  // For another conference the incoming call and the alert go only if the user rejected it on
  // another client. A reject by somebody else leaves them, and just the ring stop is asked for.
  if (notify.cid != currentConf->cid) {
    if (otherClient) {
      if (secondConference && secondConference->cid == notify.cid) resetAnotherIncomingCall();
      notifyDisMissAlertDialog();
    }
    _checkAndDoRingStop(notify.cid);
    return;
  }
  if (otherClient) {
    setConfRejectCauseFromMyOtherClient(currentConf.get());
    setRejectReport(notify);
    engine::detach(
        handleConferenceEndState(currentConf->disconnectCause, "onRejectNotify1", true));
    return;
  }
  if (notify.uid == selfUid() && currentConf->isStarted()) {
    setConfRejectCause(currentConf.get(), notify.reason);
    setRejectReport(notify);
    engine::detach(handleConferenceEndState(currentConf->disconnectCause, "onRejectNotify2"));
    return;
  }
  auto held = std::make_shared<const MultimediaRejectNotify>(notify);
  if (notify.statusSeq > 0 && !statusSeqInterceptor->userInCallStatusOpAvailable(held)) return;
  // An unknown uid skips the status change and the tip, but the check below for anyone left still
  // runs.
  if (MemberPtr member = currentConf->getMemberById(notify.uid)) {
    member->cancelRingingTimer();
    // Timeout and low version count as no response and inPSTN as busy. Everything else, unknown
    // included, is a plain reject: a reason of 20 ends up there.
    const auto reason = rejectReason(notify.reason);
    if (reason == MemberRejectReason::timeout || reason == MemberRejectReason::lowVersion) {
      member->setStatus(ConfMemberStatus::noResponse);
    } else if (reason == MemberRejectReason::inPSTN) {
      member->setStatus(ConfMemberStatus::busy);
    } else {
      member->setStatus(ConfMemberStatus::reject);
    }
    // The same delayed removal from the gallery that startMemberRinging begins when a ring goes
    // unanswered. The status is set first, so the notify that follows already shows it.
    currentConf->galleryCache.startDelayRemoveMemberTimer(member, currentConf->videoLayoutMode,
                                                          notifyNotInMembersAgain);
    notifyNotInMemberChanged();
    _showNotifyTip(member, NotifyTipKind::reject);
  }
  // A meeting goes on when people reject; only a call can end through the check below, and only on
  // the side of the inviter.
  if (currentConf->isMeeting) return;
  if (currentConf->inviter && currentConf->inviter->uid == selfUid()) {
    const int64_t self = selfUid();
    // Counts on the status set above. With two callees, one rejecting while the other is waiting
    // keeps the call open; when the second rejects too, neither waiting nor inCall is left and the
    // call ends.
    const bool anyoneLeft = std::any_of(
        currentConf->allMembersMap.begin(), currentConf->allMembersMap.end(), [&](const auto& e) {
          const auto& m = e.second;
          return m->uid != self && (m->status() == ConfMemberStatus::waiting ||
                                    m->status() == ConfMemberStatus::inCall);
        });
    if (!anyoneLeft) {
      setConfRejectNotifyMultiCause(currentConf.get(), notify);
      setRejectReport(notify);
      engine::detach(
          handleConferenceEndState(currentConf->disconnectCause, "_handleRejectNotifyMulti"));
    }
  }
}

void ZelkConferenceService::onAddMemberNotify(const MultimediaAddMemberNotify& notify) {
  if (!_supportConf(notify.scene, notify.mediaType, notify.cid)) return;
  BlueBarParams bar;
  bar.totalNumber = notify.allUserNum;
  bar.aliveNumber = notify.aliveNum;
  bar.senderUid = notify.uid;
  bar.mediaType = mediaTypeInt(notify.mediaType);
  bar.confName = notify.confName;
  bar.meeting = notify.meeting;
  bar.callType = notify.callType;
  bar.encrypt = notify.encrypt;
  bar.beginTime = notify.beginTime;
  for (const auto& m : notify.memberSet) bar.addedMembers.push_back(m->uid);
  // The blue bar is updated before the return below, so members added from another client still
  // show up there.
  _updateBlueBarStatus("addMember", notify.cid, bar);
  // The user's own meeting, added to from another client, is no call here.
  if (notify.uid == selfUid() && notify.meeting && notify.plat != "mac") return;
  handleAddMemberNotify(notify);
}

// Shows a short text made of name, verb and kind of conference. There is no tip without a current
// cid, while the user is being called or is still joining, for the user's own actions, or for a
// member without a name. keepAlive silences joins only.
void ZelkConferenceService::_showNotifyTip(const MemberPtr& member, NotifyTipKind tipKind,
                                           bool keepAlive) {
  const bool join = tipKind == NotifyTipKind::join;
  const bool reject = tipKind == NotifyTipKind::reject;
  if (!currentConf || currentConf->cid == 0) return;
  const auto status = currentConf->clientStatus();
  if (status == ConfClientStatus::incoming || status == ConfClientStatus::joining) return;
  if (join && keepAlive) return;
  if (member->uid == selfUid()) return;
  const S s;
  // The suffixes are tried in order, so an anonymous member who also came by web or telephone gets
  // just the first one.
  std::string name = member->displayName;
  if (member->isAnonymous) {
    name += " (" + s.common_temporary_user() + ")";
  } else if (member->isWebIM()) {
    name += " (" + s.conf_web_participant() + ")";
  } else if (member->isPstnMember()) {
    name += " (" + s.conf_phone_participant() + ")";
  }
  const MemberPtr& self = currentConf->currentMember();
  // In an interview a user who is not staff, or whose own member is not found, sees staff under a
  // common title. It replaces the name and suffix built above; with two interviewers the second
  // one's title ends in its orderTag, with a single one there is no number.
  if (currentConf->meetingSource == MeetingSource::interview &&
      (!self || self->personType != MeetingPersonType::staff) &&
      member->personType == MeetingPersonType::staff) {
    name = s.video_Interviewer();
    if (currentConf->interviewerCount > 1) name += std::to_string(member->orderTag);
  }
  // A suffix alone makes the name non-empty, so a web or phone participant without a displayName
  // still gets a tip.
  if (name.empty()) return;
  std::string kind = currentConf->isMeeting ? s.video_conference() : s.video_call();
  // Works byte by byte. The lambda takes an unsigned char because std::tolower is undefined for
  // negative values, which bytes of UTF-8 text can be where char is signed.
  std::transform(kind.begin(), kind.end(), kind.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const std::string verb = join ? s.conf_joined() : reject ? s.conf_reject_join() : s.conf_leaved();
  // No space is put between verb and kind, so a language that needs one must carry it at the end
  // of its verb text.
  notifyConferenceShowCustomToast(name + " " + verb + kind);
}
