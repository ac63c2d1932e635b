#include "app/meeting/extras/zelk_reply_item.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "app/shell/controls/pointer_region.h"

namespace {

TextStyle replyStyle() {
  TextStyle style = baseTextStyle(ZelkReplyItem::kFontSize, 400, Qt::white);
  style.font.setFamilies({QStringLiteral(".AppleSystemUIFont"), style.font.family()});
  return style;
}

}  // namespace

ZelkReplyItem::ZelkReplyItem(QString text, double, double maxTextWidth, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), maxTextWidth_(maxTextWidth) {
  setObjectName(QStringLiteral("ZelkReplyItem"));
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_Hover);
  setFixedHeight(kHeight);
  // A press taken by another view keeps the window's enter and leave from
  // the row until it is let go; the pointer's moves tell it meanwhile.
  qApp->installEventFilter(this);
}

bool ZelkReplyItem::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseMove && watched->isWidgetType() && isVisible()) {
    auto* widget = static_cast<QWidget*>(watched);
    const auto* move = static_cast<QMouseEvent*>(event);
    if (move->buttons() != Qt::NoButton && widget->window() == window()) {
      QWidget* top = window();
      QWidget* under = top->childAt(top->mapFromGlobal(move->globalPosition().toPoint()));
      setHovered(under == this || isAncestorOf(under));
    }
  }
  return QWidget::eventFilter(watched, event);
}

QColor ZelkReplyItem::background() const {
  return QColor::fromRgba(pressed_ ? kPressed : hovered_ ? kHovered : kPlain);
}

QString ZelkReplyItem::shownText() const {
  return QFontMetricsF(replyStyle().font).elidedText(text_, Qt::ElideRight, maxTextWidth_);
}

QSize ZelkReplyItem::sizeHint() const {
  const double textWidth =
      std::min(QFontMetricsF(replyStyle().font).horizontalAdvance(text_), maxTextWidth_);
  return QSize(static_cast<int>(std::ceil(textWidth)) + 2 * kInset, kHeight);
}

void ZelkReplyItem::setHovered(bool value) {
  if (hovered_ == value) return;
  hovered_ = value;
  update();
}

void ZelkReplyItem::setPressed(bool value) {
  // A row taken off screen keeps its last look.
  if (pressed_ == value || !isVisible()) return;
  pressed_ = value;
  update();
}

void ZelkReplyItem::enterEvent(QEnterEvent*) { setHovered(true); }
void ZelkReplyItem::leaveEvent(QEvent*) { setHovered(false); }

// The row keeps the press so that it also sees the release; what a tap
// does is the panel's, which watches the row's events.
void ZelkReplyItem::mousePressEvent(QMouseEvent*) { setPressed(true); }
void ZelkReplyItem::mouseReleaseEvent(QMouseEvent*) { setPressed(false); }

void ZelkReplyItem::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(background());
  p.drawRoundedRect(QRectF(rect()), kRadius, kRadius);
  const TextStyle style = replyStyle();
  p.setFont(style.font);
  p.setPen(style.color);
  p.drawText(rect().adjusted(kInset, 0, -kInset, 0), Qt::AlignVCenter | Qt::AlignLeft,
             shownText());
}
