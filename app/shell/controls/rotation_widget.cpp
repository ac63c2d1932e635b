/*
 * Renders an image once at its display size and repaints it at the angle given by an endlessly
 * restarted animation.
 */
#include "app/shell/controls/rotation_widget.h"

#include <QPainter>

#include "app/shell/controls/image_source.h"

_RotationWidgetState* RotationWidget::createState(QWidget* parent) const {
  // With a null parent the caller owns the new widget.
  return new _RotationWidgetState(*this, parent);
}

_RotationWidgetState::_RotationWidgetState(RotationWidget widget, QWidget* parent)
    : QWidget(parent), width_(widget.width), height_(widget.height), controller_(1000) {
  setFixedSize(static_cast<int>(width_), static_cast<int>(height_));
  image_ = renderImageFile(resolveImagePath(widget.image), QSize(width_, height_));
  controller_.addListener([this] { update(); });
  controller_.addStatusListener([this](AnimationStatus status) {
    // Only completion restarts the run; the value goes back to 0 first so that forward() has a
    // full turn to cover.
    if (status != AnimationStatus::completed) return;
    controller_.setValue(0);
    controller_.forward();
  });
  controller_.forward();
}

_RotationWidgetState::~_RotationWidgetState() { controller_.stop(); }

void _RotationWidgetState::paintEvent(QPaintEvent*) {
  if (image_.isNull()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // Moves the origin to the centre so that the rotation turns the image in place. The image is
  // then drawn from minus half its size, for 16 x 16 from (-8, -8).
  painter.translate(width_ / 2, height_ / 2);
  painter.rotate(angle());
  painter.drawImage(QRectF(-width_ / 2, -height_ / 2, width_, height_), image_);
}
