#pragma once

#include <QRectF>

class QWidget;

class WidgetUtils {
 public:
  // The view's box in its window's logical pixels: left and top are its origin
  // there, right and bottom add its width and height.
  static QRectF getWidgetRect(const QWidget* context);
};
