#pragma once

#include <exception>

#include "app/meeting/state/conf_engine_state_util.h"
#include "app/services/testing/host_api_script.h"
#include "platform/engine/testing/virtual_scheduler.h"
#include "platform/engine/uncaught_errors.h"

namespace meeting_testing {

// The scripted host of the fuzz engine below.
inline app_testing::HostApiScript& fuzzHost() {
  static app_testing::HostApiScript host;
  return host;
}

// Ends one input: runs what is due, then ends what the scripted host left
// unanswered, as it would when the host went away, so that nothing waits into
// the next input or past the run's end (where leak detection would report it).
inline void endFuzzInput(engine::testing::VirtualScheduler& clock) {
  clock.runUntilIdle();
  fuzzHost().endPendingReplies();
  clock.flush();
}

// One engine for a whole fuzz run: a virtual scheduler, a scripted host and
// the state util set up as the window of `type`, made on the first call.
// Errors the input provokes in coroutines are the fuzzed code's to refuse,
// so uncaught ones are dropped rather than ending the run.
inline engine::testing::VirtualScheduler& fuzzEngine(ConfFrontEngineType type) {
  static engine::testing::VirtualScheduler clock;
  static engine::ScopedScheduler use(clock);
  static app_testing::HostApiScript& host = fuzzHost();
  static const bool ready = [type] {
    engine::setUncaughtErrorHandler([](std::exception_ptr) {});
    ConfEngineStateUtil::init(type);
    return true;
  }();
  (void)ready;
  (void)host;
  return clock;
}

}  // namespace meeting_testing
