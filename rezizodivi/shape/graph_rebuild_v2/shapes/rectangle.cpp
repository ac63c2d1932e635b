/*
 * Fits a rectangle or square to four ordered corners by taking the longer of two opposite edges as
 * the base and building either along it or parallel to the axes.
 */
#include "rezizodivi/shape/graph_rebuild_v2/shapes/rectangle.h"

#include <algorithm>
#include <cmath>

#include "rezizodivi/ocr_engine/config_parser.h"
#include "rezizodivi/ocr_engine/util/ocr_log.h"

namespace ocr_engine::geometric::shape {

void FittedQuad::read_rotation(ConfigParser& config) {
  int has = config.get_value("rotate_range_l", rotate_range_l_);
  OCR_LOGI("[OCR][INFO][%s:13]ConfigParser: has_conf:%d rotate_range_l:%f", has, double(rotate_range_l_));
  has = config.get_value("rotate_range_r", rotate_range_r_);
  OCR_LOGI("[OCR][INFO][%s:15]ConfigParser: has_conf:%d rotate_range_r:%f", has, double(rotate_range_r_));
}

Edges FittedQuad::connect_nodes(const std::vector<polygon::Angle>& angles) {
  if (angles.size() != 4) {
    OCR_LOGE("[OCR][ERROR][%s:20]angles.size() != 4");
    return {};
  }
  const Points q = quad_corner_order(angles);
  // Collinear or coincident corners have no diagonal, and no rectangle can be fitted to them.
  if (q.size() != 4) {
    OCR_LOGE("[OCR][ERROR][%s:26]the corners go round no quadrangle");
    return {};
  }
  // The longer edge of the pair that is not considered as base; it gives the rectangle its second
  // dimension.
  const float l1 = std::max(distance(q[2], q[3]), distance(q[0], q[1]));
  const float d03 = distance(q[0], q[3]);
  const float d12 = distance(q[1], q[2]);
  const bool base03 = d03 > d12;
  const Point2D b0 = base03 ? q[0] : q[1];
  Point2D b1 = base03 ? q[3] : q[2];
  // Cosine of the base's direction. At the default 175 and 5 degrees the limits are about -0.996
  // and 0.996: a base at 30 degrees (0.87) is tilted, one at 3 degrees (0.999) is upright. Exactly
  // 0 is left out of both ranges, which keeps the slope k below from dividing by zero.
  const float ux = (b1.x - b0.x) / distance(b0, b1);
  const float cos_l = std::cos(radians(rotate_range_l_));
  const float cos_r = std::cos(radians(rotate_range_r_));
  const bool tilted = (cos_l < ux && ux < 0) || (0 < ux && ux < cos_r);

  Points corners;
  if (tilted) {
    const float k = (b0.y - b1.y) / (b0.x - b1.x);
    const float kp = -1 / k;
    // Makes the step across the base go towards larger y from edge 0-3 and towards smaller y from
    // edge 1-2.
    const float sign = (base03 && k > 0) || (!base03 && k < 0) ? -1.0f : 1.0f;
    float side = l1;
    if (square_) {
      side = std::max({d03, d12, l1});
      // The base keeps its start and direction, and grows or shrinks to the side.
      b1.x = b0.x + side / std::sqrt(k * k + 1);
      b1.y = k * b1.x - b0.x * k + b0.y;
    }
    // The x part of a step of length side along the slope kp; with kp -1 and side 10 it is about
    // 7.07.
    const float dx = side / std::sqrt(kp * kp + 1);
    Point2D p2, p3;
    p2.x = b1.x + sign * dx;
    p2.y = b1.y + (p2.x - b1.x) * kp;
    p3.x = b0.x + sign * dx;
    p3.y = b0.y + (p3.x - b0.x) * kp;
    corners = {b0, b1, p2, p3};
  } else {
    const Point2D c = get_midpoint(get_midpoint(q[0], q[1]), get_midpoint(q[2], q[3]));
    float hx, hy;
    if (square_) {
      hx = hy = std::max({d03, d12, l1}) / 2;
    } else if (std::fabs(double(ux)) < 1e-5) {
      // The base is vertical here, so its length goes to the height: base 80 and l1 50 give
      // half-sizes 25 and 40.
      hx = l1 / 2;
      hy = std::max(d03, d12) / 2;
    } else {
      hx = std::max(d03, d12) / 2;
      hy = l1 / 2;
    }
    corners = {{c.x - hx, c.y - hy}, {c.x + hx, c.y - hy}, {c.x + hx, c.y + hy}, {c.x - hx, c.y + hy}};
  }
  return close_outline(corners);
}

}  // namespace ocr_engine::geometric::shape
