#pragma once
// Half-float conversion by the table method of van der Zijp. Float to half
// truncates the mantissa (rounds toward zero); half to float is exact.

#include <cstdint>

namespace varsok::lite {

// Values beyond the half range become infinity, values below it zero or
// subnormals; NaNs stay NaNs.
uint16_t Float2Half(float f);
float Half2Float(uint16_t h);

}  // namespace varsok::lite
