#pragma once
// The 225-point face model's moves and drawing on the CPU in double
// precision: a face's points moved as the face thinning filter's intensities
// say, the camera image drawn through the moved mesh (with the stylised face
// picture over it), and the beard over the lower face.
#include <string>
#include <vector>

#include "areffect/filters/tests/reference/sampling.h"

namespace ae_reference {

struct ThinMove {
  std::string name;  // the filter's move, e.g. "smallFace"
  double value;      // the intensity it reads (shrinkNose: its ratio)
  double move = 0;   // shrinkNose's move up the face
};

// The points (x, y pairs) after the moves, in the order given.
std::vector<double> thin_moves(std::vector<double> points, const std::vector<ThinMove>& moves);

// `target` with `image` drawn through the mesh: positions `moved`, image
// coordinates `still`, and, when `picture` has pixels, the picture at
// `picture_coords` mixed over by its alpha times `coeff`. `bands` marks the
// pixels along triangle edges, where rasterisers may differ.
Picture thin_face_reference(const Picture& target, const Picture& image, const Picture& picture,
                            const std::vector<double>& moved, const std::vector<double>& still,
                            const std::vector<double>& picture_coords,
                            const std::vector<int>& triangles, double coeff,
                            std::vector<bool>* bands);

// `target` with the beard drawn over the mesh at `points` (image coordinates
// the same points, beard coordinates `beard_coords`): nine samples of the
// image around each pixel, 4 pixels apart, each mixed 0.98 towards the image
// from the beard, averaged; alpha the beard's. The 4 pixels are of a
// `dim_w` x `dim_h` picture, the target's size when 0.
Picture beard_reference(const Picture& target, const Picture& image, const Picture& beard,
                        const std::vector<double>& points, const std::vector<double>& beard_coords,
                        const std::vector<int>& triangles, std::vector<bool>* bands, int dim_w = 0,
                        int dim_h = 0);

}  // namespace ae_reference
