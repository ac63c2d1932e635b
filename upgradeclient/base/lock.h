// Locks and timed waits of the update client's threads. Every deadline is taken on the
// monotonic clock, so a step of the wall clock neither stalls nor floods a waiter.
#ifndef UPGRADECLIENT_BASE_LOCK_H_
#define UPGRADECLIENT_BASE_LOCK_H_

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace rodezi_tekl {
namespace comm_base {

// A recursive mutex: the holder may lock it again; each lock needs one unlock.
class CLock {
 public:
  CLock() = default;
  virtual ~CLock() = default;
  CLock(const CLock&) = delete;
  CLock& operator=(const CLock&) = delete;

  void lock() { mutex_.lock(); }
  void unlock() { mutex_.unlock(); }

 private:
  friend class CCondition;
  std::recursive_mutex mutex_;
};

// A condition bound to a CLock. The waiter must hold the lock exactly once.
class CCondition {
 public:
  explicit CCondition(CLock& lock) : lock_(lock) {}
  CCondition(const CCondition&) = delete;
  CCondition& operator=(const CCondition&) = delete;

  // Waits until notified or `ms` have passed; false only when the time ran out.
  bool wait_time(uint32_t ms);
  void notify();

 private:
  CLock& lock_;
  std::condition_variable_any cond_;
};

// A flag with waiters: set releases every waiter, and a successful wait clears it.
class CEvent {
 public:
  static constexpr unsigned long kInfinite = 4294967295UL;
  enum WaitResult { kSignalled = 0, kTimedOut = 1, kError = 2 };

  // Null when the event cannot be created.
  static CEvent* create();
  virtual ~CEvent() = default;
  CEvent(const CEvent&) = delete;
  CEvent& operator=(const CEvent&) = delete;

  bool set();
  bool reset();
  // 0 signalled, 1 timed out, 2 error; kInfinite waits without limit. The flag is clear after.
  int wait(unsigned long ms);

 private:
  CEvent() = default;
  std::mutex mutex_;
  std::condition_variable cond_;
  int signalled_ = 0;
  // Counts set() calls, so each waiter can tell whether one came while it waited.
  uint64_t sets_ = 0;
};

}  // namespace comm_base
}  // namespace rodezi_tekl

#endif  // UPGRADECLIENT_BASE_LOCK_H_
