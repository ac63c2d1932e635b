/*
 * Two readings of the wall clock in fractional milliseconds; because that clock can be set back,
 * the difference of two readings may be negative.
 */
#include "areffect/qzar_effect/effect_clock.h"

#include <sys/time.h>

#include <chrono>

namespace qzar {

double get_timestamp() {
  timeval now{};
  gettimeofday(&now, nullptr);
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_usec) / 1000.0;
}

double get_timestamp_milliseconds() {
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  return static_cast<double>(us.count()) / 1000.0;
}

}  // namespace qzar
