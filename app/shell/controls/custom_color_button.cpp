#include "app/shell/controls/custom_color_button.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

_CustomColorButtonState* CustomColorButton::createState(QWidget* parent) const {
  return new _CustomColorButtonState(*this, parent);
}

_CustomColorButtonState::_CustomColorButtonState(CustomColorButton widget, QWidget* parent)
    : PointerRegion(parent), widget_(std::move(widget)) {
  build();
}

void _CustomColorButtonState::rebuild(CustomColorButton widget) {
  widget_ = std::move(widget);
  build();
}

QColor _CustomColorButtonState::_getCurrentColor() const {
  if (!widget_.enable) return widget_.disableColor.value_or(widget_.normalColor);
  if (isDown) return widget_.downColor;
  if (isHovered) return widget_.hoverColor;
  return widget_.normalColor;
}

// Unlike the colour, the text asks about `enable` only for the disabled
// text: a button disabled while hovered or pressed keeps that text.
const ChildBuilder& _CustomColorButtonState::_getTextWidget() const {
  if (!widget_.enable && widget_.disableText) return widget_.disableText;
  if (isDown && widget_.downText) return widget_.downText;
  if (isHovered && !isDown && widget_.hoverText) return widget_.hoverText;
  return widget_.normalText;
}

void _CustomColorButtonState::build() {
  delete text_;
  text_ = nullptr;
  if (widget_.cursor) {
    setCursor(*widget_.cursor);
  } else {
    unsetCursor();
  }
  const ChildBuilder& make = _getTextWidget();
  if (make) {
    text_ = make(this);
    text_->setParent(this);
    text_->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  const QSize textSize = text_ ? text_->size() : QSize();
  const QMarginsF pad = widget_.padding.value_or(QMarginsF());
  const int w = static_cast<int>(
      std::ceil(widget_.width.value_or(textSize.width() + pad.left() + pad.right())));
  const int h = static_cast<int>(
      std::ceil(widget_.height.value_or(textSize.height() + pad.top() + pad.bottom())));
  setFixedSize(w, h);
  if (text_) {
    // A text wider than the box is given the box's width (one-line texts cut themselves).
    const QRectF content = QRectF(rect()).marginsRemoved(pad);
    QRectF place(QPointF(),
                 QSizeF(std::min<double>(textSize.width(), content.width()), textSize.height()));
    place.moveCenter(content.center());
    text_->setGeometry(place.toRect());
    text_->show();
  }
  update();
}

void _CustomColorButtonState::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintBox(painter, QRectF(rect()), _getCurrentColor(), widget_.radius, widget_.border);
}

void _CustomColorButtonState::pointerEnter() {
  _updateHover(true);
  if (widget_.onEnter) widget_.onEnter(getWidgetRect(this));
}

void _CustomColorButtonState::pointerExit() {
  _updateHover(false);
  if (widget_.onExit) widget_.onExit();
}

void _CustomColorButtonState::pointerDown(QPointF) { _updateDown(true); }

void _CustomColorButtonState::pointerUp(QPointF) { _updateDown(false); }

// The tap is reported also while disabled: `enable` only freezes the look, and
// an owner that must not act then decides so in its callback.
void _CustomColorButtonState::tap() {
  if (widget_.onTap) widget_.onTap();
}

void _CustomColorButtonState::_updateHover(bool value) {
  if (!widget_.enable || value == isHovered) return;
  isHovered = value;
  build();
}

void _CustomColorButtonState::_updateDown(bool value) {
  if (!widget_.enable || value == isDown) return;
  isDown = value;
  build();
}
