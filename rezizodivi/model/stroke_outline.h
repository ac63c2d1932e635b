#pragma once
// The stylus pen's variable-width strokes: recorded positions are filtered and streamlined
// into stroke points, the stroke points become a closed outline polygon whose width follows
// the pressure and narrows or caps at the ends, and the outline becomes SVG path data.
// Pure computation in single precision.
#include <functional>
#include <string>
#include <vector>

#include "platform/gfx/geom/sk_point.h"

namespace perfect {

using Easing = std::function<float(float)>;

float linear(float t);
float easeOutQuad(float t);
float easeOutCubic(float t);

struct StrokeTaper {
  bool cap = false;      // when not tapered: round (true) or flat (false)
  float taper = 1.0f;    // length over which the end narrows; 0 for none
  Easing easing;
};

struct StrokeOptions {
  StrokeOptions();

  float size;
  float thinning;
  float smoothing;
  float streamline;
  bool speedPressure;
  Easing easing;
  StrokeTaper start;
  StrokeTaper end;
};

struct StrokePoint {
  SkPoint point;
  float pressure;
  SkPoint direction;  // unit vector back to the previous stroke point
  float distance;
  float totalDistance;
};

// last: the stroke is finished, so its final position is taken unchanged.
std::vector<StrokePoint> getStrokePoints(const std::vector<SkPoint>& points, const std::vector<float>& pressures,
                                         const StrokeOptions& options, bool last);
std::vector<SkPoint> getStrokeOutlinePoints(const std::vector<StrokePoint>& points, const StrokeOptions& options,
                                            bool last);
// Quadratic curves through the midpoints of the outline, closed.
std::string getStrokePathSVG(const std::vector<SkPoint>& outline);

}  // namespace perfect
