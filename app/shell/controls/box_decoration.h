#pragma once

#include <QBrush>
#include <QColor>
#include <QRectF>
#include <optional>

class QPainter;

// A border drawn inside the box's edge.
struct BoxBorder {
  QColor color;
  double width = 1;
};

// Fills `box` with `fill` (colour or gradient), rounded by `radius` on all
// corners, and strokes `border` inside its edge.
void paintBox(QPainter& painter, const QRectF& box, const QBrush& fill, double radius,
              const std::optional<BoxBorder>& border = {});
