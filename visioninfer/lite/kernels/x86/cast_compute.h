#pragma once
// The element conversions of "cast": half floats by truncation (IEEE binary16
// rounded toward zero) and back exactly, and saturating conversions to the
// integer types, with NaN giving 0.

#include <cstdint>

namespace varsok::lite::kernels::x86 {

uint16_t FloatToHalfTruncated(float value);
float HalfToFloat(uint16_t half);

}  // namespace varsok::lite::kernels::x86
