/*
 * Calls the activation kernels directly on small matrices, without a model or graph. Most checks
 * go through apply, which runs one kind on a single row and returns a separate output; the rest
 * call the kernels themselves to test in-place use, empty shapes, strided rows and layer
 * normalisation.
 */
#include "seqinfer/kernels/activation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace zur_eredi::mobile;
using zur_eredi::xblas::xblas_layer_norm_gate;
using zur_eredi::xblas::xblas_sigmoid;

std::vector<float> apply(KestoActivationType k, std::vector<float> x) {
  // The -7 fill is a marker: a kernel that writes nothing leaves it visible to the caller.
  std::vector<float> y(x.size(), -7.0f);
  kesto_activation_fwd(k, make_matrix<const float>(x.data(), 1, static_cast<int32_t>(x.size())),
                       make_matrix(y.data(), 1, static_cast<int32_t>(y.size())));
  return y;
}

TEST(ActivationTest, UnknownKindsLeaveOutputUntouched) {
  for (int k : {0, 7, -1}) {
    auto y = apply(static_cast<KestoActivationType>(k), {1, 2, 3, 4, 5});
    for (float v : y) EXPECT_EQ(v, -7.0f) << k;
  }
}

TEST(ActivationTest, ExactKindsAndSaturation) {
  auto s = apply(KestoActivationType::SIGMOID, std::vector<float>(7, 100.0f));
  // The first four columns may fall one float step below 1, about 6e-8, while the three left over
  // must be exactly 1.
  for (int j = 0; j < 4; ++j) EXPECT_NEAR(s[j], 1.0f, 1e-7f);
  for (int j = 4; j < 7; ++j) EXPECT_EQ(s[j], 1.0f);
  auto t = apply(KestoActivationType::TANH, std::vector<float>(5, 20.0f));
  for (float v : t) EXPECT_EQ(v, 1.0f);
  auto r6 = apply(KestoActivationType::RELU6, {7.5f, -1.0f, 3.0f, 6.0f, 7.5f, -1.0f, 3.0f});
  const float want_r6[] = {6, 0, 3, 6, 6, 0, 3};
  for (int j = 0; j < 7; ++j) EXPECT_EQ(r6[j], want_r6[j]);
  auto ss = apply(KestoActivationType::SOFTSIGN, std::vector<float>(5, -3.0f));
  // -3 / (1 + 3) is -0.75, which a float holds exactly, so no tolerance is needed.
  for (float v : ss) EXPECT_EQ(v, -0.75f);
  auto r = apply(KestoActivationType::RELU, {-1, 0, 2, -3, 4});
  const float want_r[] = {0, 0, 2, 0, 4};
  for (int j = 0; j < 5; ++j) EXPECT_EQ(r[j], want_r[j]);
}

TEST(ActivationTest, SoftmaxKnownRowsAndFloor) {
  auto y = apply(KestoActivationType::SOFTMAX, {1, 2, 3});
  EXPECT_FLOAT_EQ(y[0], 0.09003057f);
  EXPECT_FLOAT_EQ(y[1], 0.24472847f);
  EXPECT_FLOAT_EQ(y[2], 0.66524096f);
  EXPECT_EQ(apply(KestoActivationType::SOFTMAX, {42})[0], 1.0f);
  auto z = apply(KestoActivationType::SOFTMAX, {0, -1000});
  EXPECT_EQ(z[0], 1.0f);
  // The exponent is held at -64 at the lowest: exp(-1000) would underflow to 0, while exp(-64),
  // about 1.6e-28, stays positive and is still too small to move the other entry from 1.
  EXPECT_FLOAT_EQ(z[1], std::exp(-64.0f));
  EXPECT_GT(z[1], 0.0f);
}

TEST(ActivationTest, InPlaceEqualsSeparateOutputForEveryKind) {
  std::vector<float> x = {-3.5f, -1, -0.25f, 0, 0.5f, 2, 7, 9.5f, -8, 1.5f, 0.1f};
  for (int k = 1; k <= 6; ++k) {
    auto sep = apply(static_cast<KestoActivationType>(k), x);
    std::vector<float> in_place = x;
    auto v = make_matrix(in_place.data(), 1, static_cast<int32_t>(x.size()));
    kesto_activation_fwd(static_cast<KestoActivationType>(k), v, v);
    EXPECT_EQ(in_place, sep) << k;
  }
}

TEST(ActivationTest, EmptyOutputAndStridedRowsAreRespected) {
  std::vector<float> y(8, -7.0f);
  std::vector<float> x(8, 1.0f);
  kesto_activation_fwd(KestoActivationType::RELU, make_matrix<const float>(x.data(), 0, 4),
                       make_matrix(y.data(), 0, 4));
  kesto_softmax(make_matrix<const float>(x.data(), 2, 0, 4), make_matrix(y.data(), 2, 0, 4));
  for (float v : y) EXPECT_EQ(v, -7.0f);
  // Two rows of three at leading dimension 4: the fourth column stays.
  xblas_sigmoid(2, 3, x.data(), 4, y.data(), 4);
  EXPECT_EQ(y[3], -7.0f);
  EXPECT_EQ(y[7], -7.0f);
  EXPECT_NEAR(y[0], 0.7310586f, 1e-6f);
  // Element 6 is row 1, column 2 at leading dimension 4, the last value written.
  EXPECT_NEAR(y[6], 0.7310586f, 1e-6f);
}

// For 1 to 4 the mean is 2.5 and the variance 1.25, taken over n and not n - 1, so the first value
// becomes -1.5 / 1.118 = -1.3416. A single value equals its mean and gives 0, and length 0 writes
// nothing.
TEST(ActivationTest, LayerNormGateEdgeCases) {
  float a[] = {1, 2, 3, 4};
  xblas_layer_norm_gate(a, 4, 0.0f);
  const float want[] = {-1.3416408f, -0.4472136f, 0.4472136f, 1.3416408f};
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(a[i], want[i]);
  float one[] = {5.0f};
  xblas_layer_norm_gate(one, 1, 1e-5f);
  EXPECT_EQ(one[0], 0.0f);
  float none[] = {5.0f};
  xblas_layer_norm_gate(none, 0, 1e-5f);
  EXPECT_EQ(none[0], 5.0f);
}

}  // namespace
