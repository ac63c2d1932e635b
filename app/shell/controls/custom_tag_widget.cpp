#include "app/shell/controls/custom_tag_widget.h"

#include <QFontMetrics>
#include <QPainter>

namespace {
constexpr int kLeft = 4, kTop = 1, kRight = 4, kBottom = 2;
}

CustomTagWidget::CustomTagWidget(QString text, QColor backgroundColor, QColor textColor,
                                 double fontSize, double, double, QWidget* parent)
    : QWidget(parent),
      text_(std::move(text)),
      backgroundColor_(backgroundColor),
      textColor_(textColor),
      fontSize_(fontSize) {
  setAttribute(Qt::WA_TranslucentBackground);
  resize(sizeHint());
}

QFont CustomTagWidget::font() const {
  QFont f;
  f.setPixelSize(static_cast<int>(fontSize_));
  f.setWeight(QFont::Normal);
  return f;
}

QSize CustomTagWidget::sizeHint() const {
  const QFontMetrics metrics(font());
  return QSize(metrics.horizontalAdvance(text_) + kLeft + kRight,
               metrics.height() + kTop + kBottom);
}

void CustomTagWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(backgroundColor_);
  painter.drawRoundedRect(QRectF(rect()), 2, 2);
  const QRect textRect = rect().adjusted(kLeft, kTop, -kRight, -kBottom);
  painter.setFont(font());
  painter.setPen(textColor_);
  // Cut only when narrower than the size the tag asked for: the ellipsis
  // measures the text finer than that size's whole pixels and would cut a
  // text that fits ("host" into "h...").
  const QFontMetrics metrics(font());
  const QString shown = metrics.horizontalAdvance(text_) <= textRect.width()
                            ? text_
                            : metrics.elidedText(text_, Qt::ElideRight, textRect.width());
  painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, shown);
}
