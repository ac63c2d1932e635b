// A named thread that calls one function in a loop until it returns false or is stopped.
// Unlike a detached thread, it is joined before its object goes away, so nothing the function
// uses can be freed under it.
#ifndef UPGRADECLIENT_BASE_BASE_THREAD_H_
#define UPGRADECLIENT_BASE_BASE_THREAD_H_

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "upgradeclient/base/lock.h"

namespace rodezi_tekl {
namespace comm_base {

using ThreadPriority = int;

class CBaseThread {
 public:
  using Function = bool (*)(void* argument);
  static constexpr size_t kMaxNameLength = 126;
  static constexpr size_t kStackSize = 1048576;

  // Null when `function` is null or the start event cannot be created. The name is cut to 126
  // characters; the system sees at most its first 15.
  static CBaseThread* create(Function function, void* argument, ThreadPriority priority,
                             const char* name);
  // Stops the loop and joins the thread: blocks until the function's current call returns.
  virtual ~CBaseThread();
  CBaseThread(const CBaseThread&) = delete;
  CBaseThread& operator=(const CBaseThread&) = delete;

  // An exception thrown by the function ends the loop as a false result does and is logged
  // (level 1, tag "CBaseThread"); it never ends the process.
  // Starts the thread and waits up to 10 s for it to run; false when it cannot be created
  // or is still running from an earlier start.
  bool start();
  // Ends the loop after the function's current call; true when the thread ended within
  // `wait` (it is then joined), false when the function is still running.
  static constexpr std::chrono::milliseconds kStopWait{10000};
  bool stop(std::chrono::milliseconds wait = kStopWait);
  // The kernel thread number of the calling thread.
  static uint32_t get_thread_id();

  uint32_t thread_id() const { return thread_id_; }
  const std::string& name() const { return name_; }
  ThreadPriority priority() const { return priority_; }

 private:
  CBaseThread(Function function, void* argument, ThreadPriority priority, const char* name,
              CEvent* started_event);
  static void* entry(void* self);
  void run();
  // One call of the function; an exception it throws counts as a false result.
  bool call_function();
  void join_if_ended();

  Function function_;
  void* argument_;
  CLock lock_;
  bool running_ = false;
  bool exited_ = true;
  CEvent* started_event_;
  ThreadPriority priority_;
  pthread_t handle_{};
  bool joinable_ = false;
  std::atomic<uint32_t> thread_id_{0};
  std::string name_;
  std::mutex exit_mutex_;
  std::condition_variable exit_cond_;
};

// Suspends the calling thread; an interrupted sleep is not resumed.
void sleep_ms(int ms);

}  // namespace comm_base
}  // namespace rodezi_tekl

#endif  // UPGRADECLIENT_BASE_BASE_THREAD_H_
