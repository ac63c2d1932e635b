#include "platform/foundation/operation_queue.h"

#include <algorithm>
#include <condition_variable>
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
};

OperationQueue::OperationQueue(std::string name, int maxConcurrentOperationCount)
    : name_(std::move(name)), width_(std::max(1, maxConcurrentOperationCount)),
      pool_(std::make_shared<Pool>()) {}

OperationQueue::OperationQueue(MainTag) : name_("NSOperationQueue Main Queue"), width_(1), main_(true) {}

OperationQueue::~OperationQueue() {
  if (!pool_) return;
  {
    std::lock_guard lock(pool_->mutex);
    pool_->stopping = true;
  }
  pool_->wake.notify_all();
  for (auto& t : pool_->threads) {
    if (t.get_id() == std::this_thread::get_id()) t.detach();
    else t.join();
  }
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
