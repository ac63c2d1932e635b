#pragma once

#include <QPointF>
#include <functional>

#include "app/shell/controls/control_clock.h"
#include "app/shell/controls/pointer_region.h"

// A tap recogniser that tells a double click apart without delaying the
// single click: a second press within 300 ms of the first makes the second
// click a double click.
class DesktopGestureDetector : public PointerRegion {
 public:
  struct Callbacks {
    std::function<void()> onDoubleTap;
    std::function<void(QPointF)> onPanDown;
    std::function<void()> onSecondaryTap;
    std::function<void()> onTap;
    std::function<void(QPointF)> onTapDown;
  };

  DesktopGestureDetector(QWidget* child, Callbacks callbacks, QWidget* parent = nullptr);
  ~DesktopGestureDetector() override;

  static constexpr double doubleTapTimeout = 300;
  bool isDoubleTap = false;
  bool timerRunning() const { return timer_ != 0; }

 protected:
  void pointerDown(QPointF position) override;
  void tap() override;
  void tapCancel() override { _onTapCancel(); }
  void mousePressEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void _onTapDown(QPointF position);
  void _onTap();
  void _onTapCancel();
  void _doubleTapTimerElapsed() { timer_ = 0; }
  void cancelTimer();

  QWidget* child_;
  Callbacks callbacks_;
  // The clock the double-tap timer runs on, kept so that it is cancelled on
  // the same clock even after another one became current.
  ControlClock* clock_;
  ControlClock::TimerId timer_ = 0;
};
