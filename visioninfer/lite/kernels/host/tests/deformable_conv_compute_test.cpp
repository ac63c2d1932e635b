// The deformable convolution host kernel against double-precision loops: an
// ordinary grouped convolution when nothing moves, bilinear sampling at the
// plane's edges, any number of images per pass, bias and activation, and the
// shapes it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>

#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/kernels/host/tests/deformable_conv_reference.h"
#include "visioninfer/lite/operators/extra_op_params.h"

namespace varsok::lite::kernels::host {
namespace {

using Dims = std::vector<int64_t>;
using reference::Conv;
using reference::Data;
using reference::Direct;
using reference::Random;
using reference::Reference;

struct Options {
  std::string act;  // "", "relu", "relu6" or "leaky_relu"
  Dims offset_dims, mask_dims, bias_dims;
  Dims output_dims;  // the shape Output is given after it was filled
};

// The kernel's Output; nullopt when it refuses (Output is then untouched).
std::optional<std::vector<float>> Deform(const Conv& c, const Data& d, const Options& opt = {}) {
  TensorLite input, filter, offset, mask, bias, output;
  auto fill = [](TensorLite& t, const Dims& dims, const std::vector<float>& v) {
    t.Resize(dims);
    float* p = t.mutable_data<float>();
    for (int64_t i = 0; i < t.numel() && i < static_cast<int64_t>(v.size()); ++i) p[i] = v[i];
  };
  const int64_t taps = c.kh * c.kw;
  fill(input, {c.n, c.c, c.h, c.w}, d.input);
  fill(filter, {c.cout, c.c / c.groups, c.kh, c.kw}, d.filter);
  fill(offset,
       opt.offset_dims.empty() ? Dims{c.n, 2 * c.groups * taps, c.oh(), c.ow()} : opt.offset_dims,
       d.offset);
  fill(mask, opt.mask_dims.empty() ? Dims{c.n, c.groups * taps, c.oh(), c.ow()} : opt.mask_dims,
       d.mask);
  const std::vector<float> before(static_cast<size_t>(c.n * c.cout * c.oh() * c.ow()), -7.0f);
  fill(output, {c.n, c.cout, c.oh(), c.ow()}, before);
  if (!opt.output_dims.empty()) output.Resize(opt.output_dims);
  operators::DeformableConvParam param;
  param.Input = &input;
  param.Offset = &offset;
  param.Mask = &mask;
  param.Output = &output;
  param.deformable_groups = c.groups;
  param.im2col_step = c.step;
  operators::ConvParam& conv = param.conv_param;
  conv.filter = &filter;
  conv.strides = c.strides;
  conv.paddings = std::make_shared<std::vector<int32_t>>(c.paddings);
  conv.dilations = std::make_shared<std::vector<int32_t>>(c.dilations);
  conv.groups = c.groups;
  if (!d.bias.empty() || !opt.bias_dims.empty()) {
    fill(bias, opt.bias_dims.empty() ? Dims{c.cout} : opt.bias_dims, d.bias);
    conv.bias = &bias;
  }
  if (!opt.act.empty()) {
    conv.activation_param.act_enabled = true;
    conv.activation_param.act_type = opt.act == "relu"    ? ActivationType::kRelu
                                     : opt.act == "relu6" ? ActivationType::kRelu6
                                                          : ActivationType::kLeakyRelu;
    conv.activation_param.relu6_threshold = 0.5f;
    conv.activation_param.leaky_relu_alpha = 0.25f;
  }
  auto kernels = KernelFactory::Global().Create("deformable_conv", TargetType::kHost,
                                                PrecisionType::kFloat, DataLayoutType::kNCHW);
  EXPECT_EQ(kernels.size(), 1u);
  kernels.front()->SetParam(param);
  try {
    kernels.front()->Run();
  } catch (const std::exception&) {
    if (!opt.output_dims.empty()) return std::nullopt;
    EXPECT_EQ(std::vector<float>(output.data<float>(), output.data<float>() + output.numel()),
              before);
    return std::nullopt;
  }
  EXPECT_EQ(output.dims(), DDimLite(Dims{c.n, c.cout, c.oh(), c.ow()}));
  EXPECT_TRUE(output.lod().empty());
  return std::vector<float>(output.data<float>(), output.data<float>() + output.numel());
}

void ExpectNear(const std::optional<std::vector<float>>& got, const std::vector<double>& want) {
  ASSERT_TRUE(got);
  ASSERT_EQ(got->size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR((*got)[i], want[i], 1e-4) << i;
}

Conv Shape(int64_t n, int64_t c, int64_t hw, int64_t cout, int64_t k, int32_t groups,
           int32_t stride, std::vector<int32_t> pads, int32_t dilation, int32_t step = 1) {
  Conv conv;
  conv.n = n;
  conv.c = c;
  conv.h = hw;
  conv.w = hw + 1;
  conv.cout = cout;
  conv.kh = k;
  conv.kw = k;
  conv.groups = groups;
  conv.strides = {stride, stride};
  conv.paddings = std::move(pads);
  conv.dilations = {dilation, dilation};
  conv.step = step;
  return conv;
}

TEST(DeformableConvComputeTest, UnmovedTapsAreAGroupedConvolution) {
  const std::vector<Conv> cases = {
      Shape(1, 1, 4, 1, 3, 1, 1, {0, 0, 0, 0}, 1), Shape(2, 4, 5, 6, 3, 2, 1, {1, 1, 1, 1}, 1),
      Shape(1, 3, 7, 2, 3, 1, 2, {1, 0, 2, 1}, 1), Shape(1, 4, 8, 4, 3, 4, 1, {2, 2, 2, 2}, 2),
      Shape(3, 2, 4, 2, 1, 1, 1, {0, 0, 0, 0}, 1),
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    const Data d = Random(cases[i], 0.0f, static_cast<unsigned>(i) + 1);
    ExpectNear(Deform(cases[i], d), Direct(cases[i], d));
  }
}

TEST(DeformableConvComputeTest, FractionalOffsetsSampleBilinearly) {
  const std::vector<Conv> cases = {
      Shape(1, 2, 5, 3, 3, 1, 1, {1, 1, 1, 1}, 1),
      Shape(2, 4, 6, 4, 3, 2, 2, {1, 1, 1, 1}, 1),
      Shape(1, 2, 6, 2, 2, 2, 1, {0, 1, 1, 0}, 2),
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    const Data d = Random(cases[i], 2.5f, static_cast<unsigned>(i) + 11);
    ExpectNear(Deform(cases[i], d), Reference(cases[i], d));
  }
  // A zero mask silences a tap wherever it samples.
  Conv c = cases[0];
  Data d = Random(c, 2.5f, 5);
  std::fill(d.mask.begin(), d.mask.end(), 0.0f);
  ExpectNear(Deform(c, d), std::vector<double>(static_cast<size_t>(c.cout * c.oh() * c.ow()), 0.0));
}

// One channel, a 1×1 tap of weight 1 and mask 1 on a 3×3 plane of 1..9: the
// output at (0, 1) is the sample at (dy, 1 + dx).
TEST(DeformableConvComputeTest, SamplesAtThePlanesEdges) {
  Conv c;
  Data base;
  base.input = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  base.filter = {1};
  base.mask = std::vector<float>(9, 1.0f);
  struct Case {
    float dy, dx, want;
  };
  const std::vector<Case> cases = {
      {-1.0f, 0.0f, 0.0f},  // exactly −1: outside
      {-0.5f, 0.0f, 1.0f},  // half of row 0, column 1
      {2.0f, 0.0f, 8.0f},   // exactly H − 1: row 2 alone
      {3.0f, 0.0f, 0.0f},   // exactly H
      {0.0f, -2.0f, 0.0f},  // x exactly −1
      {0.0f, 1.5f, 1.5f},   // half of column 2 blended with the zero beyond
      {0.5f, 0.5f, 4.0f},   // (2 + 3 + 5 + 6) / 4
      {NAN, 0.0f, 0.0f},    // not a number
  };
  for (const Case& k : cases) {
    Data d = base;
    d.offset = std::vector<float>(18, 0.0f);
    d.offset[1] = k.dy;      // vertical offset of tap 0 at (0, 1)
    d.offset[9 + 1] = k.dx;  // horizontal offset
    const auto out = Deform(c, d);
    ASSERT_TRUE(out);
    EXPECT_FLOAT_EQ((*out)[1], k.want) << k.dy << " " << k.dx;
    EXPECT_FLOAT_EQ((*out)[4], 5.0f);
  }
}

TEST(DeformableConvComputeTest, EveryImageWhateverThePass) {
  const Conv one = Shape(3, 2, 5, 4, 3, 2, 1, {1, 1, 1, 1}, 1, 1);
  const Data d = Random(one, 1.5f, 21);
  const std::vector<double> want = Reference(one, d);
  for (int32_t step : {1, 2, 3, 5}) {
    SCOPED_TRACE(step);
    Conv c = one;
    c.step = step;
    ExpectNear(Deform(c, d), want);
  }
}

TEST(DeformableConvComputeTest, BiasAndActivation) {
  const Conv c = Shape(2, 2, 4, 3, 3, 1, 1, {1, 1, 1, 1}, 1, 2);
  Data d = Random(c, 1.0f, 31);
  d.bias = {0.5f, -0.25f, 0.125f};
  const std::vector<double> biased = Reference(c, d);
  ExpectNear(Deform(c, d), biased);
  struct Act {
    std::string name;
    double (*f)(double);
  };
  const std::vector<Act> acts = {
      {"relu", [](double v) { return std::max(v, 0.0); }},
      {"relu6", [](double v) { return std::min(std::max(v, 0.0), 0.5); }},
      {"leaky_relu", [](double v) { return v > 0 ? v : 0.25 * v; }},
  };
  for (const Act& a : acts) {
    SCOPED_TRACE(a.name);
    std::vector<double> want = biased;
    for (double& v : want) v = a.f(v);
    Options opt;
    opt.act = a.name;
    ExpectNear(Deform(c, d, opt), want);
  }
}

TEST(DeformableConvComputeTest, RefusesWhatDoesNotFit) {
  const Conv c = Shape(2, 2, 4, 2, 3, 1, 1, {1, 1, 1, 1}, 1);
  const Data d = Random(c, 1.0f, 41);
  for (int32_t step : {0, -1}) {
    Conv s = c;
    s.step = step;
    EXPECT_EQ(Deform(s, d), std::nullopt) << step;
  }
  const int64_t oh = c.oh(), ow = c.ow();
  const std::vector<Options> bad = {
      {"", {2, 17, oh, ow}, {}, {}},  // one offset channel short
      {"", {1, 36, oh, ow}, {}, {}},  // the right count over one image
      {"", {}, {2, 9, oh, ow + 1}, {}},
      {"", {}, {4, 9, oh, ow}, {}},
      {"", {}, {}, {1}},  // a bias short of the output channels
  };
  for (size_t i = 0; i < bad.size(); ++i) EXPECT_EQ(Deform(c, d, bad[i]), std::nullopt) << i;
  // An output shape whose plane does not fit in 64 bits, or is negative, is
  // refused before anything is multiplied out of range.
  for (const Dims& out : {Dims{2, 2, -3940599292, -4103117370}, Dims{2, 2, int64_t{1} << 40,
                                                                     int64_t{1} << 40},
                          Dims{2, 2, -4, -5}}) {
    EXPECT_EQ(Deform(c, d, {"", {}, {}, {}, out}), std::nullopt) << out[2];
  }
  // A bias is read for its first Cout values.
  Data biased = d;
  biased.bias = {0.5f, -0.25f};
  const auto exact = Deform(c, biased);
  ASSERT_TRUE(exact);
  EXPECT_EQ(Deform(c, biased, {"", {}, {}, {3}}), exact);
  // No images: an empty output.
  Conv none = c;
  none.n = 0;
  EXPECT_EQ(Deform(none, Data{}), std::vector<float>{});
}

}  // namespace
}  // namespace varsok::lite::kernels::host
