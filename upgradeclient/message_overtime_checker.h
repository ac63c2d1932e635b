// Watches the requests that wait for an answer from the update server and hands each back to
// the worker for a resend when no answer removed it in time, a fixed number of times. Deadlines
// are on the monotonic clock.
#ifndef UPGRADECLIENT_MESSAGE_OVERTIME_CHECKER_H_
#define UPGRADECLIENT_MESSAGE_OVERTIME_CHECKER_H_

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "upgradeclient/base/base_thread.h"
#include "upgradeclient/base/lock.h"
#include "upgradeclient/base/thread_msg_queue.h"
#include "upgradeclient/worker_message.h"

namespace upgrade_client {

class CMessageOvertimeChecker : public rodezi_tekl::comm_base::CThreadMSGQueue {
 public:
  using Clock = std::function<uint64_t()>;  // milliseconds
  struct Entry {
    uint32_t msg_type;
    uint32_t sequence;
    uint32_t deadline;
    uint32_t count;
    uint32_t interval;
    uint32_t length;
    unsigned char data[kRequestRoom];
  };

  // Creates the process-wide instance once; later calls do nothing.
  static void create_instance(int identifier, int size);
  static CMessageOvertimeChecker* instance() { return _s_p_instance; }
  static void destroy_instance();

  CMessageOvertimeChecker(int identifier, int size);
  ~CMessageOvertimeChecker() override;

  bool init();
  bool start();
  bool stop();
  // Queues an insert, delete or clear; false when the request is too long or the queue refused.
  bool send_message_to_checker(int32_t message_class, int32_t operation, int32_t msg_type,
                               int count, int interval, uint32_t sequence, const char* data,
                               int length);
  // Resends what is due and drops what has no resend left; runs on the checker thread.
  void check_message_node_timer();
  // Applies one checker message; runs on the checker thread.
  void apply(const WorkerMessage& message);

  // Where the timeout messages go (the worker's queue).
  void set_target(rodezi_tekl::comm_base::CThreadMSGQueue* target) { target_ = target; }
  void set_clock(Clock clock) { clock_ = std::move(clock); }
  // The clock of instances made from now on (tests run them on a virtual one).
  static void set_default_clock(Clock clock);
  size_t entry_count() const { return entries_.size(); }
  int state() const { return state_.load(); }

 private:
  static bool thread_function(void* self);
  void loop();
  uint32_t now_seconds() const;

  static CMessageOvertimeChecker* _s_p_instance;
  rodezi_tekl::comm_base::CLock lock_;
  std::atomic<int> state_{-1};
  std::unique_ptr<rodezi_tekl::comm_base::CBaseThread> thread_;
  std::vector<Entry> entries_;
  std::atomic<rodezi_tekl::comm_base::CThreadMSGQueue*> target_{nullptr};
  Clock clock_;
};

}  // namespace upgrade_client

#endif  // UPGRADECLIENT_MESSAGE_OVERTIME_CHECKER_H_
