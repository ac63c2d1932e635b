#pragma once
// Lets a test move virtual host time only once a thread has begun a timed
// wait. The thread that logs a given notice is watched from that line on:
// a timed wait reads the clock for its deadline and again as it looks, so
// two reads after the notice mean the deadline is taken.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "platform/coreaudio/ca_log.h"
#include "platform/coreaudio/mach.h"

namespace relay_test {

class WatchedHostClock : public ca::VirtualHostClock {
 public:
  uint64_t nowNanos() override {
    uint64_t now = VirtualHostClock::nowNanos();
    std::lock_guard<std::mutex> l(mLock);
    if (mWatching && std::this_thread::get_id() == mWatched) {
      ++mReads;
      mChanged.notify_all();
    }
    return now;
  }
  // From now on counts the reads of the calling thread.
  void watchCallingThread() {
    std::lock_guard<std::mutex> l(mLock);
    mWatched = std::this_thread::get_id();
    mWatching = true;
    mReads = 0;
    mChanged.notify_all();
  }
  // False after 5 s of real time.
  bool waitForReads(int n) {
    std::unique_lock<std::mutex> l(mLock);
    return mChanged.wait_for(l, std::chrono::seconds(5), [&] { return mWatching && mReads >= n; });
  }

 private:
  std::mutex mLock;
  std::condition_variable mChanged;
  bool mWatching = false;
  std::thread::id mWatched;
  int mReads = 0;
};

// While it lives, the thread that logs a line containing `notice` is
// watched on `clock`, which first moves on by `advanceAtNotice`: the time
// that thread spends between its notice and its wait.
class ClockWaitWatch {
 public:
  ClockWaitWatch(WatchedHostClock& clock, std::string notice, uint64_t advanceAtNotice = 0)
      : mClock(clock), mNotice(std::move(notice)), mAdvance(advanceAtNotice) {
    ca::setLogSink(
        [](ca::LogLevel, const char* line, void* self) {
          auto* w = static_cast<ClockWaitWatch*>(self);
          if (std::string(line).find(w->mNotice) == std::string::npos) return;
          w->mClock.advance(w->mAdvance);
          w->mClock.watchCallingThread();
        },
        this);
  }
  ~ClockWaitWatch() { ca::setLogSink(nullptr, nullptr); }
  ClockWaitWatch(const ClockWaitWatch&) = delete;
  ClockWaitWatch& operator=(const ClockWaitWatch&) = delete;

  // True once the watched thread has taken its deadline and looked at the clock.
  bool waitUntilWaiting() { return mClock.waitForReads(2); }

 private:
  WatchedHostClock& mClock;
  std::string mNotice;
  uint64_t mAdvance;
};

}  // namespace relay_test
