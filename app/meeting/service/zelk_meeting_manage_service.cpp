#include "app/meeting/service/zelk_meeting_manage_service.h"

#include <algorithm>

#include "app/l10n/s.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_wrapper.h"
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/service/zelk_conference_service.h"
#include "app/meeting/service/zelk_meeting_data_generator.h"
#include "app/meeting/service/zelk_meeting_module_center.h"
#include "app/meeting/service/zelk_meeting_toast_manager.h"
#include "app/meeting/service/zelk_meeting_video_service.h"
#include "app/services/reachability.h"
#include "platform/engine/uncaught_errors.h"

namespace {

constexpr const char* kTag = ZelkMeetingManageService::kTag;
using A = MultimediaManageAction;

void toast(const std::string& text) { ZelkMeetingToastManager::show(text); }

bool isSelf(const Conference& conf, const MemberPtr& member) {
  const auto& me = conf.currentMember();
  return member && me && member->uid == me->uid;
}

// The pin type of the sharing member follows what it shares.
ZelkMeetingForceMasterType sharePinType(ZelkMeetingShareType type) {
  switch (type) {
    case ZelkMeetingShareType::lumShare:
      return ZelkMeetingForceMasterType::lumShare;
    case ZelkMeetingShareType::screen:
      return ZelkMeetingForceMasterType::shareScreen;
    case ZelkMeetingShareType::rezizOdivi:
      return ZelkMeetingForceMasterType::rezizOdivi;
    case ZelkMeetingShareType::none:
      break;
  }
  return ZelkMeetingForceMasterType::none;
}

// Actions whose success the user sees in the meeting itself.
bool succeedsSilently(A action) {
  switch (action) {
    case A::remove_guest:
    case A::trans_admin:
    case A::lock_conf:
    case A::unlock_conf:
    case A::trans_meeting:
    case A::trans_pstn:
    case A::start_watermark:
    case A::stop_watermark:
      return true;
    default:
      return false;
  }
}

// The ability head of a self report; none for a rename.
std::optional<int64_t> abilityOf(A action) {
  switch (action) {
    case A::mute:
      return 4;
    case A::unmute:
      return 8;
    case A::unmute_video:
      return 16;
    case A::mute_video:
      return 32;
    default:
      return std::nullopt;
  }
}

bool isMediaReport(A action) {
  return action == A::mute || action == A::unmute || action == A::mute_video ||
         action == A::unmute_video;
}

std::string uidText(const MemberPtr& m) { return std::to_string(m ? m->uid : 0); }

}  // namespace

// ---- requests ------------------------------------------------------------------

void ZelkMeetingManageService::manageConference(A action, std::vector<MemberPtr> members,
                                                std::optional<std::string> confName) {
  if (!currentConf()) return;
  engine::detach(_manage(action, std::move(members), std::move(confName)));
}

QCoro::Task<void> ZelkMeetingManageService::_manage(A action, std::vector<MemberPtr> members,
                                                    std::optional<std::string> confName) {
  auto conf = currentConf();
  if (!conf) co_return;
  std::vector<int64_t> uids;
  for (const auto& m : members)
    if (m) uids.push_back(m->uid);
  const A wire = action == A::mute_all ? A::mute : action == A::unmute_all ? A::unmute : action;
  MultimediaManageOptions options;
  options.type = conf->callType;
  options.confName = confName;
  auto request = BaseWrapperCommand::create<MultimediaManageRequest>(wire, conf->cid, conf->sid,
                                                                     uids, std::move(options));
  std::optional<MultimediaManageResponse> reply;
  try {
    reply = co_await protocolProcessor().sendManageRequest(request);
  } catch (const std::exception& e) {
    // No answer comes back as none; an error here is a reply that cannot be
    // read, which only a time-out text would make the user's business.
    if (std::string(e.what()) == "timeout") {
      MeetingLog::error(kTag, MeetingContext::manage,
                        "manageConference " + wireValue(action) + " error " + e.what());
      toast(S().action_failed());
    }
    co_return;
  }
  if (!reply) {
    MeetingLog::error(kTag, MeetingContext::manage,
                      "manageConference " + wireValue(action) + " response is null");
    toast(S().action_failed());
    co_return;
  }
  const int64_t code = reply->code.value_or(0);
  const S s;
  if (code == 200 || code == 281) {
    if (!succeedsSilently(action)) _showManageSuccessToast(action);
    if (action != A::remove_member && action != A::cancel_add) co_return;
    // Members the service no longer lists leave the media conference too.
    std::vector<int64_t> remaining = uids;
    for (const auto& listed : reply->members) {
      auto it = std::find(remaining.begin(), remaining.end(), listed.uid);
      if (it != remaining.end()) remaining.erase(it);
    }
    std::vector<UserInfoType> kicked;
    for (const auto& m : members) {
      if (!m || std::find(remaining.begin(), remaining.end(), m->uid) == remaining.end()) continue;
      kicked.push_back(ZelkMeetingDataGenerator::sdkUserInfoType(*m));
    }
    co_await ZelkTeklSdkWrapper::instance().sdkKickParty(
        conf->cid, ZelkMeetingDataGenerator::sdkMsgContext(conf.get(), members),
        std::move(kicked));
    co_return;
  }
  if (code == 465) {
    toast(conf->isMeeting ? s.voip_meeting_end_action_failed() : s.voip_has_ended_action_failed());
    co_return;
  }
  switch (action) {
    case A::trans_pstn:
      break;
    case A::trans_admin:
      toast(!reply->members.empty() && reply->members[0].code == MultimediaMemberCode::six
                ? s.non_corporate_employees_cannot_become_host()
                : s.failed_to_transfer_host());
      break;
    case A::set_co_admin:
    case A::remove_co_admin:
      if (code == 480) {
        toast(s.version_too_low_to_be_cohost());
      } else if (code == 466) {
        toast(s.other_host_has_operate());
      } else {
        toast(s.action_failed());
      }
      break;
    default:
      toast(s.action_failed());
  }
}

void ZelkMeetingManageService::_showManageSuccessToast(A action) {
  const S s;
  toast(action == A::mute_all     ? s.mute_all_success()
        : action == A::unmute_all ? s.unmute_all_success()
                                  : s.action_success());
}

void ZelkMeetingManageService::transMeeting(const std::string& name) {
  manageConference(A::trans_meeting, {}, name);
}

// ---- microphone and camera -------------------------------------------------------

void ZelkMeetingManageService::muteAudio(const MemberPtr& member, bool operatedByUser) {
  auto conf = currentConf();
  if (!conf || !member) return;
  MeetingLog::info(kTag, MeetingContext::manage,
                   "muteAudio uid:" + uidText(member) +
                       " isTempLeave:" + (member->isTempLeave ? "true" : "false") +
                       " operatedByUser:" + (operatedByUser ? "true" : "false"));
  if (isSelf(*conf, member)) {
    if (!member->isTempLeave) {
      _reportStatus(A::mute, std::nullopt, operatedByUser);
      conf->traceReport.logMicType(DeviceState::closeBySelf);
    } else if (operatedByUser) {
      toast(S().call_state_idle_myself_option_alert());
    }
  } else if (!member->isTempLeave) {
    manageConference(A::mute, {member});
  } else {
    toast(S().call_state_idle_host_option_alert());
  }
}

void ZelkMeetingManageService::unmuteAudio(const MemberPtr& member, bool operatedByUser) {
  auto conf = currentConf();
  if (!conf || !member) return;
  MeetingLog::info(kTag, MeetingContext::manage,
                   "unmuteAudio uid:" + uidText(member) +
                       " isTempLeave:" + (member->isTempLeave ? "true" : "false") +
                       " operatedByUser:" + (operatedByUser ? "true" : "false"));
  if (isSelf(*conf, member)) {
    // The audio session never reports an interruption on the desktop.
    if (!member->isTempLeave) {
      _reportStatus(A::unmute, std::nullopt, operatedByUser);
      conf->traceReport.logMicType(DeviceState::open);
    } else if (operatedByUser) {
      toast(S().call_state_idle_myself_option_alert());
    }
  } else if (member->isTempLeave) {
    toast(S().call_state_idle_host_option_alert());
  } else {
    manageConference(A::unmute, {member});
  }
}

void ZelkMeetingManageService::muteVideo(const MemberPtr& member, bool operatedByUser) {
  auto conf = currentConf();
  if (!conf || !member) return;
  MeetingLog::info(kTag, MeetingContext::manage,
                   "muteVideo uid:" + uidText(member) +
                       " isTempLeave:" + (member->isTempLeave ? "true" : "false") +
                       " operatedByUser:" + (operatedByUser ? "true" : "false"));
  if (isSelf(*conf, member)) {
    if (!member->isTempLeave) {
      _reportStatus(A::mute_video, std::nullopt, operatedByUser);
      conf->traceReport.logCameraType(DeviceState::closeBySelf);
    } else if (operatedByUser) {
      toast(S().call_state_idle_myself_option_alert());
    }
  } else if (!member->isTempLeave) {
    manageConference(A::mute_video, {member});
  } else {
    toast(S().call_state_idle_host_option_alert());
  }
}

void ZelkMeetingManageService::unmuteVideo(const MemberPtr& member, bool operatedByUser) {
  auto conf = currentConf();
  if (!conf || !member) return;
  MeetingLog::info(kTag, MeetingContext::manage,
                   "unmuteVideo uid:" + uidText(member) +
                       " isTempLeave:" + (member->isTempLeave ? "true" : "false") +
                       " operatedByUser:" + (operatedByUser ? "true" : "false"));
  if (isSelf(*conf, member)) {
    if (!member->isTempLeave) {
      _reportStatus(A::unmute_video, std::nullopt, operatedByUser);
      conf->traceReport.logCameraType(DeviceState::open);
    } else if (operatedByUser) {
      toast(S().call_state_idle_myself_option_alert());
    }
  } else if (member->isTempLeave) {
    toast(S().call_state_idle_host_option_alert());
  } else {
    manageConference(A::unmute_video, {member});
  }
}

void ZelkMeetingManageService::_reportStatus(A action, std::optional<std::string> newName,
                                             bool operatedByUser) {
  auto conf = currentConf();
  auto& rtc = ZelkTeklSdkWrapper::instance();
  // The local effect comes first and stays whatever the service answers.
  if (conf && conf->currentMember()) {
    const MemberPtr& me = conf->currentMember();
    switch (action) {
      case A::mute:
        me->micState = DeviceState::closeBySelf;
        engine::detach(rtc.sdkAudioSetMute(true));
        break;
      case A::unmute:
        me->micState = DeviceState::open;
        engine::detach(rtc.sdkAudioSetMute(false));
        break;
      case A::unmute_video:
        me->camState = DeviceState::open;
        engine::detach(rtc.startLocalPreview());
        break;
      case A::mute_video:
        me->camState = DeviceState::closeBySelf;
        engine::detach(rtc.stopLocalPreview());
        break;
      default:
        break;
    }
    conferenceService().notifyConferenceMemberChanged(*conf, me);
  }
  engine::detach(_report(action, std::move(newName), operatedByUser));
}

QCoro::Task<void> ZelkMeetingManageService::_report(A action, std::optional<std::string> newName,
                                                    bool operatedByUser) {
  auto conf = currentConf();
  auto& rtc = ZelkTeklSdkWrapper::instance();
  if (!conf || conf->clientStatus() != ConfClientStatus::onGoing) {
    // Nothing may be heard before the meeting is on.
    co_await rtc.sdkAudioSetMute(true);
    co_return;
  }
  if (!co_await Reachability::isNetworkOn()) {
    if (operatedByUser) toast(S().network_error());
    co_return;
  }
  MultimediaStatusOptions options;
  options.action = MultimediaStatusAction::broadcast;
  if (action == A::customize_name) options.selfAction = MultimediaStatusSelfAction::customize_name;
  if (auto ability = abilityOf(action)) options.ability = *ability;
  // The request writes the name as Base64 itself.
  options.customizedName = std::move(newName);
  auto request = BaseWrapperCommand::create<MultimediaStatusRequest>(conf->cid, std::move(options));
  const S s;
  auto failed = [&](std::optional<int64_t> code) {
    if (action == A::customize_name) {
      toast(code == 401 ? s.name_no_compliance() : s.failed_to_change_name());
    } else if (!isMediaReport(action) || operatedByUser) {
      toast(s.action_failed());
    }
  };
  std::optional<MultimediaStatusResponse> reply;
  try {
    reply = co_await protocolProcessor().sendStatusRequest(request);
  } catch (const std::exception& e) {
    MeetingLog::error(kTag, MeetingContext::manage,
                      "_reportStatus " + wireValue(action) + " error " + e.what() +
                          " operatedByUser:" + (operatedByUser ? "true" : "false"));
    if (action == A::customize_name) {
      toast(s.failed_to_change_name());
    } else {
      failed(std::nullopt);
    }
    co_return;
  }
  if (reply && reply->code == 200) {
    if (action == A::customize_name) toast(s.name_changed_successfully());
    co_return;
  }
  failed(reply ? reply->code : std::nullopt);
}

void ZelkMeetingManageService::reportCurrentMemberStatus() {
  auto conf = currentConf();
  if (!conf || !conf->currentMember()) {
    MeetingLog::error(kTag, MeetingContext::manage,
                      "currentMember is null, conf=" + (conf ? conf->toString() : "null"));
    return;
  }
  auto manage = ZelkMeetingModuleCenter::shared().read<ZelkMeetingManageService>();
  if (!manage) return;
  const MemberPtr me = conf->currentMember();
  if (me->micState == DeviceState::open) {
    manage->unmuteAudio(me, false);
  } else {
    manage->muteAudio(me, false);
  }
  if (me->camState != DeviceState::open) {
    manage->muteVideo(me, false);
  } else {
    manage->unmuteVideo(me, false);
  }
}

// ---- local pins -------------------------------------------------------------------

void ZelkMeetingManageService::relayout() {
  if (auto video = ZelkMeetingModuleCenter::shared().read<ZelkMeetingVideoServiceProtocol>())
    video->layoutAllRenderView();
}

void ZelkMeetingManageService::changeMemberLocalVip(const MemberPtr& member, bool pin,
                                                    bool isAutoForceShare, bool isGlobal) {
  auto conf = currentConf();
  if (!conf || !member) return;
  auto& service = conferenceService();
  using F = ZelkMeetingForceMasterType;
  if (pin) {
    const MemberPtr& pinned = conf->forceMasterMember;
    if (pinned && pinned->uid != member->uid)
      service.updateMemberLocalForceMasterType(pinned, F::none, "changeMemberLocalVip 0");
    if (isGlobal) conf->forceMasterUid = member->uid;
    service.updateMemberLocalForceMasterType(member, isGlobal ? F::all : F::speaker,
                                             "changeMemberLocalVip 1");
    service.updateForceMember(member);
    service.autoSwitchToSpeakerMode();
  } else {
    service.updateMemberLocalForceMasterType(member, F::none, "changeMemberLocalVip 2");
    service.updateForceMember(nullptr);
    if (isGlobal) conf->forceMasterUid.reset();
    const auto& share = conf->shareData;
    if (isAutoForceShare && share.shareType != ZelkMeetingShareType::none && share.shareMember) {
      service.updateMemberLocalForceMasterType(share.shareMember, sharePinType(share.shareType),
                                               "changeMemberLocalVip 3");
      service.updateForceMember(share.shareMember);
    }
    service.autoSwitchToGridMode();
  }
  relayout();
}

void ZelkMeetingManageService::changeShareMemberLocalVip(const MemberPtr& member, bool pin) {
  auto conf = currentConf();
  if (!conf || !member) return;
  const auto& share = conf->shareData;
  if (!share.shareMember || share.shareMember->uid != member->uid) return;
  auto& service = conferenceService();
  using F = ZelkMeetingForceMasterType;
  if (pin) {
    const MemberPtr& pinned = conf->forceMasterMember;
    if (pinned && pinned->uid != member->uid)
      service.updateMemberLocalForceMasterType(pinned, F::none, "changeShareMemberLocalVip 0");
    service.updateMemberLocalForceMasterType(member, sharePinType(share.shareType),
                                             "changeShareMemberLocalVip 1");
    service.updateForceMember(member);
    service.autoSwitchToSpeakerMode();
  } else {
    service.updateMemberLocalForceMasterType(member, F::none, "changeShareMemberLocalVip 2");
    service.updateForceMember(nullptr);
    service.autoSwitchToGridMode();
  }
}

void ZelkMeetingManageService::updateVipState(const MemberPtr& member, bool isShareMember,
                                              bool isAutoForceShare) {
  if (!member || member->status() != ConfMemberStatus::inCall) return;
  using F = ZelkMeetingForceMasterType;
  const F type = member->localForceMasterType;
  if (isShareMember) {
    const bool pinned = type == F::shareScreen || type == F::lumShare || type == F::rezizOdivi;
    changeShareMemberLocalVip(member, !pinned);
  } else {
    const bool pinned = type == F::speaker || type == F::all;
    changeMemberLocalVip(member, !pinned, isAutoForceShare, false);
  }
}

void ZelkMeetingManageService::sdkForceMasterToAll(int64_t uid, bool force) {
  auto conf = currentConf();
  if (!conf || conf->cid == 0) return;
  MemberPtr member = conf->getMemberById(uid);
  if (!member) {
    MeetingLog::error(kTag, MeetingContext::manage, "sdkForceMasterToAll member is null");
    return;
  }
  changeMemberLocalVip(member, force, true, true);
}

void ZelkMeetingManageService::unForceMasterToAll(const MemberPtr& member) {
  auto conf = currentConf();
  if (!conf) return;
  conf->videoLayoutData.memberInfo = member;
  conferenceService().updateMemberLocalForceMasterType(member, ZelkMeetingForceMasterType::none,
                                                       "forceMasterToAll unforce");
  conf->forceMasterUid.reset();
  relayout();
}

void ZelkMeetingManageService::teklMainSpeakerChanged(int64_t uid) {
  auto conf = currentConf();
  if (!conf) return;
  if (MemberPtr member = conf->getMemberById(uid)) conferenceService().updateAutoMember(member);
}
