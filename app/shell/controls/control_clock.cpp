/*
 * Gives the controls their time and one-shot timers, from Qt or from a clock moved by hand.
 * current() returns the installed clock, or else a Qt clock built on first use. Both kinds keep
 * pending callbacks in a map by id and take an entry out before running it, so a callback can
 * start or cancel timers.
 */
#include "app/shell/controls/control_clock.h"

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace {
// Not owned: it must be reset before the installed clock is destroyed.
ControlClock* installedClock = nullptr;
}  // namespace

ControlClock& ControlClock::current() {
  if (installedClock) return *installedClock;
  static QtControlClock qtClock;
  return qtClock;
}

void ControlClock::setCurrent(ControlClock* clock) { installedClock = clock; }

struct QtControlClock::Impl {
  QElapsedTimer elapsed;
  TimerId nextId = 1;
  std::unordered_map<TimerId, std::unique_ptr<QTimer>> timers;
};

QtControlClock::QtControlClock() : impl_(std::make_unique<Impl>()) { impl_->elapsed.start(); }

QtControlClock::~QtControlClock() = default;

double QtControlClock::now() const { return impl_->elapsed.nsecsElapsed() / 1e6; }

ControlClock::TimerId QtControlClock::startTimer(double delayMs, std::function<void()> callback) {
  const TimerId id = impl_->nextId++;
  auto timer = std::make_unique<QTimer>();
  timer->setSingleShot(true);
  timer->setTimerType(Qt::PreciseTimer);
  QObject::connect(timer.get(), &QTimer::timeout, [this, id, cb = std::move(callback)]() {
    // Erase first: the callback may start a new timer or cancel others.
    auto it = impl_->timers.find(id);
    if (it == impl_->timers.end()) return;
    std::unique_ptr<QTimer> self = std::move(it->second);
    impl_->timers.erase(it);
    // This runs inside the timer's own signal, and the timer's connection holds the running lambda
    // with cb in it, so deletion waits for the event loop.
    self.release()->deleteLater();
    cb();
  });
  // Rounded up so that the timer is not set short: a frame of 16.67 ms becomes 17.
  timer->start(std::max(0, static_cast<int>(std::ceil(delayMs))));
  impl_->timers.emplace(id, std::move(timer));
  return id;
}

// Erasing destroys the QTimer, which stops it; an id that has already fired finds nothing to
// erase.
void QtControlClock::cancelTimer(TimerId id) { impl_->timers.erase(id); }

ControlClock::TimerId ManualControlClock::startTimer(double delayMs,
                                                     std::function<void()> callback) {
  const TimerId id = nextId_++;
  timers_.emplace(id, Entry{now_ + std::max(0.0, delayMs), std::move(callback)});
  return id;
}

void ManualControlClock::cancelTimer(TimerId id) { timers_.erase(id); }

// The search starts afresh after each callback, so timers started by callbacks also fire if due by
// the target: a callback that rebooks itself every 16 ms runs at 16, 32 and 48 during advance(50).
void ManualControlClock::advance(double ms) {
  const double target = now_ + ms;
  for (;;) {
    auto due = timers_.end();
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
      // The strict comparison lets the lower id win a tie, so timers with equal deadlines fire in
      // the order they were started.
      if (it->second.deadline <= target &&
          (due == timers_.end() || it->second.deadline < due->second.deadline)) {
        due = it;
      }
    }
    if (due == timers_.end()) break;
    now_ = std::max(now_, due->second.deadline);
    auto callback = std::move(due->second.callback);
    timers_.erase(due);
    callback();
  }
  now_ = target;
}
