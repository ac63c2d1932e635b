#include "platform/dispatch/queue.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

namespace dispatch {

Millis SteadyClock::now() const {
  return std::chrono::duration_cast<Millis>(std::chrono::steady_clock::now().time_since_epoch());
}

SteadyClock& SteadyClock::shared() {
  // Never destroyed, as the main queue that reads it.
  static SteadyClock* clock = new SteadyClock;
  return *clock;
}

Millis VirtualClock::now() const { return Millis(nowMs_.load()); }
void VirtualClock::set(Millis t) { nowMs_.store(t.count()); }

namespace {
thread_local const Queue* tCurrent = nullptr;
std::atomic<TimerId> gNextTimer{1};

struct Timer {
  TimerId id;
  Millis interval;  // 0 for one-shot timers
  std::function<void()> block;
};
}  // namespace

struct Queue::Impl {
  std::string label;
  Clock* clock;
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::function<void()>> blocks;
  // Keyed by due time, then id, so timers due together fire in creation order.
  std::map<std::pair<int64_t, TimerId>, Timer> timers;
  bool stopped = false;
  std::recursive_mutex wakeMutex;
  std::function<void()> wakeHandler;

  void woken() {
    std::lock_guard lock(wakeMutex);
    if (wakeHandler) wakeHandler();
  }

  TimerId add(Millis delay, Millis interval, std::function<void()> block) {
    TimerId id = gNextTimer++;
    {
      std::lock_guard lock(mutex);
      auto due = (clock->now() + std::max(delay, Millis(0))).count();
      timers.emplace(std::make_pair(due, id), Timer{id, interval, std::move(block)});
    }
    wake.notify_all();
    woken();
    return id;
  }

  // Takes the next ready block or due timer out, rescheduling repeating ones.
  std::function<void()> next() {
    std::lock_guard lock(mutex);
    if (!blocks.empty()) {
      auto block = std::move(blocks.front());
      blocks.pop_front();
      return block;
    }
    if (timers.empty()) return {};
    auto it = timers.begin();
    if (it->first.first > clock->now().count()) return {};
    Timer timer = std::move(it->second);
    auto due = it->first.first;
    timers.erase(it);
    if (timer.interval.count() > 0) {
      // The copy keeps firing even if the block cancels its own timer later.
      auto block = timer.block;
      timers.emplace(std::make_pair(due + timer.interval.count(), timer.id), std::move(timer));
      return block;
    }
    return std::move(timer.block);
  }

  std::optional<int64_t> nextDue() {
    std::lock_guard lock(mutex);
    if (timers.empty()) return std::nullopt;
    return timers.begin()->first.first;
  }
};

Queue::Queue(std::string label, Clock* clock) : impl_(std::make_shared<Impl>()) {
  impl_->label = std::move(label);
  impl_->clock = clock ? clock : &SteadyClock::shared();
}

Queue::~Queue() = default;

const std::string& Queue::label() const { return impl_->label; }
Clock& Queue::clock() const { return *impl_->clock; }

void Queue::async(std::function<void()> block) {
  // Once the block is in, this queue may be gone before the wake-up below:
  // only the held state is touched after the push.
  const std::shared_ptr<Impl> impl = impl_;
  {
    std::lock_guard lock(impl->mutex);
    impl->blocks.push_back(std::move(block));
  }
  impl->wake.notify_all();
  impl->woken();
}

TimerId Queue::after(Millis delay, std::function<void()> block) {
  const std::shared_ptr<Impl> impl = impl_;
  return impl->add(delay, Millis(0), std::move(block));
}

TimerId Queue::every(Millis interval, std::function<void()> block) {
  const std::shared_ptr<Impl> impl = impl_;
  return impl->add(interval, std::max(interval, Millis(1)), std::move(block));
}

void Queue::cancel(TimerId id) {
  std::lock_guard lock(impl_->mutex);
  for (auto it = impl_->timers.begin(); it != impl_->timers.end(); ++it) {
    if (it->second.id == id) {
      impl_->timers.erase(it);
      return;
    }
  }
}

size_t Queue::drain() {
  // The outer queue is current again also when a block throws.
  struct Current {
    const Queue* outer = tCurrent;
    explicit Current(const Queue* queue) { tCurrent = queue; }
    ~Current() { tCurrent = outer; }
  } current(this);
  size_t count = 0;
  while (auto block = impl_->next()) {
    block();
    ++count;
  }
  return count;
}

bool Queue::runUntil(const std::function<bool()>& done, Millis realTimeout) {
  auto deadline = std::chrono::steady_clock::now() + realTimeout;
  bool virtualTime = dynamic_cast<VirtualClock*>(impl_->clock) != nullptr;
  for (;;) {
    drain();
    if (done()) return true;
    auto until = deadline;
    if (!virtualTime) {
      if (auto due = impl_->nextDue()) {
        auto wait = Millis(*due) - impl_->clock->now();
        until = std::min(until, std::chrono::steady_clock::now() + wait);
      }
    }
    std::unique_lock lock(impl_->mutex);
    if (impl_->blocks.empty()) impl_->wake.wait_until(lock, until);
    if (std::chrono::steady_clock::now() >= deadline && impl_->blocks.empty()) {
      lock.unlock();
      drain();
      return done();
    }
  }
}

void Queue::advance(Millis step) {
  auto* clock = dynamic_cast<VirtualClock*>(impl_->clock);
  if (!clock) throw std::logic_error("advance needs a virtual clock");
  auto target = clock->now() + step;
  drain();
  for (;;) {
    auto due = impl_->nextDue();
    if (!due || Millis(*due) > target) break;
    if (Millis(*due) > clock->now()) clock->set(Millis(*due));
    drain();
  }
  clock->set(target);
  drain();
}

void Queue::run() {
  for (;;) {
    drain();
    std::unique_lock lock(impl_->mutex);
    if (impl_->stopped) return;
    if (!impl_->blocks.empty()) continue;
    if (!impl_->timers.empty()) {
      auto wait = Millis(impl_->timers.begin()->first.first) - impl_->clock->now();
      impl_->wake.wait_for(lock, std::max(wait, Millis(0)));
    } else {
      impl_->wake.wait(lock);
    }
  }
}

void Queue::stop() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stopped = true;
  }
  impl_->wake.notify_all();
}

bool Queue::isCurrent() const { return tCurrent == this; }

void Queue::setWakeHandler(std::function<void()> handler) {
  std::lock_guard lock(impl_->wakeMutex);
  impl_->wakeHandler = std::move(handler);
}

Millis Queue::untilNextTimer() const {
  auto due = impl_->nextDue();
  if (!due) return Millis(-1);
  return std::max(Millis(*due) - impl_->clock->now(), Millis(0));
}

namespace {
std::atomic<Queue*> gMainQueue{nullptr};
}

Queue& mainQueue() {
  if (Queue* q = gMainQueue.load()) return *q;
  // Never destroyed: threads that outlive main() (the sockets' I/O thread)
  // still post to it and set timers on it while the process exits.
  static Queue* defaultMain = new Queue("main");
  return *defaultMain;
}

Queue* setMainQueue(Queue* queue) { return gMainQueue.exchange(queue); }

struct SerialQueue::Thread {
  std::thread thread;
};

namespace {
// The queue of a serial queue that one of its own blocks let go: its thread
// still runs the rest of that drain in it, and frees it on the way out.
thread_local std::unique_ptr<Queue> tOrphaned;
}  // namespace

SerialQueue::SerialQueue(std::string label, Clock* clock)
    : queue_(std::make_unique<Queue>(std::move(label), clock)), thread_(std::make_unique<Thread>()) {
  thread_->thread = std::thread([q = queue_.get()] {
    q->run();
    tOrphaned.reset();
  });
}

SerialQueue::~SerialQueue() {
  queue_->stop();
  // The owner may go with the last block that held it (a handler whose start
  // block kept it alive): that thread cannot wait for itself, so it keeps the
  // queue and ends once the blocks already posted have run.
  if (thread_->thread.get_id() == std::this_thread::get_id()) {
    tOrphaned = std::move(queue_);
    thread_->thread.detach();
    return;
  }
  thread_->thread.join();
}

void SerialQueue::sync(std::function<void()> block) {
  if (queue_->isCurrent()) {
    block();
    return;
  }
  std::mutex m;
  std::condition_variable cv;
  bool finished = false;
  // The block runs as the caller's own code: what it throws reaches the caller, not the
  // queue's thread, where it would end the process.
  std::exception_ptr thrown;
  queue_->async([&] {
    try {
      block();
    } catch (...) {
      thrown = std::current_exception();
    }
    std::lock_guard lock(m);
    finished = true;
    cv.notify_all();
  });
  std::unique_lock lock(m);
  cv.wait(lock, [&] { return finished; });
  if (thrown) std::rethrow_exception(thrown);
}

namespace {

class GlobalPool {
 public:
  GlobalPool() {
    unsigned n = std::max(4u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < n; ++i) std::thread([this] { work(); }).detach();
  }
  void post(GlobalPriority priority, std::function<void()> block) {
    {
      std::lock_guard lock(mutex_);
      waiting_[static_cast<int>(priority)].push_back(std::move(block));
    }
    cv_.notify_one();
  }

 private:
  void work() {
    for (;;) {
      std::function<void()> block;
      {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [&] {
          return !waiting_[0].empty() || !waiting_[1].empty() || !waiting_[2].empty();
        });
        for (auto& q : waiting_) {
          if (q.empty()) continue;
          block = std::move(q.front());
          q.pop_front();
          break;
        }
      }
      block();
    }
  }

  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> waiting_[3];
};

}  // namespace

void globalAsync(GlobalPriority priority, std::function<void()> block) {
  // Never destroyed: its threads run for the life of the process.
  static GlobalPool* pool = new GlobalPool;
  pool->post(priority, std::move(block));
}

}  // namespace dispatch
