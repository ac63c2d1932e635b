#pragma once
// A value eased from one end to the other on the engine's clock, a frame
// about every 16 ms; `apply` sees every step and the end value last. The
// animation stops early when `guard` goes away.
#include <QEasingCurve>
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>

#include "platform/engine/scheduler.h"

class ValueAnimation {
 public:
  ValueAnimation() = default;
  ~ValueAnimation() { stop(); }
  ValueAnimation(const ValueAnimation&) = delete;
  ValueAnimation& operator=(const ValueAnimation&) = delete;

  void start(QObject* guard, double from, double to, int64_t ms, QEasingCurve::Type curve,
             std::function<void(double)> apply);
  void stop();
  bool running() const { return timer_ != 0; }
  double target() const { return to_; }

 private:
  engine::TimerId timer_ = 0;
  double to_ = 0;
};
