/*
 * Replaces points with the drawn coordinates, pen-up pairs left out; an empty drawing still
 * succeeds.
 */
#include "rezizodivi/shape/graph_rebuild_v2/shapes/other.h"

namespace ocr_engine::geometric::shape {

int Other::build(const Strokes& strokes, int first, int last, std::vector<float>& points) {
  points = points_to_f32vec(raw_points(strokes, first, last));
  return get_output_gid();
}

}  // namespace ocr_engine::geometric::shape
