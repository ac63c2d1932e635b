/*
 * Runs a routine on a detached thread, which cannot be joined, so its progress is published
 * through atomic flags instead. Entry sets the thread's id, then its policy, and only then calls
 * the routine.
 */
#include "platform/coreaudio/ca_pthread.h"

#include <sched.h>

#include <cstdio>

namespace ca {
bool makeCurrentThreadRealTime() {
  sched_param p{};
  // One step above the lowest real-time priority: 2 on Linux, where the range starts at 1.
  p.sched_priority = sched_get_priority_min(SCHED_FIFO) + 1;
  return pthread_setschedparam(pthread_self(), SCHED_FIFO, &p) == 0;
}
}  // namespace ca

CAPThread::CAPThread(ThreadRoutine routine, void* parameter, uint32_t priority)
    : mRoutine(routine), mParameter(parameter), mPriority(priority), mTimeConstraint(false) {}

CAPThread::CAPThread(ThreadRoutine routine, void* parameter, uint32_t, uint32_t, uint32_t, bool)
    : mRoutine(routine), mParameter(parameter), mPriority(97), mTimeConstraint(true) {}

void CAPThread::Start() {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  pthread_t t;
  if (pthread_create(&t, &attr, &CAPThread::Entry, this) == 0) {
    mThread.store(t);
    mStarted.store(true);
  }
  pthread_attr_destroy(&attr);
}

void* CAPThread::Entry(void* self) {
  auto* me = static_cast<CAPThread*>(self);
  // Stored here as well as in Start, because the routine may run before pthread_create returns
  // there, and IsCurrentThread must already answer true.
  me->mThread.store(pthread_self());
  me->mStarted.store(true);
  // Each thread applies its own policy as it starts.
  if (me->mTimeConstraint) me->mGotRealTime.store(ca::makeCurrentThreadRealTime());
  void* result = me->mRoutine(me->mParameter);
  // The last touch of `me`: its owner may free it, and unload the routine, at once.
  me->mFinished.store(true);
  return result;
}

bool CAPThread::IsCurrentThread() const {
  return mStarted.load() && pthread_equal(mThread.load(), pthread_self());
}
