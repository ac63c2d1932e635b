/*
 * Wraps a pthread mutex with an owner and a held flag, so that Lock and Try recognise a thread
 * that already holds it instead of blocking or failing. Both also feed the thread's own list of
 * lock names while a trace is on.
 */
#include "platform/coreaudio/ca_mutex.h"

#include <cstdio>
#include <cstring>

#include "platform/coreaudio/ca_exception.h"

namespace {
thread_local bool tTracing = false;
thread_local ca::LockTrace tTrace;

void record(const char* name) {
  if (!tTracing) return;
  for (int i = 0; i < tTrace.count; ++i)
    if (std::strcmp(tTrace.names[i], name) == 0) return;
  if (tTrace.count < 16) tTrace.names[tTrace.count++] = name;
}
}  // namespace

namespace ca {
void beginLockTrace() {
  tTrace.count = 0;
  tTracing = true;
}
LockTrace endLockTrace() {
  tTracing = false;
  return tTrace;
}
}  // namespace ca

const char* CAStatusFourCC(int32_t status, char* buffer) {
  uint32_t u = uint32_t(status);
  // Highest byte first: 0x216f626a gives "!obj".
  char c[4] = {char(u >> 24), char(u >> 16), char(u >> 8), char(u)};
  bool printable = true;
  for (char ch : c) printable = printable && ch >= 0x20 && ch < 0x7f;
  if (printable) {
    std::memcpy(buffer, c, 4);
    buffer[4] = 0;
  } else {
    // The longest case, -2147483648, takes 11 characters plus the terminator.
    std::snprintf(buffer, 12, "%d", status);
  }
  return buffer;
}

CAMutex::CAMutex(const char* name) : mName(name) { pthread_mutex_init(&mMutex, nullptr); }

CAMutex::~CAMutex() { pthread_mutex_destroy(&mMutex); }

bool CAMutex::Lock() {
  if (IsOwnedByCurrentThread()) return false;
  record(mName);
  pthread_mutex_lock(&mMutex);
  // The owner goes in before the flag: in the other order, a previous holder could see the flag
  // set beside its own old id.
  mOwner.store(pthread_self());
  mHeld.store(true);
  return true;
}

void CAMutex::Unlock() {
  if (!IsOwnedByCurrentThread()) return;
  // Cleared before the unlock, since afterwards it could wipe the flag the next holder has just
  // set.
  mHeld.store(false);
  pthread_mutex_unlock(&mMutex);
}

bool CAMutex::Try(bool& outWasLocked) {
  outWasLocked = false;
  if (IsOwnedByCurrentThread()) {
    outWasLocked = true;
    return true;
  }
  if (pthread_mutex_trylock(&mMutex) != 0) return false;
  record(mName);
  mOwner.store(pthread_self());
  mHeld.store(true);
  return true;
}

bool CAMutex::IsFree() const { return !mHeld.load(); }

bool CAMutex::IsOwnedByCurrentThread() const {
  return mHeld.load() && pthread_equal(mOwner.load(), pthread_self());
}
