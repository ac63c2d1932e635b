#pragma once
// The state behind the meeting timer panel: the remaining whole seconds, the
// display state and whether the last seconds flash red, handed to the
// panel's digits. The template model lives in the main meeting engine and
// follows the timer service; the float-page model lives in the engine of the
// float page "conf_template_timer" and is fed by its opener's "update" calls.
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app/meeting/extras/meeting_timer/timer_controller.h"
#include "app/meeting/service/conf_timer_state.h"
#include "app/meeting/service/zelk_meeting_base_view_model.h"
#include "app/meeting/service/zelk_meeting_timer_service.h"
#include "app/services/listener_list.h"
#include "platform/channels/encodable_value.h"

struct CustomTimerEntity;

enum class AnimationType { Dismiss, Red };

class ZelkMeetingTemplateViewModel : public ZelkMeetingBaseViewModel,
                                     public ZelkMeetingTimerServiceDelegate,
                                     public std::enable_shared_from_this<ZelkMeetingTemplateViewModel> {
 public:
  using Json = nlohmann::ordered_json;

  // Reads "floatPage"; outside a float page shows the conference's timer at
  // once and follows the timer service.
  static std::shared_ptr<ZelkMeetingTemplateViewModel> create(
      Json params, std::shared_ptr<TimerController> timerController);

  std::shared_ptr<TimerController> timerController;
  // Called when there is no timer to show; the panel then goes away.
  std::function<void()> noTimerCallback;
  Json params;
  bool floatPage = false;
  ConfTimerStateInfo timerStateInfo;
  TimerState timerState = TimerState::Undefine;
  AnimationType animation = AnimationType::Dismiss;
  std::string opUserName;
  bool running = false;

  void onCustomTimerChanged() override;
  void onCustomTimerPeriod(int64_t remaining) override;
  void dispose() override;
  std::string runtimeType() const override { return "ZelkMeetingTemplateViewModel"; }

 protected:
  ZelkMeetingTemplateViewModel(Json params, std::shared_ptr<TimerController> timerController);
  virtual void start();
  // State from the seconds and the running flag, the digits, the animation,
  // then the listeners.
  void commonStep(int64_t seconds, bool isRunning, AnimationType animationType);
  // Red while 0 to 5 seconds are left (and, where asked, the timer runs).
  static AnimationType lastSeconds(int64_t seconds, bool needRunning, bool isRunning);
};

class ZelkMeetingFloatPageViewModel : public ZelkMeetingTemplateViewModel {
 public:
  static std::shared_ptr<ZelkMeetingFloatPageViewModel> create(
      Json params, std::shared_ptr<TimerController> timerController);

  // {"timerMap", "opUserName"}: a timer without "expiry" tells the panel to go.
  void onFloatPageTimerChanged(const Json& map);
  // {"timerMap", "localRemainTimeMs"}.
  void onFloatPageTimerPeriod(const Json& map);
  // The host event "update" {"type", "data"} as JSON text.
  channels::EncodableValue _handleEvent(const std::string& event,
                                        const std::optional<std::string>& params);
  void dispose() override;
  std::string runtimeType() const override { return "ZelkMeetingFloatPageViewModel"; }

 protected:
  using ZelkMeetingTemplateViewModel::ZelkMeetingTemplateViewModel;
  void start() override;

 private:
  ListenerRef<channels::EncodableValue(const std::string&, const std::optional<std::string>&)>
      updateHandler_;
};
