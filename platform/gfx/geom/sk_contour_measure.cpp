/*
 * Measures contours by flattening the path once in reset and storing, for each contour with
 * length, its points beside the running distance to them. Queries then look up a distance by
 * binary search and interpolate along one segment. The measures keep their own points, so they do
 * not depend on the path or the iterator afterwards.
 */
#include "platform/gfx/geom/sk_contour_measure.h"

#include <algorithm>
#include <cmath>

#include "platform/gfx/geom/path_geometry.h"

SkContourMeasureIter::SkContourMeasureIter(const SkPath& path, bool forceClosed, SkScalar resScale) {
  reset(path, forceClosed, resScale);
}

void SkContourMeasureIter::reset(const SkPath& path, bool forceClosed, SkScalar resScale) {
  contours_.clear();
  next_ = 0;
  // A resScale of 2 halves the tolerance to 0.025; the floor avoids a division by zero.
  SkScalar tol = 0.05f / std::max(resScale, 1e-3f);
  for (gfx::Polyline& line : gfx::flattenPath(path, tol)) {
    if (forceClosed || line.closed) {
      // Adds the closing edge so that it counts towards the length.
      if (line.points.size() > 1 && line.points.back() != line.points.front()) line.points.push_back(line.points.front());
      line.closed = true;
    }
    sk_sp<SkContourMeasure> m(new SkContourMeasure());
    double total = 0;
    for (size_t i = 0; i < line.points.size(); ++i) {
      if (i > 0) {
        double d = SkPoint::Distance(line.points[i - 1], line.points[i]);
        // Skipping the point as well keeps points_ and distances_ in step.
        if (d == 0) continue;  // repeated points add no length
        total += d;
      }
      m->points_.push_back(line.points[i]);
      m->distances_.push_back(SkScalar(total));
    }
    if (!(total > 0) || !std::isfinite(total)) continue;
    m->length_ = SkScalar(total);
    m->closed_ = line.closed;
    contours_.push_back(std::move(m));
  }
}

sk_sp<SkContourMeasure> SkContourMeasureIter::next() {
  if (next_ >= contours_.size()) return nullptr;
  return contours_[next_++];
}

namespace {
// The segment index i with distances[i] <= d <= distances[i + 1], and the point at d.
SkPoint pointAt(const std::vector<SkPoint>& pts, const std::vector<SkScalar>& dist, SkScalar d, size_t* seg) {
  // For distances 0, 10, 30, d = 10 finds index 2 and so segment 1; d = 30 finds the end, and the
  // clamp brings it back to segment 1. At least two points are needed.
  size_t i = size_t(std::upper_bound(dist.begin(), dist.end(), d) - dist.begin());
  i = std::clamp<size_t>(i, 1, pts.size() - 1) - 1;
  *seg = i;
  SkScalar span = dist[i + 1] - dist[i];
  // Distances summed in double can round to equal floats, leaving a span of 0.
  SkScalar t = span > 0 ? (d - dist[i]) / span : 0;
  return {pts[i].fX + (pts[i + 1].fX - pts[i].fX) * t, pts[i].fY + (pts[i + 1].fY - pts[i].fY) * t};
}
}  // namespace

bool SkContourMeasure::getPosTan(SkScalar distance, SkPoint* position, SkVector* tangent) const {
  if (points_.size() < 2) return false;
  distance = std::clamp(distance, 0.f, length_);
  size_t seg;
  SkPoint p = pointAt(points_, distances_, distance, &seg);
  if (position) *position = p;
  if (tangent) {
    SkVector t = points_[seg + 1] - points_[seg];
    t.normalize();
    *tangent = t;
  }
  return true;
}

bool SkContourMeasure::getSegment(SkScalar startD, SkScalar stopD, SkPath* dst, bool startWithMoveTo) const {
  startD = std::max(startD, 0.f);
  stopD = std::min(stopD, length_);
  if (!(startD < stopD) || points_.size() < 2) return false;
  size_t s0, s1;
  SkPoint a = pointAt(points_, distances_, startD, &s0);
  SkPoint b = pointAt(points_, distances_, stopD, &s1);
  if (startWithMoveTo)
    dst->moveTo(a);
  else
    dst->lineTo(a);
  // Adds the vertices strictly after the start: from 5 to 20 over distances 0, 10, 30 that is
  // points_[1], followed by b.
  for (size_t i = s0 + 1; i <= s1; ++i) dst->lineTo(points_[i]);
  dst->lineTo(b);
  return true;
}

bool SkContourMeasure::getMatrix(SkScalar distance, SkMatrix* matrix, MatrixFlags flags) const {
  SkPoint p;
  SkVector t;
  if (!getPosTan(distance, &p, &t)) return false;
  if (!matrix) return true;
  if (!(flags & kGetTangent_MatrixFlag)) t = {1, 0};
  // The unit tangent's y and x are the sine and cosine of its angle; (1, 0) means no turn.
  matrix->setSinCos(t.fY, t.fX);
  // Translating after the rotation puts the origin exactly at p.
  if (flags & kGetPosition_MatrixFlag) matrix->postTranslate(p.fX, p.fY);
  return true;
}
