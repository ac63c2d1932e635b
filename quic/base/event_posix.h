// An auto-reset event with a waiting time-out.
#ifndef QUIC_BASE_EVENT_POSIX_H_
#define QUIC_BASE_EVENT_POSIX_H_

#include <pthread.h>

#include <cstdint>

namespace qzqu {

enum EventTypeWrapper { kEventSignaled = 1, kEventError = 2, kEventTimeout = 3 };
enum EventState { kUp = 1, kDown = 2 };

class EventPosix {
 public:
  static EventPosix* create();
  virtual ~EventPosix();
  EventPosix(const EventPosix&) = delete;
  EventPosix& operator=(const EventPosix&) = delete;

  bool set();
  bool reset();
  // Milliseconds, -1 for no limit. Every wait leaves the event reset.
  int32_t wait(int32_t max_time_ms);

 private:
  EventPosix();
  int32_t construct();

  pthread_cond_t cond_;
  pthread_mutex_t mutex_;
  EventState state_;
  bool constructed_ = false;
};

}  // namespace qzqu

#endif  // QUIC_BASE_EVENT_POSIX_H_
