#pragma once
// The default builder: the drawing's own points, shape id 8 (no shape).
#include "rezizodivi/shape/graph_rebuild_v2/shapes/base_shape.h"

namespace ocr_engine::geometric::shape {

class Other : public BaseShape {
 public:
  int init(ConfigParser*) override { return 0; }
  int build(const Strokes& strokes, int first, int last, std::vector<float>& points) override;
  int get_output_gid() override { return 8; }
};

}  // namespace ocr_engine::geometric::shape
