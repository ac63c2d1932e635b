/*
 * Joins the three merged corners pair by pair; any order of three corners goes round a triangle,
 * so no sorting comes first as it does for the four-cornered shapes.
 */
#include "rezizodivi/shape/graph_rebuild_v2/shapes/triangle.h"

#include "rezizodivi/ocr_engine/util/ocr_log.h"

namespace ocr_engine::geometric::shape {

Edges Triangle::connect_nodes(const std::vector<polygon::Angle>& angles) {
  if (angles.size() != 3) {
    OCR_LOGE("[OCR][ERROR][%s:12]angles.size() != 3");
    return {};
  }
  const Point2D& a0 = angles[0].point;
  const Point2D& a1 = angles[1].point;
  const Point2D& a2 = angles[2].point;
  return {linspace(a0, a1, 20), linspace(a0, a2, 20), linspace(a1, a2, 20)};
}

}  // namespace ocr_engine::geometric::shape
