#pragma once
// Half-float conversion by the table method of van der Zijp. Float to half
// truncates the mantissa (rounds toward zero); half to float is exact.

#include <cstdint>

namespace varsok::lite {

// Values beyond the half range become infinity, values below it zero or
// subnormals; NaNs stay NaNs.
uint16_t Float2Half(float f);
float Half2Float(uint16_t h);

// Element k of dst becomes the conversion of element k of src; a count of
// zero or less writes nothing.
void FloatArray2HalfArray(const float* src, uint16_t* dst, int count);
void HalfArray2FloatArray(const uint16_t* src, float* dst, int count);

}  // namespace varsok::lite
