/*
 * Fills an area with a single colour as a rounded rectangle, skipping empty areas and restoring
 * the painter's state afterwards.
 */
#include "app/im/cards/scroll_bar_painter.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>

void ScrollBarPainter::paint(QPainter& painter, const QRectF& area) const {
  if (area.isEmpty()) return;
  QPainterPath path;
  path.addRoundedRect(area, radius, radius);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(path, QColor::fromRgba(color));
  painter.restore();
}
