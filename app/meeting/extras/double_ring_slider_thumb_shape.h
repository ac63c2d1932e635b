/*
 * Holds two colours fixed at construction; neither the enabled state nor the slider's paint
 * context changes how the thumb is sized or drawn.
 */
#pragma once
// A slider thumb of two filled circles: radius 8 outside, 6 inside.
#include <QColor>

#include "app/shell/controls/slider_style.h"

class DoubleRingSliderThumbShape : public SliderComponentShape {
 public:
  DoubleRingSliderThumbShape(QColor outerColor, QColor innerColor)
      : outerColor_(outerColor), innerColor_(innerColor) {}
  QSizeF getPreferredSize(bool isEnabled, bool isDiscrete) const override;
  void paint(QPainter& canvas, QPointF center, const SliderPaintContext& context) const override;

 private:
  QColor outerColor_;
  QColor innerColor_;
};
