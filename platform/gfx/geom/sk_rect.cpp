/*
 * Holds the longer SkRect operations: bounds of points, intersection and union.
 */
#include "platform/gfx/geom/sk_rect.h"

bool SkRect::setBoundsCheck(const SkPoint pts[], int count) {
  if (count <= 0 || !pts) {
    setEmpty();
    return true;
  }
  SkScalar l = pts[0].fX, t = pts[0].fY, r = l, b = t;
  bool finite = true;
  for (int i = 0; i < count; ++i) {
    const SkPoint& p = pts[i];
    // Tracked apart from the bounds, because std::min and std::max called this way keep the old
    // value when the new one is NaN.
    if (!p.isFinite()) finite = false;
    l = std::min(l, p.fX);
    t = std::min(t, p.fY);
    r = std::max(r, p.fX);
    b = std::max(b, p.fY);
  }
  if (!finite) {
    setEmpty();
    return false;
  }
  *this = {l, t, r, b};
  return true;
}

bool SkRect::intersect(const SkRect& r) {
  SkScalar l = std::max(fLeft, r.fLeft), t = std::max(fTop, r.fTop);
  SkScalar rr = std::min(fRight, r.fRight), b = std::min(fBottom, r.fBottom);
  // Rectangles that merely share an edge do not intersect; this stays unchanged then.
  if (!(l < rr && t < b)) return false;
  *this = {l, t, rr, b};
  return true;
}

void SkRect::join(const SkRect& r) {
  if (r.isEmpty()) return;
  if (isEmpty()) {
    *this = r;
    return;
  }
  joinPossiblyEmptyRect(r);
}
