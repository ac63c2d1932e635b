/*
 * Lets threads block until another one signals, with state_ guarded by mutex_ and cond_ carrying
 * the wake-up. Events come from create, which deletes a half-built object and returns null when
 * construct fails, so callers hold only events whose mutex and condition variable exist.
 */
#include "quic/base/event_posix.h"

#include <time.h>

#include <cerrno>

namespace qzqu {

EventPosix* EventPosix::create() {
  EventPosix* ptr = new EventPosix;
  if (ptr->construct() != 0) {
    delete ptr;
    return nullptr;
  }
  return ptr;
}

EventPosix::EventPosix() : state_(kDown) {}

int32_t EventPosix::construct() {
  if (pthread_mutex_init(&mutex_, nullptr) != 0) return -1;
  // Waits measure intervals: a change of the wall clock must not stretch them.
  pthread_condattr_t cond_attr;
  if (pthread_condattr_init(&cond_attr) != 0) {
    pthread_mutex_destroy(&mutex_);
    return -1;
  }
  // Must be the clock that wait reads for its deadline.
  pthread_condattr_setclock(&cond_attr, CLOCK_MONOTONIC);
  int rv = pthread_cond_init(&cond_, &cond_attr);
  pthread_condattr_destroy(&cond_attr);
  if (rv != 0) {
    pthread_mutex_destroy(&mutex_);
    return -1;
  }
  // Set last, so that after a failed construct the destructor skips handles that were never
  // initialized or are already destroyed.
  constructed_ = true;
  return 0;
}

EventPosix::~EventPosix() {
  if (!constructed_) return;
  pthread_cond_destroy(&cond_);
  pthread_mutex_destroy(&mutex_);
}

bool EventPosix::set() {
  if (pthread_mutex_lock(&mutex_) != 0) return false;
  state_ = kUp;
  pthread_cond_broadcast(&cond_);
  pthread_mutex_unlock(&mutex_);
  return true;
}

bool EventPosix::reset() {
  if (pthread_mutex_lock(&mutex_) != 0) return false;
  state_ = kDown;
  pthread_mutex_unlock(&mutex_);
  return true;
}

int32_t EventPosix::wait(int32_t timeout) {
  if (pthread_mutex_lock(&mutex_) != 0) return kEventError;
  int ret_val = 0;
  // A set made before this call is still recorded in state_, so the wait returns at once instead
  // of missing it.
  if (state_ == kDown) {
    if (timeout != -1) {
      timespec now;
      clock_gettime(CLOCK_MONOTONIC, &now);
      timespec end_at;
      end_at.tv_sec = now.tv_sec + timeout / 1000;
      end_at.tv_nsec = now.tv_nsec + (timeout % 1000) * 1000000L;
      // At 10.7 s a timeout of 1500 gives 11 s and 1200000000 ns, carried to 12 s and 200000000
      // ns. pthread_cond_timedwait rejects a nanosecond field of 1000000000 or more.
      if (end_at.tv_nsec >= 1000000000L) {
        end_at.tv_sec++;
        end_at.tv_nsec -= 1000000000L;
      }
      ret_val = pthread_cond_timedwait(&cond_, &mutex_, &end_at);
    } else {
      ret_val = pthread_cond_wait(&cond_, &mutex_);
    }
  }
  state_ = kDown;
  pthread_mutex_unlock(&mutex_);
  if (ret_val == 0) return kEventSignaled;
  if (ret_val == ETIMEDOUT) return kEventTimeout;
  return kEventError;
}

}  // namespace qzqu
