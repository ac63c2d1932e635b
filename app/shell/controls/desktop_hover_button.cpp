/*
 * Swaps what a button or a line of text shows as the pointer comes and goes. In both states an
 * enter or exit flips `isNormal` and rebuilds, and the rebuild gives a freshly made view to a
 * FadeSwitcher child. That child is transparent to the mouse, so the state itself takes hover,
 * presses and taps. The button's content still hears the pointer through `held_`, which is fed
 * from the button's own enter, move and leave events and told of each rebuild.
 */
#include "app/shell/controls/desktop_hover_button.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <cmath>

namespace {

// findChildren walks the whole subtree, but only views that exist at the call are marked; a child
// made later does not get the attribute.
void passPointerThrough(QWidget* w) {
  w->setAttribute(Qt::WA_TransparentForMouseEvents);
  for (auto* c : w->findChildren<QWidget*>()) c->setAttribute(Qt::WA_TransparentForMouseEvents);
}

}  // namespace

_DesktopHoverButtonState* DesktopHoverButton::createState(QWidget* parent) const {
  return new _DesktopHoverButtonState(*this, parent);
}

_DesktopHoverButtonState::_DesktopHoverButtonState(DesktopHoverButton widget, QWidget* parent)
    : PointerRegion(parent), widget_(std::move(widget)), switcher_(new FadeSwitcher(this)) {
  setCursor(Qt::PointingHandCursor);
  switcher_->setAttribute(Qt::WA_TransparentForMouseEvents);
  build();
}

void _DesktopHoverButtonState::build() {
  const ChildBuilder& make = isNormal ? widget_.child : widget_.hoverChild;
  QWidget* shown = make ? make(switcher_) : nullptr;
  if (shown) passPointerThrough(shown);
  switcher_->setChild(shown);
  // Read after setChild, so the button follows the size the switcher has once it holds the new
  // view.
  resize(switcher_->size());
  switcher_->move(0, 0);
  held_.rebuilt();
}

void _DesktopHoverButtonState::pointerEnter() {
  isNormal = false;
  build();
}

void _DesktopHoverButtonState::pointerExit() {
  isNormal = true;
  build();
}

void _DesktopHoverButtonState::enterEvent(QEnterEvent* event) {
  // A handler run by the base may delete the button, and `held_` with it; the guard is checked
  // before the member is touched.
  const QPointer<QWidget> self(this);
  PointerRegion::enterEvent(event);
  if (self) held_.enter(event->position());
}

void _DesktopHoverButtonState::leaveEvent(QEvent* event) {
  // What it shows hears the pointer go before the button swaps it back.
  const QPointer<QWidget> self(this);
  held_.leave();
  if (self) PointerRegion::leaveEvent(event);
}

void _DesktopHoverButtonState::mouseMoveEvent(QMouseEvent* event) {
  const QPointer<QWidget> self(this);
  held_.move(event->position());
  if (self) PointerRegion::mouseMoveEvent(event);
}

void _DesktopHoverButtonState::pointerDown(QPointF) {
  if (widget_.onTapDown) widget_.onTapDown();
}

void _DesktopHoverButtonState::tap() {
  if (widget_.onTap) widget_.onTap();
}

OneLineText::OneLineText(QString text, TextStyle style, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), style_(std::move(style)) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  resize(sizeHint());
}

QSize OneLineText::sizeHint() const {
  // Rounded up: a text 40.2 wide gets 41 pixels, as 40 would make the paint cut it with an
  // ellipsis at its own natural size.
  return QSize(naturalWidth(), static_cast<int>(std::ceil(QFontMetricsF(style_.font).height())));
}

int OneLineText::naturalWidth() const {
  return static_cast<int>(std::ceil(QFontMetricsF(style_.font).horizontalAdvance(text_)));
}

void OneLineText::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setFont(style_.font);
  painter.setPen(style_.color);
  const QString shown = QFontMetricsF(style_.font).elidedText(text_, Qt::ElideRight, width());
  painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shown);
}

_HoverTextState* HoverText::createState(QWidget* parent) const {
  return new _HoverTextState(*this, parent);
}

_HoverTextState::_HoverTextState(HoverText widget, QWidget* parent)
    : PointerRegion(parent), widget_(std::move(widget)), switcher_(new FadeSwitcher(this, true)) {
  setCursor(Qt::PointingHandCursor);
  setFixedHeight(22);
  switcher_->setAttribute(Qt::WA_TransparentForMouseEvents);
  build();
}

void _HoverTextState::build() {
  switcher_->setGeometry(rect());
  // A OneLineText keeps the style it was made with, so a change of hover needs a new view.
  switcher_->setChild(new OneLineText(widget_.text, currentStyle()));
}

void _HoverTextState::setNormal(bool value) {
  isNormal = value;
  build();
}

void _HoverTextState::pointerEnter() { setNormal(false); }

void _HoverTextState::pointerExit() { setNormal(true); }

void _HoverTextState::resizeEvent(QResizeEvent*) { switcher_->setGeometry(rect()); }
