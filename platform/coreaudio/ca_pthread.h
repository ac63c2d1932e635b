#pragma once
// A worker thread with the scheduling the utility kit's CAPThread asks for:
// time-constraint threads run SCHED_FIFO here (falling back to the default
// policy where the process may not), the others a time-share priority.
// Threads are detached; the entry function's return ends them.
#include <pthread.h>

#include <atomic>
#include <cstdint>

class CAPThread {
 public:
  using ThreadRoutine = void* (*)(void* parameter);

  // A time-share thread at the given priority (31 is the default band).
  CAPThread(ThreadRoutine routine, void* parameter, uint32_t priority);
  // A time-constraint thread; the figures are host time units.
  CAPThread(ThreadRoutine routine, void* parameter, uint32_t period, uint32_t computation,
            uint32_t constraint, bool isPreemptible);
  CAPThread(const CAPThread&) = delete;
  CAPThread& operator=(const CAPThread&) = delete;

  void Start();
  bool IsCurrentThread() const;
  bool IsTimeConstraint() const { return mTimeConstraint; }
  // Whether the real-time policy took effect (false where it was refused).
  bool GotRealTimePolicy() const { return mGotRealTime.load(); }
  // Whether the entry function has returned: from then on the thread runs
  // only this library's code, so the routine's own library may be unloaded.
  bool HasFinished() const { return mFinished.load(); }

 private:
  static void* Entry(void* self);

  ThreadRoutine mRoutine;
  void* mParameter;
  uint32_t mPriority;
  bool mTimeConstraint;
  std::atomic<pthread_t> mThread{};
  std::atomic<bool> mStarted{false};
  std::atomic<bool> mGotRealTime{false};
  std::atomic<bool> mFinished{false};
};

namespace ca {
// Puts the calling thread on SCHED_FIFO; false when the system refuses.
bool makeCurrentThreadRealTime();
}  // namespace ca
