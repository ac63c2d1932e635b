#pragma once
// Curve evaluation and flattening shared by hit testing, measuring, stroking and path ops.
#include <vector>

#include "platform/gfx/geom/sk_path.h"

namespace gfx {

SkPoint evalQuad(const SkPoint p[3], SkScalar t);
SkPoint evalConic(const SkPoint p[3], SkScalar w, SkScalar t);
SkPoint evalCubic(const SkPoint p[4], SkScalar t);

// How many line segments keep a curve within tolerance of its chords (at least 1, bounded).
int quadSegments(const SkPoint p[3], SkScalar tolerance);
int cubicSegments(const SkPoint p[4], SkScalar tolerance);

struct Polyline {
  std::vector<SkPoint> points;
  bool closed = false;
};

// Every contour of the path as a polyline within tolerance of the curves. A contour of a lone
// move gives a polyline of one point.
std::vector<Polyline> flattenPath(const SkPath& path, SkScalar tolerance);

}  // namespace gfx

namespace gfx {
// Quads approximating a conic within tolerance: 2n+1 points (start, then control and end of
// each quad).
std::vector<SkPoint> conicToQuads(const SkPoint p[3], SkScalar w, SkScalar tolerance);
}  // namespace gfx
