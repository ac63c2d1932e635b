#include "visioninfer/lite/backends/opencl/cl_half.h"

#include <gtest/gtest.h>
#include <immintrin.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace varsok::lite {
namespace {

uint32_t Bits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, sizeof(b));
  return b;
}

float FromBits(uint32_t b) {
  float f;
  std::memcpy(&f, &b, sizeof(f));
  return f;
}

// Half value from its fields, as IEEE 754 defines it.
float ReferenceHalf(uint16_t h) {
  const int sign = (h >> 15) != 0 ? -1 : 1;
  const int exponent = (h >> 10) & 0x1F;
  const int mantissa = h & 0x3FF;
  if (exponent == 0) return static_cast<float>(sign * std::ldexp(mantissa, -24));
  if (exponent == 31) {
    return mantissa == 0 ? sign * std::numeric_limits<float>::infinity()
                         : std::numeric_limits<float>::quiet_NaN();
  }
  return static_cast<float>(sign * std::ldexp(1024 + mantissa, exponent - 25));
}

TEST(HalfTest, EveryHalfPatternConvertsExactly) {
  for (uint32_t h = 0; h < 65536; ++h) {
    const float got = Half2Float(static_cast<uint16_t>(h));
    const float want = ReferenceHalf(static_cast<uint16_t>(h));
    if (std::isnan(want)) {
      EXPECT_TRUE(std::isnan(got)) << h;
    } else {
      EXPECT_EQ(Bits(got), Bits(want)) << h;  // also tells -0 from +0
    }
  }
}

__attribute__((target("f16c"))) uint16_t F16cTruncate(float f) {
  return static_cast<uint16_t>(_cvtss_sh(f, _MM_FROUND_TO_ZERO));
}

TEST(HalfTest, FloatToHalfTruncatesLikeTheHardwareWithinRange) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<uint32_t> any_bits;
  const float max_half = 65504.0f;
  int checked = 0;
  auto check = [&](float f) {
    if (std::isnan(f) || std::fabs(f) >= 65520.0f) return;  // F16C saturates there; checked below
    ASSERT_EQ(Float2Half(f), F16cTruncate(f)) << f << " bits " << Bits(f);
    ++checked;
  };
  for (int i = 0; i < 2000000; ++i) check(FromBits(any_bits(rng)));
  // Every exponent near the half range with edge mantissas, subnormals included.
  for (uint32_t e = 90; e < 145; ++e) {
    for (uint32_t m : {0u, 1u, 0x1FFFu, 0x2000u, 0x3FFFFFu, 0x400000u, 0x7FFFFFu}) {
      for (uint32_t s : {0u, 1u}) check(FromBits((s << 31) | (e << 23) | m));
    }
  }
  check(max_half);
  check(std::ldexp(1.0f, -24));
  check(std::ldexp(1.0f, -25));
  EXPECT_GT(checked, 1000000);
}

TEST(HalfTest, OverflowNaNAndSubnormals) {
  EXPECT_EQ(Float2Half(65504.0f), 0x7BFF);
  EXPECT_EQ(Float2Half(65535.0f), 0x7BFF);  // truncation keeps it finite
  EXPECT_EQ(Float2Half(65536.0f), 0x7C00);
  EXPECT_EQ(Float2Half(1e30f), 0x7C00);
  EXPECT_EQ(Float2Half(-1e30f), 0xFC00);
  EXPECT_EQ(Float2Half(std::numeric_limits<float>::infinity()), 0x7C00);
  EXPECT_EQ(Float2Half(std::numeric_limits<float>::max()), 0x7C00);
  // A NaN keeps the top ten bits of its payload and stays a NaN: one with none
  // of them set is quiet.
  struct NaNCase {
    uint32_t payload;
    uint16_t half;
  };
  const NaNCase nans[] = {{1u, 0x7E00},       {0x1FFFu, 0x7E00},   {0x2000u, 0x7C01},
                          {0x3FFFu, 0x7C01},  {0x400000u, 0x7E00}, {0x7FFFFFu, 0x7FFF},
                          {0x402000u, 0x7E01}};
  for (const auto& c : nans) {
    for (uint32_t sign : {0u, 0x80000000u}) {
      const uint16_t h = Float2Half(FromBits(sign | 0x7F800000u | c.payload));
      EXPECT_EQ(h, c.half | (sign >> 16)) << std::hex << c.payload;
      EXPECT_TRUE(std::isnan(Half2Float(h))) << std::hex << c.payload;
    }
  }
  EXPECT_EQ(Float2Half(std::ldexp(1.0f, -24)), 0x0001);  // smallest subnormal
  EXPECT_EQ(Float2Half(std::ldexp(1.0f, -25)), 0x0000);  // below it: zero
  EXPECT_EQ(Float2Half(-std::ldexp(1.0f, -25)), 0x8000);
  EXPECT_EQ(Float2Half(std::ldexp(1.0f, -15)), 0x0200);  // subnormal half
  EXPECT_EQ(Float2Half(std::ldexp(1.0f, -14)), 0x0400);  // smallest normal
  EXPECT_EQ(Float2Half(-0.0f), 0x8000);
}

TEST(HalfTest, HalfValuesRoundTrip) {
  for (uint32_t h = 0; h < 65536; ++h) {
    const float f = Half2Float(static_cast<uint16_t>(h));
    if (std::isnan(f)) continue;
    EXPECT_EQ(Float2Half(f), h);
  }
}

TEST(HalfTest, ArrayConversionsConvertEachElementAndIgnoreNonPositiveCounts) {
  const float src[4] = {1.0f, -0.0f, 65536.0f, 5.9604645e-08f};
  uint16_t half[5] = {0xAAAA, 0xAAAA, 0xAAAA, 0xAAAA, 0xAAAA};
  FloatArray2HalfArray(src, half, 4);
  EXPECT_EQ(half[0], 0x3C00);
  EXPECT_EQ(half[1], 0x8000);
  EXPECT_EQ(half[2], 0x7C00);
  EXPECT_EQ(half[3], 0x0001);
  EXPECT_EQ(half[4], 0xAAAA);  // past the count
  float back[5] = {7, 7, 7, 7, 7};
  HalfArray2FloatArray(half, back, 4);
  EXPECT_EQ(back[0], 1.0f);
  EXPECT_TRUE(std::signbit(back[1]));
  EXPECT_TRUE(std::isinf(back[2]));
  EXPECT_EQ(back[3], 5.9604645e-08f);
  EXPECT_EQ(back[4], 7.0f);

  for (int count : {0, -3}) {
    uint16_t h = 0x1234;
    float f = 3.0f;
    FloatArray2HalfArray(src, &h, count);
    HalfArray2FloatArray(half, &f, count);
    EXPECT_EQ(h, 0x1234) << count;
    EXPECT_EQ(f, 3.0f) << count;
  }
}

}  // namespace
}  // namespace varsok::lite
