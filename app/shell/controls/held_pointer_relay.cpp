#include "app/shell/controls/held_pointer_relay.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QHoverEvent>
#include <algorithm>
#include <utility>

void HeldPointerRelay::enter(QPointF at) {
  pointerAt_ = at;
  hover(at);
}

void HeldPointerRelay::leave() {
  pointerAt_.reset();
  hover(std::nullopt);
}

void HeldPointerRelay::move(QPointF at) {
  const QPointF from = std::exchange(pointerAt_, at).value_or(at);
  // A held view that hears the pointer may make the owner delete the
  // container, and this relay with it.
  const QPointer<QWidget> self(container_);
  hover(at);
  if (self) moveHeld(at, from);
}

void HeldPointerRelay::rebuilt() {
  if (pointerAt_) hover(*pointerAt_);
}

std::vector<QPointer<QWidget>> HeldPointerRelay::heldUnder(QPointF at) const {
  std::vector<QPointer<QWidget>> chain;
  // Held views are drawn clipped to the container; a press dragged off it
  // leaves them all.
  if (!container_->rect().contains(at.toPoint())) return chain;
  const QWidget* parent = container_;
  while (parent) {
    const QPoint local = parent->mapFrom(container_, at).toPoint();
    QWidget* found = nullptr;
    const auto children = parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    // The last child is drawn on top.
    for (auto it = children.rbegin(); it != children.rend() && !found; ++it) {
      QWidget* child = *it;
      if (!child->isWindow() && child->isVisible() && child->geometry().contains(local))
        found = child;
    }
    if (found) chain.emplace_back(found);
    parent = found;
  }
  return chain;
}

void HeldPointerRelay::hover(std::optional<QPointF> at) {
  const auto now = at ? heldUnder(*at) : std::vector<QPointer<QWidget>>{};
  const auto holds = [](const std::vector<QPointer<QWidget>>& list, const QWidget* view) {
    return std::find(list.begin(), list.end(), view) != list.end();
  };
  // Set first: a view that hears the pointer may make the owner rebuild.
  const auto before = std::exchange(hovered_, now);
  QWidget* const container = container_;
  const QPointer<QWidget> self(container);
  for (auto it = before.rbegin(); it != before.rend() && self; ++it) {
    if (*it && !holds(now, *it)) {
      QEvent leave(QEvent::Leave);
      QCoreApplication::sendEvent(*it, &leave);
    }
  }
  for (const auto& view : now) {
    if (!self) return;
    if (view && !holds(before, view)) {
      const QPointF local = view->mapFrom(container, *at);
      QEnterEvent enter(local, view->mapTo(view->window(), local), view->mapToGlobal(local));
      QCoreApplication::sendEvent(view, &enter);
    }
  }
}

void HeldPointerRelay::moveHeld(QPointF at, QPointF from) {
  const auto views = hovered_;
  QWidget* const container = container_;
  const QPointer<QWidget> self(container);
  for (const auto& view : views) {
    if (!self) return;
    if (!view) continue;
    const QPointF local = view->mapFrom(container, at);
    QHoverEvent move(QEvent::HoverMove, local, view->mapToGlobal(local),
                     view->mapFrom(container, from));
    QCoreApplication::sendEvent(view, &move);
  }
}
