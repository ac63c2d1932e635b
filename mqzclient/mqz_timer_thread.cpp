/*
 * Runs periodic functions on one thread, which waits on a control queue and turns a timer wheel
 * about every 250 ms. Timers have to be added before start, because start queues an add message
 * for each one it finds in the map. The loop alone carries out those messages on the wheel. stop
 * changes the state, quits the queue and waits for the thread.
 */
#include "mqzclient/mqz_timer_thread.h"

#include "mqzclient/mqz_alloc.h"
#include "mqzclient/mqz_log.h"
#include "upgradeclient/base/time_util.h"

namespace mqz_client {
namespace {

using rodezi_tekl::comm_base::CBaseThread;

std::atomic<CTimerThread*> instance_{nullptr};

}  // namespace

CMQZTimer::CMQZTimer(rodezi_tekl::comm_base::CTimerManager* wheel, uint32_t interval,
                     std::function<void()> function)
    : CTimerEntry(wheel), interval(interval), function_(std::move(function)) {}

void CMQZTimer::timer_callback() {
  // Calling an empty std::function would throw. The function runs on the timer thread, so a slow
  // one delays the next turn of the wheel.
  if (function_) function_();
}

CTimerThread::CTimerThread() : queue_(0, kQueueCapacity), wheel_(kTimerSlots) {}

CTimerThread::~CTimerThread() {
  stop();
  // The thread goes before the timers, since the loop may call into an entry for as long as it
  // runs.
  thread_.reset();
  timers_.clear();
}

bool CTimerThread::create_instance() {
  if (instance_.load() != nullptr) return true;
  auto* timer = TryNew<CTimerThread>();
  if (timer == nullptr) return false;
  if (!timer->queue_.init_thread_queue()) {
    LOGE(kTagTimer, "initialize timer thread message queue failed");
    delete timer;
    return false;
  }
  timer->state_.store(kQueueReady);
  // Published only once the queue is ready, so instance() does not hand out an object that cannot
  // take messages yet.
  instance_.store(timer);
  return true;
}

CTimerThread* CTimerThread::instance() { return instance_.load(); }

void CTimerThread::destroy_instance() { delete instance_.exchange(nullptr); }

bool CTimerThread::add_timer(uint32_t interval_ms, std::function<void()> function) {
  auto timer = std::make_unique<CMQZTimer>(&wheel_, interval_ms, std::move(function));
  if (!timer->reserve_timer_node(rodezi_tekl::comm_base::kTimerPeriodic)) return false;
  // The wheel's node id is also the map key and what the control messages carry.
  timer->id = timer->node_id();
  timers_.emplace(timer->id, std::move(timer));
  return true;
}

bool CTimerThread::start() {
  if (state_.load() == kRunning) {
    LOGW(kTagTimer, "timer thread has already been started. state:%d", state_.load());
    return true;
  }
  // Set before the thread begins, because Loop returns as soon as it sees another state. A failure
  // below puts the previous value back, so that start can be tried again.
  const int previous = state_.exchange(kRunning);
  if (!thread_) {
    thread_.reset(CBaseThread::create(&CTimerThread::work_loop_function, this, 0, "MQZ-Timer"));
    if (!thread_) {
      LOGE(kTagTimer, "create timer thread failed");
      state_.store(previous);
      return false;
    }
  }
  if (!thread_->start()) {
    LOGE(kTagTimer, "start timer thread failed");
    state_.store(previous);
    return false;
  }
  // Sent through the queue so that the wheel's timers are added and removed on the loop's thread.
  for (auto& [id, timer] : timers_) {
    const Control control{id, 0, timer->interval, timer->delay};
    if (!queue_.put_thread_message(sizeof(control), &control)) {
      LOGE(kTagTimer, "send start timer %d operation to timer thread message queue failed", id);
    }
  }
  LOGI(kTagTimer, "start timer thread done");
  return true;
}

bool CTimerThread::stop() {
  // The destructor calls stop again after an ordinary stop, so not running counts as success.
  if (state_.load() != kRunning) {
    if (state_.load() == kStopped) {
      LOGW(kTagTimer, "timer thread has already been stopped. state:%d", state_.load());
    }
    return true;
  }
  for (auto& [id, timer] : timers_) {
    const Control control{id, 1, timer->interval, timer->delay};
    if (!queue_.put_thread_message(sizeof(control), &control)) {
      LOGE(kTagTimer, "send stop timer %d operation to timer thread message queue failed", id);
    }
  }
  // The state changes before the queue is quit: a loop whose wait ends through the quit then sees
  // that it must leave, instead of going round again.
  state_.store(kStopped);
  queue_.quit_thread_queue();
  if (thread_ && !thread_->stop()) {
    LOGE(kTagTimer, "stop timer thread failed");
    return false;
  }
  LOGI(kTagTimer, "stop timer thread done");
  return true;
}

bool CTimerThread::work_loop_function(void* self) {
  static_cast<CTimerThread*>(self)->Loop();
  return false;
}

void CTimerThread::Loop() {
  LOGI(kTagTimer, "timer thread entry! thread id:%u", CBaseThread::get_thread_id());
  // What is left of the current period. A message that arrives after 100 ms leaves 150 ms for the
  // next wait, so control traffic does not keep putting off the wheel.
  int64_t remaining = kPeriodMs;
  while (state_.load() == kRunning) {
    const uint64_t start = get_monotonic_time_millisecond();
    Control control{};
    const bool got = queue_.get_thread_message(sizeof(control), &control,
                                               static_cast<int>(remaining > 0 ? remaining : 0));
    if (got) {
      if (control.op == 0) {
        wheel_.add_timer(control.timer_id, control.interval);
        LOGI(kTagTimer, "add timer node %d. interval:%u, delay:%u", control.timer_id,
             control.interval, control.delay);
      } else if (control.op == 1) {
        wheel_.remove_timer(control.timer_id);
        LOGI(kTagTimer, "del timer node %d. interval:%u, delay:%u", control.timer_id,
             control.interval, control.delay);
      }
    }
    // Checked again after the wait, so that a stop during it does not lead to one more turn of the
    // wheel.
    if (state_.load() != kRunning) break;
    remaining -= static_cast<int64_t>(get_monotonic_time_millisecond() - start);
    // With 3 ms or less left, the wheel is turned slightly early rather than after another short
    // wait. A wait that brought no message goes straight on to the wheel.
    if (got && remaining > 3) continue;
    wheel_.detect_timer_wheel();
    remaining = kPeriodMs;
  }
}

}  // namespace mqz_client
