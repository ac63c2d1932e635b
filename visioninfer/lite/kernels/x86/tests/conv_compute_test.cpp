// x86 "conv2d" and "depthwise_conv2d" against a double-precision grouped
// convolution: which path each shape takes (the depthwise kernel takes the
// context over), the direct 1×1 product, the padded unfold, and the bias
// with the fused activations.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "visioninfer/lite/core/context.h"
#include "visioninfer/lite/kernels/x86/tests/x86_kernel_test_util.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite::kernels::x86 {
namespace {

using testing::Floats;
using testing::X86Kernel;

struct Conv {
  std::string name, op;
  int64_t n, c, h, w, m, kh, kw;
  int groups;
  std::vector<int> strides, paddings, dilations;
  bool bias, act;
  ActivationType type;
  bool depthwise;  // the path the kernel must take
};

int64_t Extent(int64_t in, int p0, int p1, int64_t k, int d, int s) {
  return (in + p0 + p1 - ((k - 1) * d + 1)) / s + 1;
}

TensorLite Values(const std::vector<int64_t>& dims, float scale) {
  TensorLite t;
  t.Resize(dims);
  float* d = t.mutable_data<float>();
  for (int64_t i = 0; i < t.numel(); ++i) d[i] = scale * static_cast<float>((i * 5) % 23) - 1.75f;
  return t;
}

struct ConvRun {
  TensorLite x, f, b, out;
  operators::ConvParam p;
  std::unique_ptr<KernelBase> kernel;
  int64_t ho, wo;

  explicit ConvRun(const Conv& c) {
    x = Values({c.n, c.c, c.h, c.w}, 0.25f);
    f = Values({c.m, c.c / c.groups, c.kh, c.kw}, 0.09f);
    b = Values({c.m}, 0.4f);
    ho = Extent(c.h, c.paddings[0], c.paddings[1], c.kh, c.dilations[0], c.strides[0]);
    wo = Extent(c.w, c.paddings[2], c.paddings[3], c.kw, c.dilations[1], c.strides[1]);
    out.Resize({c.n, c.m, ho, wo});
    p.input = &x;
    p.filter = &f;
    p.bias = c.bias ? &b : nullptr;
    p.output = &out;
    p.strides = c.strides;
    p.paddings = std::make_shared<std::vector<int32_t>>(c.paddings);
    p.dilations = std::make_shared<std::vector<int32_t>>(c.dilations);
    p.groups = c.groups;
    p.activation_param.act_enabled = c.act;
    p.activation_param.act_type = c.type;
    p.activation_param.relu_clipped_coef = 3.0f;  // the clip stays 6
    kernel = X86Kernel(c.op);
    kernel->SetContext(std::make_unique<KernelContext>());
    kernel->SetParam(p);
  }

  std::vector<double> Reference(const Conv& c, bool with_act = true) const {
    std::vector<double> r;
    const int64_t cg = c.c / c.groups, mg = c.m / c.groups;
    for (int64_t i = 0; i < c.n; ++i)
      for (int64_t o = 0; o < c.m; ++o)
        for (int64_t oy = 0; oy < ho; ++oy)
          for (int64_t ox = 0; ox < wo; ++ox) {
            double acc = c.bias && with_act ? b.data<float>()[o] : 0.0;
            const int64_t g = o / mg;
            for (int64_t ci = 0; ci < cg; ++ci)
              for (int64_t ky = 0; ky < c.kh; ++ky)
                for (int64_t kx = 0; kx < c.kw; ++kx) {
                  const int64_t y = oy * c.strides[0] - c.paddings[0] + ky * c.dilations[0];
                  const int64_t xx = ox * c.strides[1] - c.paddings[2] + kx * c.dilations[1];
                  if (y < 0 || y >= c.h || xx < 0 || xx >= c.w) continue;
                  acc += double(x.data<float>()[((i * c.c + g * cg + ci) * c.h + y) * c.w + xx]) *
                         f.data<float>()[((o * cg + ci) * c.kh + ky) * c.kw + kx];
                }
            if (c.act && with_act) acc = std::max(acc, 0.0);
            if (c.act && with_act && c.type == ActivationType::kRelu6) acc = std::min(acc, 6.0);
            r.push_back(acc);
          }
    return r;
  }
};

void ExpectNear(const std::vector<float>& got, const std::vector<double>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    ASSERT_NEAR(got[i], want[i], 1e-4 * (1 + std::fabs(want[i]))) << i;
  }
}

TEST(X86ConvTest, PathsAndResultsAgainstTheGroupedConvolution) {
  const auto none = ActivationType::kIdentity, relu = ActivationType::kRelu,
             relu6 = ActivationType::kRelu6;
  const Conv cases[] = {
      {"3x3 c3 m8 bias", "conv2d", 1, 3, 6, 7, 8, 3, 3, 1, {1, 1}, {1, 1, 1, 1}, {1, 1},
       true, false, none, false},
      {"two images s2", "conv2d", 2, 4, 7, 6, 5, 3, 3, 1, {2, 2}, {1, 0, 0, 1}, {1, 1},
       true, true, relu, false},
      {"1x1 dilation 2 direct", "conv2d", 2, 6, 4, 5, 3, 1, 1, 1, {1, 1}, {0, 0, 0, 0}, {2, 2},
       false, false, none, false},
      {"1x1 padded columns", "conv2d", 1, 4, 3, 3, 2, 1, 1, 1, {1, 1}, {0, 0, 1, 1}, {1, 1},
       true, false, none, false},
      {"dw c32 s2 8 lanes", "depthwise_conv2d", 1, 32, 9, 9, 32, 3, 3, 32, {2, 2},
       {1, 1, 1, 1}, {1, 1}, true, true, relu6, true},
      {"dw c12 4 lanes", "depthwise_conv2d", 2, 12, 6, 5, 12, 3, 3, 12, {1, 1}, {1, 1, 1, 1},
       {1, 1}, true, false, none, true},
      {"dw c6 general", "depthwise_conv2d", 1, 6, 5, 5, 6, 3, 3, 6, {1, 1}, {1, 1, 1, 1}, {1, 1},
       true, true, relu, false},
      {"conv2d groups 16 is depthwise", "conv2d", 1, 16, 5, 6, 16, 3, 3, 16, {1, 1},
       {1, 1, 1, 1}, {1, 1}, false, true, relu, true},
      {"dw dilation 2 general", "depthwise_conv2d", 1, 8, 7, 7, 8, 3, 3, 8, {1, 1},
       {2, 2, 2, 2}, {2, 2}, true, false, none, false},
      {"groups 2 with 3 filters each", "conv2d", 1, 4, 5, 5, 6, 3, 3, 2, {1, 2}, {1, 1, 1, 1},
       {1, 1}, true, true, relu6, false},
      // Each group reads C / groups channels: channel 4 of 5 is read by none.
      {"groups 2 over 5 channels", "conv2d", 1, 5, 4, 4, 4, 3, 3, 2, {1, 1}, {1, 1, 1, 1},
       {1, 1}, true, false, none, false},
      {"relu6 with bias clips at 6", "conv2d", 1, 3, 4, 4, 4, 3, 3, 1, {1, 1}, {1, 1, 1, 1},
       {1, 1}, true, true, relu6, false},
      {"relu without bias", "conv2d", 1, 3, 4, 4, 4, 3, 3, 1, {1, 1}, {1, 1, 1, 1}, {1, 1},
       false, true, relu, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ConvRun run(c);
    ASSERT_NE(run.kernel, nullptr);
    run.kernel->PrepareForRun();
    // The depthwise kernel takes the context over; the general path keeps it.
    EXPECT_EQ(run.kernel->mutable_context() == nullptr, c.depthwise);
    for (int pass = 0; pass < 2; ++pass) {
      run.kernel->Run();
      EXPECT_EQ(run.out.dims().Vectorize(), (std::vector<int64_t>{c.n, c.m, run.ho, run.wo}));
      ExpectNear(Floats(run.out), run.Reference(c));
    }
    if (c.act && c.type == relu6) {
      for (float v : Floats(run.out)) ASSERT_TRUE(v >= 0.0f && v <= 6.0f);
    }
  }
}

TEST(X86ConvTest, DirectProductIsTheFilterTimesTheInput) {
  // A 1×1 filter without steps or padding multiplies the image as it is.
  const Conv c{"", "conv2d", 1, 3, 2, 2, 2, 1, 1, 1, {1, 1}, {0, 0, 0, 0}, {2, 2},
               false, false, ActivationType::kIdentity, false};
  ConvRun run(c);
  float* x = run.x.mutable_data<float>();
  float* f = run.f.mutable_data<float>();
  for (int i = 0; i < 12; ++i) x[i] = static_cast<float>(i + 1);
  for (int i = 0; i < 6; ++i) f[i] = static_cast<float>(i % 3 == 0 ? 1 : -i);
  run.kernel->PrepareForRun();
  run.kernel->Run();
  // Row 0: 1·x0 − 1·x1 − 2·x2; row 1: 1·x0 − 4·x1 − 5·x2, per position.
  EXPECT_EQ(Floats(run.out), (std::vector<float>{-22, -24, -26, -28, -64, -72, -80, -88}));
}

// An output of no rows or columns is computed as nothing, on both paths.
TEST(X86ConvTest, EmptyOutputsComputeNothing) {
  const auto none = ActivationType::kIdentity;
  const Conv cases[] = {
      {"general, 3x3 over 2x2", "conv2d", 1, 3, 2, 2, 4, 3, 3, 1, {1, 1}, {0, 0, 0, 0}, {1, 1},
       true, true, ActivationType::kRelu, false},
      {"depthwise, 3x3 over 2x2", "depthwise_conv2d", 2, 8, 2, 2, 8, 3, 3, 8, {1, 1},
       {0, 0, 0, 0}, {1, 1}, true, false, none, true},
      {"depthwise, no column", "depthwise_conv2d", 1, 4, 4, 1, 4, 3, 3, 4, {2, 2},
       {1, 1, 0, 0}, {1, 1}, false, false, none, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ConvRun run(c);
    ASSERT_EQ(run.ho * run.wo, 0);
    run.kernel->PrepareForRun();
    EXPECT_EQ(run.kernel->mutable_context() == nullptr, c.depthwise);
    run.kernel->Run();
    EXPECT_EQ(run.out.dims().Vectorize(), (std::vector<int64_t>{c.n, c.m, run.ho, run.wo}));
  }
}

// No fixed bound on the buffers a model's sizes give: one input pixel in a
// wide zero border under a 1×16384 filter unfolds into 16384 × 16385
// values, past 2^28, and every output column takes at most one tap.
TEST(X86ConvTest, UnfoldsPastAnyFixedElementBound) {
  constexpr int kTaps = 16384;
  const Conv wide{"", "conv2d", 1, 1, 1, 1, 1, 1, kTaps, 1, {1, 1}, {0, 0, kTaps, kTaps - 1},
                  {1, 1}, false, false, ActivationType::kIdentity, false};
  ConvRun run(wide);
  ASSERT_EQ(run.wo, kTaps + 1);
  ASSERT_GT(int64_t{kTaps} * run.wo, int64_t{1} << 28);
  run.x.mutable_data<float>()[0] = 2.0f;
  float* f = run.f.mutable_data<float>();
  for (int j = 0; j < kTaps; ++j) f[j] = static_cast<float>(j % 7 - 3);
  run.kernel->PrepareForRun();
  run.kernel->Run();
  // Column ox sees the pixel through tap kTaps − ox.
  const float* out = run.out.data<float>();
  ASSERT_EQ(run.out.numel(), kTaps + 1);
  EXPECT_EQ(out[0], 0.0f);
  for (int ox = 1; ox <= kTaps; ++ox) ASSERT_EQ(out[ox], 2.0f * f[kTaps - ox]) << ox;
}

TEST(X86ConvTest, RefusesWhatItCannotCompute) {
  const Conv leaky{"", "conv2d", 1, 3, 4, 4, 4, 3, 3, 1, {1, 1}, {1, 1, 1, 1}, {1, 1},
                   true, true, ActivationType::kLeakyRelu, false};
  {
    // The activation is refused after the product: Output holds it, raw.
    ConvRun run(leaky);
    run.kernel->PrepareForRun();
    EXPECT_THROW(run.kernel->Run(), std::exception);
    ExpectNear(Floats(run.out), run.Reference(leaky, false));
  }
  {
    // Filters the groups do not divide would leave channels unwritten (4
    // filters in 3 groups of 1), and no group would write none.
    Conv uneven = leaky;
    uneven.act = false;
    ConvRun run(uneven);
    run.p.groups = 3;
    run.f.Resize({4, 1, 3, 3});
    run.kernel->SetParam(run.p);
    run.kernel->PrepareForRun();
    EXPECT_THROW(run.kernel->Run(), std::exception);
    ConvRun none(uneven);
    none.p.groups = 0;
    none.kernel->SetParam(none.p);
    none.kernel->PrepareForRun();
    EXPECT_THROW(none.kernel->Run(), std::exception);
  }
  {
    Conv short_bias = leaky;
    short_bias.act = false;
    ConvRun run(short_bias);
    run.b.Resize({2});
    run.kernel->PrepareForRun();
    EXPECT_THROW(run.kernel->Run(), std::exception);
  }
  {
    // Sizes that no machine can allocate fail in the allocation: an output
    // of 2^50 elements, and depthwise paddings that make the padded input and
    // the output 2^49 elements.
    Conv huge = leaky;
    huge.act = false;
    ConvRun run(huge);
    run.out.Resize({1, 4, int64_t{1} << 24, int64_t{1} << 24});
    run.kernel->SetParam(run.p);
    run.kernel->PrepareForRun();
    EXPECT_THROW(run.kernel->Run(), std::exception);
    EXPECT_EQ(run.out.memory_size(), 0u);
    const int wide = 1 << 22;
    const Conv padded{"",     "depthwise_conv2d",
                      1,      8,
                      4,      4,
                      8,      3,
                      3,      8,
                      {1, 1}, {wide, wide, wide, wide},
                      {1, 1}, false,
                      false,  ActivationType::kIdentity,
                      true};
    ConvRun deep(padded);
    deep.kernel->PrepareForRun();
    EXPECT_THROW(deep.kernel->Run(), std::exception);
  }
  {
    auto kernel = X86Kernel("conv2d");
    operators::ActivationParam wrong;
    kernel->SetParam(wrong);
    EXPECT_THROW(kernel->PrepareForRun(), std::exception);
  }
}

}  // namespace
}  // namespace varsok::lite::kernels::x86
