#pragma once
// A named thread with a task queue: tasks posted to it run one at a time in the order they
// were posted; delayed tasks run once their delay has passed on the clock of time_utils.h,
// behind what is ready at that moment. A blocking invocation waits for everything posted before
// it; called on the thread itself it runs at once.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/rtcbase/time_utils.h"

namespace rtc {

class MessageHandler;
class SocketServer;

// What a message carries; the handler that receives a message owns its data.
class MessageData {
 public:
  virtual ~MessageData() = default;
};

template <class T>
class TypedMessageData : public MessageData {
 public:
  explicit TypedMessageData(T data) : data_(std::move(data)) {}
  const T& data() const { return data_; }
  T& data() { return data_; }

 private:
  T data_;
};

// Every message id, for Clear.
inline constexpr uint32_t MQID_ANY = static_cast<uint32_t>(-1);

struct Message {
  MessageHandler* phandler = nullptr;
  uint32_t message_id = 0;
  MessageData* pdata = nullptr;
};

class MessageHandler {
 public:
  virtual ~MessageHandler() = default;
  virtual void OnMessage(Message* msg) = 0;
};

class Thread {
 public:
  using Task = std::function<void()>;

  // A thread object that is not running yet.
  static std::unique_ptr<Thread> Create();
  // One that waits in a socket server of its own (epoll), so that sockets made from it are
  // served on the thread; null when the system refuses the server.
  static std::unique_ptr<Thread> CreateWithSocketServer();
  // Null for a thread without one.
  SocketServer* socketserver() const;
  ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Before Start only; false once the thread runs.
  bool SetName(const std::string& name);
  const std::string& name() const;

  // Starts the thread; false when it runs already or the system refuses a new thread.
  bool Start();
  // Quits and waits for the thread to end; tasks still queued are dropped without running.
  // Called on the thread itself it only quits.
  void Stop();
  // The thread ends after the task it is running; later posts are dropped.
  void Quit();
  bool IsQuitting() const;
  // True while the thread is started and not quitting.
  bool IsRunning() const;
  bool IsCurrent() const;
  // The rtc::Thread the caller runs on, null for other threads.
  static Thread* Current();

  // Queues the task; dropped when the thread is not running.
  void Post(Task task);
  void PostDelayed(TimeDelta delay, Task task);
  // Runs the task on the thread and waits for it (at once when called on the thread). False,
  // without running it, when the thread is not running or stops before the task's turn.
  bool Invoke(const Task& task);

  // A message to `handler`, which receives it on the thread and owns `data` from then on;
  // data of a message that never runs is deleted with it.
  void Post(MessageHandler* handler, uint32_t id = 0, MessageData* data = nullptr);
  void PostDelayed(int delay_ms, MessageHandler* handler, uint32_t id = 0,
                   MessageData* data = nullptr);
  // Removes the queued messages to `handler` with `id` (every id for MQID_ANY).
  void Clear(MessageHandler* handler, uint32_t id = MQID_ANY);

  // Tasks waiting to run, delayed ones included.
  size_t size() const;

  // While set, Start fails as it does when the system refuses a thread.
  static void FailStartsForTesting(bool fail);

  // What a virtual clock needs to run threads to their next due task.
  struct Internal;

 private:
  Thread();
  std::unique_ptr<Internal> impl_;
};

}  // namespace rtc
