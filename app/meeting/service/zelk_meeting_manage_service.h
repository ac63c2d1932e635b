#pragma once
// The manage service of the main meeting engine: host actions on members
// and on the meeting go to the service as management requests, whose replies
// become toasts; the user's own microphone, camera and name changes are
// applied to the RTC engine and announced with status requests; and the local
// pin of a member (or of the sharing member) decides who is shown large.
//
// It keeps no state: everything it reads and writes lives on the conference
// service's current conference. Replies are handled with the action and the
// members captured when the request was sent.
#include <optional>
#include <string>
#include <vector>

#include "app/meeting/service/zelk_meeting_base_service.h"

class ZelkMeetingManageService : public ZelkMeetingBaseService {
 public:
  static constexpr char kTag[] = "[MeetingManageService]";

  // ---- requests and self reports ---------------------------------------------
  // mute_all and unmute_all go on the wire as mute and unmute.
  void manageConference(MultimediaManageAction action, std::vector<MemberPtr> members,
                        std::optional<std::string> confName = std::nullopt);
  void transMeeting(const std::string& name);
  void muteAudio(const MemberPtr& member, bool operatedByUser = true);
  void unmuteAudio(const MemberPtr& member, bool operatedByUser = true);
  void muteVideo(const MemberPtr& member, bool operatedByUser = true);
  void unmuteVideo(const MemberPtr& member, bool operatedByUser = true);
  // The local effect at once, the status request when the meeting is on and
  // the network is up.
  void _reportStatus(MultimediaManageAction action,
                     std::optional<std::string> newName = std::nullopt, bool operatedByUser = true);
  // Announces the own microphone and camera again; never shows a toast.
  void reportCurrentMemberStatus();
  void _showManageSuccessToast(MultimediaManageAction action);

  // ---- what a request covers and which edits stay local ------------------------
  // `isLocked` is the present state: true unlocks, false locks.
  void changeLockState(bool isLocked);
  void muteAllMembers();
  void unMuteAllMembers();
  void cancelCall(const MemberPtr& member);
  void changeMemberName(const std::string& name);
  void removeMember(const MemberPtr& member);
  void changeCoHost(const MemberPtr& member);
  void transferHost(const MemberPtr& member);
  void forceMasterToAll(const MemberPtr& member);

  // ---- local pins ---------------------------------------------------------------
  void updateVipState(const MemberPtr& member, bool isShareMember, bool isAutoForceShare);
  void changeMemberLocalVip(const MemberPtr& member, bool pin, bool isAutoForceShare = true,
                            bool isGlobal = false);
  void changeShareMemberLocalVip(const MemberPtr& member, bool pin);
  void unForceMasterToAll(const MemberPtr& member);
  void sdkForceMasterToAll(int64_t uid, bool force);

  // ---- RTC engine events ------------------------------------------------------------
  void teklSDKVideoMediaForce(int64_t uid) override { sdkForceMasterToAll(uid, true); }
  void teklSDKVideoMediaUnForce(int64_t uid) override { sdkForceMasterToAll(uid, false); }
  void teklMainSpeakerChanged(int64_t uid) override;

 private:
  QCoro::Task<void> _manage(MultimediaManageAction action, std::vector<MemberPtr> members,
                            std::optional<std::string> confName);
  QCoro::Task<void> _report(MultimediaManageAction action, std::optional<std::string> newName,
                            bool operatedByUser);
  void relayout();
};
