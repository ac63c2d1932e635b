/*
 * Runs a caller's function repeatedly on a POSIX thread until it returns false, throws or a stop
 * is requested. start launches run and waits for its start event; stop clears running_ and waits
 * until run has set exited_. Both flags are guarded by lock_, while exit_mutex_ serves the
 * condition variable that announces the end. handle_ and joinable_ are used outside that lock, so
 * start, stop and destruction must not overlap.
 */
#include "upgradeclient/base/base_thread.h"

#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdarg>
#include <exception>
#include <new>

#include "upgradeclient/base/debug.h"

namespace rodezi_tekl {
namespace comm_base {

namespace {
constexpr auto kStartWait = std::chrono::milliseconds(10000);
constexpr int kLevelError = 1;

void log_error(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  CDebug::log_v(kLevelError, "CBaseThread", format, arguments);
  va_end(arguments);
}

void report_ended(const char* name, const char* what) {
  log_error("thread %s ended by an exception: %s", name, what);
}
}  // namespace

CBaseThread* CBaseThread::create(Function function, void* argument, ThreadPriority priority,
                                 const char* name) {
  if (function == nullptr) return nullptr;
  CEvent* event = CEvent::create();
  if (event == nullptr) return nullptr;
  CBaseThread* thread = new (std::nothrow) CBaseThread(function, argument, priority, name, event);
  if (thread == nullptr) delete event;
  return thread;
}

CBaseThread::CBaseThread(Function function, void* argument, ThreadPriority priority,
                         const char* name, CEvent* started_event)
    : function_(function),
      argument_(argument),
      started_event_(started_event),
      priority_(priority),
      name_(name == nullptr ? "" : std::string(name).substr(0, kMaxNameLength)) {}

// A thread cannot join itself, so when the destructor runs on the thread it detaches instead. The
// event is deleted after the join because run still sets it.
CBaseThread::~CBaseThread() {
  lock_.lock();
  running_ = false;
  lock_.unlock();
  if (joinable_ && !pthread_equal(handle_, pthread_self())) pthread_join(handle_, nullptr);
  if (joinable_ && pthread_equal(handle_, pthread_self())) pthread_detach(handle_);
  delete started_event_;
}

void CBaseThread::join_if_ended() {
  if (!joinable_ || pthread_equal(handle_, pthread_self())) return;
  pthread_join(handle_, nullptr);
  joinable_ = false;
}

bool CBaseThread::start() {
  lock_.lock();
  bool ended = exited_;
  lock_.unlock();
  if (!ended) return false;
  join_if_ended();

  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  if (pthread_attr_setstacksize(&attr, kStackSize) != 0) {
    pthread_attr_destroy(&attr);
    return false;
  }
  // An earlier run leaves the event set, and the wait below would then return at once.
  started_event_->reset();
  lock_.lock();
  // Set before the thread exists: run reads running_ after its first call and would leave the loop
  // if it were still false.
  exited_ = false;
  running_ = true;
  lock_.unlock();
  int rc = pthread_create(&handle_, &attr, &CBaseThread::entry, this);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    lock_.lock();
    exited_ = true;
    running_ = false;
    lock_.unlock();
    return false;
  }
  joinable_ = true;
  // A thread that is slow to come up still counts as started.
  started_event_->wait(static_cast<unsigned long>(kStartWait.count()));
  return true;
}

void* CBaseThread::entry(void* self) {
  static_cast<CBaseThread*>(self)->run();
  return nullptr;
}

void CBaseThread::run() {
  thread_id_ = get_thread_id();
  // Linux allows 15 characters plus the terminator; a longer name is refused, not cut.
  pthread_setname_np(pthread_self(), name_.substr(0, 15).c_str());
  started_event_->set();
  for (;;) {
    bool again = call_function();
    lock_.lock();
    // running_ is only ever cleared here, so a stop requested during the call is not lost.
    if (!again) running_ = false;
    bool go_on = running_;
    lock_.unlock();
    if (!go_on) break;
  }
  // Holding exit_mutex_ while exited_ changes keeps the notification from falling between stop's
  // check and its sleep.
  std::lock_guard<std::mutex> guard(exit_mutex_);
  lock_.lock();
  exited_ = true;
  lock_.unlock();
  exit_cond_.notify_all();
}

bool CBaseThread::call_function() {
  // An exception leaving a thread would end the process: it ends this thread's loop instead,
  // as a false result does, and is reported.
  try {
    return function_(argument_);
  } catch (const std::exception& error) {
    report_ended(name_.c_str(), error.what());
  } catch (...) {
    report_ended(name_.c_str(), "unknown error");
  }
  return false;
}

// Before the first start this returns true at once, as exited_ begins true. Called from the
// thread's own function it waits the full time and returns false.
bool CBaseThread::stop(std::chrono::milliseconds wait) {
  lock_.lock();
  running_ = false;
  lock_.unlock();
  auto ended = [this] {
    lock_.lock();
    bool exited = exited_;
    lock_.unlock();
    return exited;
  };
  {
    std::unique_lock<std::mutex> guard(exit_mutex_);
    if (!exit_cond_.wait_for(guard, wait, ended)) return false;
  }
  join_if_ended();
  return true;
}

uint32_t CBaseThread::get_thread_id() { return static_cast<uint32_t>(syscall(SYS_gettid)); }

void sleep_ms(int ms) {
  if (ms <= 0) return;
  // 1500 ms becomes 1 s and 500,000,000 ns; nanosleep rejects a nanosecond part of a full second
  // or more.
  timespec ts{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
  nanosleep(&ts, nullptr);
}

}  // namespace comm_base
}  // namespace rodezi_tekl
