/*
 * Runs a caller's function over and over on a detached pthread. construct must succeed before
 * start, which creates the thread and waits for run to signal that its loop is live. The two sides
 * share alive_, dead_ and run_function_ under crit_state_: stop clears alive_, and run answers by
 * setting dead_ on its way out. A detached thread cannot be joined, so stop polls dead_ instead.
 */
#include "quic/base/thread_posix.h"

#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "quic/base/critical_section_posix.h"
#include "quic/base/event_posix.h"

namespace qzqu {
namespace {

// The round-robin priority of `prio` between the policy's lowest and highest; false when the
// system knows no such policy.
bool RoundRobinPriority(ThreadPriority prio, sched_param* param) {
  const int min_prio = sched_get_priority_min(SCHED_RR);
  const int max_prio = sched_get_priority_max(SCHED_RR);
  if (min_prio == -EINVAL || max_prio == -EINVAL || min_prio == -1 || max_prio == -1) {
    return false;
  }
  // With a range of 1 to 99 the five levels become 2, 50, 96, 97 and 98; an unknown value gets the
  // middle, like normal.
  switch (prio) {
    case kLowPriority:
      param->sched_priority = min_prio + 1;
      break;
    case kNormalPriority:
      param->sched_priority = (min_prio + max_prio) / 2;
      break;
    case kHighPriority:
      param->sched_priority = max_prio - 3;
      break;
    case kHighestPriority:
      param->sched_priority = max_prio - 2;
      break;
    case kRealtimePriority:
      param->sched_priority = max_prio - 1;
      break;
    default:
      param->sched_priority = (min_prio + max_prio) / 2;
      break;
  }
  return true;
}

}  // namespace

// pthread_create needs a plain function, so the object travels through its void* argument.
void* start_thread(void* thread_object) {
  static_cast<ThreadPosix*>(thread_object)->run();
  return nullptr;
}

// dead_ starts true so that stop on a thread that was never started returns at once.
ThreadPosix::ThreadPosix(ThreadRunFunction func, void* obj, ThreadPriority prio,
                         const char* thread_name)
    : run_function_(func),
      obj_(obj),
      crit_state_(CriticalSectionPosix::create()),
      alive_(false),
      dead_(true),
      prio_(prio),
      event_(EventPosix::create()),
      name_(),
      set_thread_name_(false),
      thread_() {
  if (thread_name != nullptr) {
    set_thread_name_ = true;
    // strncpy adds no terminator when the source fills the space, so the last byte is set by hand;
    // a 70-character name keeps 63.
    std::strncpy(name_, thread_name, sizeof(name_) - 1);
    name_[sizeof(name_) - 1] = '\0';
  }
}

int32_t ThreadPosix::construct() {
  if (pthread_attr_init(&attr_) != 0) return -1;
  attr_initialised_ = true;
  return 0;
}

// This does not end the loop, which uses both objects, so the thread must have finished before.
ThreadPosix::~ThreadPosix() {
  if (attr_initialised_) pthread_attr_destroy(&attr_);
  delete event_;
  delete crit_state_;
}

bool ThreadPosix::start(int32_t& /*thread_id*/) {
  if (!run_function_ || !attr_initialised_ || !event_) return false;
  int result = pthread_attr_setdetachstate(&attr_, PTHREAD_CREATE_DETACHED);
  result |= pthread_attr_setstacksize(&attr_, 1024 * 1024);
  // Clears any signal left from before, so the wait below answers to the new thread.
  event_->reset();
  if (result != 0) return false;
  if (pthread_create(&thread_, &attr_, &start_thread, this) != 0) return false;
  has_thread_ = true;
  // Once signalled, run has already set alive_, so a stop that follows start cannot be undone by
  // that write.
  if (event_->wait(10000) != kEventSignaled) {
    // The loop ends after its current call.
    CriticalSectionScoped cs(crit_state_);
    run_function_ = nullptr;
    return false;
  }
  sched_param param;
  if (!RoundRobinPriority(prio_, &param)) return false;
  // Refused for want of the right (EPERM), the thread runs on at the default priority.
  result = pthread_setschedparam(thread_, SCHED_RR, &param);
  return result != EINVAL;
}

void ThreadPosix::run() {
  ThreadRunFunction func;
  {
    CriticalSectionScoped cs(crit_state_);
    alive_ = true;
    dead_ = false;
  }
  event_->set();
  for (;;) {
    {
      CriticalSectionScoped cs(crit_state_);
      // The pointer is copied under the lock but called outside it, so a long call does not block
      // stop.
      func = run_function_;
    }
    bool keep_going = false;
    if (func) keep_going = func(obj_);
    CriticalSectionScoped cs(crit_state_);
    // alive_ is cleared but not set here, so a stop made during the call holds even if the
    // function returned true.
    if (!func || !keep_going) alive_ = false;
    if (!alive_) break;
  }
  CriticalSectionScoped cs(crit_state_);
  dead_ = true;
}

void ThreadPosix::set_not_alive() {
  CriticalSectionScoped cs(crit_state_);
  alive_ = false;
}

// Called from the thread itself, it still clears alive_, so the loop ends after the current call,
// but returns false.
bool ThreadPosix::stop() {
  bool dead = false;
  {
    CriticalSectionScoped cs(crit_state_);
    alive_ = false;
    dead = dead_;
    // A thread cannot wait for its own end.
    if (has_thread_ && pthread_equal(thread_, pthread_self())) return false;
  }
  // Up to 10000 sleeps of one millisecond, about ten seconds; the lock is free during each sleep
  // so that run can set dead_.
  for (int i = 0; i < 10000 && !dead; ++i) {
    usleep(1000);
    CriticalSectionScoped cs(crit_state_);
    dead = dead_;
  }
  if (!dead) return false;
  has_thread_ = false;
  thread_ = pthread_t();
  return true;
}

}  // namespace qzqu
