#include "platform/coreaudio/mach.h"

#include <semaphore.h>
#include <time.h>

#include <atomic>
#include <cerrno>

struct MachSemaphore {
  sem_t sem;
  std::atomic<int> waiters{0};
};

namespace ca {
namespace {

class MonotonicClock : public HostClock {
 public:
  uint64_t nowNanos() override {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1'000'000'000u + uint64_t(ts.tv_nsec);
  }
};

MonotonicClock gMonotonic;
std::atomic<HostClock*> gClock{&gMonotonic};

}  // namespace

uint64_t VirtualHostClock::nowNanos() { return __atomic_load_n(&now_, __ATOMIC_SEQ_CST); }
void VirtualHostClock::advance(uint64_t nanos) {
  __atomic_fetch_add(&now_, nanos, __ATOMIC_SEQ_CST);
}
void VirtualHostClock::set(uint64_t nanos) { __atomic_store_n(&now_, nanos, __ATOMIC_SEQ_CST); }

void setHostClock(HostClock* clock) { gClock.store(clock ? clock : &gMonotonic); }
HostClock& hostClock() { return *gClock.load(); }

}  // namespace ca

extern "C" {

uint64_t mach_absolute_time() { return ca::hostClock().nowNanos(); }

kern_return_t mach_timebase_info(mach_timebase_info_data_t* info) {
  if (!info) return KERN_INVALID_ARGUMENT;
  info->numer = 1;
  info->denom = 1;
  return KERN_SUCCESS;
}

task_t mach_task_self() { return 1; }

const char* mach_error_string(kern_return_t error) {
  switch (error) {
    case KERN_SUCCESS:
      return "(os/kern) successful";
    case KERN_INVALID_ARGUMENT:
      return "(os/kern) invalid argument";
    case KERN_RESOURCE_SHORTAGE:
      return "(os/kern) resource shortage";
    case KERN_ABORTED:
      return "(os/kern) aborted";
    case KERN_OPERATION_TIMED_OUT:
      return "(os/kern) operation timed out";
    default:
      return nullptr;
  }
}

kern_return_t semaphore_create(task_t, semaphore_t* semaphore, int, int value) {
  if (!semaphore || value < 0) return KERN_INVALID_ARGUMENT;
  auto* s = new MachSemaphore;
  if (sem_init(&s->sem, 0, unsigned(value)) != 0) {
    delete s;
    return KERN_RESOURCE_SHORTAGE;
  }
  *semaphore = s;
  return KERN_SUCCESS;
}

kern_return_t semaphore_destroy(task_t, semaphore_t semaphore) {
  if (!semaphore) return KERN_INVALID_ARGUMENT;
  sem_destroy(&semaphore->sem);
  delete semaphore;
  return KERN_SUCCESS;
}

kern_return_t semaphore_signal(semaphore_t semaphore) {
  if (!semaphore) return KERN_INVALID_ARGUMENT;
  return sem_post(&semaphore->sem) == 0 ? KERN_SUCCESS : KERN_RESOURCE_SHORTAGE;
}

kern_return_t semaphore_signal_all(semaphore_t semaphore) {
  if (!semaphore) return KERN_INVALID_ARGUMENT;
  // Wake everyone waiting now; a waiter that times out meanwhile leaves a
  // spare count, which costs a later waiter one extra check of its condition.
  int n = semaphore->waiters.load();
  for (int i = 0; i < n; ++i) sem_post(&semaphore->sem);
  return KERN_SUCCESS;
}

kern_return_t semaphore_wait(semaphore_t semaphore) {
  if (!semaphore) return KERN_INVALID_ARGUMENT;
  semaphore->waiters.fetch_add(1);
  int rc;
  while ((rc = sem_wait(&semaphore->sem)) != 0 && errno == EINTR) {
  }
  semaphore->waiters.fetch_sub(1);
  return rc == 0 ? KERN_SUCCESS : KERN_ABORTED;
}

kern_return_t semaphore_timedwait(semaphore_t semaphore, mach_timespec_t wait) {
  if (!semaphore || wait.tv_nsec < 0 || wait.tv_nsec >= 1'000'000'000) return KERN_INVALID_ARGUMENT;
  // Real time on purpose: this is the short poll of a waiting queuer, not a
  // time-out the system's behaviour depends on.
  timespec deadline;
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  deadline.tv_sec += wait.tv_sec;
  deadline.tv_nsec += wait.tv_nsec;
  if (deadline.tv_nsec >= 1'000'000'000) {
    deadline.tv_sec += 1;
    deadline.tv_nsec -= 1'000'000'000;
  }
  semaphore->waiters.fetch_add(1);
  int rc;
  while ((rc = sem_clockwait(&semaphore->sem, CLOCK_MONOTONIC, &deadline)) != 0 && errno == EINTR) {
  }
  int err = errno;
  semaphore->waiters.fetch_sub(1);
  if (rc == 0) return KERN_SUCCESS;
  return err == ETIMEDOUT ? KERN_OPERATION_TIMED_OUT : KERN_ABORTED;
}

}  // extern "C"
