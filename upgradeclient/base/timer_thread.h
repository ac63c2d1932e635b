// The update client's timer thread: it owns a timer wheel and the timers registered with it.
// Other threads only post "add" and "remove" messages; the thread applies them, advances the
// wheel about every 200 ms and runs the callbacks of expired timers.
#ifndef UPGRADECLIENT_BASE_TIMER_THREAD_H_
#define UPGRADECLIENT_BASE_TIMER_THREAD_H_

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "upgradeclient/base/base_thread.h"
#include "upgradeclient/base/thread_msg_queue.h"
#include "upgradeclient/base/timer_manager.h"

namespace upgrade_client {

class COTATimer : public rodezi_tekl::comm_base::CTimerEntry {
 public:
  COTATimer(rodezi_tekl::comm_base::CTimerManager* wheel, uint32_t interval_ms,
            std::function<void()> callback);
  void timer_callback() override;
  // Posts an "add" or "remove" of this timer to the timer thread; false when refused.
  bool start_timer();
  bool stop_timer();
  uint32_t interval() const { return interval_; }

 private:
  uint32_t interval_;
  uint32_t delay_ = 0;
  std::function<void()> callback_;
};

class CTimerThread : public rodezi_tekl::comm_base::CThreadMSGQueue {
 public:
  static constexpr int kQueueId = 64252;
  static constexpr int kQueueCapacity = 10240;
  static constexpr int kNodeCount = 100;
  static constexpr int kWaitPeriod = 200;

  enum State { kCreated = -1, kInitialised = 0, kRunning = 1, kStopped = 2 };

  // The 16-byte message of an add or remove.
  struct Message {
    int32_t timer_id;
    int32_t operation;  // 0 add, 1 remove
    uint32_t interval;
    uint32_t delay;
  };
  static_assert(sizeof(Message) == 16);

  // Creates and initialises the process-wide instance; true at once when it exists.
  static bool create_instance();
  static CTimerThread* instance() { return _s_instance; }
  // Stops and deletes the process-wide instance, if any.
  static void destroy_instance();

  explicit CTimerThread(rodezi_tekl::comm_base::CTimerManager::Clock clock =
                            rodezi_tekl::comm_base::CTimerManager::Clock());
  ~CTimerThread() override;

  bool initialize();
  // Registers a periodic timer; false when the wheel has no free node. It is armed when the
  // thread starts.
  bool add_timer(uint32_t interval_ms, std::function<void()> callback);
  bool start();
  bool stop();
  int state() const { return state_.load(); }
  size_t timer_count() const { return timers_.size(); }

 private:
  static bool thread_function(void* self);
  void loop();

  static CTimerThread* _s_instance;
  std::unique_ptr<rodezi_tekl::comm_base::CBaseThread> thread_;
  std::atomic<int> state_{kCreated};
  // Guards the wheel against node reservations from the registering thread.
  std::mutex wheel_mutex_;
  rodezi_tekl::comm_base::CTimerManager wheel_;
  int wait_period_ = kWaitPeriod;
  std::map<int, std::unique_ptr<COTATimer>> timers_;
};

}  // namespace upgrade_client

#endif  // UPGRADECLIENT_BASE_TIMER_THREAD_H_
