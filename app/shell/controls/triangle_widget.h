#pragma once

#include <QColor>
#include <QPolygonF>
#include <QSizeF>
#include <QWidget>

#include "app/shell/controls/arrow_edge.h"

// A popup's content with its small pointing arrow above or below it.
class TriangleWidget : public QWidget {
 public:
  // Takes ownership of `child`.
  TriangleWidget(QColor color, QSizeF size, int xOffset, ArrowEdge arrowEdge, QWidget* child,
                 QWidget* parent = nullptr);

  QWidget* child() const { return child_; }
  // Where the triangle is drawn, in this widget; empty for `none`.
  QRectF triangleRect() const;
  // The triangle alone, in a 14 x 7 box: pointing up for `top`, down for `bottom`.
  static QPolygonF buildTrangle(ArrowEdge edge, const QSizeF& size);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutChild();

  QColor color_;
  QSizeF size_;
  int xOffset_;
  ArrowEdge arrowEdge_;
  QWidget* child_;
};
