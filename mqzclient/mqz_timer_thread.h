// The message bus's timer thread "MQZ-Timer": a timer wheel of 10 ms resolution that it
// advances every 250 ms, whatever arrives on its control queue. Its timers run on it.
#ifndef MQZCLIENT_MQZ_TIMER_THREAD_H_
#define MQZCLIENT_MQZ_TIMER_THREAD_H_

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "upgradeclient/base/base_thread.h"
#include "upgradeclient/base/thread_msg_queue.h"
#include "upgradeclient/base/timer_manager.h"

namespace mqz_client {

class CMQZTimer : public rodezi_tekl::comm_base::CTimerEntry {
 public:
  CMQZTimer(rodezi_tekl::comm_base::CTimerManager* wheel, uint32_t interval,
            std::function<void()> function);
  void timer_callback() override;
  int32_t id = -1;
  uint32_t interval;
  uint32_t delay = 0;

 private:
  std::function<void()> function_;
};

class CTimerThread {
 public:
  static constexpr int kQueueCapacity = 10240;
  static constexpr int kTimerSlots = 100;
  static constexpr uint32_t kPeriodMs = 250;
  enum State { kCreated = -1, kQueueReady = 0, kRunning = 1, kStopped = 2 };

  // The control message: put a timer on the wheel (op 0) or take it off (op 1).
  struct Control {
    int32_t timer_id;
    int32_t op;
    uint32_t interval;
    uint32_t delay;
  };

  // The one timer thread of the process; true at once when it exists.
  static bool create_instance();
  static CTimerThread* instance();
  static void destroy_instance();

  // Made by create_instance only.
  CTimerThread();
  ~CTimerThread();
  // A periodic timer, put on the wheel when the thread starts; false when no slot is free.
  bool add_timer(uint32_t interval_ms, std::function<void()> function);
  bool start();
  bool stop();
  int state() const { return state_.load(); }
  static bool work_loop_function(void* self);

 private:
  void Loop();

  rodezi_tekl::comm_base::CThreadMSGQueue queue_;
  rodezi_tekl::comm_base::CTimerManager wheel_;
  std::map<int32_t, std::unique_ptr<CMQZTimer>> timers_;
  std::unique_ptr<rodezi_tekl::comm_base::CBaseThread> thread_;
  std::atomic<int> state_{kCreated};
};

}  // namespace mqz_client

#endif  // MQZCLIENT_MQZ_TIMER_THREAD_H_
