#include "app/devices/pages/smart_device_gradient_arc.h"

#include <QConicalGradient>
#include <QPen>

namespace device_link {
namespace {

std::array<QColor, 9> alternating(QRgb opaque) {
  std::array<QColor, 9> colors;
  for (size_t i = 0; i < colors.size(); ++i) {
    colors[i] = QColor::fromRgba(opaque);
    if (i % 2 == 1) colors[i].setAlpha(0);
  }
  return colors;
}

}  // namespace

std::array<QColor, 9> SmartDeviceGradientArc::blueColors() { return alternating(0xFF4C88FF); }

std::array<QColor, 9> SmartDeviceGradientArc::redColors() { return alternating(0xFFF96355); }

void SmartDeviceGradientArc::paint(QPainter& canvas, QSizeF) const {
  // Start and sweep clockwise from the positive x axis, as the circle's
  // layout gives them.
  double start = 0, sweep = 0;
  switch (direction_) {
    case ArcDirection::top: start = -60, sweep = -60; break;
    case ArcDirection::left: start = 150, sweep = 60; break;
    case ArcDirection::bottom: start = 60, sweep = 60; break;
    case ArcDirection::right: start = -30, sweep = 60; break;
    case ArcDirection::unknown: return;
  }
  // Qt counts angles counter-clockwise: both the gradient's stops and the
  // arc's angles turn round. The stops and colours are symmetric.
  QConicalGradient gradient(QPointF(0, 0), 0);
  const auto colors = blueColors();
  for (size_t i = 0; i < kStops.size(); ++i) gradient.setColorAt(1.0 - kStops[i], colors[i]);
  QPen pen(QBrush(gradient), 3);
  pen.setCapStyle(Qt::RoundCap);
  canvas.save();
  canvas.setRenderHint(QPainter::Antialiasing, true);
  canvas.setPen(pen);
  canvas.setBrush(Qt::NoBrush);
  const QRectF square(-kRadius, -kRadius, 2 * kRadius, 2 * kRadius);
  canvas.drawArc(square, static_cast<int>(-start * 16), static_cast<int>(-sweep * 16));
  canvas.restore();
}

}  // namespace device_link
