#include "platform/rtcbase/repeating_task.h"

namespace rtc {

struct RepeatingTaskHandle::State {
  Thread* thread;
  std::function<TimeDelta()> closure;
  bool alive = true;

  static void run(const std::shared_ptr<State>& self) {
    if (!self->alive) return;
    TimeDelta next = self->closure();
    if (!self->alive) return;
    self->thread->PostDelayed(next, [self] { run(self); });
  }
};

RepeatingTaskHandle RepeatingTaskHandle::Start(Thread* thread, std::function<TimeDelta()> closure) {
  auto state = std::make_shared<State>(State{thread, std::move(closure)});
  thread->Post([state] { State::run(state); });
  return RepeatingTaskHandle(state);
}

RepeatingTaskHandle RepeatingTaskHandle::DelayedStart(Thread* thread, TimeDelta firstDelay,
                                                      std::function<TimeDelta()> closure) {
  auto state = std::make_shared<State>(State{thread, std::move(closure)});
  thread->PostDelayed(firstDelay, [state] { State::run(state); });
  return RepeatingTaskHandle(state);
}

void RepeatingTaskHandle::Stop() {
  if (state_) state_->alive = false;
  state_.reset();
}

bool RepeatingTaskHandle::Running() const { return state_ && state_->alive; }

}  // namespace rtc
