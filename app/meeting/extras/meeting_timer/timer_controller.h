#pragma once
// The timer panel's four digits: a value holder fed once a tick with the
// timer's state and whole seconds, and the large mm:ss display that redraws
// from it.
#include <QWidget>
#include <cstdint>
#include <memory>

#include "app/meeting/service/conf_timer_state.h"
#include "app/shell/controls/value_notifier.h"

class TimerController : public ValueNotifier<TimerNumState> {
 public:
  TimerController() : ValueNotifier(TimerNumState{}) {}
  // The digits of |seconds| (at most 99:59) in the state's colour.
  void onTimerTimeChanged(TimerState state, int64_t seconds);
  void updateTimer(const TimerNumState& state) { setValue(state); }
};

class ZelkTimerWidget : public QWidget {
 public:
  static constexpr int kDigitWidth = 26;
  static constexpr int kDigitHeight = 34;
  static constexpr const char* kImageFolder = "images/meeting/titlebar/num/";

  // Takes the controller once; a later one is not followed.
  explicit ZelkTimerWidget(std::shared_ptr<TimerController> controller, QWidget* parent = nullptr);
  ~ZelkTimerWidget() override;

  // "images/meeting/titlebar/num/num_<colour>_<digit>.svg".
  static QString digitImage(TimerColor color, int64_t digit);
  const TimerNumState& shown() const { return controller_->value(); }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  std::shared_ptr<TimerController> controller_;
  int listener_ = 0;
};
