#pragma once
// The operating system's identity and name of the calling thread.
#include <cstdint>

namespace rtc {

using PlatformThreadId = int32_t;

// The kernel's thread id (gettid), stable for the thread's life.
PlatformThreadId CurrentThreadId();
// Names the calling thread for debuggers and process listings; the system keeps 15 bytes.
void SetCurrentThreadName(const char* name);

}  // namespace rtc
