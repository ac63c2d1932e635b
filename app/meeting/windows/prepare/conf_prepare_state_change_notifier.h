#pragma once
// The prepare window's state: its own copy of the conference, the device
// choices the host reports, the people already in a meeting to join, and
// the start request. Commands of the host and of the main meeting engine
// arrive through the meeting channel; the host's change events through
// ConfPrepareChannel.
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/meeting/channels/zelk_meeting_channel.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/state/conf_front_engine_type.h"
#include "app/services/user_manager.h"
#include "app/shell/controls/value_notifier.h"
#include "app/shell/desktop_event_broadcast.h"

enum class ZelkPrepareMode { startConf, joinConf, inputCode };

// The host's "mode": 0 starts, 2 joins, any other value types a code.
ZelkPrepareMode prepareModeFromHost(int64_t mode);

class ConfPrepareStateChangeNotifier
    : public ZelkMeetingChannelListener,
      public UserInfoBatchUpdateListener,
      public std::enable_shared_from_this<ConfPrepareStateChangeNotifier> {
 public:
  static constexpr char kTag[] = "ConfPrepareWindow";
  // Registers with the meeting channel, the host's "close_window" event and
  // the batch user-info changes.
  static std::shared_ptr<ConfPrepareStateChangeNotifier> create();
  // Without any registration: for reading the host's data alone.
  static std::shared_ptr<ConfPrepareStateChangeNotifier> createUnregistered();
  ~ConfPrepareStateChangeNotifier() override;
  void dispose();

  Conference conference;
  std::optional<std::string> confEncryptTips;
  bool cameraState = false;
  bool micState = false;
  std::optional<std::string> memberListText;
  std::optional<std::string> attendeesText;
  std::optional<std::vector<MemberPtr>> attendees;
  std::optional<ZelkPrepareMode> prepareMode;
  bool joinAble = false;
  bool speakerOn = false;
  double speakerVolume = 0;
  bool volumeSliderHovered = false;
  bool showHowlingToast = false;
  int64_t attendeesNum = 0;
  bool isLoading() const { return isLoading_; }
  bool selectMicArrow() const { return selectMicArrow_; }
  bool selectCameraArrow() const { return selectCameraArrow_; }
  bool selectSpeakerArrow() const { return selectSpeakerArrow_; }
  bool showAttendee() const { return showAttendee_; }
  // The host has told the output volume and mute state at least once.
  bool speakerVolumeRead() const { return speakerVolumeRead_; }

  // Each tells the listeners only of a new value.
  void setIsLoading(bool value);
  void setSelectMicArrow(bool value);
  void setSelectCameraArrow(bool value);
  void setSelectSpeakerArrow(bool value);
  void setShowHowlingToast(bool value);
  void setShowAttendee(bool value);
  void changeJoinAble(bool value);
  void setAttendeesNum(int64_t value) { attendeesNum = value; }

  void toFrontCommand(const std::string& command, const channels::EncodableValue& params) override;
  std::string listenerText() const override { return kTag; }
  void onUserInfoBatchChanged(const std::vector<User>& users) override;

  // applyNativeData, then reads the speaker and tells the listeners.
  void syncNativeData(const nlohmann::ordered_json& map);
  // Takes over what the host's map carries; a field of the wrong kind is
  // logged and leaves the others.
  void applyNativeData(const nlohmann::ordered_json& map);
  QCoro::Task<void> getSpeakerVolume();
  // Name and code are the texts of the page's two fields. Every press sends
  // its own request, also while an earlier one is on its way.
  QCoro::Task<void> startConf(std::string name, std::string code);
  QCoro::Task<void> queryAttendeesInfo();
  void selectMember();
  void speakerButtonClick();
  void speakerVolumeChange(bool isMute, double volume);
  void updateArrowSelectStatus(int button, bool isSelect);
  void resetAllSelectStatusAsFloatPageClosed();
  void closeWindow(const std::string& event, const std::optional<std::string>& params);

  int addListener(std::function<void()> listener) { return listeners_.add(std::move(listener)); }
  void removeListener(int id) { listeners_.remove(id); }
  void notify() { listeners_.notify(); }

 private:
  ConfPrepareStateChangeNotifier();
  void start();
  bool setFlag(bool& field, bool value);
  void closeIfAddressed(const nlohmann::ordered_json& params);
  QCoro::Task<void> confirm(std::string command, nlohmann::ordered_json params);
  void confEnded(const nlohmann::ordered_json& params);
  void requestStatus(const nlohmann::ordered_json& params);

  bool isLoading_ = false;
  bool selectMicArrow_ = false;
  bool selectCameraArrow_ = false;
  bool selectSpeakerArrow_ = false;
  bool showAttendee_ = false;
  bool speakerVolumeRead_ = false;
  bool registered_ = false;
  NativeEventHandler closeHandler_;
  NotifierListeners<> listeners_;
};

// True when `params` are meant for this prepare window: their
// "engineJsonInfo"."engineId" is this engine's id ignoring case, or they
// name no engine at all.
bool addressedToThisEngine(const nlohmann::ordered_json& params);
// The question before accepting while in another call: the disconnect hint
// when that call is on a Mac ("server_conf"."plat", any case), else the
// other-device message.
std::string acceptWithConfirmMessage(const nlohmann::ordered_json& params);
// The code without the spaces around its groups: "123 456 789" → "123456789".
std::string compactMeetingCode(const std::string& code);
