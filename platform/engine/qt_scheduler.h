#pragma once
// The production scheduler: wall-clock time and Qt timers on the engine's
// event loop.
#include <memory>
#include <unordered_map>

#include "platform/engine/scheduler.h"

class QTimer;

namespace engine {

class QtScheduler : public Scheduler {
 public:
  QtScheduler();
  ~QtScheduler() override;

  int64_t now() const override;
  TimerId singleShot(int64_t delayMs, std::function<void()> fn) override;
  TimerId repeating(int64_t intervalMs, std::function<void()> fn) override;
  void cancel(TimerId id) override;

 private:
  TimerId start(int64_t ms, bool repeat, std::function<void()> fn);

  std::unordered_map<TimerId, QTimer*> timers_;
};

}  // namespace engine
