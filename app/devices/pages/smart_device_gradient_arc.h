#pragma once
// The lit side of the camera-control circle: while a direction is pressed,
// a 60° arc of radius 84 about the circle's centre, in a sweep of blue.
#include <QColor>
#include <QPainter>
#include <array>

namespace device_link {

enum class ArcDirection { top, bottom, left, right, unknown };

class SmartDeviceGradientArc {
 public:
  static constexpr double kRadius = 84;
  static constexpr std::array<double, 9> kStops = {0, 0.125, 0.25, 0.375, 0.5,
                                                   0.625, 0.75, 0.875, 1.0};

  explicit SmartDeviceGradientArc(ArcDirection direction) : direction_(direction) {}

  // Draws about the painter's origin (the circle's centre); `size` is unused.
  void paint(QPainter& canvas, QSizeF size = {}) const;

  // Opaque and clear, alternating, opaque at both ends.
  static std::array<QColor, 9> blueColors();
  static std::array<QColor, 9> redColors();

 private:
  ArcDirection direction_;
};

}  // namespace device_link
