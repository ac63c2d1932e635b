#pragma once
// The lookup-table filter's colour on the CPU: the tile formula and the two
// bilinear table reads, blended by the intensity.
#include "areffect/filters/tests/reference/sampling.h"

namespace ae_reference {

// The tile edge of a table `width` pixels wide.
double lut_dimension(double width);
Picture lut_reference(const Picture& image, const Picture& table, double intensity);

}  // namespace ae_reference
