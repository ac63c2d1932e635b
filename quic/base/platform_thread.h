// Identities of the calling thread.
#ifndef QUIC_BASE_PLATFORM_THREAD_H_
#define QUIC_BASE_PLATFORM_THREAD_H_

#include <pthread.h>

#include <cstdint>

namespace base {

using PlatformThreadId = uint64_t;

// A thread reference that can be null; the identity recorded as a lock's owner.
class PlatformThreadRef {
 public:
  PlatformThreadRef() : id_(0), valid_(false) {}
  explicit PlatformThreadRef(pthread_t id) : id_(id), valid_(true) {}
  bool operator==(PlatformThreadRef other) const {
    return valid_ == other.valid_ && (!valid_ || pthread_equal(id_, other.id_));
  }
  bool operator!=(PlatformThreadRef other) const { return !(*this == other); }
  bool is_null() const { return !valid_; }

 private:
  pthread_t id_;
  bool valid_;
};

class PlatformThread {
 public:
  // The kernel's id of the calling thread, used in log lines.
  static PlatformThreadId CurrentId();
  static PlatformThreadRef CurrentRef();
  static pthread_t CurrentHandle();
  static void YieldCurrentThread();
};

}  // namespace base

#endif  // QUIC_BASE_PLATFORM_THREAD_H_
