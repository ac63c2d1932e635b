/*
 * Measures and paints one line of text in a scaled font. The setters only store values, so
 * layout() must run after them before size() is right; paint() takes its own metrics and does not
 * need it.
 */
#include "app/shell/controls/text_painter.h"

#include <QFontMetricsF>

void TextPainter::setText(const QString& text) { text_ = text; }
void TextPainter::setStyle(const TextStyle& style) { style_ = style; }
void TextPainter::setTextDirection(Qt::LayoutDirection direction) { direction_ = direction; }
void TextPainter::setTextScaleFactor(double factor) { scale_ = factor; }

QFont TextPainter::scaledFont() const {
  QFont font = style_.font;
  if (font.pixelSize() > 0) {
    // Rounds to whole pixels: 15 at scale 1.5 is 22.5 and becomes 23. Qt rejects sizes below 1.
    font.setPixelSize(std::max(1, static_cast<int>(font.pixelSize() * scale_ + 0.5)));
  } else if (font.pointSizeF() > 0) {
    font.setPointSizeF(font.pointSizeF() * scale_);
  }
  return font;
}

void TextPainter::layout() {
  const QFontMetricsF metrics(scaledFont());
  size_ = QSizeF(text_.isEmpty() ? 0 : metrics.horizontalAdvance(text_), metrics.height());
}

void TextPainter::paint(QPainter& painter, QPointF topLeft) const {
  if (text_.isEmpty()) return;
  painter.save();
  painter.setFont(scaledFont());
  painter.setPen(style_.color);
  painter.setLayoutDirection(direction_);
  const QFontMetricsF metrics(scaledFont());
  // drawText takes the baseline, so the ascent is added to the top.
  painter.drawText(QPointF(topLeft.x(), topLeft.y() + metrics.ascent()), text_);
  painter.restore();
}
