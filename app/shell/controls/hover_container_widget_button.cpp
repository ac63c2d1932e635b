#include "app/shell/controls/hover_container_widget_button.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <utility>

#include "app/shell/controls/box_decoration.h"

_HoverContainerWidgetButtonState* HoverContainerWidgetButton::createState(QWidget* parent) const {
  return new _HoverContainerWidgetButtonState(*this, parent);
}

_HoverContainerWidgetButtonState::_HoverContainerWidgetButtonState(
    HoverContainerWidgetButton widget, QWidget* parent)
    : PointerRegion(parent), widget_(std::move(widget)) {
  build();
}

void _HoverContainerWidgetButtonState::rebuild(HoverContainerWidgetButton widget) {
  widget_ = std::move(widget);
  build();
}

QColor _HoverContainerWidgetButtonState::currentColor() const {
  if (isDown) return widget_.downColor;
  if (isHovered) return widget_.hoverColor;
  return Qt::transparent;
}

void _HoverContainerWidgetButtonState::build() {
  delete child_;
  child_ = nullptr;
  if (widget_.cursor) {
    setCursor(*widget_.cursor);
  } else {
    unsetCursor();
  }
  if (widget_.child) {
    child_ = widget_.child(this);
    child_->setParent(this);
    child_->setAttribute(Qt::WA_TransparentForMouseEvents);
    resize(child_->size());
    child_->move(0, 0);
    child_->show();
  }
  // A view made anew under the pointer hears it come, as one shown there does.
  if (pointerAt_) hoverHeld(*pointerAt_);
  update();
}

void _HoverContainerWidgetButtonState::enterEvent(QEnterEvent* event) {
  PointerRegion::enterEvent(event);
  pointerAt_ = event->position();
  hoverHeld(pointerAt_);
}

void _HoverContainerWidgetButtonState::leaveEvent(QEvent* event) {
  // The innermost hear the pointer go first.
  pointerAt_.reset();
  hoverHeld(std::nullopt);
  PointerRegion::leaveEvent(event);
}

void _HoverContainerWidgetButtonState::mouseMoveEvent(QMouseEvent* event) {
  const QPointF at = event->position();
  const QPointF from = std::exchange(pointerAt_, at).value_or(at);
  const QPointer<QWidget> self(this);
  hoverHeld(at);
  if (self) moveHeld(at, from);
  if (self) PointerRegion::mouseMoveEvent(event);
}

std::vector<QPointer<QWidget>> _HoverContainerWidgetButtonState::heldUnder(QPointF at) const {
  std::vector<QPointer<QWidget>> chain;
  // Held views are drawn clipped to the container; a press dragged off it
  // leaves them all.
  if (!rect().contains(at.toPoint())) return chain;
  const QWidget* parent = this;
  while (parent) {
    const QPoint local = parent->mapFrom(this, at).toPoint();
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

void _HoverContainerWidgetButtonState::hoverHeld(std::optional<QPointF> at) {
  const auto now = at ? heldUnder(*at) : std::vector<QPointer<QWidget>>{};
  const auto holds = [](const std::vector<QPointer<QWidget>>& list, const QWidget* view) {
    return std::find(list.begin(), list.end(), view) != list.end();
  };
  // Set first: a view that hears the pointer may make the owner rebuild.
  const auto before = std::exchange(heldHovered_, now);
  const QPointer<QWidget> self(this);
  for (auto it = before.rbegin(); it != before.rend() && self; ++it) {
    if (*it && !holds(now, *it)) {
      QEvent leave(QEvent::Leave);
      QCoreApplication::sendEvent(*it, &leave);
    }
  }
  for (const auto& view : now) {
    if (!self) return;
    if (view && !holds(before, view)) {
      const QPointF local = view->mapFrom(this, *at);
      QEnterEvent enter(local, view->mapTo(view->window(), local), view->mapToGlobal(local));
      QCoreApplication::sendEvent(view, &enter);
    }
  }
}

void _HoverContainerWidgetButtonState::moveHeld(QPointF at, QPointF from) {
  const auto views = heldHovered_;
  const QPointer<QWidget> self(this);
  for (const auto& view : views) {
    if (!self) return;
    if (!view) continue;
    const QPointF local = view->mapFrom(this, at);
    QHoverEvent move(QEvent::HoverMove, local, view->mapToGlobal(local), view->mapFrom(this, from));
    QCoreApplication::sendEvent(view, &move);
  }
}

void _HoverContainerWidgetButtonState::resizeEvent(QResizeEvent*) {
  if (child_) child_->setGeometry(rect());
}

void _HoverContainerWidgetButtonState::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintBox(painter, QRectF(rect()), currentColor(), widget_.borderRadius);
}

void _HoverContainerWidgetButtonState::setFlag(bool* flag, bool value) {
  if (!widget_.enable) return;
  *flag = value;
  update();
}

void _HoverContainerWidgetButtonState::tap() {
  if (!widget_.enable) return;
  if (widget_.onTap) {
    widget_.onTap();
  } else if (widget_.onClick) {
    widget_.onClick(getWidgetRect(this));
  }
}
