#pragma once
// The pointer as the menus' tests and test engines act it out: a click (a
// press and release at a point, the middle by default) on a view or on what
// lies under the point, entering, leaving.
#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QWidget>

namespace pointer_events {

inline void click(QWidget* w, QPointF at = {-1, -1}, Qt::MouseButton button = Qt::LeftButton) {
  if (at.x() < 0) at = QPointF(w->width() / 2.0, w->height() / 2.0);
  QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), button, button,
                    Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), button, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(w, &release);
}

// As a pointer does: the click goes to the innermost child under the point
// (the middle by default), and what that child leaves goes on to its parents.
inline void clickAt(QWidget* w, QPointF at = {-1, -1}) {
  if (at.x() < 0) at = QPointF(w->width() / 2.0, w->height() / 2.0);
  QWidget* target = w->childAt(at.toPoint());
  if (!target) target = w;
  click(target, target->mapFrom(w, at));
}

inline void enter(QWidget* w) {
  QEnterEvent event(QPointF(1, 1), QPointF(1, 1), w->mapToGlobal(QPointF(1, 1)));
  QApplication::sendEvent(w, &event);
}

inline void leave(QWidget* w) {
  QEvent event(QEvent::Leave);
  QApplication::sendEvent(w, &event);
}

}  // namespace pointer_events
