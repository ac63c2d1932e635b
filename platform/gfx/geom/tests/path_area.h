/*
 * Sums the signed shoelace area contour by contour, so that oppositely wound holes subtract.
 */
#pragma once
// Net enclosed area of a path of line contours whose holes run against their outlines.
#include <cmath>

#include "platform/gfx/geom/sk_path.h"

namespace gfxtest {
inline double netArea(const SkPath& path) {
  double total = 0, contour = 0;
  SkPoint start{}, prev{};
  SkPath::RawIter iter(path);
  SkPoint pts[4];
  auto closeContour = [&] {
    // Adds the implied edge from the last point back to the start, then halves the cross-product
    // sum.
    contour += double(prev.fX) * start.fY - double(start.fX) * prev.fY;
    total += contour / 2;
    contour = 0;
  };
  bool open = false;
  for (SkPath::Verb v; (v = iter.next(pts)) != SkPath::kDone_Verb;) {
    if (v == SkPath::kMove_Verb) {
      if (open) closeContour();
      start = prev = pts[0];
      open = true;
    } else if (v == SkPath::kLine_Verb) {
      contour += double(prev.fX) * pts[1].fY - double(pts[1].fX) * prev.fY;
      prev = pts[1];
    } else if (v == SkPath::kClose_Verb && open) {
      closeContour();
      open = false;
    }
  }
  // A last contour without a close verb is still counted.
  if (open) closeContour();
  // The sign depends on winding direction, so it is dropped once the holes have been subtracted.
  return std::fabs(total);
}
}  // namespace gfxtest
