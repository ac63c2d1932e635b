#pragma once
// A triangle mesh rasterised on the CPU as GL does: pixel centres inside a
// triangle (later triangles over earlier ones), the texture coordinate
// interpolated, and a band along every triangle edge marked so comparisons
// can leave out where the rasterisers may differ by a pixel.
#include <vector>

#include "areffect/filters/tests/reference/sampling.h"

namespace ae_reference {

struct MeshCoverage {
  int width = 0, height = 0;
  std::vector<int> triangle;  // per pixel, bottom row first; -1 outside
  std::vector<double> u, v;   // the interpolated texture coordinate
  std::vector<bool> band;     // within `band` pixels of the covering triangle's edge, or overlapped

  size_t at(int x, int y) const { return static_cast<size_t>(y * width + x); }
};

// `positions` are x, y pairs in 0..1 (x across, y up the rows), `texcoords`
// the same count, `indices` three a triangle.
MeshCoverage rasterise(const std::vector<float>& positions, const std::vector<float>& texcoords,
                       const std::vector<int>& indices, int width, int height, double band = 1.0);

// Wireframes over a picture: the pure green (0, 255, 0) pixels, and those of
// them farther than 1.5 pixels from every segment between the `lines`' pairs
// of `points` (x, y pairs in 0..1).
struct WirePixels {
  int green = 0;
  int stray = 0;
};
WirePixels wire_pixels(const Picture& p, const std::vector<int>& lines,
                       const std::vector<double>& points);

// Compares only pixels marked in `keep`.
Difference compare_where(const Picture& drawn, const Picture& reference, int tolerance,
                         const std::vector<bool>& keep);

}  // namespace ae_reference
