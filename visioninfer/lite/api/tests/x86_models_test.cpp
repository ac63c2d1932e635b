// Models on the x86 kernels through CreateVarsokPredictor, against
// double-precision loops: scale, a trip through half floats, activations,
// concat along a negative axis and mul on a folded three-dimensional input;
// a convolution chain down to a softmax; and half floats through transpose,
// reduce_mean and dropout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>

#include "visioninfer/lite/api/tests/model_builder.h"
#include "visioninfer/lite/kernels/x86/gru_compute.h"
#include "visioninfer/lite/kernels/x86/tests/gru_reference.h"

namespace varsok::lite {
namespace {

using operators::testing::Desc;
using testing::Blocks;

// The generator is seeded by the caller, so one seed gives the same vector on each run of one
// build. The tests hand the same vector to the model and to the reference loops, so no expected
// numbers are stored and the exact values drawn do not matter.
std::vector<float> Uniform(size_t n, float low, float high, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> d(low, high);
  std::vector<float> v(n);
  for (float& x : v) x = d(gen);
  return v;
}

// A value cut to half precision's 11 significant bits (normal halves only).
double TruncatedToHalf(double v) {
  // Zero leaves early because log2(0) is minus infinity, which has no valid conversion to the int
  // exponent below.
  if (v == 0) return v;
  // The exponent e gives the spacing of halves around v: ten fraction bits below the leading one,
  // so 2^(e - 10). For v = 5.3, log2 is about 2.4, e is 2 and the unit is 2^-8 = 0.00390625.
  const int e = static_cast<int>(std::floor(std::log2(std::fabs(v))));
  const double unit = std::ldexp(1.0, e - 10);
  // Trunc cuts toward zero, so the magnitude does not grow for either sign: 5.3 / 2^-8 = 1356.8
  // becomes 1356, giving 5.296875, and -5.3 gives -5.296875. The tests therefore expect the cast
  // to half to drop bits and not to round to nearest, which would have given 1357 units.
  return std::trunc(v / unit) * unit;
}

// Pins an op to its x86 kernel: this binary also holds host reference ones.
void OnX86(general::OpDesc* op, const char* type) {
  // The kernel choice travels as an attribute of the op description, so it has to be set before
  // Build turns the descriptions into a predictor. The type argument must repeat the op's own
  // type, since it becomes part of the serialized kernel name.
  op->SetAttr<std::string>(
      kKernelTypeAttr,
      KernelBase::SerializeKernelType(
          type, "def", Place(TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW)));
}

// The four sizes all differ, so an exchange of two axes shows up in the output shape or in the
// values compared. The first three also shape the input of the half-trip transpose test below.
constexpr int64_t kRows = 2, kCols = 3, kDepth = 4, kOut = 5;

// The graph forks at x: one branch goes through scale, half floats and sigmoid, the other straight
// through relu6. Concat joins them, and mul and leaky_relu finish the chain. The reference loop
// rebuilds both branches from x, so an error in any op reaches the final comparison.
TEST(X86ModelsTest, ScaleHalfTripActivationsConcatAndMul) {
  Blocks m(1);
  m.Input("x", VarDataType::FP32);
  // The weight has 2 * kDepth = 8 rows because concat doubles the last axis from 4 to 8 before mul
  // uses it.
  const auto w = Uniform(2 * kDepth * kOut, -1, 1, 3);
  m.Weight<float>("w", {2 * kDepth, kOut}, w);
  for (const char* name : {"s", "f", "a", "b", "c", "y", "out"}) m.Var(name, VarDataType::FP32);
  m.Var("h", VarDataType::FP16);
  // With bias_after_scale true the result is 2 * x + 0.5, so x = 1 gives 2.5. Inputs in [-4, 4)
  // land in [-7.5, 8.5), far below the largest half float.
  m.Op(0, Desc("scale")
              .In("X", {"x"})
              .Out("Out", {"s"})
              .Attr<float>("scale", 2.0f)
              .Attr<float>("bias", 0.5f)
              .Attr("bias_after_scale", true));
  // The dtype codes must agree with the declared variables: here 5 goes with the FP32 variables s
  // and f, and 4 with the FP16 variable h.
  m.Op(0, Desc("cast")
              .In("X", {"s"})
              .Out("Out", {"h"})
              .Attr<int32_t>("in_dtype", 5)
              .Attr<int32_t>("out_dtype", 4));
  m.Op(0, Desc("cast")
              .In("X", {"h"})
              .Out("Out", {"f"})
              .Attr<int32_t>("in_dtype", 4)
              .Attr<int32_t>("out_dtype", 5));
  m.Op(0, Desc("sigmoid").In("X", {"f"}).Out("Out", {"a"}));
  // This op reads x and not f, so its half of the concat carries no half-float truncation. A
  // threshold of 3 against inputs in [-4, 4) lets both the lower and the upper clamp take effect.
  m.Op(0, Desc("relu6").In("X", {"x"}).Out("Out", {"b"}).Attr<float>("threshold", 3.0f));
  // On a three-dimensional input axis -1 is axis 2, so two [2, 3, 4] tensors become [2, 3, 8],
  // with the sigmoid values in front.
  m.Op(0, Desc("concat").In("X", {"a", "b"}).Out("Out", {"c"}).Attr<int32_t>("axis", -1));
  // x_num_col_dims = 2 folds the first two axes into rows: [2, 3, 8] is multiplied as 6 x 8 by the
  // 8 x 5 weight, and the 6 rows unfold again into an output of [2, 3, 5].
  m.Op(0, Desc("mul")
              .In("X", {"c"})
              .In("Y", {"w"})
              .Out("Out", {"y"})
              .Attr<int32_t>("x_num_col_dims", 2)
              .Attr<int32_t>("y_num_col_dims", 1));
  m.Op(0, Desc("leaky_relu").In("X", {"y"}).Out("Out", {"out"}).Attr<float>("alpha", 0.1f));
  m.Output("out");
  auto predictor = m.Build();
  ASSERT_TRUE(predictor);

  const auto x = Uniform(kRows * kCols * kDepth, -4, 4, 11);
  auto in = predictor->GetInput(0);
  in->Resize({kRows, kCols, kDepth});
  std::copy(x.begin(), x.end(), in->mutable_data<float>());
  predictor->Run();
  auto out = predictor->GetOutput(0);
  ASSERT_EQ(out->shape(), (std::vector<int64_t>{kRows, kCols, kOut}));

  // Rows and columns are walked as one index of 6 rows, the same folding that mul applies to its
  // input.
  for (int64_t r = 0; r < kRows * kCols; ++r) {
    double c[2 * kDepth];
    for (int64_t d = 0; d < kDepth; ++d) {
      const double v = x[r * kDepth + d];
      // Truncation comes after the scale and before the sigmoid, at the place where the graph
      // casts to half. Cutting x or the sigmoid's result instead would give other values.
      c[d] = 1 / (1 + std::exp(-TruncatedToHalf(2 * v + 0.5)));
      c[kDepth + d] = std::min(3.0, std::max(0.0, v));
    }
    for (int64_t j = 0; j < kOut; ++j) {
      double y = 0;
      for (int64_t t = 0; t < 2 * kDepth; ++t) y += c[t] * w[t * kOut + j];
      // For a slope between 0 and 1 the larger of the two is leaky relu: y = 3 gives max(0.3, 3) =
      // 3, and y = -2 gives max(-0.2, -2) = -0.2.
      const double ref = std::max(0.1 * y, y);
      // The bound is absolute near zero and grows with the reference for larger values, so float
      // rounding in the kernel is allowed for at both ends.
      EXPECT_NEAR(out->data<float>()[r * kOut + j], ref, 1e-5 * (1 + std::fabs(ref)))
          << "row " << r << " column " << j;
    }
  }
}

// Convolution with NCHW input x [1, C, H, W] and filter [M, C / groups, 3, 3].
std::vector<double> Conv3x3(const std::vector<double>& x, int64_t c, int64_t h, int64_t w,
                            const std::vector<float>& f, int64_t m, int64_t groups, int stride,
                            const std::vector<float>& bias, int64_t* ho, int64_t* wo) {
  *ho = (h + 2 - 3) / stride + 1;
  *wo = (w + 2 - 3) / stride + 1;
  // Padding is fixed at 1 on each side and dilation at 1, so a size of 8 stays 8 at stride 1, and
  // 4 becomes (4 + 2 - 3) / 2 + 1 = 2 at stride 2. Both c and m must be multiples of groups. One
  // group over 3 channels and 32 filters gives cg = 3 and mg = 32; 32 groups over 32 channels give
  // 1 and 1.
  const int64_t cg = c / groups, mg = m / groups;
  // Values are appended by output channel, then row, then column, so the result is flat NCHW and
  // can be fed back in as the x of another call.
  std::vector<double> y;
  for (int64_t o = 0; o < m; ++o)
    for (int64_t oy = 0; oy < *ho; ++oy)
      for (int64_t ox = 0; ox < *wo; ++ox) {
        // The bias is read for each output channel without a check, so the caller has to pass m
        // values even when they are zeros.
        double acc = bias[o];
        for (int64_t ci = 0; ci < cg; ++ci)
          for (int64_t ky = 0; ky < 3; ++ky)
            for (int64_t kx = 0; kx < 3; ++kx) {
              // The -1 is the padding: the window for output 0 starts one step before the image.
              // At stride 2, output 1 covers input positions 1, 2 and 3.
              const int64_t iy = oy * stride - 1 + ky, ix = ox * stride - 1 + kx;
              // Skipping a tap outside the image is the same as reading a padded zero, and it
              // keeps the index into x in range.
              if (iy < 0 || iy >= h || ix < 0 || ix >= w) continue;
              // o / mg is the group of output channel o, and the group's input channels start at
              // (o / mg) * cg. With 32 groups, output 5 reads input channel 5 alone; with one
              // group, each output reads channels 0 to 2. The filter counts its channels within
              // the group, so it is indexed by ci without that offset.
              acc += x[((o / mg) * cg + ci) * h * w + iy * w + ix] *
                     f[((o * cg + ci) * 3 + ky) * 3 + kx];
            }
        y.push_back(acc);
      }
  return y;
}

constexpr int64_t kC = 3, kH = 8, kW = 8, kM = 32, kClasses = 10;

// Shapes along the chain: [1, 3, 8, 8] becomes [1, 32, 8, 8] after the convolution and batch norm,
// [1, 32, 4, 4] after max pooling, [1, 32, 2, 2] after the depthwise stride of 2, [1, 32, 1, 1]
// after global pooling, then [1, 32] and [1, 10]. The reference repeats the steps in the same
// order with double accumulators.
TEST(X86ModelsTest, ConvolutionChainDownToASoftmax) {
  Blocks m(1);
  m.Input("x", VarDataType::FP32);
  const auto f1 = Uniform(kM * kC * 9, -0.5f, 0.5f, 5), b1 = Uniform(kM, -0.2f, 0.2f, 6);
  const auto scale = Uniform(kM, 0.5f, 1.5f, 7), shift = Uniform(kM, -0.3f, 0.3f, 8);
  // The variances are drawn from [0.5, 2), so the square root in batch norm stays well away from
  // zero and the epsilon has little weight.
  const auto mean = Uniform(kM, -0.2f, 0.2f, 9), var = Uniform(kM, 0.5f, 2.0f, 10);
  const auto add = Uniform(kM, -1, 1, 12), f2 = Uniform(kM * 9, -0.5f, 0.5f, 13);
  const auto b2 = Uniform(kM, -0.1f, 0.1f, 14), w = Uniform(kM * kClasses, -1, 1, 15);
  m.Weight<float>("f1", {kM, kC, 3, 3}, f1);
  m.Weight<float>("b1", {kM}, b1);
  m.Weight<float>("bn_scale", {kM}, scale);
  m.Weight<float>("bn_bias", {kM}, shift);
  m.Weight<float>("bn_mean", {kM}, mean);
  m.Weight<float>("bn_var", {kM}, var);
  m.Weight<float>("add", {kM}, add);
  m.Weight<float>("f2", {kM, 1, 3, 3}, f2);
  m.Weight<float>("b2", {kM}, b2);
  m.Weight<float>("w", {kM, kClasses}, w);
  for (const char* name : {"c1", "n1", "p1", "a1", "r1", "d1", "g1", "flat", "flat_shape", "fc",
                           "out"}) {
    m.Var(name, VarDataType::FP32);
  }
  const std::vector<int32_t> ones = {1, 1}, pad1 = {1, 1};
  // The relu is part of the convolution through with_act, not an op of its own, so the reference
  // has to clamp at zero before it normalizes.
  m.Op(0, Desc("conv2d")
              .In("Input", {"x"})
              .In("Filter", {"f1"})
              .In("Bias", {"b1"})
              .Out("Output", {"c1"})
              .Attr("strides", ones)
              .Attr("paddings", pad1)
              .Attr("dilations", ones)
              .Attr<int32_t>("groups", 1)
              .Attr("with_act", true)
              .Attr<std::string>("act_type", "relu"));
  // With is_test the fed Mean and Variance are used and no statistics are taken from the batch.
  // That is why the reference has no use for momentum, and why Y is the one output declared.
  m.Op(0, Desc("batch_norm")
              .In("X", {"c1"})
              .In("Scale", {"bn_scale"})
              .In("Bias", {"bn_bias"})
              .In("Mean", {"bn_mean"})
              .In("Variance", {"bn_var"})
              .Out("Y", {"n1"})
              .Attr("is_test", true)
              .Attr<float>("epsilon", 1e-5f)
              .Attr<float>("momentum", 0.9f)
              .Attr<std::string>("data_layout", "NCHW"));
  m.Op(0, Desc("pool2d")
              .In("X", {"n1"})
              .Out("Out", {"p1"})
              .Attr<std::string>("pooling_type", "max")
              .Attr("ksize", std::vector<int32_t>{2, 2})
              .Attr("global_pooling", false)
              .Attr("strides", std::vector<int32_t>{2, 2})
              .Attr("paddings", std::vector<int32_t>{0, 0}));
  // Axis 1 lines the [32] vector up with the channels of [1, 32, 4, 4], so one value is added to a
  // whole 4 x 4 plane.
  m.Op(0, Desc("elementwise_add")
              .In("X", {"p1"})
              .In("Y", {"add"})
              .Out("Out", {"a1"})
              .Attr<int32_t>("axis", 1));
  m.Op(0, Desc("relu6").In("X", {"a1"}).Out("Out", {"r1"}).Attr<float>("threshold", 6.0f));
  // Groups equals the channel count, so each filter of shape [1, 3, 3] sees one channel. The
  // filter tensor's second dimension is 1 for the same reason.
  m.Op(0, Desc("depthwise_conv2d")
              .In("Input", {"r1"})
              .In("Filter", {"f2"})
              .In("Bias", {"b2"})
              .Out("Output", {"d1"})
              .Attr("strides", std::vector<int32_t>{2, 2})
              .Attr("paddings", pad1)
              .Attr("dilations", ones)
              .Attr<int32_t>("groups", static_cast<int32_t>(kM)));
  // Global pooling averages the whole plane whatever ksize says: the reference divides by h2 * w2
  // = 4 and not by the 1 x 1 window given here.
  m.Op(0, Desc("pool2d")
              .In("X", {"d1"})
              .Out("Out", {"g1"})
              .Attr<std::string>("pooling_type", "avg")
              .Attr("ksize", std::vector<int32_t>{1, 1})
              .Attr("global_pooling", true)
              .Attr("strides", ones)
              .Attr("paddings", std::vector<int32_t>{0, 0}));
  // This drops the two axes of size 1 left by global pooling, so that mul gets a plain [1, 32]
  // matrix.
  m.Op(0, Desc("reshape2")
              .In("X", {"g1"})
              .Out("Out", {"flat"})
              .Out("XShape", {"flat_shape"})
              .Attr("shape", std::vector<int32_t>{1, static_cast<int32_t>(kM)}));
  m.Op(0, Desc("mul")
              .In("X", {"flat"})
              .In("Y", {"w"})
              .Out("Out", {"fc"})
              .Attr<int32_t>("x_num_col_dims", 1)
              .Attr<int32_t>("y_num_col_dims", 1));
  m.Op(0, Desc("softmax").In("X", {"fc"}).Out("Out", {"out"}).Attr<int32_t>("axis", -1));
  m.Output("out");
  auto predictor = m.Build();
  ASSERT_TRUE(predictor);

  const auto xf = Uniform(kC * kH * kW, -2, 2, 21);
  auto in = predictor->GetInput(0);
  in->Resize({1, kC, kH, kW});
  std::copy(xf.begin(), xf.end(), in->mutable_data<float>());
  predictor->Run();
  auto out = predictor->GetOutput(0);
  ASSERT_EQ(out->shape(), (std::vector<int64_t>{1, kClasses}));

  // The same chain in double.
  int64_t h1, w1, h2, w2;
  // The output sizes come back through h1 and w1, and the plane size and pooling sizes below are
  // derived from them, so this call has to come first.
  auto v = Conv3x3(std::vector<double>(xf.begin(), xf.end()), kC, kH, kW, f1, kM, 1, 1, b1, &h1,
                   &w1);
  const int64_t plane = h1 * w1;
  for (int64_t i = 0; i < kM * plane; ++i) {
    // The flat index finds its channel by whole planes: with a plane of 64, element 130 belongs to
    // channel 2.
    const int64_t c = i / plane;
    // Relu, normalization, scale and shift happen in one pass over v in place. Epsilon is added to
    // the variance under the root, as the op's attribute of 1e-5 asks, and the scale is applied
    // before the shift.
    v[i] = (std::max(v[i], 0.0) - mean[c]) / std::sqrt(double(var[c]) + 1e-5) * scale[c] +
           shift[c];
  }
  // A 2 x 2 window with stride 2 and no padding halves each side, 8 to 4, and the windows do not
  // overlap.
  const int64_t hp = h1 / 2, wp = w1 / 2;
  std::vector<double> pooled;
  for (int64_t c = 0; c < kM; ++c)
    for (int64_t y = 0; y < hp; ++y)
      for (int64_t x = 0; x < wp; ++x) {
        // Batch norm can leave a whole window negative, so the search starts at minus infinity; a
        // start at 0 would hide such a maximum.
        double best = -INFINITY;
        for (int dy = 0; dy < 2; ++dy)
          for (int dx = 0; dx < 2; ++dx)
            best = std::max(best, v[c * plane + (2 * y + dy) * w1 + 2 * x + dx]);
        // Three ops are folded here in graph order: the window's maximum, the channel's added
        // value, then the clamp to [0, 6].
        pooled.push_back(std::min(6.0, std::max(0.0, best + add[c])));
      }
  // Passing kM as channels, filters and groups makes the helper depthwise, and the stride of 2
  // turns each 4 x 4 plane into 2 x 2.
  const auto d = Conv3x3(pooled, kM, hp, wp, f2, kM, kM, 2, b2, &h2, &w2);
  std::vector<double> g(kM, 0.0), logits(kClasses, 0.0);
  for (int64_t c = 0; c < kM; ++c) {
    for (int64_t i = 0; i < h2 * w2; ++i) g[c] += d[c * h2 * w2 + i];
    g[c] /= static_cast<double>(h2 * w2);
  }
  for (int64_t j = 0; j < kClasses; ++j)
    for (int64_t c = 0; c < kM; ++c) logits[j] += g[c] * w[c * kClasses + j];
  // Subtracting the largest logit leaves the ratios unchanged and keeps the exponentials at or
  // below 1, so they cannot overflow. Logits 2 and 1 become exp(0) = 1 and exp(-1) = 0.368, and
  // the first class gets 1 / 1.368 = 0.731.
  const double top = *std::max_element(logits.begin(), logits.end());
  double sum = 0;
  for (double l : logits) sum += std::exp(l - top);
  for (int64_t j = 0; j < kClasses; ++j) {
    const double ref = std::exp(logits[j] - top) / sum;
    // The bound is ten times that of the shorter tests, leaving room for float rounding gathered
    // over the whole chain.
    EXPECT_NEAR(out->data<float>()[j], ref, 1e-4 * (1 + std::fabs(ref))) << "class " << j;
  }
}

// An image smaller than the filter has an output of no rows or columns:
// the convolutions and the pooling after them run, computing nothing.
TEST(X86ModelsTest, ImageSmallerThanTheFilterGivesEmptyOutputs) {
  Blocks m(1);
  m.Input("x", VarDataType::FP32);
  m.Weight<float>("f1", {4, 3, 3, 3}, Uniform(4 * 3 * 9, -0.5f, 0.5f, 31));
  m.Weight<float>("f2", {4, 1, 3, 3}, Uniform(4 * 9, -0.5f, 0.5f, 32));
  for (const char* name : {"c1", "d1", "out"}) m.Var(name, VarDataType::FP32);
  const std::vector<int32_t> ones = {1, 1};
  // Without padding a 3 x 3 filter does not fit the 2 x 2 image at all, so c1 already has no rows
  // or columns. No Bias is given to either convolution here.
  m.Op(0, Desc("conv2d")
              .In("Input", {"x"})
              .In("Filter", {"f1"})
              .Out("Output", {"c1"})
              .Attr("strides", ones)
              .Attr("paddings", std::vector<int32_t>{0, 0})
              .Attr("dilations", ones)
              .Attr<int32_t>("groups", 1));
  // Padding of 1 on both sides widens the empty plane to 2, still less than the filter's 3, so the
  // output stays empty. The fused relu sends the activation through the empty case as well.
  m.Op(0, Desc("depthwise_conv2d")
              .In("Input", {"c1"})
              .In("Filter", {"f2"})
              .Out("Output", {"d1"})
              .Attr("strides", ones)
              .Attr("paddings", ones)
              .Attr("dilations", ones)
              .Attr<int32_t>("groups", 4)
              .Attr("with_act", true)
              .Attr<std::string>("act_type", "relu"));
  m.Op(0, Desc("pool2d")
              .In("X", {"d1"})
              .Out("Out", {"out"})
              .Attr<std::string>("pooling_type", "max")
              .Attr("ksize", std::vector<int32_t>{2, 2})
              .Attr("global_pooling", false)
              .Attr("strides", std::vector<int32_t>{2, 2})
              .Attr("paddings", std::vector<int32_t>{0, 0}));
  m.Output("out");
  auto predictor = m.Build();
  ASSERT_TRUE(predictor);
  auto in = predictor->GetInput(0);
  in->Resize({1, 3, 2, 2});
  const auto xf = Uniform(12, -1, 1, 33);
  std::copy(xf.begin(), xf.end(), in->mutable_data<float>());
  // (2 - 3) / 1 + 1 = 0; (0 + 2 - 3) / 1 + 1 = 0; (0 - 2) / 2 + 1 = 0.
  for (int run = 0; run < 2; ++run) {
    // The second pass goes through the same predictor with its tensors already shaped by the
    // first, so the empty case must also hold on reuse.
    predictor->Run();
    // Batch and channel counts survive while both spatial sizes are 0. With no elements to
    // compare, the shape is the whole check.
    EXPECT_EQ(predictor->GetOutput(0)->shape(), (std::vector<int64_t>{1, 4, 0, 0}));
  }
}

// Here the half floats are followed by ops that reorder and reduce, so the reference has to map
// each output position back to its place in x.
TEST(X86ModelsTest, HalfTripTransposeReduceMeanAndInferenceDropout) {
  Blocks m(1);
  m.Input("x", VarDataType::FP32);
  for (const char* name : {"s", "f", "t", "t_shape", "r", "out"}) m.Var(name, VarDataType::FP32);
  m.Var("h", VarDataType::FP16);
  // With bias_after_scale false the bias is added first: 1.5 * (x - 0.25), so x = 1 gives 1.125
  // where the other order would give 1.25.
  m.Op(0, Desc("scale")
              .In("X", {"x"})
              .Out("Out", {"s"})
              .Attr<float>("scale", 1.5f)
              .Attr<float>("bias", -0.25f)
              .Attr("bias_after_scale", false));
  m.Op(0, Desc("cast")
              .In("X", {"s"})
              .Out("Out", {"h"})
              .Attr<int32_t>("in_dtype", 5)
              .Attr<int32_t>("out_dtype", 4));
  m.Op(0, Desc("cast")
              .In("X", {"h"})
              .Out("Out", {"f"})
              .Attr<int32_t>("in_dtype", 4)
              .Attr<int32_t>("out_dtype", 5));
  // Output axis i takes input axis axis[i]: depth moves to the front and the columns become the
  // last axis, which is the one averaged next.
  m.Op(0, Desc("transpose2")
              .In("X", {"f"})
              .Out("Out", {"t"})
              .Out("XShape", {"t_shape"})
              .Attr("axis", std::vector<int32_t>{2, 0, 1}));
  // Without keep_dim the reduced axis vanishes, leaving [4, 2] and not [4, 2, 1].
  m.Op(0, Desc("reduce_mean")
              .In("X", {"t"})
              .Out("Out", {"r"})
              .Attr("dim", std::vector<int32_t>{-1})
              .Attr("keep_dim", false)
              .Attr("reduce_all", false));
  // At inference no random mask is drawn. With no dropout_implementation attribute set, the
  // expected result is the input times 1 - 0.25 = 0.75, not the input unchanged.
  m.Op(0, Desc("dropout")
              .In("X", {"r"})
              .Out("Out", {"out"})
              .Attr<float>("dropout_prob", 0.25f)
              .Attr("is_test", true)
              .Attr("fix_seed", false)
              .Attr<int32_t>("seed", 0));
  m.Output("out");
  auto predictor = m.Build();
  ASSERT_TRUE(predictor);

  const auto x = Uniform(kRows * kCols * kDepth, -4, 4, 31);
  auto in = predictor->GetInput(0);
  in->Resize({kRows, kCols, kDepth});
  std::copy(x.begin(), x.end(), in->mutable_data<float>());
  predictor->Run();
  auto out = predictor->GetOutput(0);
  // [2, 3, 4] → transpose {2, 0, 1} → [4, 2, 3] → mean over the last axis.
  ASSERT_EQ(out->shape(), (std::vector<int64_t>{kDepth, kRows}));
  for (int64_t d = 0; d < kDepth; ++d)
    for (int64_t r = 0; r < kRows; ++r) {
      double sum = 0;
      for (int64_t c = 0; c < kCols; ++c) {
        // x is still in its original [row, column, depth] order, while the output is indexed
        // [depth, row]. Truncation is applied to each element before the sum, because the graph
        // casts before it averages.
        sum += TruncatedToHalf(1.5 * (x[(r * kCols + c) * kDepth + d] - 0.25));
      }
      // The division by kCols is the mean and the 0.75 is the inference scaling of dropout.
      const double ref = sum / kCols * 0.75;
      EXPECT_NEAR(out->data<float>()[d * kRows + r], ref, 1e-5 * (1 + std::fabs(ref)))
          << d << "," << r;
    }
}

}  // namespace
}  // namespace varsok::lite

namespace varsok::lite {
namespace {

// matmul with a shared [4, 5] weight and with a weight per batch, the
// second transposed and scaled, both off one [2, 3, 4] input.
TEST(X86ModelsTest, MatMulSharedAndBatchedWeights) {
  Blocks m(1);
  m.Input("x", VarDataType::FP32);
  // wb holds one [5, 4] matrix for each of the two batches; its transpose is the [4, 5] shape that
  // x's rows of 4 need.
  const auto w = Uniform(4 * 5, -1, 1, 21), wb = Uniform(2 * 5 * 4, -1, 1, 22);
  m.Weight<float>("w", {4, 5}, w);
  m.Weight<float>("wb", {2, 5, 4}, wb);
  for (const char* name : {"shared", "batched"}) m.Var(name, VarDataType::FP32);
  // Pinned to the x86 kernel: this binary also holds a host reference one.
  const auto on_x86 = [](general::OpDesc* op) {
    op->SetAttr<std::string>(
        kKernelTypeAttr,
        KernelBase::SerializeKernelType(
            "matmul", "def", Place(TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW)));
  };
  // The [4, 5] weight has no batch axis, so both [3, 4] batches of x are multiplied by the same
  // matrix, giving [2, 3, 5].
  on_x86(m.Op(0, Desc("matmul")
              .In("X", {"x"})
              .In("Y", {"w"})
              .Out("Out", {"shared"})
              .Attr("transpose_X", false)
              .Attr("transpose_Y", false)
              .Attr<float>("alpha", 1.0f)));
  // Y is stored as [5, 4] per batch and read transposed, and alpha halves the product; the
  // reference does this with swapped indices and the final t *= 0.5.
  on_x86(m.Op(0, Desc("matmul")
              .In("X", {"x"})
              .In("Y", {"wb"})
              .Out("Out", {"batched"})
              .Attr("transpose_X", false)
              .Attr("transpose_Y", true)
              .Attr<float>("alpha", 0.5f)));
  // The order of the Output calls fixes the indices used below: 0 is shared and 1 is batched.
  m.Output("shared");
  m.Output("batched");
  auto predictor = m.Build();
  ASSERT_TRUE(predictor);
  const auto x = Uniform(2 * 3 * 4, -2, 2, 23);
  auto in = predictor->GetInput(0);
  in->Resize({2, 3, 4});
  std::copy(x.begin(), x.end(), in->mutable_data<float>());
  predictor->Run();
  auto shared = predictor->GetOutput(0), batched = predictor->GetOutput(1);
  ASSERT_EQ(shared->shape(), (std::vector<int64_t>{2, 3, 5}));
  ASSERT_EQ(batched->shape(), (std::vector<int64_t>{2, 3, 5}));
  for (int64_t b = 0; b < 2; ++b) {
    for (int64_t i = 0; i < 3; ++i) {
      for (int64_t j = 0; j < 5; ++j) {
        double s = 0, t = 0;
        for (int64_t k = 0; k < 4; ++k) {
          const double a = x[(b * 3 + i) * 4 + k];
          // The plain weight is stepped by its row k with a stride of 5.
          s += a * w[k * 5 + j];
          // The transposed weight swaps the roles: j picks the stored row, k moves along its 4
          // entries, and b skips whole 5 x 4 matrices.
          t += a * wb[(b * 5 + j) * 4 + k];
        }
        t *= 0.5;
        const int64_t at = (b * 3 + i) * 5 + j;
        EXPECT_NEAR(shared->data<float>()[at], s, 1e-5 * (1 + std::fabs(s)));
        EXPECT_NEAR(batched->data<float>()[at], t, 1e-5 * (1 + std::fabs(t)));
      }
    }
  }
}

}  // namespace
}  // namespace varsok::lite

namespace varsok::lite {
namespace {

// Half-pixel bilinear sized by OutSize, nearest by SizeTensor and by Scale,
// off one [1, 2, 3, 4] input.
TEST(X86ModelsTest, ResizesSizedByEachSource) {
  // Each op gets its output size from a different kind of input and carries no size attribute, so
  // the shapes checked below show that the right source was read.
  Blocks m(1);
  m.Input("x", VarDataType::FP32);
  // Height comes first: the output is 6 rows by 8 columns, twice the 3 x 4 input on both axes.
  m.Weight<int32_t>("out_size", {2}, {6, 8});
  m.Weight<int32_t>("h", {1}, {5});
  m.Weight<int32_t>("w", {1}, {7});
  m.Weight<float>("scale", {1}, {2.0f});
  for (const char* name : {"bilinear", "by_size", "by_scale"}) m.Var(name, VarDataType::FP32);
  m.Op(0, Desc("bilinear_interp")
              .In("X", {"x"})
              .In("OutSize", {"out_size"})
              .Out("Out", {"bilinear"})
              .Attr("align_corners", false)
              .Attr<int32_t>("align_mode", 0)
              .Attr<std::string>("interp_method", "bilinear"));
  // SizeTensor takes one single-element tensor per axis, height then width, so swapping the names
  // would give 7 x 5. Neither 5 nor 7 is a multiple of the input size, so the picks are uneven.
  m.Op(0, Desc("nearest_interp")
              .In("X", {"x"})
              .In("SizeTensor", {"h", "w"})
              .Out("Out", {"by_size"})
              .Attr("align_corners", true)
              .Attr<std::string>("interp_method", "nearest"));
  // One scale value serves both axes: 3 x 4 becomes 6 x 8.
  m.Op(0, Desc("nearest_interp")
              .In("X", {"x"})
              .In("Scale", {"scale"})
              .Out("Out", {"by_scale"})
              .Attr("align_corners", false)
              .Attr<std::string>("interp_method", "nearest"));
  m.Output("bilinear");
  m.Output("by_size");
  m.Output("by_scale");
  auto predictor = m.Build();
  ASSERT_TRUE(predictor);
  const int in_h = 3, in_w = 4;
  const auto x = Uniform(2 * in_h * in_w, -2, 2, 31);
  auto in = predictor->GetInput(0);
  in->Resize({1, 2, in_h, in_w});
  std::copy(x.begin(), x.end(), in->mutable_data<float>());
  predictor->Run();

  // Half-pixel source coordinate, clamped at 0, with its two taps.
  const auto tap = [](int k, int in, int out, int* i0, int* i1, double* d) {
    // For 3 rows resized to 6, k = 0 gives 0.5 * 3 / 6 - 0.5 = -0.25, clamped to 0. At the far end
    // k = 5 gives 2.25, so i0 is 2, i1 is held at row 2 and d is 0.25; both taps read the same row
    // and the weights still add up to 1.
    const double s = std::max((k + 0.5) * in / out - 0.5, 0.0);
    *i0 = static_cast<int>(s);
    *i1 = std::min(*i0 + 1, in - 1);
    *d = s - *i0;
  };
  auto bilinear = predictor->GetOutput(0);
  ASSERT_EQ(bilinear->shape(), (std::vector<int64_t>{1, 2, 6, 8}));
  for (int p = 0; p < 2; ++p) {
    const float* s = x.data() + p * in_h * in_w;
    for (int k = 0; k < 6; ++k) {
      int y0, y1;
      double dy;
      tap(k, in_h, 6, &y0, &y1, &dy);
      for (int l = 0; l < 8; ++l) {
        int x0, x1;
        double dx;
        tap(l, in_w, 8, &x0, &x1, &dx);
        // The columns are blended within each of the two rows first, then the rows by dy.
        const double want = (1 - dy) * ((1 - dx) * s[y0 * in_w + x0] + dx * s[y0 * in_w + x1]) +
                            dy * ((1 - dx) * s[y1 * in_w + x0] + dx * s[y1 * in_w + x1]);
        EXPECT_NEAR(bilinear->data<float>()[(p * 6 + k) * 8 + l], want, 1e-5);
      }
    }
  }
  // The first number is the output index, in the order of the Output calls above; 0 is the
  // bilinear result, already checked.
  const struct {
    int index, out_h, out_w;
    bool align_corners;
  } nearest[] = {{1, 5, 7, true}, {2, 6, 8, false}};
  for (const auto& c : nearest) {
    auto out = predictor->GetOutput(c.index);
    ASSERT_EQ(out->shape(), (std::vector<int64_t>{1, 2, c.out_h, c.out_w}));
    const auto pick = [&](int k, int in, int size) {
      // With aligned corners the end points map onto each other and the position is rounded half
      // up: for 3 rows to 5, k = 1 gives 0.5 + 0.5 = 1 and picks row 1. This needs a size above 1.
      // Otherwise the position is cut down: for 3 to 6, k = 5 gives 2.5 and picks row 2.
      return c.align_corners ? static_cast<int>(k * double(in - 1) / (size - 1) + 0.5)
                             : static_cast<int>(k * double(in) / size);
    };
    for (int p = 0; p < 2; ++p) {
      for (int k = 0; k < c.out_h; ++k) {
        for (int l = 0; l < c.out_w; ++l) {
          // Nearest copies input values without arithmetic, so the comparison is exact.
          EXPECT_EQ(out->data<float>()[(p * c.out_h + k) * c.out_w + l],
                    x[(p * in_h + pick(k, in_h, c.out_h)) * in_w + pick(l, in_w, c.out_w)]);
        }
      }
    }
  }
}

}  // namespace
}  // namespace varsok::lite

namespace varsok::lite {
namespace {

// layer_norm with Scale and Bias over the last two dimensions, and without
// either over the last one, off one [2, 3, 4] input.
TEST(X86ModelsTest, LayerNormWithAndWithoutScaleAndBias) {
  Blocks m(1);
  m.Input("x", VarDataType::FP32);
  // Scale and Bias have 3 * 4 = 12 entries, one for each position within a normalized group; both
  // groups of the first op share them.
  const auto scale = Uniform(12, 0.5f, 2, 41), bias = Uniform(12, -1, 1, 42);
  m.Weight<float>("scale", {12}, scale);
  m.Weight<float>("bias", {12}, bias);
  for (const char* name : {"full", "full_mean", "full_var", "plain", "plain_mean", "plain_var"}) {
    m.Var(name, VarDataType::FP32);
  }
  // Pinned to the x86 kernel: this binary also holds a host reference one.
  const auto on_x86 = [](general::OpDesc* op) {
    op->SetAttr<std::string>(
        kKernelTypeAttr,
        KernelBase::SerializeKernelType("layer_norm", "def",
                                        Place(TargetType::kX86, PrecisionType::kFloat,
                                              DataLayoutType::kNCHW)));
  };
  // begin_norm_axis = 1 normalizes over the last two axes together: 2 groups of 12 values, with
  // one mean and one variance per group.
  on_x86(m.Op(0, Desc("layer_norm")
                     .In("X", {"x"})
                     .In("Scale", {"scale"})
                     .In("Bias", {"bias"})
                     .Out("Y", {"full"})
                     .Out("Mean", {"full_mean"})
                     .Out("Variance", {"full_var"})
                     .Attr<int32_t>("begin_norm_axis", 1)
                     .Attr<float>("epsilon", 1e-5f)));
  // begin_norm_axis = 2 gives 2 * 3 = 6 groups of 4 values. The larger epsilon lets the test tell
  // the two ops' attributes apart.
  on_x86(m.Op(0, Desc("layer_norm")
                     .In("X", {"x"})
                     .Out("Y", {"plain"})
                     .Out("Mean", {"plain_mean"})
                     .Out("Variance", {"plain_var"})
                     .Attr<int32_t>("begin_norm_axis", 2)
                     .Attr<float>("epsilon", 1e-3f)));
  // One statistic of each op is fetched, the mean of the first and the variance of the second. The
  // list order gives the indices 0 to 3 that the cases below rely on.
  for (const char* name : {"full", "full_mean", "plain", "plain_var"}) m.Output(name);
  auto predictor = m.Build();
  ASSERT_TRUE(predictor);
  const auto x = Uniform(24, -3, 3, 43);
  auto in = predictor->GetInput(0);
  in->Resize({2, 3, 4});
  std::copy(x.begin(), x.end(), in->mutable_data<float>());
  predictor->Run();
  // y and stat are output indices; left is the number of groups and right the values in each, so
  // left * right is 24 in both cases.
  const struct {
    int y, stat;
    bool stat_is_mean;
    int64_t left, right;
    double epsilon;
    bool affine;
  } cases[] = {{0, 1, true, 2, 12, 1e-5, true}, {2, 3, false, 6, 4, 1e-3, false}};
  for (const auto& c : cases) {
    auto y = predictor->GetOutput(c.y), stat = predictor->GetOutput(c.stat);
    ASSERT_EQ(y->shape(), (std::vector<int64_t>{2, 3, 4}));
    ASSERT_EQ(stat->shape(), (std::vector<int64_t>{c.left}));
    for (int64_t i = 0; i < c.left; ++i) {
      double mean = 0, var = 0;
      for (int64_t j = 0; j < c.right; ++j) mean += x[i * c.right + j];
      mean /= static_cast<double>(c.right);
      // This is the population variance, divided by the group size and not by one less. Values 1
      // and 3 give a mean of 2 and a variance of 1.
      for (int64_t j = 0; j < c.right; ++j) var += std::pow(x[i * c.right + j] - mean, 2);
      var /= static_cast<double>(c.right);
      // The fetched variance is compared before epsilon is added; epsilon enters under the root of
      // the normalization alone.
      EXPECT_NEAR(stat->data<float>()[i], c.stat_is_mean ? mean : var, 1e-5);
      for (int64_t j = 0; j < c.right; ++j) {
        double want = (x[i * c.right + j] - mean) / std::sqrt(var + c.epsilon);
        // The index is j, the place within the group, and the scale is applied before the bias.
        if (c.affine) want = want * scale[j] + bias[j];
        EXPECT_NEAR(y->data<float>()[i * c.right + j], want, 1e-4 * (1 + std::fabs(want)));
      }
    }
  }
}

}  // namespace
}  // namespace varsok::lite

namespace varsok::lite {
namespace {

// "gru" over sequences of lengths 3 and 1, with H0 and Bias, both ways,
// on the plain and the packed step paths.
TEST(X86ModelsTest, GruBothWaysOnBothStepPaths) {
  constexpr int64_t kFrame = 9;
  const auto w = Uniform(kFrame * 3 * kFrame, -0.5f, 0.5f, 51);
  const auto b = Uniform(3 * kFrame, -0.5f, 0.5f, 52);
  const auto h0 = Uniform(2 * kFrame, -1, 1, 53);
  const auto x = Uniform(4 * 3 * kFrame, -1.5f, 1.5f, 54);
  // The offsets mark rows 0 to 2 as the first sequence and row 3 as the second. H0 accordingly has
  // two rows, one per sequence.
  const lite_api::LoD lod = {{0, 3, 4}};
  // Keeps the forward result of the single-threaded pass. The thread loop is the outer one and
  // starts at 1, so this is filled before the pass with 4 threads compares against it.
  std::vector<float> first;
  for (int32_t threads : {1, 4}) {
    for (bool reverse : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "threads " << threads << " reverse " << reverse);
      // The model is rebuilt for each combination because is_reverse is stored in the op and
      // cannot be changed on a built predictor here.
      Blocks m(1);
      m.Input("x", VarDataType::FP32);
      m.Weight<float>("w", {kFrame, 3 * kFrame}, w);
      m.Weight<float>("b", {1, 3 * kFrame}, b);
      m.Weight<float>("h0", {2, kFrame}, h0);
      for (const char* name : {"gate", "reset", "batch_hidden", "hidden"}) {
        m.Var(name, VarDataType::FP32);
      }
      auto* op = m.Op(0, Desc("gru")
                             .In("Input", {"x"})
                             .In("H0", {"h0"})
                             .In("Weight", {"w"})
                             .In("Bias", {"b"})
                             .Out("BatchGate", {"gate"})
                             .Out("BatchResetHiddenPrev", {"reset"})
                             .Out("BatchHidden", {"batch_hidden"})
                             .Out("Hidden", {"hidden"})
                             .Attr<std::string>("gate_activation", "sigmoid")
                             .Attr<std::string>("activation", "tanh")
                             .Attr("is_reverse", reverse)
                             .Attr("origin_mode", false));
      op->SetAttr<std::string>(
          kKernelTypeAttr,
          KernelBase::SerializeKernelType(
              "gru", "def",
              Place(TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW)));
      m.Output("hidden");
      auto predictor = m.Build();
      ASSERT_TRUE(predictor);
      auto in = predictor->GetInput(0);
      in->Resize({4, 3 * kFrame});
      std::copy(x.begin(), x.end(), in->mutable_data<float>());
      // The sequence bounds travel with the input tensor and not with the model, so they must be
      // set before Run.
      in->SetLoD(lod);
      // The thread count is a setting outside the predictor. It is raised just for this Run and
      // put back to 1 before any check can leave the test early, so later tests do not inherit it.
      varsok_num_threads = threads;
      predictor->Run();
      varsok_num_threads = 1;
      auto out = predictor->GetOutput(0);
      ASSERT_EQ(out->shape(), (std::vector<int64_t>{4, kFrame}));
      EXPECT_EQ(out->lod(), lod);
      // The case repeats the op's setup by position: offsets, frame size, direction, and two flags
      // that are true here, where H0 and Bias are fed, and false in the pooling test, where
      // neither is. A change to the op's attributes has to be made here too.
      const kernels::x86::testing::GruCase c{{0, 3, 4}, kFrame, reverse, true, true,
                                             false,       "sigmoid", "tanh"};
      const auto want = kernels::x86::testing::GruReference(c, x, w, b, h0);
      const std::vector<float> got(out->data<float>(), out->data<float>() + 4 * kFrame);
      for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 2e-5) << i;
      // The two step paths agree within 1e-5.
      if (!reverse && threads == 1) first = got;
      if (!reverse && threads == 4) {
        for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], first[i], 1e-5) << i;
      }
    }
  }
}

}  // namespace
}  // namespace varsok::lite

namespace varsok::lite {
namespace {

// Embedded ids (one the padding id) through "gru" without H0 into
// "sequence_pool" "SUM" and "SQRT", all on x86.
TEST(X86ModelsTest, LookupGruIntoSequencePools) {
  constexpr int64_t kFrame = 8, kVocab = 6, kPadding = 2;
  const auto w = Uniform(kFrame * 3 * kFrame, -0.5f, 0.5f, 61);
  const auto emb = Uniform(kVocab * 3 * kFrame, -1.5f, 1.5f, 62);
  const std::vector<int64_t> ids = {1, 2, 5, 0};
  // The embedding is rebuilt by hand, because the reference GRU takes vectors and not ids.
  std::vector<float> x;
  for (int64_t id : ids) {
    for (int64_t j = 0; j < 3 * kFrame; ++j) {
      // Row 2 of emb holds random non-zero values, yet the padding id must yield zeros. A lookup
      // that ignored padding_idx would feed the second step of the first sequence wrongly and
      // change its hidden states from there on.
      x.push_back(id == kPadding ? 0.0f : emb[id * 3 * kFrame + j]);
    }
  }
  Blocks m(1);
  m.Input("ids", VarDataType::INT64);
  m.Weight<float>("emb", {kVocab, 3 * kFrame}, emb);
  m.Weight<float>("w", {kFrame, 3 * kFrame}, w);
  for (const char* name :
       {"x", "gate", "reset", "batch_hidden", "hidden", "sum", "sqrt", "sum_at", "sqrt_at"}) {
    m.Var(name, VarDataType::FP32);
  }
  OnX86(m.Op(0, Desc("lookup_table_v2")
                     .In("W", {"emb"})
                     .In("Ids", {"ids"})
                     .Out("Out", {"x"})
                     .Attr<int64_t>("padding_idx", kPadding)),
         "lookup_table_v2");
  // H0 and Bias are named with empty argument lists, so the op has to run without an initial state
  // and without a bias.
  OnX86(m.Op(0, Desc("gru")
                     .In("Input", {"x"})
                     .In("H0", {})
                     .In("Weight", {"w"})
                     .In("Bias", {})
                     .Out("BatchGate", {"gate"})
                     .Out("BatchResetHiddenPrev", {"reset"})
                     .Out("BatchHidden", {"batch_hidden"})
                     .Out("Hidden", {"hidden"})
                     .Attr<std::string>("gate_activation", "sigmoid")
                     .Attr<std::string>("activation", "tanh")
                     .Attr("is_reverse", false)),
         "gru");
  // Both poolings read the same hidden tensor and differ in pooltype and output names; the
  // MaxIndex output gets a variable of its own in each.
  for (const char* type : {"SUM", "SQRT"}) {
    const std::string out = type == std::string("SUM") ? "sum" : "sqrt";
    OnX86(m.Op(0, Desc("sequence_pool")
                       .In("X", {"hidden"})
                       .Out("Out", {out})
                       .Out("MaxIndex", {out + "_at"})
                       .Attr<std::string>("pooltype", type)),
           "sequence_pool");
  }
  m.Output("sum");
  m.Output("sqrt");
  std::shared_ptr<lite_api::VarsokPredictor> predictor;
  ASSERT_NO_THROW(predictor = m.Build());
  ASSERT_TRUE(predictor);
  auto in = predictor->GetInput(0);
  in->Resize({4});
  std::copy(ids.begin(), ids.end(), in->mutable_data<int64_t>());
  // Bounds are set on the ids alone. They have to pass through the lookup and the GRU for the
  // pooling to produce one row per sequence.
  in->SetLoD({{0, 3, 4}});
  ASSERT_NO_THROW(predictor->Run());
  const kernels::x86::testing::GruCase c{{0, 3, 4}, kFrame, false, false, false,
                                         false,     "sigmoid", "tanh"};
  const auto hidden = kernels::x86::testing::GruReference(c, x, w, {}, {});
  for (int which = 0; which < 2; ++which) {
    auto out = predictor->GetOutput(which);
    ASSERT_EQ(out->shape(), (std::vector<int64_t>{2, kFrame}));
    for (int s = 0; s < 2; ++s) {
      // The bounds are those of the offsets {0, 3, 4}: three rows from 0, then one row from 3.
      const int lo = s == 0 ? 0 : 3, len = s == 0 ? 3 : 1;
      for (int64_t j = 0; j < kFrame; ++j) {
        double sum = 0;
        for (int r = lo; r < lo + len; ++r) sum += hidden[r * kFrame + j];
        // SQRT divides the sum by the root of the length: by 1.732 for three rows and by 1 for the
        // single row, where both poolings agree.
        const double want = which == 0 ? sum : sum / std::sqrt(double(len));
        EXPECT_NEAR(out->data<float>()[s * kFrame + j], want, 2e-5) << which << " " << s;
      }
    }
  }
}


// Text matching: the match matrices of two fed sequence batches, a 3 × 3
// convolution over them, and top-k averages of every row, against double
// loops over the same definitions.
TEST(X86ModelsTest, MatchMatrixIntoVarConvIntoTopkPooling) {
  constexpr int64_t kIn = 2, kT = 2, kOut = 2, kK = 3;
  // Offsets, not lengths: x holds sequences of 2 and 3 rows, y of 3 and 1. Sequence i of x is
  // matched with sequence i of y, so the pairs form matrices of 2 x 3 and 3 x 1.
  const std::vector<uint64_t> xl = {0, 2, 5}, yl = {0, 3, 4};
  const auto xs = Uniform(5 * kIn, -1, 1, 71), ys = Uniform(4 * kIn, -1, 1, 72);
  const auto w = Uniform(kIn * kT * kIn, -1, 1, 73);
  const auto cw = Uniform(kOut * kT * kK * kK, -0.5f, 0.5f, 74);
  const std::vector<int32_t> topks = {1, 2};
  Blocks m(1);
  m.Input("x", VarDataType::FP32);
  m.Input("y", VarDataType::FP32);
  m.Weight<float>("w", {kIn, kT, kIn}, w);
  // A filter is stored as one flat row per output channel: 2 input channels times 9 taps makes 18
  // values.
  m.Weight<float>("cw", {kOut, kT * kK * kK}, cw);
  for (const char* name : {"mm", "tmp", "conv", "col", "pool", "pos"}) {
    m.Var(name, VarDataType::FP32);
  }
  OnX86(m.Op(0, Desc("match_matrix_tensor")
                     .In("X", {"x"})
                     .In("Y", {"y"})
                     .In("W", {"w"})
                     .Out("Out", {"mm"})
                     .Out("Tmp", {"tmp"})
                     .Attr<int32_t>("dim_t", kT)),
         "match_matrix_tensor");
  // ROW and COLUMN pass the original batches again for their sequence bounds, which give each
  // match matrix its height and width. With stride 1 the reference keeps those sizes.
  OnX86(m.Op(0, Desc("var_conv_2d")
                     .In("X", {"mm"})
                     .In("ROW", {"x"})
                     .In("COLUMN", {"y"})
                     .In("W", {"cw"})
                     .Out("Out", {"conv"})
                     .Out("Col", {"col"})
                     .Attr<int32_t>("InputChannel", kT)
                     .Attr<int32_t>("OutputChannel", kOut)
                     .Attr<int32_t>("KernelH", kK)
                     .Attr<int32_t>("KernelW", kK)
                     .Attr<int32_t>("StrideH", 1)
                     .Attr<int32_t>("StrideW", 1)),
         "var_conv_2d");
  // The top-k lists are taken along the columns, so each row of x gives one average per channel
  // and per entry of topks.
  OnX86(m.Op(0, Desc("sequence_topk_avg_pooling")
                     .In("X", {"conv"})
                     .In("ROW", {"x"})
                     .In("COLUMN", {"y"})
                     .Out("Out", {"pool"})
                     .Out("pos", {"pos"})
                     .Attr<int32_t>("channel_num", kOut)
                     .Attr<std::vector<int32_t>>("topks", topks)),
         "sequence_topk_avg_pooling");
  m.Output("pool");
  std::shared_ptr<lite_api::VarsokPredictor> predictor;
  ASSERT_NO_THROW(predictor = m.Build());
  ASSERT_TRUE(predictor);
  auto x = predictor->GetInput(0);
  x->Resize({5, kIn});
  std::copy(xs.begin(), xs.end(), x->mutable_data<float>());
  x->SetLoD({xl});
  auto y = predictor->GetInput(1);
  y->Resize({4, kIn});
  std::copy(ys.begin(), ys.end(), y->mutable_data<float>());
  y->SetLoD({yl});
  ASSERT_NO_THROW(predictor->Run());

  auto pool = predictor->GetOutput(0);
  // One output row for each of the 5 rows of x, with 2 channels times 2 top-k values = 4 columns.
  ASSERT_EQ(pool->shape(), (std::vector<int64_t>{5, kOut * 2}));
  for (int i = 0; i < 2; ++i) {
    const int h = static_cast<int>(xl[i + 1] - xl[i]), wd = static_cast<int>(yl[i + 1] - yl[i]);
    // Match matrix (t, r, c) of this pair, then the centred convolution.
    const auto mm = [&](int t, int r, int c) {
      double s = 0;
      for (int a = 0; a < kIn; ++a) {
        for (int b = 0; b < kIn; ++b) {
          // Entry (t, r, c) is the bilinear form of row r of x and row c of y with slice t of w.
          // The slice index lies between the two vector axes, hence (a * kT + t) * kIn + b.
          s += double{xs[(xl[i] + r) * kIn + a]} * w[(a * kT + t) * kIn + b] *
               ys[(yl[i] + c) * kIn + b];
        }
      }
      return s;
    };
    for (int oc = 0; oc < kOut; ++oc) {
      for (int r = 0; r < h; ++r) {
        std::vector<double> row(wd);
        for (int c = 0; c < wd; ++c) {
          for (int z = 0; z < kT; ++z) {
            for (int ky = 0; ky < kK; ++ky) {
              for (int kx = 0; kx < kK; ++kx) {
                const int iy = r - 1 + ky, ix = c - 1 + kx;
                // Taps beyond this pair's own matrix count as zero. The limits are h and wd of the
                // pair, so values of the neighbouring pair must not leak in, though all pairs
                // share one batch.
                if (iy < 0 || iy >= h || ix < 0 || ix >= wd) continue;
                row[c] += double{cw[oc * kT * kK * kK + (z * kK + ky) * kK + kx]} * mm(z, iy, ix);
              }
            }
          }
        }
        // Sorting in descending order puts the k largest values first, so the sum below reads just
        // the front of the row.
        std::sort(row.begin(), row.end(), std::greater<double>());
        for (size_t t = 0; t < topks.size(); ++t) {
          double sum = 0;
          // A row can be shorter than k: the second pair has a single column, and the sum stops
          // there for top-2.
          for (int k = 0; k < topks[t] && k < wd; ++k) sum += row[k];
          // The divisor is k itself and not the number of values found, so a one-column row
          // holding 0.4 gives 0.4 for top-1 and 0.4 / 2 = 0.2 for top-2.
          const double want = sum / topks[t];
          // Within an output row the channel comes before the top-k entry. For the second pair,
          // row 1, channel 1 and top-1, the index is (2 + 1) * 4 + 2 + 0 = 14.
          const int64_t at = (static_cast<int64_t>(xl[i]) + r) * kOut * 2 + oc * 2 + t;
          EXPECT_NEAR(pool->data<float>()[at], want, 1e-5) << i << " " << oc << " " << r;
        }
      }
    }
  }
}

}  // namespace
}  // namespace varsok::lite
