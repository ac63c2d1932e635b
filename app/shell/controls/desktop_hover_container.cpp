/*
 * Draws a fixed-size icon box with a hover tint and runs the tooltip that goes with it. Entering
 * tints the box and shows the tooltip at once; leaving drops the tint at once but deletes the
 * tooltip from a timer, and a press deletes it directly. The tooltip is a child of the window, so
 * it can lie outside the box, and a QPointer holds it because the window may delete it first.
 */
#include "app/shell/controls/desktop_hover_container.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "app/shell/controls/text_style_util.h"

namespace {

constexpr int kBoxSize = 24;
constexpr int kIconSize = 16;
// The desktop tooltip's own metrics.
constexpr int kTooltipMinHeight = 24;
constexpr int kTooltipPaddingX = 8;
constexpr int kTooltipPaddingY = 4;
constexpr int kWindowMargin = 10;
// A tooltip stays this long after the pointer leaves.
constexpr double kExitDelayMs = 100;

}  // namespace

WindowTooltip::WindowTooltip(QString message, QWidget* window)
    : QWidget(window), message_(std::move(message)) {
  setObjectName(QStringLiteral("WindowTooltip"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  resize(sizeHint());
}

TextStyle WindowTooltip::style() {
  return TextStyleUtil::customCopyWith({.color = QColor(Qt::white), .fontSize = 12});
}

QSize WindowTooltip::sizeHint() const {
  const QFontMetricsF metrics(style().font);
  const double textWidth = metrics.horizontalAdvance(message_);
  // A text 50.3 wide and 17 high gives 51 + 16 = 67 by 17 + 8 = 25; a lower line is held at the
  // minimum height of 24.
  return QSize(static_cast<int>(std::ceil(textWidth)) + 2 * kTooltipPaddingX,
               std::max(kTooltipMinHeight,
                        static_cast<int>(std::ceil(metrics.height())) + 2 * kTooltipPaddingY));
}

void WindowTooltip::placeFor(const QRect& target, double verticalOffset) {
  QWidget* window = parentWidget();
  const QSize size = sizeHint();
  const double centreY = target.top() + target.height() / 2.0;
  double top = centreY - verticalOffset - size.height();
  // For a box at top 10, 24 high, the centre is 22; with an offset of 10 and a tooltip 24 high the
  // top would be -12, so it goes below, at 32, if the window is at least 56 high. With no room
  // below either, it keeps the place above.
  if (top < kWindowMargin && centreY + verticalOffset + size.height() <= window->height()) {
    top = centreY + verticalOffset;
  }
  double left = target.left() + target.width() / 2.0 - size.width() / 2.0;
  // std::clamp needs a low bound no greater than the high one. In a window 200 wide a tooltip of
  // 190 gives a high bound of 0, which the inner max lifts to 10; the left edge then stays at the
  // margin.
  left = std::clamp(
      left, double(kWindowMargin),
      std::max(double(kWindowMargin), window->width() - kWindowMargin - double(size.width())));
  setGeometry(
      QRect(QPoint(static_cast<int>(std::lround(left)), static_cast<int>(std::lround(top))), size));
}

void WindowTooltip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), 4, 4);
  painter.fillPath(path, QColor(0xFF2F343D));
  const TextStyle text = style();
  painter.setFont(text.font);
  painter.setPen(text.color);
  painter.drawText(rect().adjusted(kTooltipPaddingX, 0, -kTooltipPaddingX, 0), Qt::AlignCenter,
                   message_);
}

_DesktopHoverContainerState* DesktopHoverContainer::createState(QWidget* parent) const {
  return new _DesktopHoverContainerState(*this, parent);
}

_DesktopHoverContainerState::_DesktopHoverContainerState(DesktopHoverContainer widget,
                                                         QWidget* parent)
    : PointerRegion(parent), widget_(std::move(widget)), clock_(ControlClock::current()) {
  setFixedSize(kBoxSize, kBoxSize);
  buildIcon();
}

void _DesktopHoverContainerState::rebuild(DesktopHoverContainer widget) {
  // Compared before the move below overwrites the old message.
  const bool messageChanged = widget.message != widget_.message;
  widget_ = std::move(widget);
  buildIcon();
  // A WindowTooltip's message is fixed when it is made, so a new message needs a new tooltip. One
  // that only lingers after the pointer left is removed and not replaced.
  if (tooltip_ && messageChanged) {
    hideTooltip();
    if (isHovered) showTooltip();
  }
}

void _DesktopHoverContainerState::buildIcon() {
  delete icon_;
  icon_ = widget_.icon.build(this);
  icon_->setAttribute(Qt::WA_TransparentForMouseEvents);
  // An icon without a size of its own is 16 wide, which leaves (24 - 16) / 2 = 4 pixels on each
  // side.
  const int w = static_cast<int>(widget_.icon.width.value_or(kIconSize));
  const int h = static_cast<int>(widget_.icon.height.value_or(kIconSize));
  icon_->setGeometry((kBoxSize - w) / 2, (kBoxSize - h) / 2, w, h);
  icon_->show();
}

_DesktopHoverContainerState::~_DesktopHoverContainerState() {
  // The timer's callback captures `this`, so it must not fire after the box is gone.
  cancelHide();
  // The window owns the tooltip, so it would otherwise outlive the box.
  delete tooltip_.data();
}

void DesktopHoverContainer::paintHoverBox(QPainter& painter, const QRectF& box) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(box, kHoverRadius, kHoverRadius);
  painter.fillPath(path, QColor::fromRgba(kHoverArgb));
  painter.restore();
}

void _DesktopHoverContainerState::paintEvent(QPaintEvent*) {
  if (!isHovered) return;
  QPainter painter(this);
  DesktopHoverContainer::paintHoverBox(painter, QRectF(rect()));
}

void _DesktopHoverContainerState::pointerEnter() {
  hoverUpdate(true);
  showTooltip();
}

void _DesktopHoverContainerState::pointerExit() {
  hoverUpdate(false);
  cancelHide();
  hideTimer_ = clock_.startTimer(kExitDelayMs, [this] {
    // Cleared first: the timer has fired, and a later cancelHide must not cancel its old id.
    hideTimer_ = 0;
    hideTooltip();
  });
}

// A press puts the tooltip away; a press shows it for no time.
void _DesktopHoverContainerState::pointerDown(QPointF) {
  cancelHide();
  hideTooltip();
}

void _DesktopHoverContainerState::hoverUpdate(bool value) {
  if (value == isHovered) return;
  isHovered = value;
  update();
}

void _DesktopHoverContainerState::showTooltip() {
  cancelHide();
  if (widget_.message.isEmpty()) return;
  QWidget* host = window();
  // A box that is its own window has nothing around it to hold a tooltip.
  if (host == this) return;
  // A pointer that returns within the exit delay finds the old tooltip still there; it is placed
  // again, not made anew.
  if (!tooltip_) tooltip_ = new WindowTooltip(widget_.message, host);
  tooltip_->placeFor(QRect(mapTo(host, QPoint(0, 0)), size()),
                     DesktopHoverContainer::kTooltipOffset);
  tooltip_->raise();
  tooltip_->show();
}

// Deleting sets the QPointer to null, so a second call deletes null and does nothing.
void _DesktopHoverContainerState::hideTooltip() { delete tooltip_.data(); }

void _DesktopHoverContainerState::cancelHide() {
  if (hideTimer_) clock_.cancelTimer(hideTimer_);
  hideTimer_ = 0;
}
