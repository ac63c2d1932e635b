#pragma once
// The lookup-table filter's colour on the CPU: the tile formula and the two
// bilinear table reads, blended by the intensity.
#include <functional>

#include "areffect/filters/tests/reference/sampling.h"

namespace ae_reference {

// The tile edge of a table `width` pixels wide.
double lut_dimension(double width);
// A standard table (8 × 8 tiles of 64 × 64 for 512) whose entry for the
// levels (r, g, b) of its tile grid is map(r, g, b), in the same levels.
Picture make_lut_table(int width, const std::function<std::array<int, 3>(int, int, int)>& map);
// One colour through the table, blended with it by intensity (no cut-off).
std::array<double, 3> lut_colour(const std::array<double, 4>& c, const Picture& table, double intensity);
Picture lut_reference(const Picture& image, const Picture& table, double intensity);

}  // namespace ae_reference
