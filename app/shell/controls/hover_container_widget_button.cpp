#include "app/shell/controls/hover_container_widget_button.h"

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
  update();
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
