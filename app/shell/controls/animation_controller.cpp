/*
 * Moves a value between 0 and 1 by one-shot clock timers and tells listeners as it goes. The run
 * methods all go through start, which records the starting point, target and curve; each tick then
 * works out the value from the time elapsed and books the next timer until the run time is used
 * up. At the end of a run value listeners are told before status listeners. CurvedAnimation stores
 * no value: it bends its parent's on each read and relays the parent's notifications.
 */
#include "app/shell/controls/animation_controller.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kFrameMs = 1000.0 / 60.0;

AnimationStatus restingStatus(double value) {
  if (value <= 0) return AnimationStatus::dismissed;
  if (value >= 1) return AnimationStatus::completed;
  return AnimationStatus::forward;
}
}  // namespace

double Curves::linear(double t) { return t; }

double Curves::easeInOut(double t) { return cubic(0.42, 0.0, 0.58, 1.0, t); }

double Curves::standardEasing(double t) { return cubic(0.4, 0.0, 0.2, 1.0, t); }

double Curves::cubic(double a, double b, double c, double d, double t) {
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  // Bezier from (0,0) to (1,1) with control points (a,b), (c,d): solve x(s) = t by bisection.
  auto at = [](double p1, double p2, double s) {
    return 3 * p1 * (1 - s) * (1 - s) * s + 3 * p2 * (1 - s) * s * s + s * s * s;
  };
  double lo = 0, hi = 1;
  // Sixty halvings narrow the interval to about 1e-18, so the loop ends even if the tolerance is
  // not met. Bisection needs x to rise with s, which holds while a and c lie within 0..1.
  for (int i = 0; i < 60; ++i) {
    const double mid = (lo + hi) / 2;
    const double x = at(a, c, mid);
    if (std::abs(t - x) < 1e-9) return at(b, d, mid);
    if (x < t) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return at(b, d, (lo + hi) / 2);
}

AnimationController::AnimationController(double durationMs, double value, ControlClock& clock)
    : clock_(clock),
      durationMs_(durationMs),
      value_(std::clamp(value, 0.0, 1.0)),
      status_(restingStatus(value_)) {}

AnimationController::~AnimationController() { stop(); }

void AnimationController::setValue(double value) {
  stop();
  value_ = std::clamp(value, 0.0, 1.0);
  notifyListeners();
  // A value strictly between the ends takes its status from the last run's direction:
  // setValue(0.5) after reverse() gives reverse, otherwise forward.
  setStatus(restingStatus(value_) == AnimationStatus::forward && direction_ == Direction::reverse
                ? AnimationStatus::reverse
                : restingStatus(value_));
}

void AnimationController::forward() { start(1.0, Direction::forward, Curves::linear); }

void AnimationController::reverse() { start(0.0, Direction::reverse, Curves::linear); }

void AnimationController::animateTo(double target, Curve curve) {
  // The direction is forward even toward a lower target, so animateTo(0) ends as completed, not
  // dismissed.
  start(std::clamp(target, 0.0, 1.0), Direction::forward, std::move(curve));
}

void AnimationController::stop() {
  if (timer_ != 0) {
    clock_.cancelTimer(timer_);
    timer_ = 0;
  }
}

void AnimationController::start(double target, Direction direction, Curve curve) {
  stop();
  direction_ = direction;
  from_ = value_;
  to_ = target;
  curve_ = std::move(curve);
  // With a duration of 200 ms, going from 0.75 to 1 takes 200 * 0.25 = 50 ms.
  runMs_ = durationMs_ * std::abs(to_ - from_);
  // With no distance or no duration the run finishes inside this call, without a timer.
  if (runMs_ <= 0 || from_ == to_) {
    value_ = to_;
    notifyListeners();
    setStatus(direction_ == Direction::forward ? AnimationStatus::completed
                                               : AnimationStatus::dismissed);
    return;
  }
  startTime_ = clock_.now();
  setStatus(direction_ == Direction::forward ? AnimationStatus::forward : AnimationStatus::reverse);
  scheduleTick();
}

void AnimationController::scheduleTick() {
  const double remaining = startTime_ + runMs_ - clock_.now();
  // Waits one frame, or less when the run ends sooner, so the last tick falls on the end.
  timer_ = clock_.startTimer(std::clamp(remaining, 0.0, kFrameMs), [this] {
    // The timer has fired, so its id is spent; isAnimating() must not count it any more.
    timer_ = 0;
    tick();
  });
}

void AnimationController::tick() {
  const double elapsed = clock_.now() - startTime_;
  // Within a microsecond of the end counts as the end: durations are scaled by distances.
  if (elapsed >= runMs_ - 1e-3) {
    value_ = to_;
    notifyListeners();
    setStatus(direction_ == Direction::forward ? AnimationStatus::completed
                                               : AnimationStatus::dismissed);
    return;
  }
  value_ = from_ + (to_ - from_) * curve_(elapsed / runMs_);
  // Booked before the listeners run, so that a listener which calls stop() or starts another run
  // cancels this timer too.
  scheduleTick();
  notifyListeners();
}

void AnimationController::setStatus(AnimationStatus status) {
  if (status == status_) return;
  status_ = status;
  notifyStatusListeners(status);
}

CurvedAnimation::CurvedAnimation(Animation& parent, Curve curve)
    : parent_(parent),
      curve_(std::move(curve)),
      listener_(parent.addListener([this] { notifyListeners(); })),
      statusListener_(
          parent.addStatusListener([this](AnimationStatus s) { notifyStatusListeners(s); })) {}

CurvedAnimation::~CurvedAnimation() {
  parent_.removeListener(listener_);
  parent_.removeStatusListener(statusListener_);
}

double CurvedAnimation::value() const {
  const double t = parent_.value();
  // The ends skip the curve, so 0 and 1 stay exact whatever the curve returns there.
  if (t <= 0 || t >= 1) return t;
  return curve_(t);
}
