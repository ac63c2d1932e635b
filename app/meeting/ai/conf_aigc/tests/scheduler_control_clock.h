#pragma once
// The views' animations on the test's virtual clock, as their timers are.
#include <algorithm>
#include <cmath>
#include <functional>

#include "app/shell/controls/control_clock.h"
#include "platform/engine/scheduler.h"

namespace aigc_testing {

class SchedulerControlClock : public ControlClock {
 public:
  double now() const override { return static_cast<double>(engine::now()); }
  TimerId startTimer(double delayMs, std::function<void()> callback) override {
    return engine::Scheduler::current().singleShot(
        static_cast<int64_t>(std::ceil(std::max(0.0, delayMs))), std::move(callback));
  }
  void cancelTimer(TimerId id) override { engine::Scheduler::current().cancel(id); }
};

}  // namespace aigc_testing
