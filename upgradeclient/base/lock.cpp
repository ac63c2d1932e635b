#include "upgradeclient/base/lock.h"

#include <chrono>
#include <new>

namespace rodezi_tekl {
namespace comm_base {

bool CCondition::wait_time(uint32_t ms) {
  return cond_.wait_for(lock_.mutex_, std::chrono::milliseconds(ms)) == std::cv_status::no_timeout;
}

void CCondition::notify() { cond_.notify_one(); }

CEvent* CEvent::create() { return new (std::nothrow) CEvent(); }

bool CEvent::set() {
  std::lock_guard<std::mutex> guard(mutex_);
  signalled_ = 1;
  ++sets_;
  cond_.notify_all();
  return true;
}

bool CEvent::reset() {
  std::lock_guard<std::mutex> guard(mutex_);
  signalled_ = 0;
  return true;
}

int CEvent::wait(unsigned long ms) {
  std::unique_lock<std::mutex> guard(mutex_);
  if (signalled_ == 1) {
    signalled_ = 0;
    return kSignalled;
  }
  // Every waiter that a set() finds waiting is released by it, even when another waiter
  // already cleared the flag; spurious wake-ups are waited out.
  const uint64_t seen = sets_;
  const auto woken = [this, seen] { return sets_ != seen; };
  bool signalled = true;
  if (ms == kInfinite) {
    cond_.wait(guard, woken);
  } else {
    signalled = cond_.wait_for(guard, std::chrono::milliseconds(ms), woken);
  }
  signalled_ = 0;
  return signalled ? kSignalled : kTimedOut;
}

}  // namespace comm_base
}  // namespace rodezi_tekl
