#pragma once
// A quadrangle through the drawing's four sharpest corners, joined in the order they go round.
#include "rezizodivi/shape/graph_rebuild_v2/shapes/base_shape.h"

namespace ocr_engine::geometric::shape {

class Quad : public PolygonShape {
 public:
  Quad() : PolygonShape(4, true) {}
  int get_output_gid() override { return 2; }
  // Four edges of 20 points; one edge of 20 copies of A0 when no diagonal exists; none
  // unless there are four corners.
  Edges connect_nodes(const std::vector<polygon::Angle>& angles) override;
};

}  // namespace ocr_engine::geometric::shape
