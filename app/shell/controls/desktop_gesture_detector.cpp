#include "app/shell/controls/desktop_gesture_detector.h"

#include <QMouseEvent>

DesktopGestureDetector::DesktopGestureDetector(QWidget* child, Callbacks callbacks, QWidget* parent)
    : PointerRegion(parent),
      child_(child),
      callbacks_(std::move(callbacks)),
      clock_(&ControlClock::current()) {
  if (child_) {
    child_->setParent(this);
    child_->setAttribute(Qt::WA_TransparentForMouseEvents);
    resize(child_->size());
  }
}

DesktopGestureDetector::~DesktopGestureDetector() { cancelTimer(); }

void DesktopGestureDetector::resizeEvent(QResizeEvent*) {
  if (child_) child_->setGeometry(rect());
}

void DesktopGestureDetector::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    if (callbacks_.onSecondaryTap) callbacks_.onSecondaryTap();
    return;
  }
  PointerRegion::mousePressEvent(event);
}

void DesktopGestureDetector::pointerDown(QPointF position) {
  if (callbacks_.onPanDown) callbacks_.onPanDown(position);
  if (callbacks_.onDoubleTap) {
    _onTapDown(position);
  } else if (callbacks_.onTapDown) {
    callbacks_.onTapDown(position);
  }
}

void DesktopGestureDetector::tap() {
  if (callbacks_.onDoubleTap) {
    _onTap();
  } else if (callbacks_.onTap) {
    callbacks_.onTap();
  }
}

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
