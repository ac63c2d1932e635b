// The worker thread "MQZ-Worker" and its queue, the one hand-off into it: every request of the
// interface, every event of the links and every timer tick is a WorkerMessage that it takes
// one at a time.
#ifndef MQZCLIENT_MQZ_PROCESS_WORKER_H_
#define MQZCLIENT_MQZ_PROCESS_WORKER_H_

#include <atomic>
#include <chrono>
#include <memory>

#include "mqzclient/mqz_worker_message.h"
#include "upgradeclient/base/base_thread.h"
#include "upgradeclient/base/thread_msg_queue.h"

namespace mqz_client {

class TopicManager;

// Carries out one message on the registry and frees the buffers it owns.
void DispatchWorkerMessage(TopicManager* topics, WorkerMessage& message);
// Frees the buffers a message owns without carrying it out.
void DiscardWorkerMessage(WorkerMessage& message);

class CMQZProcessWorker {
 public:
  static constexpr int kQueueCapacity = 1024000;
  enum State { kCreated = -1, kQueueReady = 0, kRunning = 1, kStopped = 2 };

  // The one worker of the process; true at once when it exists.
  static bool create_instance();
  static CMQZProcessWorker* instance();
  static void destroy_instance();
  // Hands a message to the process's worker; false when there is none or its queue refused.
  static bool Post(const WorkerMessage& message);

  // Made by create_instance only.
  CMQZProcessWorker();
  ~CMQZProcessWorker();
  bool start();
  // Ends the loop and waits for the thread. The publications and unsubscriptions queued before
  // the stop are carried out first, in their order; everything else still queued is discarded.
  // False when the worker was still inside a call after the stop's wait: it is then left to
  // finish that call alone and waited for, so stop returns once the thread has ended either way.
  bool stop();
  // The stop's wait, 10 s unless a test makes it shorter.
  static void SetStopWaitForTesting(std::chrono::milliseconds wait);
  int state() const { return state_.load(); }
  bool post(const WorkerMessage& message);
  static bool work_loop_function(void* self);

 private:
  void Loop();
  void Drain();

  rodezi_tekl::comm_base::CThreadMSGQueue queue_;
  std::unique_ptr<rodezi_tekl::comm_base::CBaseThread> thread_;
  std::atomic<int> state_{kCreated};
  // Whether the stop's end mark went into the queue; without it the loop ends at once.
  std::atomic<bool> end_queued_{false};
};

}  // namespace mqz_client

#endif  // MQZCLIENT_MQZ_PROCESS_WORKER_H_
