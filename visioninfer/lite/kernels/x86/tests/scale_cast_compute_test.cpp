// "scale" and both "cast" keys: the bias order, the half-float rules both
// ways, saturating integer conversions, X read by its own precision, and the
// refused codes and inputs that leave Out untouched.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "visioninfer/lite/kernels/x86/cast_compute.h"
#include "visioninfer/lite/kernels/x86/tests/x86_kernel_test_util.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite::kernels::x86 {
namespace {

using testing::Fill;
using testing::Floats;
using testing::X86Kernel;

std::vector<float> Scale(const std::vector<float>& in, float scale, float bias, bool after) {
  TensorLite x, out;
  Fill(&x, {static_cast<int64_t>(in.size())}, in);
  out.Resize(x.dims());
  operators::ScaleParam p;
  p.x = &x;
  p.output = &out;
  p.scale = scale;
  p.bias = bias;
  p.bias_after_scale = after;
  auto kernel = X86Kernel("scale");
  kernel->SetParam(p);
  kernel->Run();
  return Floats(out);
}

// With scale 2 and bias 1, an input of 3 becomes 2·3 + 1 = 7 or 2·(3 + 1) = 8.
TEST(X86ScaleTest, BiasBeforeOrAfterTheScale) {
  EXPECT_EQ(Scale({3}, 2, 1, true), (std::vector<float>{7}));
  EXPECT_EQ(Scale({3}, 2, 1, false), (std::vector<float>{8}));
  EXPECT_TRUE(Scale({}, 2, 1, true).empty());
  // Product and sum round separately, on the vector part and the tail alike.
  std::vector<float> in(19);
  // Nineteen values leave a remainder after vectors of 4, 8 or 16, so there is a tail to check.
  for (size_t i = 0; i < in.size(); ++i) in[i] = 0.1f * static_cast<float>(i) - 0.77f;
  const auto out = Scale(in, 1.0000001f, 0.3f, true);
  for (size_t i = 0; i < in.size(); ++i) {
    const float product = 1.0000001f * in[i];
    // Equality is exact on purpose: a fused multiply-add rounds once and could differ in the last
    // bit.
    EXPECT_EQ(out[i], product + 0.3f) << i;
  }
}

// Runs cast on X with the given code; the kernel is "def" or "fp16_to_any".
TensorLite Cast(const TensorLite& x, int32_t code, const char* alias = "def") {
  TensorLite in = x, out;
  // Out must have room for X's count of values before the run; the kernel refuses a smaller one,
  // as the refusal test shows.
  out.Resize(x.dims());
  operators::CastParam p;
  p.x = &in;
  p.output = &out;
  // Codes these tests convert to: 0 bool, 1 int16, 2 int32, 3 int64, 4 half, 5 float, 6 double, 20
  // uint8, 21 int8.
  p.out_dtype = code;
  auto kernel = X86Kernel("cast", alias);
  kernel->SetParam(p);
  kernel->Run();
  return out;
}

TensorLite FloatTensor(const std::vector<float>& v) {
  TensorLite t;
  Fill(&t, {static_cast<int64_t>(v.size())}, v);
  return t;
}

TensorLite HalfTensor(const std::vector<uint16_t>& v) {
  TensorLite t;
  t.Resize(std::vector<int64_t>{static_cast<int64_t>(v.size())});
  std::memcpy(t.mutable_data<uint16_t>(), v.data(), v.size() * 2);
  // Tagged after mutable_data, because taking the typed pointer is what marks a tensor's precision
  // in the integer test below.
  t.set_precision(PrecisionType::kFP16);
  return t;
}

// Returns a copy, so it can read the temporary that Cast returns. T has to be the element type
// that goes with the code given to Cast.
template <typename T>
std::vector<T> Values(const TensorLite& t) {
  const T* d = t.data<T>();
  return std::vector<T>(d, d + t.numel());
}

TEST(X86CastTest, FloatToHalfTruncates) {
  // Halves near 1 are 2^-10 (about 0.000977) apart, so 1.00097 falls just short of the next one
  // and drops to 1. Truncation stops at the top of the range: 65504 is the largest finite half,
  // and anything above it becomes infinity. At the bottom, 6.0e-8 just exceeds the smallest
  // subnormal, 2^-24, while 1.0e-9 goes to zero.
  const struct {
    float in;
    uint16_t half;
  } cases[] = {
      {1.0f, 0x3C00},     {1.00097f, 0x3C00},  // not rounded up to 0x3C01
      {65504.0f, 0x7BFF}, {65504.01f, 0x7C00},
      {-0.0f, 0x8000},    {6.0e-8f, 0x0001},
      {1.0e-9f, 0x0000},  {-2.5f, 0xC100},
      {0x1p-14f, 0x0400}, {std::numeric_limits<float>::infinity(), 0x7C00},
      {-1e6f, 0xFC00},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FloatToHalfTruncated(c.in), c.half) << c.in;
  }
  // NaN stays NaN, with a mantissa bit set even when the top ten are clear.
  const uint16_t nan = FloatToHalfTruncated(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(nan & 0x7C00, 0x7C00);
  EXPECT_NE(nan & 0x3FF, 0);
  // The one mantissa bit set here is the lowest of 23, so keeping the top ten alone would give
  // 0x7C00, which is infinity. The converter has to set a bit itself, hence 0x7C01.
  uint32_t low_nan_bits = 0x7F800001u;
  float low_nan;
  std::memcpy(&low_nan, &low_nan_bits, 4);
  EXPECT_EQ(FloatToHalfTruncated(low_nan), 0x7C01);
  // Through the kernel, as half storage.
  const auto out = Cast(FloatTensor({1.0f, 65504.0f, 6.0e-8f}), 4);
  EXPECT_EQ(Values<uint16_t>(out), (std::vector<uint16_t>{0x3C00, 0x7BFF, 0x0001}));
}

TEST(X86CastTest, HalfToAnyType) {
  // As numbers: 2^-24, 65504, minus infinity, minus zero and 1.5.
  const auto halves = HalfTensor({0x0001, 0x7BFF, 0xFC00, 0x8000, 0x3E00});
  EXPECT_EQ(Values<float>(Cast(halves, 5, "fp16_to_any")),
            (std::vector<float>{0x1p-24f, 65504.0f, -std::numeric_limits<float>::infinity(), -0.0f,
                                1.5f}));
  // Any nonzero value is true, even the smallest subnormal; minus zero is false.
  EXPECT_EQ(Values<bool>(Cast(halves, 0, "fp16_to_any")),
            (std::vector<bool>{true, true, true, false, true}));
  EXPECT_EQ(Values<uint16_t>(Cast(halves, 4, "fp16_to_any")),
            (std::vector<uint16_t>{0x0001, 0x7BFF, 0xFC00, 0x8000, 0x3E00}));
  // Fractions drop toward zero, so 2^-24 gives 0 and 1.5 gives 1, and minus infinity saturates at
  // the lowest int32.
  EXPECT_EQ(Values<int32_t>(Cast(halves, 2, "fp16_to_any")),
            (std::vector<int32_t>{0, 65504, std::numeric_limits<int32_t>::lowest(), 0, 1}));
  EXPECT_EQ(Values<double>(Cast(halves, 6, "fp16_to_any"))[1], 65504.0);
  EXPECT_TRUE(std::isnan(HalfToFloat(0x7E00)));
  // Every half survives the trip through float and back.
  for (uint32_t h = 0; h < 0x10000; ++h) {
    const float f = HalfToFloat(static_cast<uint16_t>(h));
    if (std::isnan(f)) continue;
    ASSERT_EQ(FloatToHalfTruncated(f), h) << std::hex << h;
  }
}

TEST(X86CastTest, FloatToIntegersAndBool) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // One input for several targets: fractions of both signs, a value beyond int8 and uint8, a
  // negative for the unsigned type, NaN, both infinities, and 3e9, which exceeds int32 but fits
  // int64. NaN becomes 0, and values out of range stop at the nearest limit, so 300 is 127 as int8
  // and 255 as uint8.
  const auto x = FloatTensor({2.9f, -2.9f, 300.0f, -1.0f, nan, inf, -inf, 3e9f});
  EXPECT_EQ(Values<int32_t>(Cast(x, 2)),
            (std::vector<int32_t>{2, -2, 300, -1, 0, 2147483647, -2147483647 - 1, 2147483647}));
  EXPECT_EQ(Values<int8_t>(Cast(x, 21)), (std::vector<int8_t>{2, -2, 127, -1, 0, 127, -128, 127}));
  EXPECT_EQ(Values<uint8_t>(Cast(x, 20)), (std::vector<uint8_t>{2, 0, 255, 0, 0, 255, 0, 255}));
  EXPECT_EQ(Values<int16_t>(Cast(x, 1))[2], 300);
  EXPECT_EQ(Values<int64_t>(Cast(x, 3))[7], 3000000000LL);
  // NaN is true because it is not equal to zero.
  EXPECT_EQ(Values<bool>(Cast(FloatTensor({0.0f, -0.0f, 0.5f, nan}), 0)),
            (std::vector<bool>{false, false, true, true}));
  EXPECT_EQ(Values<double>(Cast(FloatTensor({0.1f}), 6))[0], static_cast<double>(0.1f));
  EXPECT_EQ(Values<float>(Cast(FloatTensor({0.1f}), 5))[0], 0.1f);
}

TEST(X86CastTest, IntegerInputIsReadAsIntegers) {
  TensorLite ints;
  ints.Resize(std::vector<int64_t>{3});
  // Taking an int32_t pointer is what gives the tensor its precision; no separate tag is set. Read
  // as float bits, 7 would be a subnormal near 1e-44 instead of 7.
  int32_t* d = ints.mutable_data<int32_t>();
  d[0] = 7, d[1] = -40000, d[2] = 1 << 30;
  EXPECT_EQ(Values<float>(Cast(ints, 5)), (std::vector<float>{7, -40000, 1073741824.0f}));
  EXPECT_EQ(Values<int16_t>(Cast(ints, 1)), (std::vector<int16_t>{7, -32768, 32767}));
  TensorLite longs;
  longs.Resize(std::vector<int64_t>{2});
  int64_t* l = longs.mutable_data<int64_t>();
  l[0] = -5, l[1] = int64_t{1} << 40;
  EXPECT_EQ(Values<int32_t>(Cast(longs, 2)), (std::vector<int32_t>{-5, 2147483647}));
  EXPECT_EQ(Values<uint16_t>(Cast(longs, 4))[0], 0xC500);  // -5 as a half
}

TEST(X86CastTest, RefusedCodesAndInputsLeaveOutUntouched) {
  for (int32_t code : {19, 7, -1, 22}) {
    TensorLite x = FloatTensor({1, 2}), out;
    out.Resize(x.dims());
    operators::CastParam p;
    p.x = &x;
    p.output = &out;
    p.out_dtype = code;
    auto kernel = X86Kernel("cast");
    kernel->SetParam(p);
    EXPECT_THROW(kernel->Run(), std::exception) << code;
    // A size of 0 shows that the code is refused before Out's buffer is obtained, not just before
    // it is written.
    EXPECT_EQ(out.memory_size(), 0u) << code;
  }
  // Inputs of other precisions, and Outs of another count.
  TensorLite bytes, out;
  bytes.Resize(std::vector<int64_t>{2});
  // Called for its effect, which is to make this a uint8 tensor with storage. Code 5 is accepted
  // elsewhere, so the throw below comes from the input's precision.
  bytes.mutable_data<uint8_t>();
  out.Resize(bytes.dims());
  operators::CastParam p;
  p.x = &bytes;
  p.output = &out;
  p.out_dtype = 5;
  auto kernel = X86Kernel("cast");
  kernel->SetParam(p);
  EXPECT_THROW(kernel->Run(), std::exception);
  TensorLite x = FloatTensor({1, 2, 3});
  // Three float values against the Out of two still in p: the precision is now fine and the count
  // is what gets refused.
  p.x = &x;
  kernel->SetParam(p);
  EXPECT_THROW(kernel->Run(), std::exception);
  EXPECT_EQ(out.memory_size(), 0u);
  // An Out with room to spare takes X's count of values.
  TensorLite two = FloatTensor({1, 2}), spare;
  // Room for three but two values in X: the first two slots are overwritten and the third keeps
  // its 9.
  spare.Resize(std::vector<int64_t>{3});
  std::fill_n(spare.mutable_data<float>(), 3, 9.0f);
  operators::CastParam q;
  q.x = &two;
  q.output = &spare;
  q.out_dtype = 5;
  auto to_float = X86Kernel("cast");
  to_float->SetParam(q);
  to_float->Run();
  EXPECT_EQ(spare.data<float>()[0], two.data<float>()[0]);
  EXPECT_EQ(spare.data<float>()[1], two.data<float>()[1]);
  EXPECT_EQ(spare.data<float>()[2], 9.0f);
  // A float tensor on the half key.
  out.Resize(x.dims());
  // Out now matches X's count and code 5 is valid, so the float input is the one thing left for
  // this key to refuse.
  auto half = X86Kernel("cast", "fp16_to_any");
  half->SetParam(p);
  EXPECT_THROW(half->Run(), std::exception);
  EXPECT_EQ(out.memory_size(), 0u);
}

}  // namespace
}  // namespace varsok::lite::kernels::x86
