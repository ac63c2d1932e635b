// The deformable convolution host kernel against double-precision loops: an
// ordinary grouped convolution when nothing moves, bilinear sampling at the
// plane's edges, any number of images per pass, bias and activation, and the
// shapes it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>

#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/operators/extra_op_params.h"

namespace varsok::lite::kernels::host {
namespace {

using Dims = std::vector<int64_t>;

struct Conv {
  int64_t n = 1, c = 1, h = 3, w = 3, cout = 1, kh = 1, kw = 1;
  int32_t groups = 1, step = 1;
  std::vector<int32_t> strides{1, 1}, paddings{0, 0, 0, 0}, dilations{1, 1};
  int64_t oh() const {
    return (h + paddings[0] + paddings[1] - (dilations[0] * (kh - 1) + 1)) / strides[0] + 1;
  }
  int64_t ow() const {
    return (w + paddings[2] + paddings[3] - (dilations[1] * (kw - 1) + 1)) / strides[1] + 1;
  }
  int64_t offsets() const { return n * 2 * groups * kh * kw * oh() * ow(); }
  int64_t masks() const { return n * groups * kh * kw * oh() * ow(); }
};

struct Data {
  std::vector<float> input, filter, offset, mask, bias;
};

Data Random(const Conv& c, float offset_range, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f), moved(-offset_range, offset_range),
      scale(0.0f, 1.0f);
  Data d;
  for (int64_t i = 0; i < c.n * c.c * c.h * c.w; ++i) d.input.push_back(unit(gen));
  for (int64_t i = 0; i < c.cout * (c.c / c.groups) * c.kh * c.kw; ++i) {
    d.filter.push_back(unit(gen));
  }
  for (int64_t i = 0; i < c.offsets(); ++i) d.offset.push_back(moved(gen));
  for (int64_t i = 0; i < c.masks(); ++i) d.mask.push_back(offset_range == 0 ? 1.0f : scale(gen));
  return d;
}

// Bilinear value with zeros around the plane, as the kernel samples.
double Sample(const float* plane, int64_t h, int64_t w, double y, double x) {
  if (!(y > -1 && x > -1 && y < h && x < w)) return 0;
  const auto yl = static_cast<int64_t>(std::floor(y)), xl = static_cast<int64_t>(std::floor(x));
  double v = 0;
  for (int64_t dy = 0; dy < 2; ++dy) {
    for (int64_t dx = 0; dx < 2; ++dx) {
      const int64_t r = yl + dy, q = xl + dx;
      if (r < 0 || q < 0 || r >= h || q >= w) continue;
      const double wy = dy ? y - yl : 1 - (y - yl), wx = dx ? x - xl : 1 - (x - xl);
      v += wy * wx * plane[r * w + q];
    }
  }
  return v;
}

// The modulated deformable convolution element by element, in double.
std::vector<double> Reference(const Conv& c, const Data& d) {
  const int64_t oh = c.oh(), ow = c.ow(), taps = c.kh * c.kw, cg = c.c / c.groups;
  const int64_t m = c.cout / c.groups;
  std::vector<double> out;
  for (int64_t b = 0; b < c.n; ++b) {
    for (int64_t o = 0; o < c.cout; ++o) {
      const int64_t g = o / m;
      for (int64_t y = 0; y < oh; ++y) {
        for (int64_t x = 0; x < ow; ++x) {
          double sum = d.bias.empty() ? 0 : d.bias[o];
          for (int64_t ci = 0; ci < cg; ++ci) {
            const int64_t ch = g * cg + ci;
            const float* plane = d.input.data() + (b * c.c + ch) * c.h * c.w;
            for (int64_t t = 0; t < taps; ++t) {
              const int64_t i = t / c.kw, j = t % c.kw, at = y * ow + x;
              const int64_t ob = ((b * c.groups + g) * 2 * taps) * oh * ow;
              const double dy = d.offset[ob + 2 * t * oh * ow + at];
              const double dx = d.offset[ob + (2 * t + 1) * oh * ow + at];
              const double mk = d.mask[((b * c.groups + g) * taps + t) * oh * ow + at];
              const double py = y * c.strides[0] - c.paddings[0] + i * c.dilations[0] + dy;
              const double px = x * c.strides[1] - c.paddings[2] + j * c.dilations[1] + dx;
              sum += d.filter[((o * cg + ci) * c.kh + i) * c.kw + j] * mk *
                     Sample(plane, c.h, c.w, py, px);
            }
          }
          out.push_back(sum);
        }
      }
    }
  }
  return out;
}

// An ordinary grouped convolution with zero padding.
std::vector<double> Direct(const Conv& c, const Data& d) {
  const int64_t oh = c.oh(), ow = c.ow(), cg = c.c / c.groups, m = c.cout / c.groups;
  std::vector<double> out;
  for (int64_t b = 0; b < c.n; ++b) {
    for (int64_t o = 0; o < c.cout; ++o) {
      for (int64_t y = 0; y < oh; ++y) {
        for (int64_t x = 0; x < ow; ++x) {
          double sum = 0;
          for (int64_t ci = 0; ci < cg; ++ci) {
            const int64_t ch = o / m * cg + ci;
            for (int64_t i = 0; i < c.kh; ++i) {
              for (int64_t j = 0; j < c.kw; ++j) {
                const int64_t r = y * c.strides[0] - c.paddings[0] + i * c.dilations[0];
                const int64_t q = x * c.strides[1] - c.paddings[2] + j * c.dilations[1];
                if (r < 0 || q < 0 || r >= c.h || q >= c.w) continue;
                sum += double{d.filter[((o * cg + ci) * c.kh + i) * c.kw + j]} *
                       d.input[((b * c.c + ch) * c.h + r) * c.w + q];
              }
            }
          }
          out.push_back(sum);
        }
      }
    }
  }
  return out;
}

struct Options {
  std::string act;  // "", "relu", "relu6" or "leaky_relu"
  Dims offset_dims, mask_dims, bias_dims;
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
  fill(offset, opt.offset_dims.empty() ? Dims{c.n, 2 * c.groups * taps, c.oh(), c.ow()}
                                       : opt.offset_dims,
       d.offset);
  fill(mask, opt.mask_dims.empty() ? Dims{c.n, c.groups * taps, c.oh(), c.ow()} : opt.mask_dims,
       d.mask);
  const std::vector<float> before(static_cast<size_t>(c.n * c.cout * c.oh() * c.ow()), -7.0f);
  fill(output, {c.n, c.cout, c.oh(), c.ow()}, before);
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
      Shape(1, 1, 4, 1, 3, 1, 1, {0, 0, 0, 0}, 1),
      Shape(2, 4, 5, 6, 3, 2, 1, {1, 1, 1, 1}, 1),
      Shape(1, 3, 7, 2, 3, 1, 2, {1, 0, 2, 1}, 1),
      Shape(1, 4, 8, 4, 3, 4, 1, {2, 2, 2, 2}, 2),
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
      {-1.0f, 0.0f, 0.0f},    // exactly −1: outside
      {-0.5f, 0.0f, 1.0f},    // half of row 0, column 1
      {2.0f, 0.0f, 8.0f},     // exactly H − 1: row 2 alone
      {3.0f, 0.0f, 0.0f},     // exactly H
      {0.0f, -2.0f, 0.0f},    // x exactly −1
      {0.0f, 1.5f, 1.5f},     // half of column 2 blended with the zero beyond
      {0.5f, 0.5f, 4.0f},     // (2 + 3 + 5 + 6) / 4
      {NAN, 0.0f, 0.0f},      // not a number
  };
  for (const Case& k : cases) {
    Data d = base;
    d.offset = std::vector<float>(18, 0.0f);
    d.offset[1] = k.dy;       // vertical offset of tap 0 at (0, 1)
    d.offset[9 + 1] = k.dx;   // horizontal offset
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
      {"", {}, {}, {3}},  // a bias per output channel, or none
  };
  for (size_t i = 0; i < bad.size(); ++i) EXPECT_EQ(Deform(c, d, bad[i]), std::nullopt) << i;
  // No images: an empty output.
  Conv none = c;
  none.n = 0;
  EXPECT_EQ(Deform(none, Data{}), std::vector<float>{});
}

}  // namespace
}  // namespace varsok::lite::kernels::host
