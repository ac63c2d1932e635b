#pragma once
// The plain pen's strokes: recorded positions thinned and pulled along the direction of
// drawing, then joined by a smooth chain of cubic Bézier segments. Pure computation in single
// precision.
#include <string>
#include <vector>

#include "platform/gfx/geom/sk_path.h"

struct CubicSegment {
  SkPoint control1;
  SkPoint control2;
  SkPoint endPoint;
};

namespace bspline {
// Always ends at the newest position while the stroke is unfinished (last false).
std::vector<SkPoint> streamlinePoints(const std::vector<SkPoint>& points, float streamline, float minDistance,
                                      bool last);
// Two control points for every point with neighbours (before it, after it); the ends of an
// open chain contribute themselves.
std::vector<SkPoint> smoothBezier(const std::vector<SkPoint>& points, float smoothing, bool closed);
std::vector<CubicSegment> catmullRom2bezier(const std::vector<SkPoint>& points, float smoothing);
SkPath getBSpline(const std::vector<SkPoint>& points, float streamline, float minDistance, bool last);
std::string getBSplineSVG(const std::vector<SkPoint>& points, float streamline, float minDistance, bool last);
}  // namespace bspline
