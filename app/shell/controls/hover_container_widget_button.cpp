/*
 * Runs a button that wraps a built child, paints a state-coloured box behind it and passes the
 * pointer on through held_. The child is transparent to the mouse, so the button gets the events
 * and its enter, leave and move handlers feed held_. Views that hear the pointer may make the
 * owner delete the button, so each of these handlers checks a QPointer to itself before its second
 * step.
 */
#include "app/shell/controls/hover_container_widget_button.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>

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
  // Stays null when there is no builder; resizeEvent() checks for that.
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
    // Here the button takes the child's size; on later resizes the child takes the button's.
    resize(child_->size());
    child_->move(0, 0);
    child_->show();
  }
  // A view made anew under the pointer hears it come, as one shown there does.
  held_.rebuilt();
  update();
}

// The base handler runs before the held views hear the pointer come, the reverse of leaveEvent().
void _HoverContainerWidgetButtonState::enterEvent(QEnterEvent* event) {
  const QPointer<QWidget> self(this);
  PointerRegion::enterEvent(event);
  if (self) held_.enter(event->position());
}

void _HoverContainerWidgetButtonState::leaveEvent(QEvent* event) {
  // The held views hear the pointer go before the container does.
  const QPointer<QWidget> self(this);
  held_.leave();
  if (self) PointerRegion::leaveEvent(event);
}

void _HoverContainerWidgetButtonState::mouseMoveEvent(QMouseEvent* event) {
  const QPointer<QWidget> self(this);
  held_.move(event->position());
  if (self) PointerRegion::mouseMoveEvent(event);
}

void _HoverContainerWidgetButtonState::resizeEvent(QResizeEvent*) {
  if (child_) child_->setGeometry(rect());
}

void _HoverContainerWidgetButtonState::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintBox(painter, QRectF(rect()), currentColor(), widget_.borderRadius);
}

void _HoverContainerWidgetButtonState::setFlag(bool* flag, bool value) {
  // A disabled button keeps its last flags, so its background stays as it is.
  if (!widget_.enable) return;
  *flag = value;
  update();
}

void _HoverContainerWidgetButtonState::tap() {
  if (!widget_.enable) return;
  // onClick is called only when onTap is absent, and gets the button's rectangle.
  if (widget_.onTap) {
    widget_.onTap();
  } else if (widget_.onClick) {
    widget_.onClick(getWidgetRect(this));
  }
}
