// Which members a management request covers, which action it carries, and
// which edits stay local.
#include <algorithm>

#include "app/l10n/s.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/service/zelk_conference_service.h"
#include "app/meeting/service/zelk_meeting_manage_service.h"
#include "app/meeting/service/zelk_meeting_module_center.h"
#include "app/meeting/service/zelk_meeting_toast_manager.h"
#include "app/meeting/service/zelk_meeting_video_service.h"

namespace {

constexpr const char* kTag = ZelkMeetingManageService::kTag;
using A = MultimediaManageAction;

bool holds(const std::vector<MemberPtr>& list, const MemberPtr& member) {
  return std::any_of(list.begin(), list.end(),
                     [&](const MemberPtr& m) { return m && m->uid == member->uid; });
}

// The meeting the actions work on. After an end the current conference is an ended one or
// the placeholder left in its place, and either counts as no meeting: a late menu action
// must not send, toast or pin anything.
std::shared_ptr<Conference> meetingConf() {
  auto conf = ZelkMeetingManageService::currentConf();
  return conf && !conf->isPlaceholderConf && !conf->isDisconnected() ? conf : nullptr;
}

// The joined members other than the user, neither host nor co-host, whose
// microphone is in `state`.
std::vector<MemberPtr> othersWithMic(const Conference& conf, DeviceState state) {
  std::vector<MemberPtr> out;
  const auto& me = conf.currentMember();
  for (const auto& m : conf.joinedMembers) {
    if (!m || (me && m->uid == me->uid) || m->isHost || m->isCohost) continue;
    if (m->micState == state) out.push_back(m);
  }
  return out;
}

}  // namespace

void ZelkMeetingManageService::changeLockState(bool isLocked) {
  if (!meetingConf()) return;
  manageConference(isLocked ? A::unlock_conf : A::lock_conf, {});
}

void ZelkMeetingManageService::muteAllMembers() {
  auto conf = meetingConf();
  if (!conf) return;
  auto members = othersWithMic(*conf, DeviceState::open);
  MeetingLog::info(kTag, MeetingContext::manage,
                   "muteAllMembers memberLength:" + std::to_string(members.size()) +
                       " joinedLength:" + std::to_string(conf->joinedMembers.size()));
  if (members.empty()) {
    ZelkMeetingToastManager::show(S().mute_all_success());
    return;
  }
  manageConference(A::mute_all, std::move(members));
}

void ZelkMeetingManageService::unMuteAllMembers() {
  auto conf = meetingConf();
  if (!conf) return;
  // Members who closed their microphone themselves stay muted.
  auto members = othersWithMic(*conf, DeviceState::closeByAdmin);
  MeetingLog::info(kTag, MeetingContext::manage,
                   "unMuteAllMembers memberLength:" + std::to_string(members.size()) +
                       " joinedLength:" + std::to_string(conf->joinedMembers.size()));
  if (members.empty()) {
    ZelkMeetingToastManager::show(S().unmute_all_success());
    return;
  }
  manageConference(A::unmute_all, std::move(members));
}

void ZelkMeetingManageService::cancelCall(const MemberPtr& member) {
  if (!meetingConf() || !member) return;
  manageConference(A::cancel_add, {member});
}

void ZelkMeetingManageService::changeMemberName(const std::string& name) {
  if (!meetingConf()) return;
  _reportStatus(A::customize_name, name);
}

void ZelkMeetingManageService::removeMember(const MemberPtr& member) {
  auto conf = meetingConf();
  if (!conf || !member) return;
  auto& service = conferenceService();
  // A meeting-room device still waiting to join was never in the meeting:
  // only the list of those not in it changes, and its listeners hear it.
  if (member->status() == ConfMemberStatus::waitingJoin && member->roomInfo) {
    // That very record: devices still waiting share uid 0, so a uid would take
    // every other waiting room off the list with it.
    auto& waiting = conf->notJoinedMembers;
    if (auto it = std::find(waiting.begin(), waiting.end(), member); it != waiting.end()) {
      waiting.erase(it);
    }
    service.notifyNotInMemberChanged();
    return;
  }
  if (holds(conf->groupMembers, member)) {
    service._removeGroupMember(member);
    return;
  }
  manageConference(A::remove_member, {member});
}

void ZelkMeetingManageService::changeCoHost(const MemberPtr& member) {
  if (!meetingConf() || !member) return;
  manageConference(member->isCohost ? A::remove_co_admin : A::set_co_admin, {member});
}

void ZelkMeetingManageService::transferHost(const MemberPtr& member) {
  if (!meetingConf() || !member) return;
  manageConference(A::trans_admin, {member});
}

void ZelkMeetingManageService::forceMasterToAll(const MemberPtr& member) {
  auto conf = meetingConf();
  if (!conf || !member) return;
  auto& service = conferenceService();
  const MemberPtr& pinned = conf->forceMasterMember;
  if (pinned && pinned->uid != member->uid)
    service.updateMemberLocalForceMasterType(pinned, ZelkMeetingForceMasterType::none,
                                             "forceMasterToAll force 0");
  conf->videoLayoutData.memberInfo = member;
  service.updateMemberLocalForceMasterType(member, ZelkMeetingForceMasterType::all,
                                           "forceMasterToAll force");
  conf->forceMasterUid = member->uid;
  if (auto video = ZelkMeetingModuleCenter::shared().read<ZelkMeetingVideoServiceProtocol>())
    video->layoutAllRenderView();
}
