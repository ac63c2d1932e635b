/*
 * Answers who the calling thread is, as the kernel's thread id or as the pthread handle, asking
 * afresh on each call and caching nothing.
 */
#include "quic/base/platform_thread.h"

#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace base {

PlatformThreadId PlatformThread::CurrentId() {
  return static_cast<PlatformThreadId>(syscall(SYS_gettid));
}
PlatformThreadRef PlatformThread::CurrentRef() { return PlatformThreadRef(pthread_self()); }
pthread_t PlatformThread::CurrentHandle() { return pthread_self(); }
void PlatformThread::YieldCurrentThread() { sched_yield(); }

}  // namespace base
