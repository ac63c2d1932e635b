#pragma once
// The incoming-call window's state: its own copy of the ringing conference
// (fed by the host and the main meeting engine), the devices chosen for the
// answer, the ring time-out, and the answer turned into commands.
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/meeting/channels/zelk_meeting_channel.h"
#include "app/meeting/model/data/conference.h"
#include "app/services/user_manager.h"
#include "app/shell/controls/value_notifier.h"
#include "app/shell/desktop_event_broadcast.h"
#include "platform/engine/scheduler.h"

class CalledViewModel : public ZelkMeetingChannelListener,
                        public UserInfoListener,
                        public std::enable_shared_from_this<CalledViewModel> {
 public:
  static constexpr char kTag[] = "CalledViewModel";
  static constexpr char kMenuTag[] = "called_member_menu";
  static constexpr int64_t kReasonByUser = 1;
  static constexpr int64_t kReasonTimeout = 4;

  // Registers the menu handler and the user-info listener, and schedules
  // the ring time-out one second from now.
  static std::shared_ptr<CalledViewModel> create();
  // Without registrations or the time-out: for reading messages alone.
  static std::shared_ptr<CalledViewModel> createUnregistered();
  ~CalledViewModel() override;
  // Registers with the meeting channel and the host's "close_window".
  void init();
  void dispose();

  std::shared_ptr<Conference> conference = std::make_shared<Conference>();
  bool cameraState = false;
  bool micState = true;
  bool isIncoming = false;
  bool isEncrypt = false;
  bool isMeeting = false;
  std::string hostName;
  std::string inviterName;
  std::string confName;
  std::vector<MemberPtr> otherMembers;
  bool isLoading() const { return isLoading_; }
  void setIsLoading(bool value);
  // The ring time-out runs (or is about to be started).
  bool ringTimerPending() const { return callerTimer_ != 0 || timerStart_ != 0; }

  void toFrontCommand(const std::string& command, const channels::EncodableValue& params) override;
  std::string listenerText() const override { return kTag; }
  void onUserInfoDidChanged(const User& user) override;

  void syncNativeData(nlohmann::ordered_json message);
  QCoro::Task<void> acceptConference();
  void rejectConference(int64_t reason = kReasonByUser);
  void showMenuForMember(const MemberPtr& member);
  channels::EncodableValue onReceiveNativeMsg(const std::string& event,
                                              const std::optional<std::string>& params);
  void closeWindow(const std::string& event, const std::optional<std::string>& params);
  // Each flips the choice; the next derivation of the view data sets the
  // microphone to its default again.
  void setMicState();
  void setCameraState();
  void cancelCallerTimer();

  int addListener(std::function<void()> listener) { return listeners_.add(std::move(listener)); }
  void removeListener(int id) { listeners_.remove(id); }
  void notify() { listeners_.notify(); }

 private:
  CalledViewModel();
  void start();
  int64_t callerTimeout() const;
  void onCallerTimeout();
  void updateMembers();
  void updateViewData();
  void closeCurrentWindow(const nlohmann::ordered_json& params);
  void notifyConfRequestingStatus(const nlohmann::ordered_json& params);
  void notifyConfEnded(const nlohmann::ordered_json& params);
  QCoro::Task<void> confirm(std::string command, nlohmann::ordered_json params);

  bool isLoading_ = false;
  bool registered_ = false;
  bool initialised_ = false;
  engine::TimerId timerStart_ = 0;
  engine::TimerId callerTimer_ = 0;
  NativeEventHandler menuHandler_;
  NativeEventHandler closeHandler_;
  NotifierListeners<> listeners_;
};
