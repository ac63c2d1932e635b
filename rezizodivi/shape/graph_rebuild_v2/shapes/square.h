#pragma once
// A true square fitted to the drawing's four corners, its side the longest drawn measure.
#include "rezizodivi/shape/graph_rebuild_v2/shapes/rectangle.h"

namespace ocr_engine::geometric::shape {

class Square : public FittedQuad {
 public:
  Square() : FittedQuad(true) {}
  int get_output_gid() override { return 4; }
};

}  // namespace ocr_engine::geometric::shape
