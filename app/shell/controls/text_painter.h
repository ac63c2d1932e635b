#pragma once

#include <QPainter>
#include <QSizeF>
#include <QString>

#include "app/shell/controls/text_style.h"

// Lays out one line of text in a style, direction and text scale; shapes paint it.
class TextPainter {
 public:
  void setText(const QString& text);
  void setStyle(const TextStyle& style);
  void setTextDirection(Qt::LayoutDirection direction);
  void setTextScaleFactor(double factor);

  const QString& text() const { return text_; }
  const TextStyle& style() const { return style_; }
  Qt::LayoutDirection textDirection() const { return direction_; }
  double textScaleFactor() const { return scale_; }
  // The font after the text scale factor.
  QFont scaledFont() const;

  void layout();
  QSizeF size() const { return size_; }
  double width() const { return size_.width(); }
  double height() const { return size_.height(); }
  void paint(QPainter& painter, QPointF topLeft) const;

 private:
  QString text_;
  TextStyle style_;
  Qt::LayoutDirection direction_ = Qt::LeftToRight;
  double scale_ = 1.0;
  QSizeF size_;
};
