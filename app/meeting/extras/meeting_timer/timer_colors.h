#pragma once
// What each digit colour of the timer panel draws with: the colour word in
// its digit pictures' names and the colour of the dots between the digits.
#include <cstdint>

#include "app/meeting/service/conf_timer_state.h"

// "red", "green", "orange", "gray"; "default" for the default set, whose
// digits and dots are white.
const char* timerColorName(TimerColor color);
// ARGB.
uint32_t timerDotColor(TimerColor color);
