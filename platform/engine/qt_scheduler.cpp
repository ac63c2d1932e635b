/*
 * Keeps one QTimer per id in timers_, an entry that lasts until the timer is cancelled or, for a
 * single shot, until it fires. Callbacks run from the event loop, not from inside the call that
 * starts them.
 */
#include "platform/engine/qt_scheduler.h"

#include <QDateTime>
#include <QTimer>
#include <algorithm>
#include <limits>

namespace engine {

QtScheduler::QtScheduler() = default;

QtScheduler::~QtScheduler() {
  // Pending callbacks are dropped without being run.
  for (auto& [id, timer] : timers_) delete timer;
}

int64_t QtScheduler::now() const { return QDateTime::currentMSecsSinceEpoch(); }

TimerId QtScheduler::singleShot(int64_t delayMs, std::function<void()> fn) {
  return start(delayMs, false, std::move(fn));
}

TimerId QtScheduler::repeating(int64_t intervalMs, std::function<void()> fn) {
  return start(intervalMs, true, std::move(fn));
}

TimerId QtScheduler::start(int64_t ms, bool repeat, std::function<void()> fn) {
  const TimerId id = nextTimerId();
  auto* timer = new QTimer();
  timer->setSingleShot(!repeat);
  timer->setTimerType(Qt::PreciseTimer);
  // QTimer takes an int; anything longer is clamped (about 24 days).
  timer->setInterval(static_cast<int>(std::clamp<int64_t>(ms, 0, std::numeric_limits<int>::max())));
  QObject::connect(timer, &QTimer::timeout, timer, [this, id, repeat, fn = std::move(fn)] {
    if (!repeat) {
      auto it = timers_.find(id);
      if (it != timers_.end()) {
        // Removed before fn runs, so cancelling its own id from there finds nothing. Deletion is
        // deferred because this lambda, and fn within it, belong to the timer that is firing.
        it->second->deleteLater();
        timers_.erase(it);
      }
    }
    fn();
  });
  timers_.emplace(id, timer);
  timer->start();
  return id;
}

void QtScheduler::cancel(TimerId id) {
  auto it = timers_.find(id);
  if (it == timers_.end()) return;
  // Deferred deletion leaves the timer alive for a while; stopping it keeps it from firing until
  // then.
  it->second->stop();
  it->second->deleteLater();
  timers_.erase(it);
}

}  // namespace engine
