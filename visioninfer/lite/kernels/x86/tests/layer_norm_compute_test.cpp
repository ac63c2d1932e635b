// x86 "layer_norm" against double loops over the [left, right] view, with
// and without Scale and Bias, and its refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "visioninfer/lite/kernels/x86/tests/x86_kernel_test_util.h"
#include "visioninfer/lite/operators/extra_op_params.h"

namespace varsok::lite::kernels::x86 {
namespace {

using testing::Fill;
using testing::Floats;
using testing::X86Kernel;

std::vector<float> Values(int64_t n, int salt) {
  std::vector<float> v;
  for (int64_t i = 0; i < n; ++i) v.push_back(0.37f * static_cast<float>((i * 7 + salt) % 11) - 1.5f);
  return v;
}

// A layer_norm call with its tensors, seen as left rows of right values. The caller passes left
// and right itself, and their product must equal that of dims. The param holds addresses of
// members, so the object has to stay in place until the run is over.
struct Tensors {
  TensorLite x, scale, bias, y, mean, var;
  operators::LayerNormParam p;
  Tensors(const std::vector<int64_t>& dims, int axis, int64_t left, int64_t right,
          bool with_scale, bool with_bias) {
    int64_t n = 1;
    for (int64_t d : dims) n *= d;
    Fill(&x, dims, Values(n, 1));
    // The 99s mark cells no run has written; the refusal test relies on them.
    Fill(&y, dims, std::vector<float>(n, 99.0f));
    Fill(&mean, {left}, std::vector<float>(left, 99.0f));
    Fill(&var, {left}, std::vector<float>(left, 99.0f));
    p.X = &x;
    p.Y = &y;
    p.Mean = &mean;
    p.Variance = &var;
    // Scale and Bias hold one value per column of the view, not per row. Without the flag the
    // param's pointer is left as it was constructed.
    if (with_scale) {
      Fill(&scale, {right}, Values(right, 3));
      p.Scale = &scale;
    }
    if (with_bias) {
      Fill(&bias, {right}, Values(right, 5));
      p.Bias = &bias;
    }
    p.begin_norm_axis = axis;
    p.epsilon = 1e-5f;
  }
  void Run() {
    auto kernel = X86Kernel("layer_norm");
    ASSERT_TRUE(kernel);
    kernel->SetParam(p);
    kernel->Run();
  }
};

TEST(X86LayerNormTest, EveryCutAgainstTheDefinition) {
  // Left is the product of the dimensions before the axis and right that of the rest. For {2, 3,
  // 4}, axis 1 gives 2 and 12, axis 0 a single row of 24, and axis 3, past the last dimension, 24
  // rows of one value.
  const struct {
    std::vector<int64_t> dims;
    int axis;
    int64_t left, right;
    bool scale, bias;
  } cases[] = {
      {{2, 3, 4}, 1, 2, 12, true, true},  {{2, 3, 4}, 2, 6, 4, true, false},
      {{2, 3, 4}, 0, 1, 24, false, true}, {{2, 3, 4}, 3, 24, 1, true, true},
      {{5, 16}, 1, 5, 16, false, false},  {{3, 29}, 1, 3, 29, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "axis " << c.axis << " right " << c.right << " scale "
                                      << c.scale << " bias " << c.bias);
    Tensors t(c.dims, c.axis, c.left, c.right, c.scale, c.bias);
    t.Run();
    // The [left, right] view must not show in the shapes the tensors have after the run.
    EXPECT_EQ(t.x.dims().Vectorize(), c.dims);
    EXPECT_EQ(t.y.dims().Vectorize(), c.dims);
    const auto x = Floats(t.x), y = Floats(t.y), mean = Floats(t.mean), var = Floats(t.var);
    // Ones and zeros take the place of an absent Scale or Bias, so a single formula below covers
    // all four combinations.
    const auto scale = c.scale ? Floats(t.scale) : std::vector<float>(c.right, 1.0f);
    const auto bias = c.bias ? Floats(t.bias) : std::vector<float>(c.right, 0.0f);
    for (int64_t i = 0; i < c.left; ++i) {
      double m = 0, v = 0;
      for (int64_t j = 0; j < c.right; ++j) m += x[i * c.right + j];
      m /= static_cast<double>(c.right);
      for (int64_t j = 0; j < c.right; ++j) v += std::pow(x[i * c.right + j] - m, 2);
      // Divides by the full count, not by one less, so a row of one value has variance 0 instead
      // of dividing by zero.
      v /= static_cast<double>(c.right);
      EXPECT_NEAR(mean[i], m, 1e-5) << i;
      EXPECT_NEAR(var[i], v, 1e-5) << i;
      for (int64_t j = 0; j < c.right; ++j) {
        // Epsilon is added under the root, which keeps the divisor above zero for a constant row.
        const double want = (x[i * c.right + j] - m) / std::sqrt(v + 1e-5) * scale[j] + bias[j];
        // The tolerance grows with the result: an expected 3 may be off by 4e-4.
        ASSERT_NEAR(y[i * c.right + j], want, 1e-4 * (1 + std::fabs(want))) << i << "," << j;
      }
    }
    // A row of one value has no deviation: every output is the bias.
    if (c.right == 1) {
      // With one value the mean is that value, so the numerator is exactly 0 and neither scale nor
      // epsilon matters; hence equality and not a tolerance.
      for (float v : y) EXPECT_EQ(v, bias[0]);
      EXPECT_EQ(mean, x);
    }
  }
}

// Statistics, scale, bias and Y are read and written for the values the cut
// addresses; tensors with values to spare give the same results.
TEST(X86LayerNormTest, TensorsWithValuesToSpare) {
  Tensors exact({2, 3, 4}, 1, 2, 12, true, true);
  exact.Run();
  Tensors spare({2, 3, 4}, 1, 2, 12, true, true);
  Fill(&spare.mean, {3}, std::vector<float>(3, 99.0f));
  Fill(&spare.var, {4}, std::vector<float>(4, 99.0f));
  std::vector<float> scale = Values(12, 3), bias = Values(12, 5);
  // A thirteenth value that must have no effect: the cut gives 12 columns, whatever Scale and Bias
  // count.
  scale.push_back(7);
  bias.push_back(7);
  Fill(&spare.scale, {13}, scale);
  Fill(&spare.bias, {13}, bias);
  // Y has 30 cells for 24 results. They are expected back to back from the start, not laid out by
  // Y's rows of five, and cell 24 must keep its 99.
  Fill(&spare.y, {2, 3, 5}, std::vector<float>(30, 99.0f));
  spare.Run();
  const auto y = Floats(spare.y), mean = Floats(spare.mean), var = Floats(spare.var);
  EXPECT_EQ(std::vector<float>(y.begin(), y.begin() + 24), Floats(exact.y));
  EXPECT_EQ(std::vector<float>(mean.begin(), mean.begin() + 2), Floats(exact.mean));
  EXPECT_EQ(std::vector<float>(var.begin(), var.begin() + 2), Floats(exact.var));
  EXPECT_EQ(y[24], 99.0f);
}

TEST(X86LayerNormTest, RefusesSizesTheRoutineWouldOverrun) {
  const struct {
    const char* what;
    // Each case leaves one size short of the 2 rows or 12 columns needed and the others exact, so
    // a refusal can be put down to that tensor.
    int64_t mean, var, scale, bias;
  } cases[] = {
      {"mean", 1, 2, 12, 12}, {"variance", 2, 1, 12, 12},
      {"scale", 2, 2, 4, 12}, {"bias", 2, 2, 12, 11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Tensors t({2, 3, 4}, 1, 2, 12, true, true);
    Fill(&t.mean, {c.mean}, std::vector<float>(c.mean, 99.0f));
    Fill(&t.var, {c.var}, std::vector<float>(c.var, 99.0f));
    Fill(&t.scale, {c.scale}, std::vector<float>(c.scale, 1.0f));
    Fill(&t.bias, {c.bias}, std::vector<float>(c.bias, 0.0f));
    auto kernel = X86Kernel("layer_norm");
    ASSERT_TRUE(kernel);
    kernel->SetParam(t.p);
    EXPECT_THROW(kernel->Run(), std::exception);
    // Y and Mean still hold their 99s, so the sizes are checked before the first row is computed.
    for (float v : Floats(t.y)) ASSERT_EQ(v, 99.0f);
    for (float v : Floats(t.mean)) ASSERT_EQ(v, 99.0f);
  }
}

}  // namespace
}  // namespace varsok::lite::kernels::x86
