#pragma once
// A named mutex that knows its owner, as the utility kit's CAMutex. Names
// matter: lock tracing (for tests) records which mutexes a thread takes.
#include <pthread.h>

#include <atomic>

class CAMutex {
 public:
  explicit CAMutex(const char* name);
  ~CAMutex();
  CAMutex(const CAMutex&) = delete;
  CAMutex& operator=(const CAMutex&) = delete;

  const char* GetName() const { return mName; }
  // True when this call took it; false when the caller already held it.
  bool Lock();
  void Unlock();
  // Takes it when free; outWasLocked tells whether the caller already held it.
  bool Try(bool& outWasLocked);
  bool IsFree() const;
  bool IsOwnedByCurrentThread() const;

  class Locker {
   public:
    explicit Locker(CAMutex& mutex) : mMutex(mutex), mNeedsRelease(mutex.Lock()) {}
    ~Locker() {
      if (mNeedsRelease) mMutex.Unlock();
    }
    Locker(const Locker&) = delete;
    Locker& operator=(const Locker&) = delete;

   private:
    CAMutex& mMutex;
    bool mNeedsRelease;
  };

 private:
  const char* mName;
  pthread_mutex_t mMutex;
  std::atomic<pthread_t> mOwner;
  std::atomic<bool> mHeld{false};
};

namespace ca {

// Tracing for the calling thread: while on, every CAMutex it locks is
// recorded (at most 16 distinct names, no allocation).
struct LockTrace {
  const char* names[16];
  int count;
};
void beginLockTrace();
LockTrace endLockTrace();

}  // namespace ca
