#include "platform/rtcbase/platform_thread_types.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

namespace rtc {

PlatformThreadId CurrentThreadId() { return PlatformThreadId(syscall(SYS_gettid)); }

void SetCurrentThreadName(const char* name) {
  if (!name) return;
  // pthread_setname_np refuses names of 16 bytes or more; keep what fits.
  char cut[16] = {};
  std::strncpy(cut, name, sizeof cut - 1);
  pthread_setname_np(pthread_self(), cut);
}

}  // namespace rtc
