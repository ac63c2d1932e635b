#pragma once
// The thumb of a card's scroll bar: the whole area it is given, one rounded
// rectangle in one colour.
#include <cstdint>

class QPainter;
class QRectF;

class ScrollBarPainter {
 public:
  ScrollBarPainter(uint32_t color, double radius) : color(color), radius(radius) {}
  // Fills `area` (the thumb's box in the painter's coordinates).
  void paint(QPainter& painter, const QRectF& area) const;

  uint32_t color;
  double radius;
};
