// The conference service's handling of the management notifies: what a host
// or co-host changed reaches the current conference, its listeners, the RTC
// engine, the host and the user.
#include <algorithm>

#include "app/l10n/s.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_wrapper.h"
#include "app/meeting/flows/interviewer_camera_guide_service.h"
#include "app/meeting/model/config/voip_config.h"
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/service/zelk_conference_service.h"
#include "app/meeting/service/zelk_meeting_toast_manager.h"
#include "app/services/toast_util.h"
#include "platform/engine/uncaught_errors.h"

namespace {

constexpr const char* kManageTag = "ConferenceService";
using A = MultimediaManageAction;

int64_t selfUid() { return MeetingUserDirectory::current().currentUid(); }

// Matches by uid and not by pointer, because one member can be represented by two record objects.
// Only the first match goes, and the result lets callers stay silent when nothing was removed. The
// member must not be null; both callers test that first.
bool eraseMember(std::vector<MemberPtr>& list, const MemberPtr& member) {
  auto it = std::find_if(list.begin(), list.end(),
                         [&](const MemberPtr& m) { return m && m->uid == member->uid; });
  if (it == list.end()) return false;
  list.erase(it);
  return true;
}

bool isLiveScene(std::optional<MultimediaScene> scene) {
  return scene == MultimediaScene::live || scene == MultimediaScene::prepareLive;
}

bool managesSelf(const MultimediaManageNotify& notify) {
  const int64_t me = selfUid();
  return std::any_of(notify.memberSet.begin(), notify.memberSet.end(),
                     [me](const MultimediaMember& m) { return m.uid == me; });
}

}  // namespace

// Returns the uids whose change is still current, so that a notify arriving late can't undo a
// newer one. Without a positive statusSeq or without an action there is nothing to compare, and
// the whole member set passes. For microphone, camera and removal actions statusSeqInterceptor
// judges each uid on its own: with members 7 and 8, and 8 judged outdated, the result is just 7.
std::vector<int64_t> ZelkConferenceService::currentManagedMembers(
    const MultimediaManageNotify& notify) {
  std::vector<int64_t> out;
  for (const auto& m : notify.memberSet) out.push_back(m.uid);
  const int64_t seq = notify.statusSeq.value_or(0);
  if (seq <= 0 || !notify.action) return out;
  const A action = *notify.action;
  auto& interceptor = *statusSeqInterceptor;
  // A host transfer stands or falls as a whole: the first uid is the new host, and an empty result
  // tells onManageNotify to stop.
  if (action == A::trans_admin) {
    if (out.empty() || !interceptor.transAdminOpAvailable(notify.cid, out[0], seq)) return {};
    return out;
  }
  std::vector<int64_t> kept;
  auto held = std::make_shared<const MultimediaManageNotify>(notify);
  for (int64_t uid : out) {
    // Stays true for actions that no branch below handles, so set_co_admin, for instance, keeps
    // its full member set even with a sequence number.
    bool current = true;
    if (action == A::mute || action == A::unmute) {
      current = interceptor.micStatusNotifyAvailable(
          notify.cid, uid, seq, action == A::mute ? DeviceState::closeByAdmin : DeviceState::open);
    } else if (action == A::mute_video || action == A::unmute_video) {
      current = interceptor.cameraStatusNotifyAvailable(
          notify.cid, uid, seq,
          action == A::mute_video ? DeviceState::closeByAdmin : DeviceState::open);
    } else if (action == A::remove_member) {
      current = interceptor.userOpNotifyIsAvailable(notify.cid, uid, seq, held);
    }
    if (current) kept.push_back(uid);
  }
  return kept;
}

void ZelkConferenceService::_removeNotInMember(const MemberPtr& member) {
  // A member who wasn't on the list causes no notify, so remove_member can call this helper
  // without knowing where the member sits.
  if (!currentConf || !member || !eraseMember(currentConf->notJoinedMembers, member)) return;
  notifyNotInMemberChanged();
  InterviewerCameraGuideService::handleInterviewMember(currentConf);
}

void ZelkConferenceService::_removeGroupMember(const MemberPtr& member) {
  if (!currentConf || !member || !eraseMember(currentConf->groupMembers, member)) return;
  notifyGroupMemberChanged();
}

// Applies one management notify. The blue bar is updated first, then a notify for another
// conference is cut down to stopping an incoming call, and one for the current conference is
// filtered by currentManagedMembers and applied by action. Cases that break go on to the common
// tail; a return skips it.
void ZelkConferenceService::onManageNotify(const MultimediaManageNotify& notify) {
  if (!currentConf) return;
  const bool current = notify.cid == currentConf->cid;
  if (!current && isLiveScene(notify.scene)) return;

  BlueBarParams bar;
  bar.totalNumber = notify.allUserNum;
  bar.aliveNumber = notify.aliveNum;
  bar.senderUid = notify.uid;
  bar.meeting = notify.meeting;
  bar.callType = notify.callType;
  bar.confName = notify.confName;
  bar.toUid = notify.toUid;
  bar.manageAction = notify.action ? wireValue(*notify.action) : wireValue(A::unknown);
  for (const auto& m : notify.memberSet) bar.managedMembers.push_back(m.uid);
  _updateBlueBarStatus("manage", notify.cid, bar);

  const A action = notify.action.value_or(A::unknown);
  if (!current) {
    if (action != A::cancel_add && action != A::remove_member) return;
    if (secondConference && secondConference->cid == notify.cid && managesSelf(notify))
      resetAnotherIncomingCall();
    notifyDisMissAlertDialog();
    _checkAndDoRingStop(notify.cid);
    return;
  }

  Conference& conf = *currentConf;
  // conf is a plain reference, so this shared pointer keeps the object alive if a call below
  // resets currentConf. cancelConference receives it as well.
  const std::shared_ptr<Conference> held = currentConf;
  const std::vector<int64_t> managed = currentManagedMembers(notify);
  std::string uids;
  for (int64_t uid : managed) uids += (uids.empty() ? "" : ",") + std::to_string(uid);
  MeetingLog::info(kManageTag, MeetingContext::manage,
                   "onManageNotify action:" + wireValue(action) + " members:" + uids);
  const int64_t me = selfUid();
  auto& rtc = ZelkTeklSdkWrapper::instance();
  const S s;
  // The records of the managed members; the user's own record is the
  // current member, and the member map's entry when that is another object.
  auto membersOf = [&](const std::vector<int64_t>& uids) {
    std::vector<MemberPtr> out;
    for (int64_t uid : uids) {
      MemberPtr listed = conf.getMemberById(uid);
      // The own record comes first, so records[0] is the current member whenever the user is
      // managed and has one, and both objects get the same change.
      if (uid == me && conf.currentMember()) {
        out.push_back(conf.currentMember());
        if (listed && listed != conf.currentMember()) out.push_back(listed);
      } else if (listed) {
        out.push_back(listed);
      }
    }
    return out;
  };

  switch (action) {
    case A::mute:
    case A::unmute: {
      const bool mute = action == A::mute;
      for (int64_t uid : managed) {
        const auto records = membersOf({uid});
        if (records.empty()) continue;
        // A microphone the member closed itself is the member's own choice.
        if (records[0]->micState != (mute ? DeviceState::open : DeviceState::closeByAdmin))
          continue;
        for (const MemberPtr& r : records) {
          r->micState = mute ? DeviceState::closeByAdmin : DeviceState::open;
          if (mute) r->isSpeaking.setValue(false);
        }
        const MemberPtr& member = records[0];
        if (uid == me) {
          // Only the user's own change drives the engine; for others the record and the notify are
          // enough.
          engine::detach(rtc.sdkAudioSetMute(mute));
          // The toast is for a change made by someone else while the user is in the call; muting
          // oneself shows nothing.
          if (notify.uid != me && member->status() == ConfMemberStatus::inCall)
            ToastUtil::showNativeToast(
                mute ? s.video_you_have_been_muted() : s.video_your_mute_status_is_canceled(),
                false, 0);
          conf.traceReport.logMicType(member->micState);
        }
        notifyConferenceMemberChanged(conf, member);
      }
      break;
    }
    case A::mute_video:
    case A::unmute_video: {
      const bool mute = action == A::mute_video;
      for (int64_t uid : managed) {
        const auto records = membersOf({uid});
        if (records.empty()) continue;
        const MemberPtr& member = records[0];
        // Same rule as for the microphone: mute needs an open camera and unmute one closed by the
        // host, so a repeated mute_video finds closeByAdmin and changes nothing.
        if (member->camState == (mute ? DeviceState::open : DeviceState::closeByAdmin)) {
          for (const MemberPtr& r : records)
            r->camState = mute ? DeviceState::closeByAdmin : DeviceState::open;
          if (uid == me) engine::detach(mute ? rtc.stopLocalPreview() : rtc.startLocalPreview());
          notifyConferenceMemberChanged(conf, member, member->camState);
        }
        // Outside the state test, so the requested state is traced even when the camera didn't
        // change.
        if (uid == me)
          conf.traceReport.logCameraType(mute ? DeviceState::closeByAdmin : DeviceState::open);
      }
      break;
    }
    case A::trans_meeting:
      if (!conf.confName || conf.confName->empty()) conf.confName = notify.confName;
      conf.isMeeting = true;
      notifyConferenceMeetingChanged();
      break;
    case A::trans_admin: {
      if (managed.empty()) return;  // stale: not even the tail runs
      MemberPtr host;
      std::vector<MemberPtr> joined = conf.joinedMembers;
      // The current member is added to this copy so that its own record gets the host flag even if
      // joinedMembers holds another object or lacks the user.
      if (conf.currentMember()) joined.push_back(conf.currentMember());
      for (const MemberPtr& m : joined) {
        if (!m) continue;
        // Each joined record is rewritten, which clears the previous host in the same pass: if 5
        // was host and managed[0] is 9, then 5 turns false and 9 true.
        m->isHost = m->uid == managed[0];
        if (m->isHost && (!host || m == conf.currentMember())) host = m;
      }
      if (host) {
        conf.hostMember = host;
        // The test on the new host comes before the test on the sender, so a user who is both
        // reads the text for becoming host.
        ZelkMeetingToastManager::show(
            host->uid == me    ? s.conf_video_trans_be_admin_self()
            : notify.uid == me ? s.conf_video_trans_be_admin_suc()
                               : s.conf_video_trans_be_admin_others(host->_getShowName()));
        notifyConferenceAdminChanged(conf, host);
      }
      break;
    }
    case A::set_co_admin:
    case A::remove_co_admin: {
      const bool on = action == A::set_co_admin;
      for (int64_t uid : managed) {
        const auto records = membersOf({uid});
        if (records.empty()) continue;
        for (const MemberPtr& r : records) r->isCohost = on;
        notifyConferenceMemberChanged(conf, records[0], std::nullopt, std::nullopt, on);
      }
      ZelkMeetingToastManager::showManageCoAdminToast(notify, on, conf);
      break;
    }
    case A::remove_member:
      for (int64_t uid : managed) {
        if (uid == me) {
          // The flag is shared with the kickByOthers case of teklSDKCallStateChanged: whichever
          // arrives first announces the removal, and the other one doesn't repeat it.
          if (!conf.isRemovedMe) {
            notifySelfRemoveFromConference();
            conf.isRemovedMe = true;
          }
          setConfManageNotifyRemoveMeCause(&conf);
          engine::detach(endLocalConference("onManageNotify remove_member"));
          break;  // the members after the user stay as they are
        }
        // Looked up before the map entry is erased, because the list helpers below still need the
        // record.
        MemberPtr member = conf.getMemberById(uid);
        if (!member) continue;
        conf.allMembersMap.erase(uid);
        _removeNotInMember(member);
        _removeJoinedMember(member);
        _removeGroupMember(member);
        ++conf.traceReport.kickOutCount;
      }
      break;
    case A::lock_conf:
    case A::unlock_conf:
      conf.locked = action == A::lock_conf;
      notifyConferenceLockConfChanged();
      notifyConferenceShowCustomToast(conf.locked ? s.meeting_is_locked()
                                                  : s.meeting_is_unlocked());
      break;
    case A::set_mute_level:
      if (notify.muteLevel) conf.muteLevel = *notify.muteLevel;
      notifyConferenceMuteLevelChanged();
      break;
    case A::cancel_add: {
      setCancelCntReport();
      bool cancelledForMe = false;
      // Walks the raw member set because the result code sits there and not in the uid list; a
      // member whose cancel didn't succeed keeps its status.
      for (const auto& m : notify.memberSet) {
        if (m.code != MultimediaMemberCode::success) continue;
        if (m.uid == me) {
          cancelledForMe = true;
          break;
        }
        if (MemberPtr member = conf.getMemberById(m.uid))
          member->setStatus(ConfMemberStatus::noResponse);
      }
      notifyNotInMemberChanged();
      if (cancelledForMe) {
        setConfManageNotifyCancelCallMeCause(&conf);
        engine::detach(handleConferenceEndState(conf.disconnectCause, "onManageNotify cancel_add"));
      }
      // A caller whose invitations are all gone has nobody to wait for. If the user called 7 and 8
      // and both cancels succeed, both become noResponse and the conference is cancelled; if 8 is
      // still waiting, it goes on. Meetings and ongoing conferences are exempt.
      if (conf.inviter && conf.inviter->uid == me && !conf.isMeeting &&
          conf.clientStatus() != ConfClientStatus::onGoing) {
        const bool anyoneLeft = std::any_of(
            conf.allMembersMap.begin(), conf.allMembersMap.end(), [me](const auto& entry) {
              const MemberPtr& m = entry.second;
              return m->uid != me && (m->status() == ConfMemberStatus::waiting ||
                                      m->status() == ConfMemberStatus::inCall);
            });
        if (!anyoneLeft) engine::detach(cancelConference(held));
      }
      break;
    }
    case A::start_watermark:
    case A::stop_watermark:
      conf.isOpenWatermark = action == A::start_watermark;
      notifyConferenceWaterMarkChanged(conf, conf.isOpenWatermark);
      break;
    case A::trans_pstn:
      if (notify.uid == me) _runCreateTimeoutTimer(VoipConfig::pstnOutcomingTimeout);
      break;
    case A::start_aigc:
      if ((!conf.confName || conf.confName->empty()) && notify.confName)
        conf.confName = notify.confName;
      // A missing meeting flag counts as false, and the conference can only turn into a meeting
      // here, never back.
      if (!conf.isMeeting && notify.meeting.value_or(false)) {
        conf.isMeeting = true;
        notifyConferenceMeetingChanged();
      }
      break;
    default:
      break;
  }
  // Common tail of each action that leaves the switch by break, including unknown ones, so the
  // interview order and the joined list follow whatever changed above.
  conf.handleInterviewOrderTag();
  notifyJoinedMemberChanged();
}
