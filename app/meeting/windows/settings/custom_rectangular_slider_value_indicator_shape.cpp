/*
 * Draws a slider's value bubble. The shape's paint takes the label, fill colour and activation
 * from the slider's context and hands them to the path painter, with activation as the scale. That
 * painter sizes the box from the label, shifts it sideways to fit the overlay, then fills box and
 * tip and paints the label on top.
 */
#include "app/meeting/windows/settings/custom_rectangular_slider_value_indicator_shape.h"

#include <QPainterPath>
#include <algorithm>

#include "app/shell/controls/text_painter.h"

using Painter = CustomRectangularSliderValueIndicatorPathPainter;

double Painter::_upperRectangleWidth(double labelWidth, double scale, double textScaleFactor) {
  // A label under 34 wide gets exactly 34, whatever the scale.
  if (labelWidth < _minLabelWidth) return _minLabelWidth;
  return (std::max(_minLabelWidth * textScaleFactor, labelWidth) + _labelPadding * 2) * scale;
}

double Painter::_upperRectangleHeight(double labelHeight) {
  return std::max(_minLabelHeight, labelHeight + _labelPadding);
}

double Painter::getHorizontalShift(double thumbX, double bubbleWidth, double overlayWidth,
                                   double textScaleFactor) {
  constexpr double kEdge = 8;
  // With the thumb at 10 and a bubble of 34, left is 17 - 10 + 8 = 15, so the box starts at 8.
  const double left = std::max(0.0, bubbleWidth / 2 - thumbX + kEdge);
  const double right = std::max(0.0, bubbleWidth / 2 - (overlayWidth - thumbX - kEdge));
  if (bubbleWidth < overlayWidth) return left - right;
  // Wider than the window: keep the side the thumb is nearer to.
  return left - right > 0 ? left - kEdge * textScaleFactor : -right + kEdge * textScaleFactor;
}

void Painter::paint(QPainter& canvas, QPointF center, double scale, const TextPainter& label,
                    double textScaleFactor, QSizeF sizeWithOverflow, const QColor& fill) const {
  if (scale == 0) return;
  const double w = _upperRectangleWidth(label.width(), scale, textScaleFactor);
  const double h = _upperRectangleHeight(label.height());
  const double x = getHorizontalShift(center.x(), w, sizeWithOverflow.width(), textScaleFactor);
  QPainterPath triangle;
  triangle.moveTo(0, 0);
  triangle.lineTo(-_triangleHeight, -_triangleHeight);
  triangle.lineTo(_triangleHeight, -_triangleHeight);
  triangle.closeSubpath();
  QPainterPath box;
  // Only the box takes the shift x; the tip stays over the thumb.
  box.addRoundedRect(QRectF(-w / 2 + x, -_triangleHeight - h, w, h), _upperRectRadius,
                     _upperRectRadius);
  canvas.save();
  canvas.setRenderHint(QPainter::Antialiasing);
  // Translating before scaling puts the origin at the tip, so the bubble grows out of that point.
  canvas.translate(center.x(), center.y() - _bottomTipYOffset);
  canvas.scale(scale, scale);
  canvas.fillPath(box.united(triangle), fill);
  // -13 / 2 + 1.5 equals -_triangleHeight, so the origin lands on the box's top edge; changing one
  // of these constants alone moves the label off centre.
  canvas.translate(0, -_preferredHalfHeight / 2 + _adjust - h);
  // The label's centre is the box's centre.
  label.paint(canvas, QPointF(x - label.width() / 2, h / 2 - label.height() / 2));
  canvas.restore();
}

// Fixed at 34 by 31; a longer label still paints a wider box.
QSizeF CustomRectangularSliderValueIndicatorShape::getPreferredSize(bool, bool) const {
  return QSizeF(Painter::_minLabelWidth, Painter::_minLabelHeight + Painter::_triangleHeight);
}

void CustomRectangularSliderValueIndicatorShape::paint(QPainter& canvas, QPointF center,
                                                       const SliderPaintContext& context) const {
  if (!context.labelPainter) return;
  // Without a theme colour the box is invisible, but the label is still painted.
  const QColor fill = context.sliderTheme && context.sliderTheme->valueIndicatorColor
                          ? *context.sliderTheme->valueIndicatorColor
                          : QColor(Qt::transparent);
  _pathPainter.paint(canvas, center, context.activation, *context.labelPainter,
                     context.textScaleFactor, context.sizeWithOverflow, fill);
}
