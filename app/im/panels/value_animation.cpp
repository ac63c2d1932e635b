/*
 * Runs a repeating timer that passes eased values to a callback until the time is up, with one run
 * at a time per object.
 */
#include "app/im/panels/value_animation.h"

#include <algorithm>

void ValueAnimation::start(QObject* guard, double from, double to, int64_t ms, QEasingCurve::Type curve,
                           std::function<void(double)> apply) {
  stop();
  to_ = to;
  const int64_t begin = engine::now();
  QPointer<QObject> alive(guard);
  timer_ = engine::Scheduler::current().repeating(16, [this, alive, from, to, ms, curve, begin, apply] {
    if (!alive) return;
    // Progress follows the clock, so late ticks skip ahead; zero or negative ms goes straight to
    // the end value at the first tick.
    const double t = ms <= 0 ? 1.0 : std::min(1.0, static_cast<double>(engine::now() - begin) / ms);
    apply(from + (to - from) * QEasingCurve(curve).valueForProgress(t));
    if (t >= 1.0) stop();
  });
}

void ValueAnimation::stop() {
  if (timer_) engine::Scheduler::current().cancel(timer_);
  timer_ = 0;
}
