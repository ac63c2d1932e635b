/*
 * Draws a button as a rounded gradient box with its content centred on top. Pointer callbacks flip
 * isHovered and isDown, a real change asks for a repaint, and paintEvent picks the gradient from
 * these flags. build replaces the content from the current configuration.
 */
#include "app/shell/controls/gradient_text_button.h"

#include <QPainter>

#include "app/shell/controls/box_decoration.h"

_GradientTextButtonState* GradientTextButton::createState(QWidget* parent) const {
  return new _GradientTextButtonState(*this, parent);
}

_GradientTextButtonState::_GradientTextButtonState(GradientTextButton widget, QWidget* parent)
    : PointerRegion(parent), widget_(std::move(widget)) {
  build();
}

void _GradientTextButtonState::rebuild(GradientTextButton widget) {
  // The widget itself is kept, so isHovered and isDown outlast the new configuration.
  widget_ = std::move(widget);
  build();
}

const QLinearGradient& _GradientTextButtonState::currentGradient() const {
  // Pressed is asked first, as a pressed button is usually hovered too.
  if (isDown) return widget_.downGradient;
  if (isHovered) return widget_.hoverGradient;
  return widget_.normalGradient;
}

void _GradientTextButtonState::build() {
  delete child_;
  child_ = nullptr;
  setFixedSize(widget_.size.toSize());
  if (widget_.child) {
    child_ = widget_.child(this);
    child_->setParent(this);
    // Lets presses and hovering over the content reach the button itself.
    child_->setAttribute(Qt::WA_TransparentForMouseEvents);
    QRectF place(QPointF(), QSizeF(child_->size()));
    place.moveCenter(QRectF(rect()).center());
    child_->setGeometry(place.toRect());
    child_->show();
  }
  update();
}

void _GradientTextButtonState::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QLinearGradient gradient = currentGradient();
  // Set on a copy, so that points from 0 to 1 stretch over the box and the configuration stays
  // unchanged.
  gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
  paintBox(painter, QRectF(rect()), QBrush(gradient), widget_.radius);
}

void _GradientTextButtonState::tap() {
  if (widget_.enable && widget_.onTap) widget_.onTap();
}

void _GradientTextButtonState::_updateHover(bool value) {
  if (!widget_.enable || value == isHovered) return;
  isHovered = value;
  update();
}

void _GradientTextButtonState::_updateDown(bool value) {
  if (!widget_.enable || value == isDown) return;
  isDown = value;
  update();
}
