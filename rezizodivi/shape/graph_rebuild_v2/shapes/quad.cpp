/*
 * Puts the four merged corners in order and closes them with straight edges, as the connect_nodes
 * step of PolygonShape::build.
 */
#include "rezizodivi/shape/graph_rebuild_v2/shapes/quad.h"

#include "rezizodivi/ocr_engine/util/ocr_log.h"

namespace ocr_engine::geometric::shape {

Edges Quad::connect_nodes(const std::vector<polygon::Angle>& angles) {
  if (angles.size() != 4) {
    OCR_LOGE("[OCR][ERROR][%s:12]angles.size() != 4");
    return {};
  }
  return close_outline(quad_corner_order(angles));
}

}  // namespace ocr_engine::geometric::shape
