#include "platform/foundation/operation_queue.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/dispatch/queue.h"

namespace foundation {
namespace {
thread_local const OperationQueue* currentQueue = nullptr;
}

// Threads start as work arrives, up to the width, and wait for more until the
// queue goes.
struct OperationQueue::Pool {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::function<void()>> blocks;
  std::vector<std::thread> threads;
  int idle = 0;
  bool stopping = false;

  // Lets the workers end once the block each runs returns: the blocks still
  // waiting are dropped when `drop` is set, else run first.
  void stop(bool drop) {
    std::vector<std::thread> ending;
    {
      std::lock_guard lock(mutex);
      stopping = true;
      if (drop) blocks.clear();
      ending.swap(threads);
    }
    wake.notify_all();
    for (auto& t : ending) {
      if (t.get_id() == std::this_thread::get_id()) t.detach();
      else t.join();
    }
  }
};

namespace {

// Every pool with workers. A queue that lives as long as the process (one a
// session and its delegate hold for each other) would keep its threads past
// exit: at exit they end first, dropping what has not started, since what it
// would reach may be gone by then. Never destroyed, so that a queue ending
// after the exit handler still finds it.
struct PoolRegistry {
  std::mutex mutex;
  std::vector<std::weak_ptr<OperationQueue::Pool>> pools;
  bool exited = false;
};
PoolRegistry& poolRegistry() {
  static auto* registry = new PoolRegistry();
  return *registry;
}
void stopPoolsAtExit() {
  std::vector<std::shared_ptr<OperationQueue::Pool>> live;
  {
    PoolRegistry& registry = poolRegistry();
    std::lock_guard lock(registry.mutex);
    registry.exited = true;
    for (auto& weak : registry.pools)
      if (auto pool = weak.lock()) live.push_back(std::move(pool));
    registry.pools.clear();
  }
  // Outside the registry's lock: a block that ends a queue takes it.
  for (auto& pool : live) pool->stop(true);
}

}  // namespace

OperationQueue::OperationQueue(std::string name, int maxConcurrentOperationCount)
    : name_(std::move(name)), width_(std::max(1, maxConcurrentOperationCount)),
      pool_(std::make_shared<Pool>()) {
  static const bool stopsAtExit = std::atexit(stopPoolsAtExit) == 0;
  (void)stopsAtExit;
  PoolRegistry& registry = poolRegistry();
  std::lock_guard lock(registry.mutex);
  if (registry.exited) {
    pool_->stopping = true;  // made while the process ends: nothing would run it
    return;
  }
  std::erase_if(registry.pools, [](const auto& weak) { return weak.expired(); });
  registry.pools.push_back(pool_);
}

OperationQueue::OperationQueue(MainTag) : name_("NSOperationQueue Main Queue"), width_(1), main_(true) {}

OperationQueue::~OperationQueue() {
  if (pool_) pool_->stop(false);
}

std::shared_ptr<OperationQueue> OperationQueue::mainQueue() {
  static const std::shared_ptr<OperationQueue> queue(new OperationQueue(MainTag{}));
  return queue;
}

void OperationQueue::addOperation(std::function<void()> block) {
  if (!block) return;
  if (main_) {
    dispatch::mainQueue().async([this, block = std::move(block)] {
      const OperationQueue* outer = currentQueue;
      currentQueue = this;
      block();
      currentQueue = outer;
    });
    return;
  }
  std::lock_guard lock(pool_->mutex);
  if (pool_->stopping) return;  // the process ends
  pool_->blocks.push_back(std::move(block));
  if (pool_->idle > 0 || int(pool_->threads.size()) >= width_) {
    pool_->wake.notify_one();
    return;
  }
  pool_->threads.emplace_back([this, pool = pool_] {
    currentQueue = this;
    std::unique_lock lock(pool->mutex);
    // `this` may be gone once stopping is set; only `pool` is touched then.
    for (;;) {
      if (pool->blocks.empty()) {
        if (pool->stopping) return;
        ++pool->idle;
        pool->wake.wait(lock, [&] { return pool->stopping || !pool->blocks.empty(); });
        --pool->idle;
        continue;
      }
      auto next = std::move(pool->blocks.front());
      pool->blocks.pop_front();
      lock.unlock();
      next();
      next = nullptr;
      lock.lock();
    }
  });
}

bool OperationQueue::isCurrent() const { return currentQueue == this; }

}  // namespace foundation
