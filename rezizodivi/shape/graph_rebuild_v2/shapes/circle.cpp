/*
 * Finds the two drawn points farthest apart, takes their midpoint and half their distance as
 * centre and radius, and appends the sampled circle to whatever points already holds.
 */
#include "rezizodivi/shape/graph_rebuild_v2/shapes/circle.h"

#include <cmath>

#include "rezizodivi/ocr_engine/util/ocr_log.h"

namespace ocr_engine::geometric::shape {

int Circle::build(const Strokes& strokes, int first, int last, std::vector<float>& points) {
  const Points p = raw_points(strokes, first, last);
  // A diameter needs two points.
  if (p.size() < 2) {
    OCR_LOGE("[OCR][ERROR][%s:17]circle needs two points, got %d", int(p.size()));
    return -1;
  }
  // Repeats count as points, so a drawing of identical points passes the check above and gives a
  // circle of radius 0.
  const auto [i, j] = get_farthest_point_pair(p);
  const Point2D c = get_midpoint(p[size_t(i)], p[size_t(j)]);
  const float radius = distance(p[size_t(i)], p[size_t(j)]) / 2;
  append_closed_curve(points, [&](float t) -> Point2D {
    return {c.x + radius * std::cos(t), c.y + radius * std::sin(t)};
  });
  return get_output_gid();
}

}  // namespace ocr_engine::geometric::shape
