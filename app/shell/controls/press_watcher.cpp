#include "app/shell/controls/press_watcher.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QLineF>
#include <QMouseEvent>
#include <QWidget>

PressWatcher* PressWatcher::onPress(QWidget* root, std::function<void()> handler) {
  return new PressWatcher(root, -1, std::move(handler));
}

PressWatcher* PressWatcher::onDragStart(QWidget* root, double slop,
                                        std::function<void()> handler) {
  return new PressWatcher(root, slop, std::move(handler));
}

PressWatcher::PressWatcher(QWidget* root, double slop, std::function<void()> handler)
    : QObject(root), slop_(slop), handler_(std::move(handler)) {
  filterViewTree(root, this);
}

void filterViewTree(QWidget* root, QObject* filter) {
  root->removeEventFilter(filter);
  root->installEventFilter(filter);
  for (QWidget* child : root->findChildren<QWidget*>()) {
    child->removeEventFilter(filter);
    child->installEventFilter(filter);
  }
}

bool PressWatcher::fresh(const QEvent* event) {
  const auto* mouse = static_cast<const QMouseEvent*>(event);
  const bool copy = event->type() == lastType_ && mouse->timestamp() == stamp_ &&
                    mouse->globalPosition() == global_;
  lastType_ = event->type();
  stamp_ = mouse->timestamp();
  global_ = mouse->globalPosition();
  return !copy;
}

bool PressWatcher::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::ChildAdded:
      if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
        filterViewTree(child, this);
      break;
    // The second press of a double click comes as its own event.
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton) break;
      // A double click's own event follows its press at the same time and
      // place: one press.
      const bool again = held_ && mouse->timestamp() == stamp_ &&
                         mouse->globalPosition() == global_;
      fresh(event);
      if (again) break;
      held_ = true;
      moved_ = 0;
      last_ = mouse->globalPosition();
      if (slop_ < 0 && handler_) handler_();
      break;
    }
    case QEvent::MouseMove: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      if (!held_ || slop_ < 0 || !(mouse->buttons() & Qt::LeftButton) || !fresh(event)) break;
      moved_ += QLineF(last_, mouse->globalPosition()).length();
      last_ = mouse->globalPosition();
      if (moved_ > slop_) {
        held_ = false;
        dragging_ = true;
        if (handler_) handler_();
      }
      break;
    }
    case QEvent::MouseButtonRelease: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton || cancelling_) break;
      held_ = false;
      if (!dragging_) break;
      dragging_ = false;
      // The view that took the press hears it end far outside itself.
      auto* view = qobject_cast<QWidget*>(watched);
      if (!view) break;
      const QPointF away(-1e6, -1e6);
      QMouseEvent release(QEvent::MouseButtonRelease, away, view->mapToGlobal(away),
                          Qt::LeftButton, mouse->buttons(), mouse->modifiers());
      cancelling_ = true;
      QCoreApplication::sendEvent(view, &release);
      cancelling_ = false;
      return true;
    }
    default:
      break;
  }
  return false;
}
