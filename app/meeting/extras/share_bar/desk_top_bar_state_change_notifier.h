#pragma once
// The screen-share bar's display state, one per bar engine. The bar owns no
// meeting service: it turns the conference copy that the main meeting
// engine keeps current, and the commands addressed to the bar engine, into
// the fields its views draw, and sends the user's actions back to the main
// engine by engine sync or to the host. Every setter notifies only when the
// value changes.
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app/meeting/channels/zelk_meeting_channel.h"
#include "app/meeting/mainwindow/toolbar/conf_base_bar_state_change_notifier.h"
#include "app/meeting/model/data/member_network_quality.h"
#include "app/meeting/service/conf_timer_state.h"
#include "app/meeting/state/conf_engine_base.h"
#include "app/meeting/state/conf_front_engine_type.h"
#include "app/services/listener_list.h"
#include "app/shell/controls/value_notifier.h"
#include "platform/engine/scheduler.h"

class Conference;

// A command the bar engine takes lacks a parameter it needs, or has one of
// another kind.
class DeskTopBarCommandError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

#define VELACORD_DESK_FIELD(Type, name, setter, initial) \
 public:                                                 \
  const Type& name() const { return name##_; }           \
  void setter(Type value) {                              \
    if (name##_ == value) return;                        \
    name##_ = std::move(value);                          \
    notifyListeners();                                   \
  }                                                      \
                                                         \
 private:                                                \
  Type name##_ = initial;

class DeskTopBarStateChangeNotifier
    : public ConfBaseBarStateChangeNotifier,
      public ZelkMeetingChannelListener,
      public ConfEngineEventListener,
      public std::enable_shared_from_this<DeskTopBarStateChangeNotifier> {
 public:
  using Json = nlohmann::ordered_json;
  static constexpr char kTag[] = "DeskTopBar";
  static constexpr int64_t kDurationTickMs = 1000;

  // Constructs the state, registers it with the meeting channel and the
  // engine sync, asks the main engine for the custom timer, follows the
  // input device and refreshes from the conference copy.
  static std::shared_ptr<DeskTopBarStateChangeNotifier> create();
  ~DeskTopBarStateChangeNotifier() override;

  // The views' listeners; each hears every change.
  int addListener(std::function<void()> listener) { return listeners_.add(std::move(listener)); }
  void removeListener(int id) { listeners_.remove(id); }
  void notifyListeners();
  bool isDisposed() const { return disposed_; }
  void dispose();

  // ---- what the engine delivers ------------------------------------------------------
  void toFrontCommand(const std::string& command, const channels::EncodableValue& params) override;
  std::string listenerText() const override { return "DeskTopBarStateChangeNotifier"; }
  void confEngineStateSyncEvent() override { refreshState(); }
  // The command by name; raises DeskTopBarCommandError for what a command
  // needs and lacks (the state keeps its values).
  void handleCommand(const std::string& command, const Json& params, bool hasParams);

  // ---- refreshing from the conference copy ---------------------------------------------
  void refreshState();
  void refreshEntryState();
  // Without the flag the shown AI-minutes bar collapses: only
  // "aigc_bar_state_sync" expands it.
  void refreshAigcState(std::optional<bool> showAigcMultiBar = std::nullopt);
  void refreshMicState();
  void refreshCameraState();
  void refreshRecordState();
  void refreshUnreadRedState();
  void refreshMemberNum();
  void refreshNetState();
  void refreshTimerState();

  // ---- actions -------------------------------------------------------------------------
  // True for the buttons carried out here (AI minutes, chat, AI summary, AI notes).
  bool onButtonClick(ConfDeskTopBarButton button);
  QCoro::Task<void> handRecordClick();
  QCoro::Task<void> openChatIMPannel();
  QCoro::Task<void> openMeetingTemplateWindow();
  void updateButtonSelectStatus(int64_t button, bool isSelect);
  void updateArrowSelectStatus(int64_t button, bool isSelect);
  void resetAllSelectStatusAsFloatPageClosed();
  // The host's share state: "annotateEnable", "sharePause"; absent keys change nothing.
  void syncNativeData(const Json& map);
  void clearIsEnterEmoji() { isEnterEmoji_ = false; }
  void playTimerCountDownAudio();
  bool canShowSummaryEntry() const;
  // The engine's conference copy; none before the first push.
  Conference* conference() const;
  // Host or co-host: the current member "is_host", else "is_cohost".
  bool isHostOrCoHost() const;
  QCoro::Task<void> initDevice();
  void setCurrentMicrophoneName(const std::optional<std::string>& name);
  void deviceChangeHandler2(const std::optional<std::string>& name);
  static const std::string& currentMicrophoneName();

  // ---- the bar's own fields --------------------------------------------------------------
  VELACORD_DESK_FIELD(bool, selectMore, setSelectMore, false)
  VELACORD_DESK_FIELD(bool, annotateEnable, setAnnotateEnable, true)
  VELACORD_DESK_FIELD(bool, sharePause, setSharePause, false)
  VELACORD_DESK_FIELD(std::optional<std::string>, confTime, setConfTime, std::nullopt)
  VELACORD_DESK_FIELD(ConfTemplateTimerNixieTube, nixieTube, setNixieTube, {})

 public:
  bool subtitleShown() const { return subtitleShown_; }
  bool released() const { return released_; }
  bool isEnterEmoji() const { return isEnterEmoji_; }
  const std::optional<MemberNetworkQuality>& networkQuality() const { return networkQuality_; }
  const ConfTemplateTimer& templateTimer() const { return templateTimer_; }
  // Replaced unless title, flag, the default look and the digits' showing stay.
  void setTemplateTimer(ConfTemplateTimer timer);
  bool durationTimerRunning() const { return durationTimer_ != 0; }
  ConfTimerStateInfo timerStateInfo;

  // (code, ms left): 10 by the whole seconds, 20 pause, others unknown.
  static ConfTimerFlag _processTimerState(int64_t code, int64_t milliseconds);
  void _onTimerChanged(const Json& params);
  void _onTimerPeriod(const Json& params);
  void _showEmojiPopup(const Json& params);

  // The wall clock in ms (tests install theirs; null restores the system's).
  static void setWallClock(std::function<int64_t()> clock);

 protected:
  void notifyBar() override { notifyListeners(); }

 private:
  DeskTopBarStateChangeNotifier();
  void start();
  void _startTimer();
  void _stopTimer();
  void _updateDurationTitle();

  NotifierListeners<> listeners_;
  bool disposed_ = false;
  bool subtitleShown_ = false;
  bool released_ = false;
  bool isEnterEmoji_ = false;
  std::optional<MemberNetworkQuality> networkQuality_;
  ConfTemplateTimer templateTimer_ = ConfTemplateTimer::create();
  engine::TimerId durationTimer_ = 0;
  ListenerRef<void(const std::string&)> deviceListener_;
};

#undef VELACORD_DESK_FIELD
