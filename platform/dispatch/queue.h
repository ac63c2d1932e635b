#pragma once
// Dispatch queues of the casting code, in plain C++: a queue runs posted
// blocks and timers one at a time on whichever thread drives it. The main
// queue is driven by the thread that calls run(); serial queues own a thread.
// Timers read a Clock, so tests put a queue on a VirtualClock and step time
// with advance() while real work (socket callbacks) still arrives by post.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace dispatch {

using Millis = std::chrono::milliseconds;
using TimerId = uint64_t;

// Monotonic milliseconds; only differences matter.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual Millis now() const = 0;
};

// std::chrono::steady_clock.
class SteadyClock : public Clock {
 public:
  Millis now() const override;
  static SteadyClock& shared();
};

// Stands still until the queue that uses it advances it.
class VirtualClock : public Clock {
 public:
  Millis now() const override;
  void set(Millis t);

 private:
  std::atomic<int64_t> nowMs_{0};
};

class Queue {
 public:
  // clock: not owned, must outlive the queue; null means the steady clock.
  explicit Queue(std::string label, Clock* clock = nullptr);
  ~Queue();
  Queue(const Queue&) = delete;
  Queue& operator=(const Queue&) = delete;

  const std::string& label() const;
  Clock& clock() const;
  Millis now() const { return clock().now(); }

  // Thread-safe: runs `block` on the queue after the blocks posted before it.
  void async(std::function<void()> block);
  // Thread-safe. Ids are never 0. A repeating timer fires every `interval`
  // from now until cancelled; cancelling an unknown or fired id does nothing.
  TimerId after(Millis delay, std::function<void()> block);
  TimerId every(Millis interval, std::function<void()> block);
  void cancel(TimerId id);

  // Runs posted blocks and due timers until none is ready; returns how many ran.
  size_t drain();
  // Drains, then sleeps until the next post or timer, until `done` holds or
  // `realTimeout` of wall time passes. Returns whether `done` held. With a
  // virtual clock timers only fire through advance().
  bool runUntil(const std::function<bool()>& done, Millis realTimeout = Millis(5000));
  // Virtual clock only: moves time forward by `step`, firing each timer due on
  // the way at its own instant, and draining after each.
  void advance(Millis step);
  // Runs until stop(); a stopped queue stays stopped (the main queue's loop in
  // production, and the thread of a serial queue).
  void run();
  void stop();

  // True when called from within a block of this queue.
  bool isCurrent() const;

  // For a loop of another kind that drives this queue (a UI thread's): the
  // handler runs on the posting thread after each post and each new timer,
  // and must only wake that loop. Null removes it; once that returns, no call
  // of the old handler is running or will run.
  void setWakeHandler(std::function<void()> handler);
  // Until the next timer is due (0 when overdue); -1 ms without timers.
  Millis untilNextTimer() const;

 private:
  struct Impl;
  // Shared so that a post from another thread can finish its wake-up after
  // the block it added has already run and the queue's owner let it go.
  std::shared_ptr<Impl> impl_;
};

// The process-wide main queue, made on first use on the steady clock unless
// setMainQueue installed another. It and the shared steady clock are never
// destroyed, so a thread that posts while the process exits reaches a live
// queue; blocks posted after the last drain never run.
Queue& mainQueue();
// Installs `queue` (not owned) as the main queue; null goes back to the
// default. Returns the previous one, so scopes can nest.
Queue* setMainQueue(Queue* queue);

// Installs a queue as the main queue for a scope (tests).
class ScopedMainQueue {
 public:
  explicit ScopedMainQueue(Queue& queue) : previous_(setMainQueue(&queue)) {}
  ~ScopedMainQueue() { setMainQueue(previous_); }
  ScopedMainQueue(const ScopedMainQueue&) = delete;
  ScopedMainQueue& operator=(const ScopedMainQueue&) = delete;

 private:
  Queue* previous_;
};

// A queue with a thread of its own that runs it until destruction.
class SerialQueue {
 public:
  explicit SerialQueue(std::string label, Clock* clock = nullptr);
  ~SerialQueue();
  Queue& queue() { return *queue_; }
  void async(std::function<void()> block) { queue_->async(std::move(block)); }
  // Blocks until everything posted before this call has run; what the block throws is
  // thrown here.
  void sync(std::function<void()> block);

 private:
  std::unique_ptr<Queue> queue_;
  struct Thread;
  std::unique_ptr<Thread> thread_;
};

// The process-wide concurrent queues: blocks run on a pool of worker threads,
// several at once, in no guaranteed order among themselves. The pool lives
// until the process ends. Priority orders waiting blocks, high first.
enum class GlobalPriority { kHigh, kDefault, kLow };
void globalAsync(GlobalPriority priority, std::function<void()> block);

}  // namespace dispatch
