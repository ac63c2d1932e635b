#include "upgradeclient/base/timer_thread.h"

#include <new>

#include "upgradeclient/base/ota_log.h"
#include "upgradeclient/base/time_util.h"

namespace upgrade_client {

namespace {
constexpr char kTag[] = "OTA-Timer";
}  // namespace

using rodezi_tekl::comm_base::CBaseThread;
using rodezi_tekl::comm_base::CTimerManager;

CTimerThread* CTimerThread::_s_instance = nullptr;

COTATimer::COTATimer(CTimerManager* wheel, uint32_t interval_ms, std::function<void()> callback)
    : CTimerEntry(wheel), interval_(interval_ms), callback_(std::move(callback)) {
  reserve_timer_node(rodezi_tekl::comm_base::kTimerPeriodic);
}

void COTATimer::timer_callback() {
  if (callback_) callback_();
}

bool COTATimer::start_timer() {
  CTimerThread::Message message{node_id_, 0, interval_, delay_};
  CTimerThread* thread = CTimerThread::instance();
  if (thread == nullptr || !thread->put_thread_message(sizeof message, &message)) {
    LOGE(kTag, "send start timer %d operation to timer thread message queue failed", node_id_);
    return false;
  }
  return true;
}

bool COTATimer::stop_timer() {
  CTimerThread::Message message{node_id_, 1, interval_, delay_};
  CTimerThread* thread = CTimerThread::instance();
  if (thread == nullptr || !thread->put_thread_message(sizeof message, &message)) {
    LOGE(kTag, "send stop timer %d operation to timer thread message queue failed", node_id_);
    return false;
  }
  return true;
}

bool CTimerThread::create_instance() {
  if (_s_instance != nullptr) return true;
  CTimerThread* thread = new (std::nothrow) CTimerThread();
  if (thread == nullptr) return false;
  _s_instance = thread;
  if (!thread->initialize()) {
    _s_instance = nullptr;
    delete thread;
    return false;
  }
  return true;
}

void CTimerThread::destroy_instance() {
  CTimerThread* thread = _s_instance;
  if (thread == nullptr) return;
  thread->stop();
  _s_instance = nullptr;
  delete thread;
}

CTimerThread::CTimerThread(CTimerManager::Clock clock)
    : CThreadMSGQueue(kQueueId, kQueueCapacity), wheel_(kNodeCount, std::move(clock)) {}

CTimerThread::~CTimerThread() {
  // The loop must be over before the wheel and the timers go.
  if (state_.load() == kRunning) {
    state_.store(kStopped);
    quit_thread_queue();
  }
  thread_.reset();
  timers_.clear();
}

bool CTimerThread::initialize() {
  if (!init_thread_queue()) {
    LOGE(kTag, "initialize timer thread message queue failed");
    return false;
  }
  state_.store(kInitialised);
  return true;
}

bool CTimerThread::add_timer(uint32_t interval_ms, std::function<void()> callback) {
  std::unique_ptr<COTATimer> timer;
  {
    std::lock_guard<std::mutex> guard(wheel_mutex_);
    timer = std::make_unique<COTATimer>(&wheel_, interval_ms, std::move(callback));
  }
  int id = timer->node_id();
  if (id < 0) return false;
  // A node that is reused keeps its registered timer.
  timers_.emplace(id, std::move(timer));
  return true;
}

bool CTimerThread::thread_function(void* self) {
  static_cast<CTimerThread*>(self)->loop();
  return false;
}

void CTimerThread::loop() {
  LOGI(kTag, "timer thread entry! thread id:%u", CBaseThread::get_thread_id());
  int64_t wait = wait_period_;
  while (state_.load() == kRunning) {
    uint64_t t0 = get_monotonic_time_millisecond();
    Message message;
    bool got = get_thread_message(sizeof message, &message, static_cast<int>(wait));
    if (got) {
      std::lock_guard<std::mutex> guard(wheel_mutex_);
      if (message.operation == 1) {
        wheel_.remove_timer(message.timer_id);
        LOGI(kTag, "del timer node %d. interval:%u, delay:%u", message.timer_id, message.interval,
             message.delay);
      } else if (message.operation == 0) {
        wheel_.add_timer(message.timer_id, message.interval);
        LOGI(kTag, "add timer node %d. interval:%u, delay:%u", message.timer_id, message.interval,
             message.delay);
      }
    }
    if (state_.load() != kRunning) break;
    wait -= static_cast<int64_t>(get_monotonic_time_millisecond() - t0);
    if (wait < 4 || !got) {
      std::lock_guard<std::mutex> guard(wheel_mutex_);
      wheel_.detect_timer_wheel();
      wait = wait_period_;
    }
  }
}

bool CTimerThread::start() {
  int previous = state_.load();
  if (previous == kRunning) {
    LOGW(kTag, "timer thread has already been started. state:%d", previous);
    return true;
  }
  // A stop closed the queue; a restart opens a fresh one, or the loop would spin on it.
  if (previous == kStopped && !init_thread_queue()) {
    LOGE(kTag, "initialize timer thread message queue failed");
    return false;
  }
  state_.store(kRunning);
  if (!thread_) {
    thread_.reset(
        CBaseThread::create(&CTimerThread::thread_function, this, 0, "UpgradeClient-Timer"));
    if (!thread_) {
      LOGE(kTag, "create timer thread failed");
      state_.store(previous);
      return false;
    }
  }
  if (!thread_->start()) {
    LOGE(kTag, "start timer thread failed");
    state_.store(previous);
    return false;
  }
  for (auto& [id, timer] : timers_) timer->start_timer();
  LOGI(kTag, "start timer thread done");
  return true;
}

bool CTimerThread::stop() {
  int previous = state_.load();
  if (previous == kStopped) {
    LOGW(kTag, "timer thread has already been stopped. state:%d", previous);
    return true;
  }
  for (auto& [id, timer] : timers_) timer->stop_timer();
  state_.store(kStopped);
  quit_thread_queue();
  if (!thread_ || thread_->stop()) {
    LOGI(kTag, "stop timer thread done");
    return true;
  }
  LOGE(kTag, "stop timer thread failed");
  return false;
}

}  // namespace upgrade_client
