/*
 * Paints the outer circle first and the smaller inner one over it, which leaves a ring 2 wide in
 * the outer colour.
 */
#include "app/meeting/extras/double_ring_slider_thumb_shape.h"

#include <QPainter>

// Larger than the drawn thumb, which is 16 across.
QSizeF DoubleRingSliderThumbShape::getPreferredSize(bool, bool) const { return {32, 32}; }

void DoubleRingSliderThumbShape::paint(QPainter& canvas, QPointF center,
                                       const SliderPaintContext&) const {
  canvas.save();
  canvas.setRenderHint(QPainter::Antialiasing);
  canvas.setPen(Qt::NoPen);
  canvas.setBrush(outerColor_);
  canvas.drawEllipse(center, 8, 8);
  canvas.setBrush(innerColor_);
  canvas.drawEllipse(center, 6, 6);
  canvas.restore();
}
