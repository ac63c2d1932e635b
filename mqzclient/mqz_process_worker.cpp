#include "mqzclient/mqz_process_worker.h"

#include <cstdlib>
#include <cstring>

#include "mqzclient/mqz_alloc.h"
#include "mqzclient/mqz_log.h"
#include "mqzclient/topic_manager.h"

namespace mqz_client {
namespace {

using rodezi_tekl::comm_base::CBaseThread;

std::atomic<CMQZProcessWorker*> instance_{nullptr};
std::atomic<std::chrono::milliseconds> stop_wait_{CBaseThread::kStopWait};

// The mark a stop puts behind what the callers queued: the loop ends when it takes it.
constexpr uint32_t kEnd = 0xffffffffu;

// Requests a stopping worker still carries out: they only hand frames to links that are up, and
// a publication the caller was told was taken must reach its link before the links close. A
// subscription or a change of address would connect first, holding the stop up for a link that
// closes at once; a resource's answer could no longer arrive.
bool CarriedOutWhenStopping(const WorkerMessage& message) {
  return message.kind == kOperation &&
         (message.operation.type == kOpPublish || message.operation.type == kOpUnsubscribe);
}

void LogConnectionEvent(const TransportEventBody& event) {
  uint32_t code = 0;
  if (event.data != nullptr && event.size >= sizeof(code)) std::memcpy(&code, event.data, 4);
  const int error = static_cast<int>(code);
  if (event.event == kConnectResult) {
    if (code == 0) {
      LOGI(kTagWorker, "topic:%s connecting to server", event.topic_name);
    } else {
      LOGE(kTagWorker, "topic:%s connect to server failed, error code: %d", event.topic_name,
           error);
    }
  } else if (code == 0) {
    LOGI(kTagWorker, "topic:%s disconnect to server success", event.topic_name);
  } else {
    LOGE(kTagWorker, "topic:%s disconnect to server failed, error code: %d", event.topic_name,
         error);
  }
}

}  // namespace

void DiscardWorkerMessage(WorkerMessage& message) {
  if (message.kind == kOperation) {
    std::free(message.operation.data);
    message.operation.data = nullptr;
  } else if (message.kind == kTransportEvent) {
    std::free(message.transport.data);
    message.transport.data = nullptr;
  }
}

void DispatchWorkerMessage(TopicManager* topics, WorkerMessage& message) {
  switch (message.kind) {
    case kOperation: {
      OwnedOperation op(message.operation);
      message.operation.data = nullptr;
      switch (op.op().type) {
        case kOpSubscribe:
          topics->subscribe(std::move(op));
          break;
        case kOpPublish:
          topics->publish(std::move(op));
          break;
        case kOpUnsubscribe:
          topics->unsubscribe(std::move(op));
          break;
        case kOpSaveResource:
          topics->save_resource(std::move(op));
          break;
        case kOpLoadResource:
          topics->load_resource(std::move(op));
          break;
        default:
          break;
      }
      break;
    }
    case kTransportEvent: {
      TransportEventBody& event = message.transport;
      event.topic_name[sizeof(event.topic_name) - 1] = '\0';
      if (event.event == kDataReceived) {
        topics->on_transport_receipt(event);
      } else if (event.event == kConnectResult || event.event == kConnectionClosed) {
        LogConnectionEvent(event);
      }
      DiscardWorkerMessage(message);
      break;
    }
    case kTimerTick:
      topics->on_timer_event();
      break;
    case kChangeUrl:
      message.topic.name[sizeof(message.topic.name) - 1] = '\0';
      message.topic.url[sizeof(message.topic.url) - 1] = '\0';
      topics->change_server_url(message.topic);
      break;
    default:
      break;
  }
}

CMQZProcessWorker::CMQZProcessWorker() : queue_(1, kQueueCapacity) {}

CMQZProcessWorker::~CMQZProcessWorker() {
  stop();
  thread_.reset();
}

bool CMQZProcessWorker::create_instance() {
  if (instance_.load() != nullptr) return true;
  auto* worker = TryNew<CMQZProcessWorker>();
  if (worker == nullptr) return false;
  if (!worker->queue_.init_thread_queue()) {
    LOGE(kTagWorker, "initialize process worker message queue failed");
    delete worker;
    return false;
  }
  worker->state_.store(kQueueReady);
  instance_.store(worker);
  LOGI(kTagWorker, "initialize process worker done");
  return true;
}

CMQZProcessWorker* CMQZProcessWorker::instance() { return instance_.load(); }

void CMQZProcessWorker::destroy_instance() { delete instance_.exchange(nullptr); }

bool CMQZProcessWorker::Post(const WorkerMessage& message) {
  CMQZProcessWorker* worker = instance_.load();
  return worker != nullptr && worker->post(message);
}

bool CMQZProcessWorker::post(const WorkerMessage& message) {
  return queue_.put_thread_message(sizeof(message), &message);
}

bool CMQZProcessWorker::start() {
  if (state_.load() == kRunning) {
    LOGW(kTagWorker, "process worker has already been started. state:%d", state_.load());
    return true;
  }
  end_queued_.store(false);
  const int previous = state_.exchange(kRunning);
  if (!thread_) {
    thread_.reset(
        CBaseThread::create(&CMQZProcessWorker::work_loop_function, this, 0, "MQZ-Worker"));
    if (!thread_) {
      LOGE(kTagWorker, "create worker thread failed");
      state_.store(previous);
      return false;
    }
  }
  if (!thread_->start()) {
    LOGE(kTagWorker, "start worker thread failed");
    state_.store(previous);
    return false;
  }
  LOGI(kTagWorker, "start process worker done");
  return true;
}

bool CMQZProcessWorker::stop() {
  if (state_.load() != kRunning) {
    // No thread reads the queue: what is in it is only freed.
    Drain();
    queue_.quit_thread_queue();
    return true;
  }
  // Marked rather than quit: the queue must stay readable for what is left in it. The mark
  // wakes the loop too; a queue too full to take it ends the loop at once, as it finds the
  // state stopped.
  WorkerMessage end = MakeWorkerMessage(kOperation);
  end.kind = kEnd;
  end_queued_.store(true);
  if (!post(end)) end_queued_.store(false);
  state_.store(kStopped);
  const bool ended = !thread_ || thread_->stop(stop_wait_.load());
  // A call longer than the wait (a connect to a broker that does not answer, a subscriber's
  // callback) keeps the worker: it leaves its loop as soon as the call returns, without looking
  // for the mark that nothing will read. It is waited for, because that call may still use the
  // topic registry and the subscriber's data, which the caller frees once the stop returns.
  if (!ended) end_queued_.store(false);
  Drain();
  queue_.quit_thread_queue();
  if (!ended) {
    LOGW(kTagWorker, "worker thread still busy after %lld ms, waiting for its call to return",
         static_cast<long long>(stop_wait_.load().count()));
    thread_.reset();
  }
  return ended;
}

void CMQZProcessWorker::SetStopWaitForTesting(std::chrono::milliseconds wait) {
  stop_wait_.store(wait);
}

void CMQZProcessWorker::Drain() {
  WorkerMessage message;
  while (queue_.get_thread_message(sizeof(message), &message, 0)) {
    DiscardWorkerMessage(message);
  }
}

bool CMQZProcessWorker::work_loop_function(void* self) {
  static_cast<CMQZProcessWorker*>(self)->Loop();
  return false;
}

void CMQZProcessWorker::Loop() {
  LOGI(kTagWorker, "worker thread entry! thread id:%u", CBaseThread::get_thread_id());
  WorkerMessage message;
  for (;;) {
    const bool running = state_.load() == kRunning;
    if (!running && !end_queued_.load()) return;
    if (!queue_.get_thread_message(sizeof(message), &message, 100)) continue;
    if (message.kind == kEnd) return;
    TopicManager* topics = TopicManager::Instance();
    // Once stopped, up to the mark: only what the callers asked to send.
    if (topics == nullptr || (!running && !CarriedOutWhenStopping(message))) {
      DiscardWorkerMessage(message);
      continue;
    }
    DispatchWorkerMessage(topics, message);
  }
}

}  // namespace mqz_client
