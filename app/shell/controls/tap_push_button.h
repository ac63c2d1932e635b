#pragma once
// A push button that clicks as the UI runtime taps: the left press stays
// down while the pointer keeps within the tap slop of where it went down,
// and its release there clicks, on the button or just beside it. A press
// moved further is no click, also when it comes back onto the button; other
// buttons go on to the views around, as a plain push button leaves them.
#include <QMouseEvent>
#include <QPushButton>

#include "app/shell/controls/tap_slop.h"

class TapPushButton : public QPushButton {
 public:
  using QPushButton::QPushButton;

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return QPushButton::mousePressEvent(event);
    tap_.press(event->globalPosition());
    setDown(true);
    event->accept();
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (!tap_.held()) return QPushButton::mouseMoveEvent(event);
    if (tap_.move(event->globalPosition())) setDown(false);
    event->accept();
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return QPushButton::mouseReleaseEvent(event);
    const bool tapped = tap_.release(event->globalPosition()) == TapSlop::Release::tap;
    setDown(false);
    event->accept();
    if (tapped) click();
  }

 private:
  TapSlop tap_;
};
