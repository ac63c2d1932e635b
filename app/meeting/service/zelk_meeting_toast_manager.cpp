/*
 * Picks the localised text for a meeting event and hands it to one native toast call. Most
 * functions always show the same text; the others first check a code, a status, the current
 * conference or a management notice, and may show nothing. No state is kept here: the one thing
 * remembered between calls is a flag on the conference itself.
 */
#include "app/meeting/service/zelk_meeting_toast_manager.h"

#include <algorithm>


#include "app/l10n/s.h"
#include "app/meeting/channels/multimedia_notifies.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/service/zelk_meeting_base_service.h"
#include "app/services/toast_util.h"

void ZelkMeetingToastManager::show(const std::string& text) {
  ToastUtil::showNativeToast(text, false, 0);
}

void ZelkMeetingToastManager::showJoinFailedToast() { show(S().error_join_conf_fail()); }
void ZelkMeetingToastManager::showConfLockJoinFailToast() { show(S().video_meeting_locked()); }
void ZelkMeetingToastManager::memberJoinedMutedToast() { show(S().host_open_member_join_mute()); }
void ZelkMeetingToastManager::showNetworkErrorToast() { show(S().conf_network_error()); }
void ZelkMeetingToastManager::showUdpProbeFailTipToast() { show(S().conf_udp_probe_fail_tip()); }

void ZelkMeetingToastManager::showResIdBySdkMakeCallFailReasonToast(int64_t code) {
  show(code == -3 ? S().conf_udp_probe_fail_tip() : S().device_link_connect_failed());
}

// Needs an ongoing conference with a known current member; without either it returns and leaves
// the flag as it was.
void ZelkMeetingToastManager::showMuteActionTip() {
  auto conference = currentConf();
  if (!conference || conference->clientStatus() != ConfClientStatus::onGoing) return;
  const auto& member = conference->currentMember();
  if (!member || !conference->showMuteActionTip) return;
  // Both devices must have been closed by the user. With the microphone in closeBySelf but the
  // camera in any other state, nothing is shown and a later call may still show the tip.
  if (member->micState != DeviceState::closeBySelf || member->camState != DeviceState::closeBySelf)
    return;
  // Cleared only after every check has passed, so a call that comes too early does not use up the
  // one showing.
  conference->showMuteActionTip = false;
  show(S().voip_muted_audio_video());
}

void ZelkMeetingToastManager::showLiveExistToast() { show(S().cant_join_in_live_tip()); }
void ZelkMeetingToastManager::showIMMsgIllegal() { show(S().conf_im_msg_illegal()); }
void ZelkMeetingToastManager::showSendToFastTip() { show(S().conf_send_too_fast_tip()); }
void ZelkMeetingToastManager::showInviteMemberFailedToast() {
  show(S().conf_error_voice_member_invite());
}

// A partial result counts as success: all, processing and part share the "calling" text. An
// unknown status stays silent.
void ZelkMeetingToastManager::showBatchAddMemberToast(ZelkBatchCallStatus status) {
  switch (status) {
    case ZelkBatchCallStatus::all:
    case ZelkBatchCallStatus::processing:
    case ZelkBatchCallStatus::part: show(S().calling()); break;
    case ZelkBatchCallStatus::none:
    case ZelkBatchCallStatus::allNo: show(S().only_supports_call_waiting_or_missed_members()); break;
    case ZelkBatchCallStatus::overLimit: show(S().call_all_only_supports_520_people()); break;
    case ZelkBatchCallStatus::unknown: break;
  }
}

std::shared_ptr<Conference> ZelkMeetingToastManager::currentConf() {
  return ZelkMeetingBaseService::currentConf();
}

void ZelkMeetingToastManager::showManageCoAdminToast(const MultimediaManageNotify& notify,
                                                     bool becameCoHost,
                                                     const Conference& conference) {
  const auto& me = conference.currentMember();
  if (!me || notify.uid == me->uid) return;
  // Members are matched by uid, since the notice carries its own MultimediaMember objects rather
  // than the conference's.
  const bool managesMe = std::any_of(notify.memberSet.begin(), notify.memberSet.end(),
                                     [&](const MultimediaMember& m) { return m.uid == me->uid; });
  if (!managesMe) return;
  show(becameCoHost ? S().conf_video_self_become_co_admin() : S().conf_video_self_not_co_admin());
}
