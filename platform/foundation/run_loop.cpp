#include "platform/foundation/run_loop.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace foundation {

struct RunLoop::Impl {
  struct Work {
    std::function<void()> block;
    std::vector<std::string> modes;
  };
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<Work> work;
};

RunLoop::RunLoop() : impl_(std::make_unique<Impl>()) {}
RunLoop::~RunLoop() = default;

std::shared_ptr<RunLoop> RunLoop::currentRunLoop() {
  thread_local std::shared_ptr<RunLoop> loop = std::make_shared<RunLoop>();
  return loop;
}

void RunLoop::perform(std::function<void()> block, std::vector<std::string> modes) {
  if (!block) return;
  {
    std::lock_guard lock(impl_->mutex);
    impl_->work.push_back({std::move(block), std::move(modes)});
  }
  impl_->wake.notify_all();
}

bool RunLoop::runModeUntil(const std::string& mode, const std::function<bool()>& done,
                           std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  std::unique_lock lock(impl_->mutex);
  for (;;) {
    auto it = std::find_if(impl_->work.begin(), impl_->work.end(), [&](const Impl::Work& w) {
      return std::find(w.modes.begin(), w.modes.end(), mode) != w.modes.end();
    });
    if (it != impl_->work.end()) {
      auto block = std::move(it->block);
      impl_->work.erase(it);
      lock.unlock();
      block();
      lock.lock();
      continue;
    }
    lock.unlock();
    bool finished = done && done();
    lock.lock();
    if (finished) return true;
    // New work wakes the loop; `done` may turn true on another thread, so it
    // is looked at again every few milliseconds too.
    auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      lock.unlock();
      return done && done();
    }
    impl_->wake.wait_until(lock, std::min(deadline, now + std::chrono::milliseconds(10)));
  }
}

}  // namespace foundation
