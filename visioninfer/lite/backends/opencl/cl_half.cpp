#include "visioninfer/lite/backends/opencl/cl_half.h"

#include <array>
#include <cstring>

namespace varsok::lite {
namespace {

// Indexed by the float's sign and eight exponent bits.
struct ToHalfTables {
  std::array<uint16_t, 512> base{};
  std::array<uint8_t, 512> shift{};
};

constexpr ToHalfTables MakeToHalfTables() {
  ToHalfTables t;
  for (int i = 0; i < 256; ++i) {
    const int e = i - 127;
    uint16_t base = 0;
    uint8_t shift = 0;
    if (e < -24) {  // too small even for a subnormal: zero
      base = 0x0000;
      shift = 24;
    } else if (e < -14) {  // subnormal half
      base = static_cast<uint16_t>(0x0400 >> (-e - 14));
      shift = static_cast<uint8_t>(-e - 1);
    } else if (e <= 15) {  // normal half
      base = static_cast<uint16_t>((e + 15) << 10);
      shift = 13;
    } else if (e < 128) {  // overflow: infinity
      base = 0x7C00;
      shift = 24;
    } else {  // infinity and NaN keep their mantissa's top bits
      base = 0x7C00;
      shift = 13;
    }
    t.base[static_cast<size_t>(i)] = base;
    t.base[static_cast<size_t>(i | 0x100)] = static_cast<uint16_t>(base | 0x8000);
    t.shift[static_cast<size_t>(i)] = shift;
    t.shift[static_cast<size_t>(i | 0x100)] = shift;
  }
  return t;
}

struct ToFloatTables {
  std::array<uint32_t, 2048> mantissa{};
  std::array<uint32_t, 64> exponent{};
  std::array<uint16_t, 64> offset{};
};

// Normalises a subnormal half mantissa into float bits.
constexpr uint32_t ConvertMantissa(uint32_t i) {
  uint32_t m = i << 13;
  uint32_t e = 0;
  while ((m & 0x00800000u) == 0) {
    e -= 0x00800000u;
    m <<= 1;
  }
  m &= ~0x00800000u;
  e += 0x38800000u;
  return m | e;
}

constexpr ToFloatTables MakeToFloatTables() {
  ToFloatTables t;
  t.mantissa[0] = 0;
  for (uint32_t i = 1; i < 1024; ++i) t.mantissa[i] = ConvertMantissa(i);
  for (uint32_t i = 1024; i < 2048; ++i) t.mantissa[i] = 0x38000000u + ((i - 1024) << 13);
  t.exponent[0] = 0;
  for (uint32_t i = 1; i < 31; ++i) t.exponent[i] = i << 23;
  t.exponent[31] = 0x47800000u;
  t.exponent[32] = 0x80000000u;
  for (uint32_t i = 33; i < 63; ++i) t.exponent[i] = 0x80000000u + ((i - 32) << 23);
  t.exponent[63] = 0xC7800000u;
  for (size_t i = 0; i < 64; ++i) t.offset[i] = 1024;
  t.offset[0] = 0;
  t.offset[32] = 0;
  return t;
}

constexpr ToHalfTables kToHalf = MakeToHalfTables();
constexpr ToFloatTables kToFloat = MakeToFloatTables();

}  // namespace

uint16_t Float2Half(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof(bits));
  const uint32_t index = (bits >> 23) & 0x1FF;
  const uint32_t mantissa = bits & 0x007FFFFFu;
  auto half = static_cast<uint16_t>(kToHalf.base[index] + (mantissa >> kToHalf.shift[index]));
  // A NaN keeps the top ten bits of its payload; one whose payload lies wholly
  // in the low 13 bits would come out as infinity, so it becomes a quiet NaN.
  if ((index & 0xFF) == 0xFF && mantissa != 0 && (half & 0x03FF) == 0) half |= 0x0200;
  return half;
}

float Half2Float(uint16_t h) {
  const uint32_t e = h >> 10;
  const uint32_t bits = kToFloat.mantissa[kToFloat.offset[e] + (h & 0x3FFu)] + kToFloat.exponent[e];
  float f;
  std::memcpy(&f, &bits, sizeof(f));
  return f;
}

void FloatArray2HalfArray(const float* src, uint16_t* dst, int count) {
  for (int k = 0; k < count; ++k) dst[k] = Float2Half(src[k]);
}

void HalfArray2FloatArray(const uint16_t* src, float* dst, int count) {
  for (int k = 0; k < count; ++k) dst[k] = Half2Float(src[k]);
}

}  // namespace varsok::lite
