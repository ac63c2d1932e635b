#pragma once

#include <QPointF>
#include <QRectF>

#include "app/shell/controls/selection_event.h"

// The rules by which a participant places a dragged edge and answers where it went.
struct SelectionUtils {
  // A point inside the box stays; one before it in reading order (above it, or
  // on its rows to the left) goes to its start, the top-left corner; one after
  // it (below, or on its rows to the right) to its end, the bottom-right corner.
  static QPointF adjustDragOffset(const QRectF& box, QPointF point);
  // end: inside the box; previous: above it or on its rows to the left; next:
  // below it or on its rows to the right.
  static SelectionResult getResultBasedOnRect(const QRectF& box, QPointF point);
};
