#pragma once
// What the timer views share: the state of a timer from its remaining time,
// the four digits and the colour of a timer display, and the title bar's
// record of the template timer.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/meeting/model/data/conference_parts.h"

enum class TimerState { Undefine, Running, Ending, Overtime, Stop, Pause };
enum class TimerColor { Default, Red, Green, Orange, Gray };
// The title bar's template-timer mark.
enum class ConfTimerFlag { unknown, countdown, lessOneMinute, lessFiveSecond, timeout, pause };

struct TimerNumState {
  int64_t minuteTens = 0;
  int64_t minuteUnits = 0;
  int64_t secondTens = 0;
  int64_t secondUnits = 0;
  TimerColor color = TimerColor::Default;
  bool operator==(const TimerNumState&) const = default;
};

enum class NixieTubeColor { green = 0, red = 1, orange = 2, gray = 3 };

// The bar timers' four digits: tens of minutes, minutes, tens of seconds,
// seconds.
struct ConfTemplateTimerNixieTube {
  NixieTubeColor color = NixieTubeColor::green;
  int64_t digits[4] = {0, 0, 0, 0};
  bool operator==(const ConfTemplateTimerNixieTube&) const = default;

  // The same digits in the bars' colours: the default's are green.
  static ConfTemplateTimerNixieTube of(const TimerNumState& num);
};

class ConfTimerStateInfo {
 public:
  // Types 10 (running) and 20 (paused) by the seconds left: 60 or more
  // Running, 0 to 59 Ending, below 0 Overtime; 30 Stop; anything else
  // Undefine. Kept as the last state.
  TimerState processTimerState(int64_t type, int64_t seconds);
  TimerState state = TimerState::Undefine;
};

class TimerMeetingTopicController {
 public:
  // MM:SS of the magnitude of the seconds, at most 99:59; the colour by the
  // state: Running green, Ending red, Overtime orange, Pause gray, the
  // others the default.
  static TimerNumState getTimerNumStateWith(TimerState state, int64_t seconds);
};

struct ConfTemplateTimer {
  bool first = true;
  std::string title;  // the localised "Timer"
  ConfTimerFlag flag = ConfTimerFlag::unknown;
  bool idle = true;
  bool flagShown = false;
  std::string opUserName;
  bool ringing = false;
  std::shared_ptr<CustomTimerEntity> customTimerEntity;

  static ConfTemplateTimer create();
};
