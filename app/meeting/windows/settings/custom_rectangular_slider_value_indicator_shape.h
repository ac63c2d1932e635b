#pragma once
// The value bubble of the settings window's sliders: a rounded box with a
// downward tip over the thumb, kept 8 inside the window while dragging.
#include <QPainter>
#include <QPointF>
#include <QSizeF>
#include <memory>

#include "app/shell/controls/slider_style.h"

class TextPainter;

class CustomRectangularSliderValueIndicatorPathPainter {
 public:
  static constexpr double _triangleHeight = 5;
  static constexpr double _labelPadding = 0;
  static constexpr double _minLabelHeight = 26;
  static constexpr double _minLabelWidth = 34;
  static constexpr double _bottomTipYOffset = 10;
  static constexpr double _upperRectRadius = 4;
  static constexpr double _preferredHalfHeight = 13;
  static constexpr double _adjust = 1.5;

  static double _upperRectangleWidth(double labelWidth, double scale, double textScaleFactor);
  static double _upperRectangleHeight(double labelHeight);
  // How far the bubble moves sideways so that it stays 8 inside an overlay of
  // `overlayWidth`; `thumbX` is the thumb centre in overlay coordinates.
  static double getHorizontalShift(double thumbX, double bubbleWidth, double overlayWidth,
                                   double textScaleFactor);

  // Nothing at scale 0.
  void paint(QPainter& canvas, QPointF center, double scale, const TextPainter& label,
             double textScaleFactor, QSizeF sizeWithOverflow, const QColor& fill) const;
};

class CustomRectangularSliderValueIndicatorShape : public SliderComponentShape {
 public:
  QSizeF getPreferredSize(bool isEnabled, bool isDiscrete) const override;
  void paint(QPainter& canvas, QPointF center, const SliderPaintContext& context) const override;

 private:
  CustomRectangularSliderValueIndicatorPathPainter _pathPainter;
};
