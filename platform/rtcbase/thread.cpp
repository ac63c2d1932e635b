/*
 * Runs tasks and handler messages one at a time on a system thread, in posting order, with delayed
 * ones joining when due. Posting puts an entry in the ready or delayed queue under the thread's
 * mutex and wakes the loop in run(), which takes one entry, releases the mutex and runs it. Posts
 * are refused before Start and after Quit; Stop joins the thread and destroys what is left. A
 * process-wide registry lets the internal functions wake threads, check whether they are idle and
 * find the next due time. Where both locks are held, the registry's is taken first.
 */
#include "platform/rtcbase/thread.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/rtcbase/platform_thread_types.h"
#include "platform/rtcbase/socket_server.h"
#include "platform/rtcbase/thread_registry.h"

namespace rtc {

struct Thread::Internal {
  // A queued task; messages also name their handler and id, so that they can be cleared.
  struct Entry {
    Task task;
    MessageHandler* handler = nullptr;
    uint32_t id = 0;
    void operator()() const { task(); }
  };

  Thread* owner = nullptr;
  std::string name;
  mutable std::mutex mutex;
  std::condition_variable wake;
  std::deque<Entry> ready;
  // Keyed by due time (monotonic ns), then by posting order.
  std::map<std::pair<int64_t, uint64_t>, Entry> delayed;
  uint64_t nextSeq = 0;
  bool started = false;
  bool quitting = false;
  // True from taking a task until its captures are destroyed, and while the socket server reports
  // itself busy, so that AllThreadsIdle also sees work that is in no queue.
  bool runningTask = false;
  std::thread thread;
  // With a socket server the thread waits in it, for its sockets as well as for tasks.
  std::unique_ptr<SocketServer> ss;

  // Reaches the thread in either kind of wait: on the condition variable, or inside its socket
  // server.
  void notify() {
    wake.notify_all();
    if (ss) ss->WakeUp();
  }
  void run();
  // Moves the delayed tasks that are due behind the ready ones; under the lock.
  void collectDue(int64_t now);
  // Empties both queues; the tasks are destroyed outside the lock, since their captures may
  // post or wake waiters.
  void dropQueued();
};

namespace {
thread_local Thread* tCurrent = nullptr;
std::atomic<bool> gFailStarts{false};

// Never destroyed: threads held by static objects stop after other statics are gone.
std::mutex& registryMutex() {
  static auto* m = new std::mutex();
  return *m;
}
std::set<Thread::Internal*>& registry() {
  static auto* threads = new std::set<Thread::Internal*>();
  return *threads;
}
}  // namespace

void internal::WakeAllThreads() {
  std::lock_guard lock(registryMutex());
  for (Thread::Internal* t : registry()) {
    std::lock_guard inner(t->mutex);
    t->notify();
  }
}

// A thread counts as idle when it runs nothing, has nothing ready and has no delayed task due by
// now. Quitting threads are skipped, since their queued tasks will not run.
bool internal::AllThreadsIdle() {
  std::lock_guard lock(registryMutex());
  const int64_t now = TimeNanos();
  for (Thread::Internal* t : registry()) {
    std::lock_guard inner(t->mutex);
    if (t->quitting) continue;
    if (t->runningTask || !t->ready.empty()) return false;
    if (!t->delayed.empty() && t->delayed.begin()->first.first <= now) return false;
  }
  return true;
}

// The first key of a delayed map is its soonest, so one look per thread is enough. The result is
// empty when no thread that still accepts work has a delayed task.
std::optional<int64_t> internal::EarliestDelayedTask() {
  std::lock_guard lock(registryMutex());
  std::optional<int64_t> earliest;
  for (Thread::Internal* t : registry()) {
    std::lock_guard inner(t->mutex);
    if (t->quitting || t->delayed.empty()) continue;
    int64_t due = t->delayed.begin()->first.first;
    if (!earliest || due < *earliest) earliest = due;
  }
  return earliest;
}

// Moving from the front of the ordered map keeps posting order among equal due times. A task due
// exactly at now is included.
void Thread::Internal::collectDue(int64_t now) {
  while (!delayed.empty() && delayed.begin()->first.first <= now) {
    ready.push_back(std::move(delayed.begin()->second));
    delayed.erase(delayed.begin());
  }
}

void Thread::Internal::dropQueued() {
  std::deque<Entry> oldReady;
  std::map<std::pair<int64_t, uint64_t>, Entry> oldDelayed;
  {
    std::lock_guard lock(mutex);
    oldReady.swap(ready);
    oldDelayed.swap(delayed);
  }
}

void Thread::Internal::run() {
  tCurrent = owner;
  if (!name.empty()) SetCurrentThreadName(name.c_str());
  std::unique_lock lock(mutex);
  // The state is read anew under the lock on each round, so a spurious or early wake-up just leads
  // to another look and another wait.
  while (!quitting) {
    collectDue(TimeNanos());
    if (!ready.empty()) {
      Task task = std::move(ready.front().task);
      ready.pop_front();
      runningTask = true;
      // The task runs unlocked, so that it and other threads can post, clear or quit meanwhile.
      lock.unlock();
      task();
      // Destroys the captures while the lock is free and runningTask is still set: their
      // destructors may post, or release a caller waiting in Invoke.
      task = nullptr;
      lock.lock();
      runningTask = false;
      continue;
    }
    if (ss) {
      int timeout_ms = -1;
      if (!delayed.empty()) {
        const int64_t wait = delayed.begin()->first.first - TimeNanos();
        // Rounds up, so 1500000 ns becomes 2 ms; rounding down would wake the thread too early and
        // make it spin. The clamp keeps an overdue task from giving a negative timeout, which is
        // used above for having no delayed task, and keeps the value within int.
        timeout_ms = static_cast<int>(std::clamp<int64_t>((wait + 999999) / 1000000, 0, 1 << 30));
      }
      lock.unlock();
      // The callback takes the mutex itself, so the loop must not hold it during this call.
      ss->Wait(timeout_ms, [this](bool busy) {
        std::lock_guard inner(mutex);
        runningTask = busy;
      });
      lock.lock();
    } else if (delayed.empty()) {
      wake.wait(lock);
    } else {
      // Under a virtual clock this only bounds the wait: the clock wakes every thread when it
      // moves.
      int64_t wait = delayed.begin()->first.first - TimeNanos();
      wake.wait_for(lock, std::chrono::nanoseconds(std::max<int64_t>(wait, 0)));
    }
  }
  tCurrent = nullptr;
}

Thread::Thread() : impl_(std::make_unique<Internal>()) { impl_->owner = this; }

std::unique_ptr<Thread> Thread::Create() { return std::unique_ptr<Thread>(new Thread()); }

std::unique_ptr<Thread> Thread::CreateWithSocketServer() {
  auto ss = SocketServer::Create();
  if (!ss) return nullptr;
  auto thread = Create();
  thread->impl_->ss = std::move(ss);
  return thread;
}

SocketServer* Thread::socketserver() const { return impl_->ss.get(); }

Thread::~Thread() {
  Stop();
  impl_->dropQueued();
}

bool Thread::SetName(const std::string& name) {
  std::lock_guard lock(impl_->mutex);
  // run() applies the name once, as the thread begins, so a later change would not reach the
  // system thread.
  if (impl_->started) return false;
  impl_->name = name;
  return true;
}

const std::string& Thread::name() const { return impl_->name; }

void Thread::FailStartsForTesting(bool fail) { gFailStarts = fail; }

bool Thread::Start() {
  if (gFailStarts) return false;
  {
    std::lock_guard lock(impl_->mutex);
    if (impl_->started) return false;
    // Lets a stopped thread start again; with the flag left set, run() would leave its loop at
    // once.
    impl_->quitting = false;
  }
  {
    // Registered before the thread exists, so that a clock cannot overlook it once it runs. A
    // failed launch takes the entry out again.
    std::lock_guard lock(registryMutex());
    registry().insert(impl_.get());
  }
  try {
    impl_->thread = std::thread([this] { impl_->run(); });
  } catch (const std::system_error&) {
    std::lock_guard lock(registryMutex());
    registry().erase(impl_.get());
    return false;
  }
  std::lock_guard lock(impl_->mutex);
  // Posts are accepted from here on, so nothing gets queued for a thread that failed to launch.
  impl_->started = true;
  return true;
}

// Sets the flag and wakes the loop. A running task still finishes, and queued ones stay until they
// are dropped by Stop or the destructor.
void Thread::Quit() {
  std::lock_guard lock(impl_->mutex);
  impl_->quitting = true;
  impl_->notify();
}

void Thread::Stop() {
  Quit();
  // A thread cannot join itself, so a call from one of its own tasks goes no further than asking
  // it to quit.
  if (IsCurrent()) return;
  if (impl_->thread.joinable()) impl_->thread.join();
  {
    std::lock_guard lock(registryMutex());
    registry().erase(impl_.get());
  }
  {
    std::lock_guard lock(impl_->mutex);
    impl_->started = false;
  }
  // Destroying a dropped Invoke task also releases its waiting caller, who gets false.
  impl_->dropQueued();
}

bool Thread::IsQuitting() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->quitting;
}

bool Thread::IsRunning() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->started && !impl_->quitting;
}

bool Thread::IsCurrent() const { return tCurrent == this; }

Thread* Thread::Current() { return tCurrent; }

void Thread::Post(Task task) {
  bool wasEmpty;
  {
    std::lock_guard lock(impl_->mutex);
    if (!impl_->started || impl_->quitting) return;
    wasEmpty = impl_->ready.empty();
    impl_->ready.push_back({std::move(task)});
  }
  // With tasks ready the thread does not wait, so only the first one needs to wake it.
  if (wasEmpty) impl_->notify();
}

void Thread::PostDelayed(TimeDelta delay, Task task) {
  // The delay is in microseconds and the due time in nanoseconds: 50 ms arrives as 50000 and adds
  // 50000000. A negative delay counts as zero.
  const int64_t due = TimeNanos() + std::max<int64_t>(delay.count(), 0) * 1000;
  {
    std::lock_guard lock(impl_->mutex);
    if (!impl_->started || impl_->quitting) return;
    // The sequence number keeps the keys unique, so two tasks due at the same nanosecond are both
    // kept, in posting order.
    impl_->delayed.emplace(std::make_pair(due, impl_->nextSeq++), Internal::Entry{std::move(task)});
  }
  // Wakes the thread even if it has other delayed tasks, since the new one may be due before the
  // one it waits for.
  impl_->notify();
}

namespace {
// Tells a waiting caller when the posted task has run or has been dropped with the queue.
struct Completion {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  bool ran = false;
};
// Cannot be copied, so its destructor reports just once, when the last shared reference to it
// goes.
struct CompletionGuard {
  explicit CompletionGuard(std::shared_ptr<Completion> completion) : c(std::move(completion)) {}
  CompletionGuard(const CompletionGuard&) = delete;
  CompletionGuard& operator=(const CompletionGuard&) = delete;
  std::shared_ptr<Completion> c;
  ~CompletionGuard() {
    std::lock_guard lock(c->mutex);
    c->finished = true;
    c->done.notify_all();
  }
};
}  // namespace

// The queued task shares a guard whose destructor marks completion. It dies after the task has run
// or when the queue is dropped, so the wait ends either way and ran tells which. On its own thread
// the task runs in place, because waiting there for the queue would never end.
bool Thread::Invoke(const Task& task) {
  if (IsCurrent()) {
    task();
    return true;
  }
  auto completion = std::make_shared<Completion>();
  {
    auto guard = std::make_shared<CompletionGuard>(completion);
    std::lock_guard lock(impl_->mutex);
    if (!impl_->started || impl_->quitting) return false;
    // Capturing the task by reference is enough, since the caller stays in this function until the
    // queued entry is destroyed.
    impl_->ready.push_back({[guard, &task] {
      task();
      std::lock_guard lock(guard->c->mutex);
      guard->c->ran = true;
    }});
  }
  impl_->notify();
  // The local guard is gone by now. If it lived through the wait, finished would never be set
  // after the task and the caller would hang.
  std::unique_lock lock(completion->mutex);
  completion->done.wait(lock, [&] { return completion->finished; });
  return completion->ran;
}

namespace {
// The task of a message: hands the data over when it runs, deletes it when dropped.
Thread::Task messageTask(MessageHandler* handler, uint32_t id, MessageData* data) {
  // Shared so that the closure can be copied; capturing the unique_ptr directly would make it
  // move-only.
  auto owned = std::make_shared<std::unique_ptr<MessageData>>(data);
  return [handler, id, owned] {
    // From here the handler owns the data. The holder is left empty, so destroying the task
    // deletes nothing twice.
    Message msg{handler, id, owned->release()};
    handler->OnMessage(&msg);
  };
}
}  // namespace

void Thread::Post(MessageHandler* handler, uint32_t id, MessageData* data) {
  // Built before the check below, so that the data already has an owner and is deleted if the post
  // is refused.
  Task task = messageTask(handler, id, data);
  bool wasEmpty;
  {
    std::lock_guard lock(impl_->mutex);
    if (!impl_->started || impl_->quitting) return;
    wasEmpty = impl_->ready.empty();
    impl_->ready.push_back({std::move(task), handler, id});
  }
  if (wasEmpty) impl_->notify();
}

void Thread::PostDelayed(int delay_ms, MessageHandler* handler, uint32_t id, MessageData* data) {
  Task task = messageTask(handler, id, data);
  const int64_t due = TimeNanos() + std::max<int64_t>(delay_ms, 0) * 1000000;
  {
    std::lock_guard lock(impl_->mutex);
    if (!impl_->started || impl_->quitting) return;
    impl_->delayed.emplace(std::make_pair(due, impl_->nextSeq++),
                           Internal::Entry{std::move(task), handler, id});
  }
  impl_->notify();
}

// Searches both queues but does not affect a message that is already running. Plain tasks have a
// null handler, so clearing a real handler leaves them alone.
void Thread::Clear(MessageHandler* handler, uint32_t id) {
  const auto matches = [&](const Internal::Entry& entry) {
    return entry.handler == handler && (id == MQID_ANY || entry.id == id);
  };
  // Destroyed outside the lock: the data's destructors may post.
  std::vector<Internal::Entry> removed;
  // Locals are destroyed in reverse order, so this lock, declared after the vector, is released
  // before the removed entries die.
  std::lock_guard lock(impl_->mutex);
  for (auto it = impl_->ready.begin(); it != impl_->ready.end();) {
    if (matches(*it)) {
      removed.push_back(std::move(*it));
      it = impl_->ready.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = impl_->delayed.begin(); it != impl_->delayed.end();) {
    if (matches(it->second)) {
      removed.push_back(std::move(it->second));
      it = impl_->delayed.erase(it);
    } else {
      ++it;
    }
  }
}

// Counts delayed entries as well as ready ones, but not the task that is running.
size_t Thread::size() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->ready.size() + impl_->delayed.size();
}

}  // namespace rtc
