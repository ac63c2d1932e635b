#include "app/shell/controls/desktop_hover_button.h"

#include <QPainter>

_DesktopHoverButtonState* DesktopHoverButton::createState(QWidget* parent) const {
  return new _DesktopHoverButtonState(*this, parent);
}

_DesktopHoverButtonState::_DesktopHoverButtonState(DesktopHoverButton widget, QWidget* parent)
    : PointerRegion(parent), widget_(std::move(widget)) {
  setCursor(Qt::PointingHandCursor);
  build();
}

void _DesktopHoverButtonState::build() {
  delete shown_;
  shown_ = nullptr;
  const ChildBuilder& make = isNormal ? widget_.child : widget_.hoverChild;
  if (!make) return;
  shown_ = make(this);
  shown_->setParent(this);
  shown_->setAttribute(Qt::WA_TransparentForMouseEvents);
  for (auto* c : shown_->findChildren<QWidget*>()) c->setAttribute(Qt::WA_TransparentForMouseEvents);
  resize(shown_->size());
  shown_->move(0, 0);
  shown_->show();
}

void _DesktopHoverButtonState::pointerEnter() {
  isNormal = false;
  build();
}

void _DesktopHoverButtonState::pointerExit() {
  isNormal = true;
  build();
}

void _DesktopHoverButtonState::pointerDown(QPointF) {
  if (widget_.onTapDown) widget_.onTapDown();
}

void _DesktopHoverButtonState::tap() {
  if (widget_.onTap) widget_.onTap();
}

_HoverTextState* HoverText::createState(QWidget* parent) const {
  return new _HoverTextState(*this, parent);
}

_HoverTextState::_HoverTextState(HoverText widget, QWidget* parent)
    : PointerRegion(parent), widget_(std::move(widget)) {
  setCursor(Qt::PointingHandCursor);
  setFixedHeight(22);
}

void _HoverTextState::pointerEnter() {
  isNormal = false;
  update();
}

void _HoverTextState::pointerExit() {
  isNormal = true;
  update();
}

void _HoverTextState::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const TextStyle& style = currentStyle();
  painter.setFont(style.font);
  painter.setPen(style.color);
  const QString shown = QFontMetricsF(style.font).elidedText(widget_.text, Qt::ElideRight, width());
  painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shown);
}
