#pragma once
// The one clock and timer source of the app logic. Production runs on Qt
// timers (QtScheduler); tests swap in a VirtualScheduler so that long
// time-outs pass without real waiting.
#include <coroutine>
#include <cstdint>
#include <functional>

namespace engine {

using TimerId = uint64_t;

class Scheduler {
 public:
  virtual ~Scheduler() = default;

  // Milliseconds since the Unix epoch.
  virtual int64_t now() const = 0;
  // Runs `fn` once after `delayMs` (0: in a later turn of the loop). Ids are
  // never 0, so 0 can mean "no timer".
  virtual TimerId singleShot(int64_t delayMs, std::function<void()> fn) = 0;
  // Runs `fn` every `intervalMs` until cancelled.
  virtual TimerId repeating(int64_t intervalMs, std::function<void()> fn) = 0;
  // Cancelling an unknown or finished timer does nothing.
  virtual void cancel(TimerId id) = 0;

  TimerId post(std::function<void()> fn) { return singleShot(0, std::move(fn)); }

  // `co_await scheduler.delay(ms)` resumes the coroutine after ms.
  class DelayAwaiter {
   public:
    DelayAwaiter(Scheduler& scheduler, int64_t ms) : scheduler_(scheduler), ms_(ms) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) {
      scheduler_.singleShot(ms_, [handle] { handle.resume(); });
    }
    void await_resume() const noexcept {}

   private:
    Scheduler& scheduler_;
    int64_t ms_;
  };
  DelayAwaiter delay(int64_t ms) { return DelayAwaiter(*this, ms); }

  // The process-wide scheduler: the one installed with setCurrent, else a
  // QtScheduler made on first use and never destroyed, so what waits on its
  // timers when the process ends is still held.
  static Scheduler& current();
  // Installs a scheduler (not owned); nullptr goes back to the Qt one.
  static void setCurrent(Scheduler* scheduler);

 protected:
  // Ids are unique across all schedulers of the process, so cancelling on the
  // wrong one can never hit another's timer.
  static TimerId nextTimerId();
};

// Shorthands on the process-wide scheduler.
inline int64_t now() { return Scheduler::current().now(); }
inline Scheduler::DelayAwaiter delay(int64_t ms) { return Scheduler::current().delay(ms); }
inline TimerId post(std::function<void()> fn) { return Scheduler::current().post(std::move(fn)); }

// Installs a scheduler for the lifetime of this object (tests).
class ScopedScheduler {
 public:
  explicit ScopedScheduler(Scheduler& scheduler);
  ~ScopedScheduler();
  ScopedScheduler(const ScopedScheduler&) = delete;
  ScopedScheduler& operator=(const ScopedScheduler&) = delete;

 private:
  Scheduler* previous_;
};

}  // namespace engine
