#pragma once
// A triangle through the drawing's three sharpest corners.
#include "rezizodivi/shape/graph_rebuild_v2/shapes/base_shape.h"

namespace ocr_engine::geometric::shape {

class Triangle : public PolygonShape {
 public:
  Triangle() : PolygonShape(3, true) {}
  int get_output_gid() override { return 0; }
  // The edges A0-A1, A0-A2 and A1-A2, 20 points each; none unless there are three corners.
  Edges connect_nodes(const std::vector<polygon::Angle>& angles) override;
};

}  // namespace ocr_engine::geometric::shape
