#pragma once
// A circle on the drawing's farthest pair of points as its diameter.
#include "rezizodivi/shape/graph_rebuild_v2/shapes/base_shape.h"

namespace ocr_engine::geometric::shape {

class Circle : public BaseShape {
 public:
  int init(ConfigParser*) override { return 0; }
  // Appends to points (64 of them, the first repeated last); -1 for fewer than two points.
  int build(const Strokes& strokes, int first, int last, std::vector<float>& points) override;
  int get_output_gid() override { return 7; }
};

}  // namespace ocr_engine::geometric::shape
