#pragma once

#include <QPointF>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/shell/controls/control_clock.h"
#include "app/shell/controls/tap_slop.h"

class QMouseEvent;

// A tap recogniser that tells a double click apart without delaying the
// single click: a second press within 300 ms of the first makes the second
// click a double click. As the UI runtime hands a press to every recogniser
// under the pointer, the innermost first, the detector sees every press in
// its area as a pan down, also one that a view inside it takes (a button),
// after that view; its taps are the presses no view inside takes.
class DesktopGestureDetector : public QWidget {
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
  // How far a press may move, in logical pixels, and still end as a tap.
  static constexpr double kTapSlop = TapSlop::kTapSlop;
  bool isDoubleTap = false;
  bool timerRunning() const { return timer_ != 0; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // One press as Qt hands it to the view under the pointer and then, while
  // each leaves it, to the views around it: every copy has the press's time
  // and place.
  struct Press {
    Qt::MouseButton button;
    quint64 timestamp;
    QPointF global;
    bool operator==(const Press&) const = default;
  };
  bool inside(QObject* watched) const;
  void seen(QWidget* at, QMouseEvent* event);
  // The press goes down in the detector, after the view that took it.
  void pressDown();
  void tapDown();
  // `distance`: from where the press went down, in logical pixels.
  void released(Qt::MouseButton button, double distance);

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
  std::optional<Press> press_;
  QPointF pressedAt_;
  // The press still waits for the view that took it to be done with it.
  bool downPending_ = false;
  // No view inside took the press: it is the detector's tap.
  bool tapping_ = false;
};
