#include "platform/coreaudio/ca_dispatch.h"

#include <chrono>
#include <cstdlib>
#include <future>

#include "platform/coreaudio/mach.h"

CADispatchQueue::CADispatchQueue(const char* name) : mName(name), mThread([this] { run(); }) {}

CADispatchQueue::~CADispatchQueue() { EndThread(); }

void CADispatchQueue::EndThread() {
  {
    std::lock_guard<std::mutex> lock(mLock);
    mStopping = true;
  }
  mWake.notify_all();
  if (mThread.joinable() && mThread.get_id() != std::this_thread::get_id()) mThread.join();
}

CADispatchQueue& CADispatchQueue::GetGlobalSerialQueue() {
  // Never destroyed: blocks may still be queued while the process exits. Its
  // thread ends at exit, once what is queued has run.
  static auto* queue = [] {
    auto* q = new CADispatchQueue("com.apple.audio.CADispatchQueue.SerialQueue");
    std::atexit([] { GetGlobalSerialQueue().EndThread(); });
    return q;
  }();
  return *queue;
}

CADispatchQueue& CADispatchQueue::GetGlobalDefaultQueue() {
  static auto* queue = [] {
    auto* q = new CADispatchQueue("com.apple.root.default-qos");
    std::atexit([] { GetGlobalDefaultQueue().EndThread(); });
    return q;
  }();
  return *queue;
}

void CADispatchQueue::Dispatch(bool wait, std::function<void()> block) {
  if (!wait) {
    {
      std::lock_guard<std::mutex> lock(mLock);
      if (!mStopping) {
        mBlocks.push_back(std::move(block));
        mWake.notify_one();
        return;
      }
    }
    // The queue's thread has ended (the process is exiting): the block runs
    // here, so nothing queued is lost and no one waits for it in vain.
    block();
    return;
  }
  std::promise<void> done;
  auto finished = done.get_future();
  Dispatch(false, [&] {
    block();
    done.set_value();
  });
  finished.wait();
}

void CADispatchQueue::run() {
  for (;;) {
    std::function<void()> block;
    {
      std::unique_lock<std::mutex> lock(mLock);
      mWake.wait(lock, [this] { return mStopping || !mBlocks.empty(); });
      if (mBlocks.empty()) return;
      block = std::move(mBlocks.front());
      mBlocks.pop_front();
    }
    block();
  }
}

namespace ca {

void DispatchSemaphore::signal() {
  {
    std::lock_guard<std::mutex> lock(mLock);
    ++mCount;
  }
  mWake.notify_all();
}

bool DispatchSemaphore::wait(uint64_t deadline) {
  std::unique_lock<std::mutex> lock(mLock);
  HostClock& clock = hostClock();
  for (;;) {
    if (mCount > 0) {
      --mCount;
      return true;
    }
    uint64_t now = clock.nowNanos();
    if (deadline != kDispatchTimeForever && now >= deadline) return false;
    if (clock.isVirtual() || deadline == kDispatchTimeForever) {
      // A virtual clock moves without telling anyone: look again shortly.
      mWake.wait_for(lock, std::chrono::milliseconds(1));
    } else {
      mWake.wait_for(lock, std::chrono::nanoseconds(deadline - now));
    }
  }
}

uint64_t dispatchTimeFromNow(uint64_t deltaNanos) { return hostClock().nowNanos() + deltaNanos; }

}  // namespace ca
