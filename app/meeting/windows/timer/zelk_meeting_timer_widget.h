#pragma once
// The meeting timer's display panel: the time left in large digits (and
// "Overtime" once it is over), who started or paused it, and the stop and
// start-or-pause controls. Shown under the title bar's timer in the main
// meeting window and as the float page "conf_template_timer" while the
// screen is shared; a map with "floatPage" makes it the float page's.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

#include "app/meeting/windows/timer/zelk_meeting_timer_view_models.h"

class FadeSwitcher;
class QLabel;
class _TextureLottieState;

class ZelkMeetingTimerWidget : public QWidget {
 public:
  using Json = nlohmann::ordered_json;
  static constexpr int kWidth = 216;
  static constexpr int kHeight = 126;
  static constexpr const char* kRedAnimation = "images/meeting/timer/meeting_template_timer_panel.json";
  // After the timer is gone the dialog form waits this long before closing.
  static constexpr int64_t kCloseDelayMs = 200;

  explicit ZelkMeetingTimerWidget(Json params, QWidget* parent = nullptr);
  ~ZelkMeetingTimerWidget() override;

  // How the dialog form goes away; the float page closes its window instead.
  std::function<void()> closeRoute;

  ZelkMeetingTemplateViewModel& viewModel() const { return *viewModel_; }
  bool isFloatPage() const;
  std::shared_ptr<TimerController> timerController() const { return timerController_; }
  // The operator line as shown: the name cut to 6 code units and "..." from
  // 7 on, then " Start" or " Pause" in the window's language.
  QString operatorText() const;
  static QString shortName(const std::string& name);

  // The controls' actions, by the model's kind.
  void stopAction();
  void pauseAction();
  void startAction();

 private:
  void rebuild();
  void onNoTimer();

  std::shared_ptr<TimerController> timerController_;
  std::shared_ptr<ZelkMeetingTemplateViewModel> viewModel_;
  bool closing_ = false;
  bool lastRunning_ = false;
  bool built_ = false;
  QLabel* overtime_ = nullptr;
  QLabel* operator_ = nullptr;
  FadeSwitcher* toggle_ = nullptr;
  _TextureLottieState* animation_ = nullptr;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
