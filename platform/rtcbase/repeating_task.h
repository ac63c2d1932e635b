#pragma once
// A task that runs again and again on one thread: each run returns the delay to its next run.
// Stopping it (on its thread) keeps queued runs from doing anything.
#include <functional>
#include <memory>

#include "platform/rtcbase/thread.h"
#include "platform/rtcbase/time_utils.h"

namespace rtc {

class RepeatingTaskHandle {
 public:
  RepeatingTaskHandle() = default;
  // The first run is posted at once, behind what is queued already.
  static RepeatingTaskHandle Start(Thread* thread, std::function<TimeDelta()> closure);
  static RepeatingTaskHandle DelayedStart(Thread* thread, TimeDelta firstDelay,
                                          std::function<TimeDelta()> closure);
  // On the task's thread, also from inside a run: no further run happens.
  void Stop();
  bool Running() const;

 private:
  struct State;
  explicit RepeatingTaskHandle(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

}  // namespace rtc
