#pragma once
// A true rectangle fitted to the drawing's four corners: upright when the drawn base edge lies
// within the rotation range of an axis, otherwise tilted along that edge.
#include "rezizodivi/shape/graph_rebuild_v2/shapes/base_shape.h"

namespace ocr_engine::geometric::shape {

// The rectangle and the square share their settings and their fitting.
class FittedQuad : public PolygonShape {
 public:
  // Four edges of 20 points; none unless there are four corners that go round a quadrangle.
  Edges connect_nodes(const std::vector<polygon::Angle>& angles) override;

 protected:
  explicit FittedQuad(bool square) : PolygonShape(4, square), square_(square) {}
  void read_rotation(ConfigParser& config) override;

  // Degrees; a base edge whose direction lies between them (through vertical) is tilted.
  float rotate_range_l_ = 175;
  float rotate_range_r_ = 5;

 private:
  bool square_;
};

class Rectangle : public FittedQuad {
 public:
  Rectangle() : FittedQuad(false) {}
  int get_output_gid() override { return 5; }
};

}  // namespace ocr_engine::geometric::shape
