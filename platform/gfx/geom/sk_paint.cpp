#include "platform/gfx/geom/sk_paint.h"

#include <algorithm>
#include <cmath>

#include "platform/gfx/geom/clipper_bridge.h"

namespace {

ClipperLib::JoinType joinOf(SkPaint::Join j) {
  switch (j) {
    case SkPaint::kRound_Join:
      return ClipperLib::jtRound;
    case SkPaint::kBevel_Join:
      return ClipperLib::jtSquare;
    default:
      return ClipperLib::jtMiter;
  }
}

ClipperLib::EndType openEndOf(SkPaint::Cap c) {
  switch (c) {
    case SkPaint::kRound_Cap:
      return ClipperLib::etOpenRound;
    case SkPaint::kSquare_Cap:
      return ClipperLib::etOpenSquare;
    default:
      return ClipperLib::etOpenButt;
  }
}

// The outline of a stroke: both sides of every contour with its joins, and caps on open ones.
bool strokeOutline(const SkPath& src, const SkPaint& paint, SkScalar tolerance, SkPath* dst) {
  gfx::ClipperContours c = gfx::toClipper(src, tolerance, false);
  if (!c.ok) return false;
  double delta = double(paint.getStrokeWidth()) / 2 * gfx::kClipperScale;
  // Clipper's miter limit counts in half widths, as the stroke miter limit does in widths;
  // below 1 a miter is impossible, and Clipper wants at least 2.
  double miter = std::max(2.0, double(paint.getStrokeMiter()));
  // Round joins and caps follow the tolerance, but never stray more than 2% of the radius.
  double arc = std::max(1.0, std::min(double(tolerance), double(paint.getStrokeWidth()) / 100) * gfx::kClipperScale);
  ClipperLib::ClipperOffset offset(miter, arc);
  ClipperLib::Paths solution;
  try {
    offset.AddPaths(c.closed, joinOf(paint.getStrokeJoin()), ClipperLib::etClosedLine);
    for (const ClipperLib::Path& open : c.open) {
      // A lone point still draws its caps (round and square), as a zero-length line would.
      offset.AddPath(open, joinOf(paint.getStrokeJoin()), openEndOf(paint.getStrokeCap()));
    }
    offset.Execute(solution, delta);
  } catch (const ClipperLib::clipperException&) {
    return false;
  }
  *dst = gfx::fromClipper(solution);
  return true;
}

}  // namespace

bool SkPaint::getFillPath(const SkPath& src, SkPath* dst, const SkRect*, SkScalar resScale) const {
  if (!dst) return false;
  SkPath effected = src;
  if (pathEffect_) {
    SkPath tmp;
    if (pathEffect_->filterPath(&tmp, src)) effected = std::move(tmp);
  }
  if (style_ == kFill_Style) {
    *dst = std::move(effected);
    return true;
  }
  if (strokeWidth_ == 0) {
    *dst = std::move(effected);
    return false;  // hairline
  }
  SkScalar tolerance = 0.25f / std::max(resScale, 1e-3f);
  // However coarse the resolution, a stroke keeps its shape: flatten no coarser than a
  // quarter of its width.
  tolerance = std::min(tolerance, std::max(0.25f, strokeWidth_ / 4));
  SkPath outline;
  if (!strokeOutline(effected, *this, tolerance, &outline)) {
    *dst = std::move(effected);
    return true;
  }
  if (style_ == kStrokeAndFill_Style) outline.addPath(effected);
  outline.setFillType(SkPathFillType::kWinding);
  *dst = std::move(outline);
  return true;
}
