/*
 * Breaks text into lines of a given width and returns the size they take, drawing them as well
 * when a painter is given. Both uses run the same layout, so equal font and width give equal
 * breaks.
 */
#include "app/shell/controls/wrapped_text.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

QSizeF layOutWrappedText(const QString& text, const QFont& font, double width, QPainter* painter,
                         QPointF origin) {
  QString laid = text;
  // QTextLayout does not break at a newline character, but does at a line separator.
  laid.replace(QLatin1Char('\n'), QChar::LineSeparator);
  QTextLayout layout(laid, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  double widest = 0;
  double height = 0;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    // A zero or negative width still gets lines one pixel wide.
    line.setLineWidth(std::max(1.0, width));
    line.setPosition(QPointF(0, height));
    widest = std::max(widest, line.naturalTextWidth());
    height += line.height();
  }
  layout.endLayout();
  if (painter) layout.draw(painter, origin);
  // If no line gave a height, one line of the font stands in.
  if (height == 0) height = QFontMetricsF(font).height();
  return QSizeF(std::ceil(widest), std::ceil(height));
}
