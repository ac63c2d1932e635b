// A thread that calls its run function again and again until told to stop.
#ifndef QUIC_BASE_THREAD_POSIX_H_
#define QUIC_BASE_THREAD_POSIX_H_

#include <pthread.h>

#include <cstdint>

namespace qzqu {

class CriticalSectionPosix;
class EventPosix;

enum ThreadPriority {
  kLowPriority = 1,
  kNormalPriority = 2,
  kHighPriority = 3,
  kHighestPriority = 4,
  kRealtimePriority = 5,
};

using ThreadRunFunction = bool (*)(void*);

class ThreadPosix {
 public:
  // obj is handed to func on each call and is not owned; thread_name may be null and is otherwise
  // copied and cut to fit name_.
  ThreadPosix(ThreadRunFunction func, void* obj, ThreadPriority prio, const char* thread_name);
  virtual ~ThreadPosix();
  ThreadPosix(const ThreadPosix&) = delete;
  ThreadPosix& operator=(const ThreadPosix&) = delete;

  int32_t construct();
  // Leaves thread_id unwritten.
  bool start(int32_t& thread_id);
  void set_not_alive();
  // True once the loop has ended, false on timeout or when called from the thread itself.
  bool stop();
  void run();

  const char* name() const { return name_; }

 private:
  ThreadRunFunction run_function_;
  void* obj_;
  CriticalSectionPosix* crit_state_;
  bool alive_;
  bool dead_;
  ThreadPriority prio_;
  EventPosix* event_;
  char name_[64];
  bool set_thread_name_;
  pthread_attr_t attr_;
  bool attr_initialised_ = false;
  pthread_t thread_;
  // Tells whether thread_ holds a real handle, as pthread_t has no portable invalid value.
  bool has_thread_ = false;
};

void* start_thread(void* thread_object);

}  // namespace qzqu

#endif  // QUIC_BASE_THREAD_POSIX_H_
