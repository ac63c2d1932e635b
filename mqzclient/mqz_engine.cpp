/*
 * Keeps one reference-counted engine for the process and moves it between the released,
 * initialised and running states. AddReference and DropReference change the count under one lock.
 * initialize_engine has to succeed before start_engine will, and the last drop runs stop_engine,
 * release_engine and the deletion in that order. The timer thread only posts ticks, so the topic
 * work they cause is done on the worker thread.
 */
#include "mqzclient/mqz_engine.h"

#include <mutex>

#include "mqzclient/mqz_alloc.h"
#include "mqzclient/mqz_log.h"
#include "mqzclient/mqz_process_worker.h"
#include "mqzclient/mqz_timer_thread.h"
#include "mqzclient/topic_manager.h"
#include "quic/client/api/qzqu_client.h"

namespace mqz_client {
namespace {

// Guards the pointer and the reference count. The initialise, start, stop and release methods do
// not take it themselves.
std::mutex engine_lock;
CMQZEngine* engine = nullptr;

constexpr uint32_t kTickMs = 250;

}  // namespace

CMQZEngine* CMQZEngine::AddReference() {
  std::lock_guard<std::mutex> lock(engine_lock);
  if (engine == nullptr) {
    engine = TryNew<CMQZEngine>();
    if (engine == nullptr) return nullptr;
  }
  ++engine->references_;
  return engine;
}

void CMQZEngine::DropReference() {
  CMQZEngine* last = nullptr;
  {
    std::lock_guard<std::mutex> lock(engine_lock);
    // A drop without a matching reference is ignored instead of taking the count below zero.
    if (engine == nullptr || engine->references_ <= 0) return;
    if (--engine->references_ == 0) {
      // The pointer is cleared under the lock, so Instance returns null from here on. The teardown
      // waits until the lock is free: stop_engine waits for threads, and one blocked on this lock
      // would never end.
      last = engine;
      engine = nullptr;
    }
  }
  if (last == nullptr) return;
  LOGI(kTagEngine, "will destroy mqz engine");
  last->stop_engine();
  last->release_engine();
  delete last;
}

CMQZEngine* CMQZEngine::Instance() {
  std::lock_guard<std::mutex> lock(engine_lock);
  return engine;
}

CMQZEngine::~CMQZEngine() = default;

bool CMQZEngine::initialize_engine() {
  if (state_ != kReleased) {
    LOGW(kTagEngine, "engine has already been initialized");
    return true;
  }
  LOGI(kTagEngine, "will initialize engine");
  qzqu::qzqu_global_create();
  if (!CMQZProcessWorker::create_instance()) {
    LOGE(kTagEngine, "create process worker failed");
    return false;
  }
  if (!CTimerThread::create_instance()) {
    LOGE(kTagEngine, "create timer thread failed");
    return false;
  }
  // Only registered here; the timer begins to run when the timer thread is started.
  CTimerThread::instance()->add_timer(kTickMs, [] {
    if (!CMQZProcessWorker::Post(MakeWorkerMessage(kTimerTick))) {
      LOGE(kTagEngine, "send timer event to process worker failed");
    }
  });
  if (!has_registry_) {
    if (TopicManager::AddReference(&CMQZProcessWorker::Post) == nullptr) {
      LOGE(kTagEngine, "create topic manager failed");
      return false;
    }
    has_registry_ = true;
  }
  state_ = kInitialised;
  LOGI(kTagEngine, "initialize engine done");
  return true;
}

bool CMQZEngine::start_engine() {
  if (state_ == kRunning) {
    LOGW(kTagEngine, "engine has already been started");
    return true;
  }
  if (state_ == kReleased) {
    LOGW(kTagEngine, "engine must be initialized before start");
    return false;
  }
  LOGI(kTagEngine, "start engine");
  // The worker starts before the timer thread, so that the first tick already has a consumer.
  if (!CMQZProcessWorker::instance()->start()) {
    LOGW(kTagEngine, "start process worker failed");
    return false;
  }
  // On failure the worker keeps running while state_ stays initialised. A second start_engine
  // finds the worker started and goes on to the timer, and stop_engine looks at the worker's own
  // state, so it still stops it.
  if (!CTimerThread::instance()->start()) {
    LOGW(kTagEngine, "start timer thread failed");
    return false;
  }
  state_ = kRunning;
  return true;
}

bool CMQZEngine::stop_engine() {
  LOGI(kTagEngine, "will stop engine");
  // The source of the ticks is stopped before the worker that takes them.
  if (CTimerThread* timer = CTimerThread::instance()) {
    if (!timer->stop()) LOGW(kTagEngine, "stop timer thread failed");
  }
  if (CMQZProcessWorker* worker = CMQZProcessWorker::instance()) {
    if (worker->state() == CMQZProcessWorker::kRunning) {
      if (!worker->stop()) {
        LOGE(kTagWorker, "stop worker thread failed");
        LOGW(kTagEngine, "stop process worker failed");
      } else {
        LOGI(kTagWorker, "stop process worker done");
      }
    } else {
      LOGW(kTagWorker, "process worker has already been stopped. state:%d", worker->state());
    }
  }
  if (state_ != kReleased) state_ = kInitialised;
  LOGI(kTagEngine, "stop engine done");
  return true;
}

bool CMQZEngine::release_engine() {
  LOGI(kTagEngine, "will release engine resources");
  // The flag ensures that only a reference this engine took is given back, also after a failed
  // initialisation or on a second release.
  if (has_registry_) {
    TopicManager::ReleaseReference();
    has_registry_ = false;
  }
  CMQZProcessWorker::destroy_instance();
  CTimerThread::destroy_instance();
  state_ = kReleased;
  LOGI(kTagEngine, "release engine resources done");
  return true;
}

}  // namespace mqz_client
