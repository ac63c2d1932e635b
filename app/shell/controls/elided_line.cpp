#include "app/shell/controls/elided_line.h"

#include <QFontMetricsF>
#include <QPainter>

ElidedLine::ElidedLine(QString text, TextStyle style, QWidget* parent)
    : QWidget(parent), text(std::move(text)), style(std::move(style)) {}

void ElidedLine::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setFont(style.font);
  p.setPen(style.color);
  p.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft,
             QFontMetricsF(style.font).elidedText(text, Qt::ElideRight, width()));
}
