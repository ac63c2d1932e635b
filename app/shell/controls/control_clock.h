#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

// Time source for the controls' animations and interaction timers. Production
// runs on Qt timers; tests install a ManualControlClock and move time by hand,
// so no test waits for real time.
class ControlClock {
 public:
  using TimerId = std::uint64_t;

  virtual ~ControlClock() = default;

  // Monotonic milliseconds.
  virtual double now() const = 0;
  // Runs `callback` once after `delayMs`; the id stays valid until it fires or is cancelled.
  virtual TimerId startTimer(double delayMs, std::function<void()> callback) = 0;
  virtual void cancelTimer(TimerId id) = 0;

  // The clock the controls of this engine use.
  static ControlClock& current();
  // Installs `clock` (nullptr restores the Qt clock); the caller keeps ownership.
  static void setCurrent(ControlClock* clock);
};

// Qt-timer clock used while the engine runs.
class QtControlClock : public ControlClock {
 public:
  QtControlClock();
  ~QtControlClock() override;
  double now() const override;
  TimerId startTimer(double delayMs, std::function<void()> callback) override;
  void cancelTimer(TimerId id) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Virtual clock: `advance` fires every due timer in deadline order, each seeing
// `now()` at its own deadline.
class ManualControlClock : public ControlClock {
 public:
  double now() const override { return now_; }
  TimerId startTimer(double delayMs, std::function<void()> callback) override;
  void cancelTimer(TimerId id) override;

  void advance(double ms);
  std::size_t pendingTimers() const { return timers_.size(); }

 private:
  struct Entry {
    double deadline;
    std::function<void()> callback;
  };
  double now_ = 0;
  TimerId nextId_ = 1;
  std::map<TimerId, Entry> timers_;
};

// Installs a clock for the life of a scope (tests).
class ScopedControlClock {
 public:
  explicit ScopedControlClock(ControlClock* clock) { ControlClock::setCurrent(clock); }
  ~ScopedControlClock() { ControlClock::setCurrent(nullptr); }
  ScopedControlClock(const ScopedControlClock&) = delete;
  ScopedControlClock& operator=(const ScopedControlClock&) = delete;
};
