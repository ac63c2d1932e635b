#pragma once
// What GL's samplers give, computed on the CPU in double precision: RGBA
// pictures of 8-bit channels read as 0..1, linear filtering with clamping to
// the edge, and the comparison of a drawn picture with its reference.
#include <array>
#include <string>
#include <vector>

namespace ae_reference {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgba;  // bottom row first, as GL reads back

  const unsigned char* at(int x, int y) const { return &rgba[static_cast<size_t>((y * width + x) * 4)]; }
  // The texel at (x, y) with coordinates clamped to the edge, as 0..1.
  std::array<double, 4> texel(int x, int y) const;
  // GL_LINEAR sampling at normalised coordinates (s, t).
  std::array<double, 4> sample(double s, double t) const;
};

// A w × h picture of transparent black.
Picture blank_picture(int width, int height);

// 0..1 channels back to bytes, rounded as GL stores a float colour.
unsigned char to_byte(double v);

struct Difference {
  int max_level = 0;     // the largest per-channel difference in levels
  int over_tolerance = 0;  // pixels with any channel beyond the tolerance
};
// Compares every pixel at least `border` pixels from the frame's edge.
Difference compare(const Picture& drawn, const Picture& reference, int tolerance, int border = 0);

// Writes input, output, reference and difference (×8) side by side as one PNG
// under the folder AE_VIEW_PICTURES names; nothing when it is unset.
void save_pictures(const std::string& name, const Picture& input, const Picture& drawn,
                   const Picture& reference);

}  // namespace ae_reference
