#pragma once
// Dispatch queues and semaphores. CADispatchQueue is the utility kit's queue;
// its global serial queue carries a plug-in's notifications to the audio
// server. DispatchSemaphore waits against the host clock (mach.h), so a test
// on a virtual clock decides when a time-out has passed.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class CADispatchQueue {
 public:
  explicit CADispatchQueue(const char* name);
  ~CADispatchQueue();
  CADispatchQueue(const CADispatchQueue&) = delete;
  CADispatchQueue& operator=(const CADispatchQueue&) = delete;

  // "com.apple.audio.CADispatchQueue.SerialQueue": one per process.
  static CADispatchQueue& GetGlobalSerialQueue();
  // The platform's default-priority global queue (serial here; callers only
  // rely on the block running later on another thread).
  static CADispatchQueue& GetGlobalDefaultQueue();

  // Runs block on the queue after the ones before it; with wait, returns
  // when it has run. Never call with wait from the queue itself.
  void Dispatch(bool wait, std::function<void()> block);
  // Returns once every block queued before the call has run.
  void Drain() {
    Dispatch(true, [] {});
  }
  // Runs what is queued, then ends the queue's thread; later blocks run on
  // the thread that dispatches them. The global queues end so at exit.
  void EndThread();

 private:
  void run();

  const char* mName;
  std::mutex mLock;
  std::condition_variable mWake;
  std::deque<std::function<void()>> mBlocks;
  bool mStopping = false;
  std::thread mThread;
};

namespace ca {

constexpr uint64_t kDispatchTimeForever = ~uint64_t(0);

// A counting semaphore as the platform's dispatch semaphore.
class DispatchSemaphore {
 public:
  explicit DispatchSemaphore(long value = 0) : mCount(value) {}
  void signal();
  // deadline is host time in nanoseconds (mach.h); true when signalled,
  // false when the deadline passed first.
  bool wait(uint64_t deadline);

 private:
  std::mutex mLock;
  std::condition_variable mWake;
  long mCount;
};

// now + delta on the host clock, as dispatch_time(DISPATCH_TIME_NOW, delta).
uint64_t dispatchTimeFromNow(uint64_t deltaNanos);

}  // namespace ca
