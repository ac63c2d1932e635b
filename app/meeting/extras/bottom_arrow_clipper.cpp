/*
 * Traces the panel from its top left corner down and around the arrow: at height 100 and arrowLeft
 * 20 the arrow spans x 20 to 34 at y 93, with its tip at (27, 100).
 */
#include "app/meeting/extras/bottom_arrow_clipper.h"

#include <QPolygonF>

QPainterPath BottomArrowClipper::getClip(const QSizeF& size) const {
  const double w = size.width(), h = size.height();
  QPainterPath path;
  path.addPolygon(QPolygonF({{0, 0},
                             {0, h - 7},
                             {arrowLeft, h - 7},
                             {arrowLeft + 7, h},
                             {arrowLeft + 14, h - 7},
                             {w, h - 7},
                             {w, 0}}));
  path.closeSubpath();
  return path;
}
