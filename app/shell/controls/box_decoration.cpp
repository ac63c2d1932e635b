/*
 * Paints a rounded box and its optional border, leaving the painter's state as it was.
 */
#include "app/shell/controls/box_decoration.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

void paintBox(QPainter& painter, const QRectF& box, const QBrush& fill, double radius,
              const std::optional<BoxBorder>& border) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // Capped at half the shorter side, so a large radius gives a pill shape.
  const double r = std::min({radius, box.width() / 2, box.height() / 2});
  QPainterPath path;
  path.addRoundedRect(box, r, r);
  painter.fillPath(path, fill);
  if (border && border->width > 0) {
    const double half = border->width / 2;
    // A pen straddles its path, so the path moves in by half the width: a border 2 wide runs along
    // 1 and covers 0 to 2.
    const QRectF inner = box.adjusted(half, half, -half, -half);
    const double ir = std::max(0.0, r - half);
    painter.setPen(QPen(border->color, border->width));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(inner, ir, ir);
  }
  painter.restore();
}
