#pragma once
// Mach host time and semaphores over POSIX. Host time is nanoseconds of
// CLOCK_MONOTONIC (timebase 1/1) unless a test installs a HostClock, which
// then also drives dispatch-semaphore time-outs (ca_dispatch.h). The
// semaphores are POSIX semaphores; signal_all wakes every thread waiting at
// that moment.
#include <cstdint>

using kern_return_t = int;
using mach_port_t = unsigned int;
using task_t = mach_port_t;
struct MachSemaphore;
using semaphore_t = MachSemaphore*;

constexpr kern_return_t KERN_SUCCESS = 0;
constexpr kern_return_t KERN_INVALID_ARGUMENT = 4;
constexpr kern_return_t KERN_RESOURCE_SHORTAGE = 6;
constexpr kern_return_t KERN_ABORTED = 14;
constexpr kern_return_t KERN_OPERATION_TIMED_OUT = 49;
constexpr int SYNC_POLICY_FIFO = 0;

struct mach_timespec_t {
  unsigned int tv_sec;
  int tv_nsec;
};

struct mach_timebase_info_data_t {
  uint32_t numer;
  uint32_t denom;
};

extern "C" {
uint64_t mach_absolute_time();
kern_return_t mach_timebase_info(mach_timebase_info_data_t* info);
task_t mach_task_self();
const char* mach_error_string(kern_return_t error);

kern_return_t semaphore_create(task_t task, semaphore_t* semaphore, int policy, int value);
kern_return_t semaphore_destroy(task_t task, semaphore_t semaphore);
kern_return_t semaphore_signal(semaphore_t semaphore);
kern_return_t semaphore_signal_all(semaphore_t semaphore);
kern_return_t semaphore_wait(semaphore_t semaphore);
kern_return_t semaphore_timedwait(semaphore_t semaphore, mach_timespec_t wait);
}

namespace ca {

// The source of host time. Nanoseconds, only differences matter.
class HostClock {
 public:
  virtual ~HostClock() = default;
  virtual uint64_t nowNanos() = 0;
  virtual bool isVirtual() const { return false; }
};

// Stands still until a test advances it.
class VirtualHostClock : public HostClock {
 public:
  explicit VirtualHostClock(uint64_t start = 1'000'000'000) : now_(start) {}
  uint64_t nowNanos() override;
  bool isVirtual() const override { return true; }
  void advance(uint64_t nanos);
  void set(uint64_t nanos);

 private:
  uint64_t now_;
};

// Installs a clock for the whole process (null: the monotonic clock again).
// The clock must outlive its use; install it before any device runs.
void setHostClock(HostClock* clock);
HostClock& hostClock();

}  // namespace ca
