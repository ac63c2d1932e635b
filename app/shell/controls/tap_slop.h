#pragma once
// The UI runtime's tap: a press is a tap while the pointer stays within
// kTapSlop logical pixels of where it went down; where it is released does
// not matter. A move further away cancels it for good, so a press dragged
// off a control and back is no tap.
#include <QLineF>
#include <QPointF>

class TapSlop {
 public:
  static constexpr double kTapSlop = 18;

  enum class Release {
    none,    // no press was held
    tap,     // the press stayed close
    cancel,  // the release itself lies too far
  };

  void press(QPointF global) {
    held_ = true;
    down_ = global;
  }
  // True when this move takes the held press too far: it is cancelled now.
  bool move(QPointF global) {
    if (!held_ || !tooFar(global)) return false;
    held_ = false;
    return true;
  }
  Release release(QPointF global) {
    if (!held_) return Release::none;
    held_ = false;
    return tooFar(global) ? Release::cancel : Release::tap;
  }
  bool held() const { return held_; }

 private:
  bool tooFar(QPointF global) const { return QLineF(down_, global).length() > kTapSlop; }

  bool held_ = false;
  QPointF down_;
};
