#pragma once
// Small drawing helpers the card inputs share: colours from ARGB numbers,
// fonts by pixel size and a widget's box in its window.
#include <QColor>
#include <QFont>
#include <QRectF>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace dc_input {

inline QColor argb(uint32_t c) { return QColor::fromRgba(c); }

inline QFont fontOfSize(double size) {
  QFont f;
  f.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
  return f;
}

inline QRectF rectInWindow(const QWidget* w) {
  if (!w) return {};
  return QRectF(QPointF(w->mapTo(w->window(), QPoint())), QSizeF(w->size()));
}

}  // namespace dc_input
