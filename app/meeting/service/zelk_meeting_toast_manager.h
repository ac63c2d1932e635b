#pragma once
// The meeting's short messages, shown through the host's native toast. Each
// operation shows one localised text.
#include <cstdint>
#include <memory>
#include <string>

#include "app/meeting/model/data/meeting_enums.h"

class Conference;
class MultimediaManageNotify;

class ZelkMeetingToastManager {
 public:
  static void show(const std::string& text);
  static void showJoinFailedToast();
  static void showConfLockJoinFailToast();
  static void memberJoinedMutedToast();
  static void showNetworkErrorToast();
  static void showUdpProbeFailTipToast();
  // -3: the network blocks the media; any other code: the connect failed.
  static void showResIdBySdkMakeCallFailReasonToast(int64_t code);
  // At most once per conference, when the user closed both microphone and
  // camera before the meeting went on.
  static void showMuteActionTip();
  // Nothing on the desktop.
  static void showAudioRouteToast(bool) {}
  static void showLiveExistToast();
  static void showIMMsgIllegal();
  static void showSendToFastTip();
  static void showInviteMemberFailedToast();
  static void showBatchAddMemberToast(ZelkBatchCallStatus status);
  // Nothing when the sender is the user or the user is not among the managed.
  static void showManageCoAdminToast(const MultimediaManageNotify& notify, bool becameCoHost,
                                     const Conference& conference);
  static std::shared_ptr<Conference> currentConf();
};
