#pragma once

#include <QColor>
#include <optional>

// The colour roles of the application theme.
struct ColorScheme {
  QColor primary{0x4D, 0x88, 0xFF};
  QColor onPrimary{0xFF, 0xFF, 0xFF};
  QColor surface{0xFF, 0xFF, 0xFF};
  QColor onSurface{0x1C, 0x1B, 0x1F};
  std::optional<QColor> surfaceVariant;
  std::optional<QColor> onSurfaceVariant;
};

// `color` with its alpha replaced by `opacity` (0..1), rounded to 8 bits.
QColor withOpacity(const QColor& color, double opacity);
// `foreground` composed over `background`.
QColor alphaBlend(const QColor& foreground, const QColor& background);
// Channel-wise interpolation, alpha included; t is clamped to 0..1.
QColor lerpColor(const QColor& a, const QColor& b, double t);
