#pragma once
// The arrow of a guide pop-up: a triangle that continues the pop-up's
// left-to-right gradient, its tip rounded by 2 when it points down.
#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <vector>

class QPainter;

struct TrianglePainter {
  bool pointsDown = true;
  std::vector<QColor> colors{QColor(0xFF4B9AFF), QColor(0xFF3377FF)};
  // Only its width is used: the gradient spans the pop-up as well.
  QRectF popupRect;
  // How far the pop-up was pushed from its centred place.
  double arrowShift = 0;

  void paint(QPainter& painter, const QSizeF& size) const;
  // The filled outline in a w x h box.
  QPainterPath outline(const QSizeF& size) const;
  // The point 2 away from corner `q` on the way to `p`.
  static QPointF cutPoint(QPointF q, QPointF p);
};
