/*
 * Draws an on/off switch and reports taps without changing its own value. A tap calls onToggle
 * with the opposite value; the thumb moves to the other side only when the owner answers through
 * rebuild, which starts the animation. Each animation tick requests a repaint, and painting takes
 * the thumb's place from the animation but the track colour from the value.
 */
#include "app/shell/controls/custom_switch.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

_CustomSwitchState* CustomSwitch::createState(QWidget* parent) const {
  return new _CustomSwitchState(*this, parent);
}

// The controller starts at the end that matches the value, so the first paint shows the thumb at
// rest.
_CustomSwitchState::_CustomSwitchState(CustomSwitch widget, QWidget* parent)
    : QWidget(parent),
      widget_(std::move(widget)),
      _animationController(widget_.duration, widget_.value ? 1.0 : 0.0),
      _toggleAnimation(_animationController, Curves::linear) {
  setFixedSize(static_cast<int>(widget_.width), static_cast<int>(widget_.height));
  _toggleAnimation.addListener([this] { update(); });
}

void _CustomSwitchState::rebuild(CustomSwitch widget) {
  // Compared before the move overwrites the old configuration. Rebuilding with the same value
  // leaves the animation alone.
  const bool changed = widget.value != widget_.value;
  widget_ = std::move(widget);
  setFixedSize(static_cast<int>(widget_.width), static_cast<int>(widget_.height));
  if (changed) {
    if (widget_.value) {
      _animationController.forward();
    } else {
      _animationController.reverse();
    }
  }
  update();
}

QRectF _CustomSwitchState::thumbRect() const {
  // The thumb sits in the track's padded content box, at most as large as it.
  const QRectF content = QRectF(0, 0, widget_.width, widget_.height)
                             .adjusted(widget_.padding, widget_.padding, -widget_.padding,
                                       -widget_.padding);
  // With the default sizes the content box is 22 by 11, so a thumb of 12 becomes 12 by 11. Its
  // left edge then runs from 3 at t = 0 to 13 at t = 1.
  const double w = std::min(widget_.toggleSize, content.width());
  const double h = std::min(widget_.toggleSize, content.height());
  const double t = _toggleAnimation.value();
  return QRectF(content.left() + (content.width() - w) * t,
                content.top() + (content.height() - h) / 2, w, h);
}

void _CustomSwitchState::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  const QRectF track(0, 0, widget_.width, widget_.height);
  // Half the shorter side is the limit: the default radius of 20 in a 28 by 17 track becomes 8.5,
  // giving round ends.
  const double radius = std::min(widget_.borderRadius, std::min(track.width(), track.height()) / 2);
  painter.setBrush(widget_.value ? widget_.activeColor : widget_.inactiveColor);
  painter.drawRoundedRect(track, radius, radius);
  // The thumb's box may be cut to the track's inner height; the thumb stays
  // a circle in its middle.
  const QRectF box = thumbRect();
  const double diameter = std::min(box.width(), box.height());
  painter.setBrush(widget_.toggleColor);
  painter.drawEllipse(QRectF(0, 0, diameter, diameter).translated(box.center() -
                                                                   QPointF(diameter, diameter) / 2));
}

void _CustomSwitchState::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  // The base handler is not called for the left button, since it would ignore the press and Qt
  // would pass it to the parent.
  tap_.press(event->globalPosition());
}

void _CustomSwitchState::mouseMoveEvent(QMouseEvent* event) {
  tap_.move(event->globalPosition());
  QWidget::mouseMoveEvent(event);
}

void _CustomSwitchState::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  if (tap_.release(event->globalPosition()) != TapSlop::Release::tap) return;
  // The value is still the old one here, so the thumb heads for the side it already stands for. If
  // the owner declines the change, it stays there.
  if (widget_.value) {
    _animationController.forward();
  } else {
    _animationController.reverse();
  }
  if (widget_.onToggle) widget_.onToggle(!widget_.value);
}
