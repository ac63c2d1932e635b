/*
 * Classifies a point against a box in reading order and moves outside points to the matching
 * corner. For a box from (0, 0) to (100, 20), the point (150, 10) is next and becomes (100, 20),
 * while (50, -5) is previous and becomes (0, 0).
 */
#include "app/shell/controls/selection_utils.h"

QPointF SelectionUtils::adjustDragOffset(const QRectF& box, QPointF point) {
  switch (getResultBasedOnRect(box, point)) {
    case SelectionResult::previous:
      return box.topLeft();
    case SelectionResult::next:
      return box.bottomRight();
    default:
      return point;
  }
}

SelectionResult SelectionUtils::getResultBasedOnRect(const QRectF& box, QPointF point) {
  // All four borders count as inside.
  const bool inside = point.x() >= box.left() && point.x() <= box.right() &&
                      point.y() >= box.top() && point.y() <= box.bottom();
  if (inside) return SelectionResult::end;
  if (point.y() < box.top()) return SelectionResult::previous;
  if (point.y() > box.bottom()) return SelectionResult::next;
  // Level with the box, the side decides.
  return point.x() > box.right() ? SelectionResult::next : SelectionResult::previous;
}
