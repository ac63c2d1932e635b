#include "app/shell/controls/desktop_gesture_detector.h"

#include <QChildEvent>
#include <QLineF>
#include <QMouseEvent>
#include <QPointer>

#include "app/shell/controls/press_watcher.h"
#include "platform/engine/scheduler.h"

DesktopGestureDetector::DesktopGestureDetector(QWidget* child, Callbacks callbacks, QWidget* parent)
    : QWidget(parent),
      child_(child),
      callbacks_(std::move(callbacks)),
      clock_(&ControlClock::current()) {
  filterViewTree(this, this);
  if (child_) {
    child_->setParent(this);
    resize(child_->size());
  }
}

DesktopGestureDetector::~DesktopGestureDetector() { cancelTimer(); }

void DesktopGestureDetector::resizeEvent(QResizeEvent*) {
  if (child_) child_->setGeometry(rect());
}

bool DesktopGestureDetector::inside(QObject* watched) const {
  if (!watched->isWidgetType()) return false;
  auto* widget = static_cast<QWidget*>(watched);
  return widget == this || isAncestorOf(widget);
}

bool DesktopGestureDetector::eventFilter(QObject* watched, QEvent* event) {
  if (!inside(watched)) return false;
  switch (event->type()) {
    case QEvent::ChildAdded:
      if (auto* added = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
        filterViewTree(added, this);
      break;
    case QEvent::MouseButtonPress:
    // The second press of a double click reaches the views as a double click.
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
      seen(static_cast<QWidget*>(watched), static_cast<QMouseEvent*>(event));
      break;
    default:
      break;
  }
  return false;
}

void DesktopGestureDetector::seen(QWidget* at, QMouseEvent* event) {
  const Press press{event->button(), event->timestamp(), event->globalPosition()};
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      if (press.button != Qt::LeftButton && press.button != Qt::RightButton) return;
      if (press_ == press) {
        // The same press on its way out, left by every view inside: the
        // detector's tap too, once it reaches the detector.
        if (at != this || tapping_) return;
        tapping_ = true;
        if (downPending_) {
          pressDown();
        } else {
          tapDown();
        }
        return;
      }
      press_ = press;
      pressedAt_ = at->mapTo(this, event->position());
      downPending_ = true;
      tapping_ = at == this;
      if (tapping_) {
        pressDown();
      } else {
        // The view under the pointer has it first; the press goes down here
        // when it is done with it, at the latest in the next turn or with the
        // pointer's next event.
        engine::post([self = QPointer<DesktopGestureDetector>(this), press] {
          if (self && self->downPending_ && self->press_ == press) self->pressDown();
        });
      }
      return;
    case QEvent::MouseButtonRelease: {
      if (!press_ || press_->button != press.button) return;
      if (downPending_) pressDown();
      const bool tapping = tapping_;
      const QPointF downAt = press_->global;
      press_.reset();
      tapping_ = false;
      if (tapping) released(press.button, QLineF(downAt, event->globalPosition()).length());
      return;
    }
    default:
      if (downPending_) pressDown();
      if (tapping_ && press_ && press_->button == Qt::LeftButton &&
          QLineF(press_->global, event->globalPosition()).length() > kTapSlop) {
        // Moved too far to be a click: the press is a drag, and a click
        // after it starts a new sequence.
        tapping_ = false;
        _onTapCancel();
      }
      return;
  }
}

void DesktopGestureDetector::pressDown() {
  downPending_ = false;
  if (!press_ || press_->button != Qt::LeftButton) return;
  if (callbacks_.onPanDown) callbacks_.onPanDown(pressedAt_);
  if (tapping_) tapDown();
}

void DesktopGestureDetector::tapDown() {
  if (!press_ || press_->button != Qt::LeftButton) return;
  if (callbacks_.onDoubleTap) {
    _onTapDown(pressedAt_);
  } else if (callbacks_.onTapDown) {
    callbacks_.onTapDown(pressedAt_);
  }
}

// A release that lies within the slop of the press ends a tap, wherever it
// is; one further away cancels it.
void DesktopGestureDetector::released(Qt::MouseButton button, double distance) {
  const bool tapped = distance <= kTapSlop;
  if (button == Qt::RightButton) {
    if (tapped && callbacks_.onSecondaryTap) callbacks_.onSecondaryTap();
    return;
  }
  if (!tapped) {
    _onTapCancel();
  } else if (callbacks_.onDoubleTap) {
    _onTap();
  } else if (callbacks_.onTap) {
    callbacks_.onTap();
  }
}

// The detector takes what its views leave, so that no press on it reaches
// the views behind it.
void DesktopGestureDetector::mousePressEvent(QMouseEvent* event) { event->accept(); }
void DesktopGestureDetector::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
void DesktopGestureDetector::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

void DesktopGestureDetector::_onTapDown(QPointF position) {
  if (timer_ == 0) {
    timer_ = clock_->startTimer(doubleTapTimeout, [this] { _doubleTapTimerElapsed(); });
  } else {
    isDoubleTap = true;
    cancelTimer();
  }
  if (callbacks_.onTapDown) callbacks_.onTapDown(position);
}

void DesktopGestureDetector::_onTap() {
  if (isDoubleTap) {
    isDoubleTap = false;
    if (callbacks_.onDoubleTap) callbacks_.onDoubleTap();
  } else if (callbacks_.onTap) {
    callbacks_.onTap();
  }
}

void DesktopGestureDetector::_onTapCancel() {
  isDoubleTap = false;
  cancelTimer();
}

void DesktopGestureDetector::cancelTimer() {
  if (timer_ != 0) clock_->cancelTimer(timer_);
  timer_ = 0;
}
