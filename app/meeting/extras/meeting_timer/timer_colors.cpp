/*
 * Two plain switches turn a TimerColor into a word and an ARGB value. Neither has a default label:
 * TimerColor::Default, like a value outside the enum, leaves the switch and gets the return after
 * it.
 */
#include "app/meeting/extras/meeting_timer/timer_colors.h"

const char* timerColorName(TimerColor color) {
  switch (color) {
    case TimerColor::Red:
      return "red";
    case TimerColor::Green:
      return "green";
    case TimerColor::Orange:
      return "orange";
    case TimerColor::Gray:
      return "gray";
    case TimerColor::Default:
      break;
  }
  // The default set's digits are white, like its dots.
  return "default";
}

uint32_t timerDotColor(TimerColor color) {
  switch (color) {
    case TimerColor::Red:
      return 0xFFFF3F4F;
    case TimerColor::Green:
      return 0xFF41DA4C;
    case TimerColor::Orange:
      return 0xFFFFBA26;
    case TimerColor::Gray:
      return 0xFF8F9092;
    case TimerColor::Default:
      break;
  }
  return 0xFFFFFFFF;
}
