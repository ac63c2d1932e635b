/*
 * Turns recorded pen positions into a smooth open curve, either as a path object or as path text.
 * Positions are first thinned and pulled towards the previously kept point, then control points
 * are computed around each inner point, and these are paired into cubic segments. Both output
 * functions run the same steps with the same smoothing, so their curves agree.
 */
#include "rezizodivi/model/bspline.h"

#include <fmt/format.h>

#include <cmath>

namespace bspline {

namespace {
constexpr float kSmoothing = 0.4f;
constexpr float kTinySum = 0.00024414063f;  // 2^-12

float dist2(SkPoint a, SkPoint b) {
  float dx = a.fX - b.fX, dy = a.fY - b.fY;
  return dx * dx + dy * dy;
}
}  // namespace

std::vector<SkPoint> streamlinePoints(const std::vector<SkPoint>& points, float streamline, float minDistance,
                                      bool last) {
  if (points.empty()) return {};
  std::vector<SkPoint> out{points[0]};
  const size_t n = points.size();
  if (n >= 2) {
    // The share of the way from the last kept point to the next position: 1 at streamline 0, 0.15
    // at streamline 1. At 0.5 it is 0.575, so from x 0 towards x 10 the candidate is 5.75.
    const float t = 0.15f + 0.85f * (1 - streamline);
    SkPoint h = points[0];
    for (size_t k = 1; k < n; ++k) {
      SkPoint candidate = last && k == n - 1 ? points[n - 1] : h + (points[k] - h) * t;
      // Needed when minDistance is 0, where the distance test below would let a repeated point
      // through.
      if (candidate == h) continue;
      if (dist2(h, candidate) < minDistance * minDistance) continue;
      out.push_back(candidate);
      h = candidate;
    }
  }
  const SkPoint final = points[n - 1];
  // An unfinished single point therefore comes back twice and gives one zero-length segment; a
  // finished one gives none.
  if (!last || out.back() != final) out.push_back(final);
  return out;
}

std::vector<SkPoint> smoothBezier(const std::vector<SkPoint>& points, float smoothing, bool closed) {
  std::vector<SkPoint> out;
  const size_t n = points.size();
  for (size_t i = 0; i < n; ++i) {
    if (!closed && (i == 0 || i == n - 1)) {
      out.push_back(points[i]);
      continue;
    }
    const SkPoint c = points[i];
    const SkPoint a = points[(i + n - 1) % n];
    const SkPoint b = points[(i + 1) % n];
    float d1 = (c - a).length();
    float d2 = (c - b).length();
    SkPoint tangent = (b - a) * smoothing;
    float s = d1 + d2;
    // Nearly coincident neighbours skip the division, and their tiny distances leave both controls
    // almost on the point.
    if (std::fabs(s) > kTinySum) {
      d1 /= s;
      d2 /= s;
    }
    // The nearer neighbour gets the shorter handle. For x 0, 10, 40 and smoothing 0.4 the tangent
    // is 16 and the shares 0.25 and 0.75, so the controls lie at 6 and 22.
    out.push_back(c - tangent * d1);
    out.push_back(c + tangent * d2);
  }
  return out;
}

std::vector<CubicSegment> catmullRom2bezier(const std::vector<SkPoint>& points, float smoothing) {
  std::vector<SkPoint> controls = smoothBezier(points, smoothing, false);
  std::vector<CubicSegment> out;
  // An open chain of n points has 2n - 2 controls, so pair k belongs to the segment from point k
  // to point k + 1.
  for (size_t k = 0; 2 * k + 1 < controls.size() && k + 1 < points.size(); ++k)
    out.push_back({controls[2 * k], controls[2 * k + 1], points[k + 1]});
  return out;
}

SkPath getBSpline(const std::vector<SkPoint>& points, float streamline, float minDistance, bool last) {
  if (points.empty()) return SkPath();
  std::vector<SkPoint> pts = streamlinePoints(points, streamline, minDistance, last);
  SkPathBuilder builder;
  builder.moveTo(pts[0]);
  for (const auto& s : catmullRom2bezier(pts, kSmoothing)) builder.cubicTo(s.control1, s.control2, s.endPoint);
  return builder.detach();
}

std::string getBSplineSVG(const std::vector<SkPoint>& points, float streamline, float minDistance, bool last) {
  if (points.empty()) return std::string();
  std::vector<SkPoint> pts = streamlinePoints(points, streamline, minDistance, last);
  std::string out = fmt::format("M{} {}", pts[0].fX, pts[0].fY);
  for (const auto& s : catmullRom2bezier(pts, kSmoothing))
    out += fmt::format("C{} {},{} {},{} {}", s.control1.fX, s.control1.fY, s.control2.fX, s.control2.fY,
                       s.endPoint.fX, s.endPoint.fY);
  return out;
}

}  // namespace bspline
