/*
 * Takes the farthest pair of drawn points as the major axis, gets the minor half-axis from the
 * point nearest the centre, and appends the tilted ellipse.
 */
#include "rezizodivi/shape/graph_rebuild_v2/shapes/ellipse.h"

#include <algorithm>
#include <cmath>

#include "rezizodivi/ocr_engine/util/ocr_log.h"

namespace ocr_engine::geometric::shape {

int Ellipse::build(const Strokes& strokes, int first, int last, std::vector<float>& points) {
  const Points p = raw_points(strokes, first, last);
  // The major axis needs two points.
  if (p.size() < 2) {
    OCR_LOGE("[OCR][ERROR][%s:18]ellipse needs two points, got %d", int(p.size()));
    return -1;
  }
  const auto [i, j] = get_farthest_point_pair(p);
  const Point2D& pi = p[size_t(i)];
  const Point2D& pj = p[size_t(j)];
  const Point2D g = get_midpoint(pi, pj);
  const float a = distance(pi, pj) / 2;
  // The axis ends are in p at distance a, so b never exceeds a. With ends (0,0) and (10,0) and
  // (5,3) as the nearest point to (5,0), a is 5 and b is 3.
  float b = distance(p[0], g);
  for (const Point2D& q : p) b = std::min(b, distance(q, g));
  const float theta = std::atan2(pj.y - pi.y, pj.x - pi.x);
  const float ct = std::cos(theta), st = std::sin(theta);
  append_closed_curve(points, [&](float t) -> Point2D {
    const float u = a * std::cos(t), v = b * std::sin(t);
    return {g.x + ct * u - st * v, g.y + ct * v + st * u};
  });
  return get_output_gid();
}

}  // namespace ocr_engine::geometric::shape
