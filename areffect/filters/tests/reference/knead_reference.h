#pragma once
// Knead deformation on the CPU in double precision: configured movements of
// a face's mesh points, and the frame redrawn through a moved triangle mesh
// (deformed points as positions, the undeformed ones as texture coordinates),
// one pass per face over the previous pass's picture.
#include <string>
#include <vector>

#include "areffect/filters/tests/reference/sampling.h"

namespace ae_reference {

struct KneadMove {
  std::string kind;  // the configuration's "knead_type"
  int origin = 0, target = 0, distance_origin = 0, distance_target = 0;
  int line_right = 0, line_left = 0, line_max = 0;
  double ratio = 0;
  double value = 0;  // the knead value scaling it
};

// The points (x, y pairs) after the moves, applied in the order given.
std::vector<double> knead_points(const std::vector<double>& points, const std::vector<KneadMove>& moves);

// `input` with every face's mesh drawn in order; pixels a pass does not
// cover keep the previous picture. `near_edges` (when given) marks the pixels
// within a pixel of a moved triangle's edge, where a folded mesh leaves which
// triangle wins to the rasteriser's tie rules.
Picture mesh_warp_reference(const Picture& input, const std::vector<std::vector<double>>& undeformed,
                            const std::vector<std::vector<double>>& deformed,
                            const std::vector<int>& triangles, std::vector<bool>* near_edges = nullptr);

}  // namespace ae_reference

namespace ae_reference {

// Face swap: after a copy of `input`, face i's swap mesh (positions) is drawn
// from face i + 1's places (the last from the first) in `input`, blended by
// the red of `mask` at the mesh's mask coordinates (v flipped). `near_edges`
// as above, for every drawn triangle.
Picture face_swap_reference(const Picture& input, const Picture& mask,
                            const std::vector<std::vector<double>>& faces,
                            const std::vector<double>& mask_uv, const std::vector<int>& triangles,
                            std::vector<bool>* near_edges);

}  // namespace ae_reference
