#pragma once
// The meeting-manage menu ("conf_manage_menu") beside the members button:
// the host's operations on the whole meeting, inviting, sharing to chats and
// copying the joining information, each sent to the main meeting engine.
#include "app/meeting/bars/device_menu_window.h"

class MeetingManageMenu : public FloatMenuPage {
 public:
  static constexpr const char* kLogTag = "MeetingManageMenu";
  static constexpr int kWidth = 174;

  static QWidget* instance(const nlohmann::ordered_json& args);
  explicit MeetingManageMenu(const nlohmann::ordered_json& args, QWidget* parent = nullptr);

  // The rows' names in order, for what the menu shows.
  std::vector<std::string> rowNames() const;
  bool lockSwitch() const { return lock_; }
  // False after a toast: the meeting is locked for this user, or full.
  bool checkInviteMemberAbility() const;

  void muteAll();
  void unmuteAll();
  void toggleLock();
  void inviteMember();
  void shareToChat();
  void copyConfInfo();

 private:
  void build();

  FloatMenuAnchor anchor_;
  bool isLocked_ = false;
  bool isAdmin_ = false;
  bool isAnonymous_ = false;
  bool isVideoConf_ = true;
  int64_t joinedMembersCount_ = 0;
  // The switch's state; it starts as the meeting's and flips on a tap.
  bool lock_ = false;
};
