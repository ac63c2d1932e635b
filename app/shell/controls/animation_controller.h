/*
 * Declares a followable value, a controller that moves such a value over time, and a wrapper that
 * reshapes another animation's value. The base class keeps separate listener lists for value and
 * status; the id returned on adding is the one to pass on removal. The controller refers to its
 * clock and the wrapper to its parent without owning them, so both must outlive their users.
 */
#pragma once

#include <functional>

#include "app/shell/controls/control_clock.h"
#include "app/shell/controls/value_notifier.h"

// A run that goes forward ends as completed at whatever target it had, so completed does not by
// itself mean a value of 1.
enum class AnimationStatus { dismissed, forward, reverse, completed };

using Curve = std::function<double(double)>;

struct Curves {
  static double linear(double t);
  static double easeInOut(double t);
  // The UI's standard easing: fast out, slow in.
  static double standardEasing(double t);
  // (a, b) and (c, d) are the control points of the Bezier; t at or below 0 gives 0, at or above 1
  // gives 1.
  static double cubic(double a, double b, double c, double d, double t);
};

// A value between 0 and 1 that listeners can follow.
class Animation {
 public:
  virtual ~Animation() = default;
  virtual double value() const = 0;
  virtual AnimationStatus status() const = 0;

  bool isDismissed() const { return status() == AnimationStatus::dismissed; }
  bool isCompleted() const { return status() == AnimationStatus::completed; }

  int addListener(std::function<void()> listener) { return listeners_.add(std::move(listener)); }
  void removeListener(int id) { listeners_.remove(id); }
  int addStatusListener(std::function<void(AnimationStatus)> listener) {
    return statusListeners_.add(std::move(listener));
  }
  void removeStatusListener(int id) { statusListeners_.remove(id); }

 protected:
  void notifyListeners() const { listeners_.notify(); }
  void notifyStatusListeners(AnimationStatus status) const { statusListeners_.notify(status); }

 private:
  NotifierListeners<> listeners_;
  NotifierListeners<AnimationStatus> statusListeners_;
};

// Drives a value from 0 to 1 over a duration, on the control clock.
class AnimationController : public Animation {
 public:
  explicit AnimationController(double durationMs, double value = 0,
                               ControlClock& clock = ControlClock::current());
  ~AnimationController() override;
  // A pending timer's callback holds this object's address, so a copy could not take it over.
  AnimationController(const AnimationController&) = delete;
  AnimationController& operator=(const AnimationController&) = delete;

  double value() const override { return value_; }
  AnimationStatus status() const override { return status_; }
  double duration() const { return durationMs_; }
  // Takes effect from the next run; one under way keeps the length worked out at its start.
  void setDuration(double ms) { durationMs_ = ms; }
  // Already false when the listeners of a run's last tick are called.
  bool isAnimating() const { return timer_ != 0; }

  // Stops and jumps to `value`.
  void setValue(double value);
  // Continues from the current value rather than from 0, so a run begun half way takes half the
  // duration.
  void forward();
  void reverse();
  // The time taken is the duration scaled by the distance to go.
  void animateTo(double target, Curve curve = Curves::linear);
  // Leaves value and status as they are and tells no listener.
  void stop();

 private:
  enum class Direction { forward, reverse };
  void start(double target, Direction direction, Curve curve);
  void scheduleTick();
  void tick();
  void setStatus(AnimationStatus status);

  ControlClock& clock_;
  double durationMs_;
  double value_;
  AnimationStatus status_;
  Direction direction_ = Direction::forward;
  double from_ = 0;
  double to_ = 0;
  double startTime_ = 0;
  // Length of the current run in milliseconds, after scaling by distance.
  double runMs_ = 0;
  Curve curve_;
  // 0 means that no tick is pending; the Qt and manual clocks both count their ids from 1.
  ControlClock::TimerId timer_ = 0;
};

// Maps its parent's value through a curve; follows the parent's status.
class CurvedAnimation : public Animation {
 public:
  CurvedAnimation(Animation& parent, Curve curve);
  ~CurvedAnimation() override;
  // The listeners registered with the parent hold this object's address, and the destructor
  // removes them by id.
  CurvedAnimation(const CurvedAnimation&) = delete;
  CurvedAnimation& operator=(const CurvedAnimation&) = delete;

  double value() const override;
  AnimationStatus status() const override { return parent_.status(); }
  Animation& parent() const { return parent_; }

 private:
  Animation& parent_;
  Curve curve_;
  int listener_;
  int statusListener_;
};
