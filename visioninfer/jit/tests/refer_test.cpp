// The reference kernels: their values on the cases that define them, and
// their registration, reached through the library's lookup for both
// element types.
#include "visioninfer/jit/refer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "visioninfer/jit/helper.h"

namespace varsok::lite::jit {
namespace {

using V = std::vector<float>;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

template <typename Tuple>
typename Tuple::func_type Lookup(const typename Tuple::attr_type& attr) {
  return KernelFuncs<Tuple, CPUPlace>::Cache().At(attr);
}

// The vector comparisons use float equality, under which -0.0f equals 0, so they cannot tell the
// sign of a zero; where the sign matters, signbit is asked separately.
TEST(ReferKernelTest, ElementwiseAndScalar) {
  const V x = {1, -2, 3, -0.0f}, y = {4, 1, -3, 0};
  V z(4);
  Lookup<VMulTuple<float>>(4)(x.data(), y.data(), z.data(), 4);
  EXPECT_EQ(z, (V{4, -2, -9, -0.0f}));
  Lookup<VAddTuple<float>>(4)(x.data(), y.data(), z.data(), 4);
  EXPECT_EQ(z, (V{5, -1, 0, 0}));
  Lookup<VSubTuple<float>>(4)(x.data(), y.data(), z.data(), 4);
  EXPECT_EQ(z, (V{-3, -3, 6, -0.0f}));
  // NaN and negative zero give 0.
  const V nan = {kNaN, -0.0f, 2, -1};
  // The temporary vector of zeros lives until the end of the full expression, so its pointer stays
  // valid during the call. Adding 0 leaves the NaN a NaN, and relu then has to turn it into 0.
  Lookup<VAddReluTuple<float>>(4)(nan.data(), V(4, 0).data(), z.data(), 4);
  EXPECT_EQ(z, (V{0, 0, 2, 0}));
  EXPECT_FALSE(std::signbit(z[1]));
  Lookup<VReluTuple<float>>(4)(nan.data(), z.data(), 4);
  EXPECT_EQ(z, (V{0, 0, 2, 0}));
  const float a = 3;
  Lookup<VScalTuple<float>>(4)(&a, x.data(), z.data(), 4);
  EXPECT_EQ(z, (V{3, -6, 9, -0.0f}));
  Lookup<VAddBiasTuple<float>>(4)(&a, x.data(), z.data(), 4);
  EXPECT_EQ(z, (V{4, 1, 6, 3}));
  // Stride 3 over 7 values scales 0, 3 and 6.
  const V seven = {1, 1, 1, 1, 1, 1, 1};
  V out(7);
  // The output starts as zeros, so the ones expected at positions 1, 2, 4 and 5 show that skipped
  // values are copied through.
  Lookup<StrideScalTuple<float>>(7)(&a, seven.data(), out.data(), 7, 3);
  EXPECT_EQ(out, (V{3, 1, 1, 3, 1, 1, 3}));
  // In place gives the same.
  V in_place = x;
  refer::VMul(in_place.data(), y.data(), in_place.data(), 4);
  EXPECT_EQ(in_place, (V{4, -2, -9, -0.0f}));
}

// The expected sigmoid is computed in double and then narrowed. Tanh goes through the sigmoid of
// twice its input, so 10 becomes 20 and is clipped at 13, while -30 becomes -60 and is clipped at
// -40.
TEST(ReferKernelTest, UnaryAndActivations) {
  auto sigmoid = [](double v) { return static_cast<float>(1 / (std::exp(-v) + 1)); };
  const V x = {-100, -40, 0, 13, 100};
  V y(5);
  Lookup<VSigmoidTuple<float>>(5)(x.data(), y.data(), 5);
  EXPECT_FLOAT_EQ(y[0], y[1]) << "clipped at −40";
  EXPECT_FLOAT_EQ(y[4], y[3]) << "clipped at 13";
  EXPECT_FLOAT_EQ(y[3], sigmoid(13));
  // At the upper bound of 13 the result is about 0.9999977, which a float still tells apart from
  // 1.
  EXPECT_LT(y[4], 1.0f);
  const V t = {10, -30, 0.5f};
  V th(3);
  Lookup<VTanhTuple<float>>(3)(t.data(), th.data(), 3);
  EXPECT_FLOAT_EQ(th[0], 2 * sigmoid(13) - 1);
  EXPECT_FLOAT_EQ(th[1], 2 * sigmoid(-40) - 1);
  EXPECT_NEAR(th[2], std::tanh(0.5), 1e-6);
  V e(2);
  const V big = {100, 1};
  Lookup<VExpTuple<float>>(2)(big.data(), e.data(), 2);
  // exp(100) is about 2.7e43, beyond the largest float of about 3.4e38, so the result overflows to
  // infinity.
  EXPECT_TRUE(std::isinf(e[0])) << "no clipping";
  EXPECT_FLOAT_EQ(e[1], std::exp(1.0f));
  // A length of 2 leaves the third value of t unread.
  Lookup<VSquareTuple<float>>(2)(t.data(), e.data(), 2);
  EXPECT_EQ(e, (V{100, 900}));
  Lookup<VIdentityTuple<float>>(2)(t.data(), e.data(), 2);
  EXPECT_EQ(e, (V{10, -30}));
  Lookup<VCopyTuple<float>>(2)(big.data(), e.data(), 2);
  EXPECT_EQ(e, big);
}

TEST(ReferKernelTest, ReductionsAndBroadcast) {
  float r = 0;
  // Comparisons with NaN are false, so the result depends on position: a leading NaN is kept as
  // the running maximum, while a later one never replaces it.
  const V first_nan = {kNaN, 1, 2}, later_nan = {1, kNaN, 2};
  Lookup<HMaxTuple<float>>(3)(first_nan.data(), &r, 3);
  EXPECT_TRUE(std::isnan(r));
  Lookup<HMaxTuple<float>>(3)(later_nan.data(), &r, 3);
  EXPECT_EQ(r, 2);
  // Floats near 1e8 are 8 apart, so 1e8 + 1 is still 1e8; subtracting 1e8 gives 0 and the last 1
  // remains. Adding the large pair first would give 2.
  const V sum = {1e8f, 1, -1e8f, 1};
  Lookup<HSumTuple<float>>(4)(sum.data(), &r, 4);
  EXPECT_EQ(r, 1.0f) << "strictly left to right";
  const V strided = {-3, 5, -4, 7};
  // A stride of 2 takes -3 and -4, whose absolute values sum to 7; 5 and 7 are skipped.
  Lookup<StrideASumTuple<float>>(4)(strided.data(), &r, 4, 2);
  EXPECT_EQ(r, 7);
  V rows(6, -1);
  const V row = {1, 2, 3};
  Lookup<VBroadcastTuple<float>>(int64_t{3})(row.data(), rows.data(), 2, 3);
  EXPECT_EQ(rows, (V{1, 2, 3, 1, 2, 3}));
  V untouched(3, -1);
  // Zero repetitions must leave the output as it was.
  refer::VBroadcast(row.data(), untouched.data(), 0, 3);
  EXPECT_EQ(untouched, V(3, -1));
}

// The input is 2 by 3 blocks of 16 values, and each block is multiplied by the same 16 factors,
// hence factors[i % 16]. The products stay at or below 95 * 16 = 1520, exact in float, so they can
// be compared with equality.
TEST(ReferKernelTest, ChannelMultiplyMatMulAndSoftmax) {
  V x(2 * 3 * 16), factors(16), z(x.size());
  for (size_t i = 0; i < x.size(); ++i) x[i] = static_cast<float>(i);
  for (int c = 0; c < 16; ++c) factors[c] = static_cast<float>(c + 1);
  Lookup<NCHW16CMulNCTuple<float>>(16)(x.data(), factors.data(), z.data(), 2, 3);
  for (size_t i = 0; i < x.size(); ++i) EXPECT_EQ(z[i], x[i] * factors[i % 16]) << i;
  // k = 1: the outer product of a column and a row.
  const V col = {1, 2}, rowv = {3, 4, 5};
  V c(6);
  // The attribute gives rows, columns and the shared inner extent, so a 2 by 1 matrix times a 1 by
  // 3 one fills 2 by 3 results.
  const matmul_attr_s outer{2, 3, 1};
  Lookup<MatMulTuple<float>>(outer)(col.data(), rowv.data(), c.data(), &outer);
  EXPECT_EQ(c, (V{3, 4, 5, 6, 8, 10}));
  const V a = {1, 2, 3, 4}, b = {5, 6, 7, 8};
  const matmul_attr_s square{2, 2, 2};
  V ab(4);
  refer::MatMul(a.data(), b.data(), ab.data(), &square);
  EXPECT_EQ(ab, (V{19, 22, 43, 50}));
  // remain 3 over n 6: the column pairs (0, 3), (1, 4), (2, 5) each sum to 1.
  const V s = {1, 2, 3, 4, 5, 6};
  V y(6);
  Lookup<SoftmaxTuple<float>>(6)(s.data(), y.data(), 6, 1, 3);
  for (int j = 0; j < 3; ++j) EXPECT_NEAR(y[j] + y[j + 3], 1.0f, 1e-6) << j;
  // With remain 1 the six values form a single distribution.
  refer::Softmax(s.data(), y.data(), 6, 1, 1);
  double total = 0;
  for (float v : y) total += v;
  EXPECT_NEAR(total, 1.0, 1e-6);
  // remain 0: shifted exponentials, the row's largest exactly 1.
  const V two_rows = {1, 3, 2, 0, -1, -5};
  V raw(6);
  // Two rows of 3, each shifted by its own maximum: 3 in the first row, so raw[0] is exp(1 - 3),
  // and 0 in the second.
  refer::Softmax(two_rows.data(), raw.data(), 3, 2, 0);
  EXPECT_EQ(raw[1], 1.0f);
  EXPECT_EQ(raw[3], 1.0f);
  EXPECT_FLOAT_EQ(raw[0], std::exp(-2.0f));
}

TEST(ReferKernelTest, BothElementTypesAreRegistered) {
  // The reference implementation is expected at the end of the candidate list.
  EXPECT_EQ(GetAllCandidateFuncsWithTypes<VMulTuple<double>>(4).back().first, "Refer");
  const std::vector<double> x = {1.5, 2}, y = {2, -1};
  std::vector<double> z(2);
  Lookup<VMulTuple<double>>(2)(x.data(), y.data(), z.data(), 2);
  EXPECT_EQ(z, (std::vector<double>{3, -2}));
  std::vector<double> sig(1);
  const double big = 100;
  Lookup<VSigmoidTuple<double>>(1)(&big, sig.data(), 1);
  EXPECT_DOUBLE_EQ(sig[0], 1 / (std::exp(-13.0) + 1)) << "the same bounds for double";
  // The float and double objects share one pool key.
  const auto& pool = ReferKernelPool::Instance().AllKernels();
  EXPECT_EQ(pool.at(KernelKey(kVMul, CPUPlace())).size(), 2u);
  EXPECT_EQ(pool.at(KernelKey(kSoftmax, CPUPlace())).size(), 2u);
}

}  // namespace
}  // namespace varsok::lite::jit
