// Whole models through CreateVarsokPredictor whose operators name OpenCL
// kernels: feed → io_copy → layout → conv2d 3×3 (bias, ReLU) → pool2d →
// relu6 → layout back → io_copy → fetch, against the same model on the x86
// kernels and against double loops; and the conv without ReLU followed by
// hard_swish and prelu, against double loops.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "visioninfer/lite/api/tests/model_builder.h"
#include "visioninfer/lite/kernels/opencl/tests/opencl_kernel_fixture.h"

namespace varsok::lite {
namespace {

using operators::testing::Desc;
using testing::Blocks;

// Small convolution networks are built by one function, run through a predictor and compared with
// a plain computation of the same chain. The filter, bias and slopes come from shared constants
// that feed both the built model and the reference, so a change to them reaches both sides. The
// flag that adds the extra activations must be the same for the two, because it also removes the
// ReLU from the convolution. The sizes leave partial groups on purpose of coverage: 5 and 6
// channels do not fill whole blocks of four, and a width of 9 leaves one column outside the 2×2
// pooling.
constexpr int64_t kC = 5, kH = 8, kW = 9, kM = 6;

// Repeatable values from -1 to 1: the remainder lies in 0 .. 60, and 60 / 30 - 1 = 1. For seed 1
// the first is 7 / 30 - 1, about -0.77. The sequence repeats after 61 elements, since 13 and 61
// share no factor.
std::vector<float> Values(int64_t n, int seed) {
  std::vector<float> v(static_cast<size_t>(n));
  for (int64_t i = 0; i < n; ++i) {
    v[static_cast<size_t>(i)] = static_cast<float>((i * 13 + seed * 7) % 61) / 30.0f - 1.0f;
  }
  return v;
}

// Built on the first call and kept for the whole run; the 270 values are ordered output channel,
// input channel, row, column, which is the order Reference indexes.
const std::vector<float>& Filter() {
  static const std::vector<float> f = Values(kM * kC * 9, 1);
  return f;
}
const std::vector<float>& Bias() {
  static const std::vector<float> b = Values(kM, 2);
  return b;
}
// One slope per output channel, so the list needs kM entries. All differ, so a negative value
// scaled by another channel's slope gives another result.
const std::vector<float> kSlopes{0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f};

// The model on OpenCL images, or (opencl false) the same operators on the
// engine's x86 kernels without the copies and layout changes. The two conv
// aliases differ only in where they declare the filter and bias.
std::shared_ptr<lite_api::VarsokPredictor> Model(bool opencl, bool more_activations,
                                                 const std::string& conv_alias = "image2d_pc") {
  Blocks m(1);
  // Adds the op, naming its OpenCL kernel when the model runs on OpenCL.
  const auto op = [&](const Desc& desc, const std::string& alias,
                      PrecisionType precision = PrecisionType::kFP16,
                      DataLayoutType layout = DataLayoutType::kImageDefault) {
    // The operator is added in both variants; alias, precision and layout matter only on OpenCL,
    // where they are serialized into the attribute that names the kernel.
    general::OpDesc* added = m.Op(0, desc);
    if (opencl) {
      added->SetAttr<std::string>(
          kKernelTypeAttr,
          KernelBase::SerializeKernelType(added->Type(), alias,
                                          Place(TargetType::kOpenCL, precision, layout)));
    }
  };
  m.Input("x", VarDataType::FP32);
  // Both variants declare the full set of names, though each connects only some of them: the x86
  // model never touches x_dev, x_img, y_dev or y.
  for (const char* name : {"x_dev", "x_img", "conv", "pool", "act", "hs", "pr", "y_dev", "y"}) {
    m.Var(name, VarDataType::FP32);
  }
  m.Weight<float>("w", {kM, kC, 3, 3}, Filter());
  m.Weight<float>("b", {kM}, Bias());
  m.Weight<float>("alpha", {kM}, kSlopes);
  std::string in = "x";
  if (opencl) {
    op(Desc("io_copy").In("Input", {"x"}).Out("Out", {"x_dev"}), "host_to_device",
       PrecisionType::kAny, DataLayoutType::kAny);
    // The place names the layout the kernel produces: the image layout here, by default argument,
    // and NCHW for the way back.
    op(Desc("layout").In("Input", {"x_dev"}).Out("Out", {"x_img"}), "NCHW_to_ImageDefault",
       PrecisionType::kAny);
    in = "x_img";
  }
  // The ReLU is fused only when the extra activations are off. Reference makes the same choice
  // when it clamps the sums at 0.
  op(Desc("conv2d")
         .In("Input", {in})
         .In("Filter", {"w"})
         .In("Bias", {"b"})
         .Out("Output", {"conv"})
         .Ints("strides", {1, 1})
         .Ints("paddings", {1, 1})
         .Ints("dilations", {1, 1})
         .Attr<int32_t>("groups", 1)
         .Attr("with_act", !more_activations)
         .Text("act_type", "relu"),
     conv_alias);
  op(Desc("pool2d")
         .In("X", {"conv"})
         .Out("Out", {"pool"})
         .Text("pooling_type", "max")
         .Ints("ksize", {2, 2})
         .Attr("global_pooling", false)
         .Ints("strides", {2, 2})
         .Ints("paddings", {0, 0}),
     "image2d");
  // Tracks the variable that holds the newest result, so that the copies back and the model output
  // attach to the right end of either branch.
  std::string last = "act";
  if (more_activations) {
    // Without the fused ReLU, negative values reach hard_swish and prelu.
    op(Desc("hard_swish")
           .In("X", {"pool"})
           .Out("Out", {"hs"})
           .Attr("threshold", 6.0f)
           .Attr("scale", 6.0f)
           .Attr("offset", 3.0f),
       "def");
    op(Desc("prelu")
           .In("X", {"hs"})
           .In("Alpha", {"alpha"})
           .Out("Out", {"pr"})
           .Text("mode", "channel"),
       "def");
    last = "pr";
  } else {
    op(Desc("relu6").In("X", {"pool"}).Out("Out", {"act"}).Attr("threshold", 6.0f), "ImageDefault");
  }
  if (opencl) {
    op(Desc("layout").In("Input", {last}).Out("Out", {"y_dev"}), "ImageDefault_to_NCHW",
       PrecisionType::kAny, DataLayoutType::kNCHW);
    op(Desc("io_copy").In("Input", {"y_dev"}).Out("Out", {"y"}), "device_to_host",
       PrecisionType::kAny, DataLayoutType::kAny);
    last = "y";
  }
  m.Output(last);
  return m.Build();
}

// The chain by definition, in doubles.
std::vector<double> Reference(const std::vector<float>& x, int64_t n, bool more_activations) {
  // Integer division gives 4 rows and 4 columns. The last window covers columns 6 and 7, so column
  // 8 of the convolution is never pooled.
  const int64_t oh = kH / 2, ow = kW / 2;
  std::vector<double> conv(static_cast<size_t>(n * kM * kH * kW));
  for (int64_t b = 0; b < n; ++b)
    for (int64_t m = 0; m < kM; ++m)
      for (int64_t y = 0; y < kH; ++y)
        for (int64_t xx = 0; xx < kW; ++xx) {
          double s = Bias()[static_cast<size_t>(m)];
          for (int64_t c = 0; c < kC; ++c)
            for (int ky = 0; ky < 3; ++ky)
              for (int kx = 0; kx < 3; ++kx) {
                const int64_t iy = y - 1 + ky, ix = xx - 1 + kx;
                // Skipping a cell outside the input equals padding with zeros. At y = 0 the kernel
                // row ky = 0 maps to iy = -1 and adds nothing.
                if (iy < 0 || iy >= kH || ix < 0 || ix >= kW) continue;
                s += double{x[static_cast<size_t>(((b * kC + c) * kH + iy) * kW + ix)]} *
                     Filter()[static_cast<size_t>(((m * kC + c) * 3 + ky) * 3 + kx)];
              }
          conv[static_cast<size_t>(((b * kM + m) * kH + y) * kW + xx)] =
              more_activations ? s : std::max(s, 0.0);
        }
  std::vector<double> out;
  for (int64_t b = 0; b < n; ++b)
    for (int64_t m = 0; m < kM; ++m)
      for (int64_t y = 0; y < oh; ++y)
        for (int64_t xx = 0; xx < ow; ++xx) {
          // Starts below any possible sum, because without the ReLU a whole window can be negative
          // and a start of 0 would hide that.
          double v = -1e300;
          for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx) {
              v = std::max(
                  v,
                  conv[static_cast<size_t>(((b * kM + m) * kH + 2 * y + dy) * kW + 2 * xx + dx)]);
            }
          if (more_activations) {
            // hard_swish, then prelu on its result. In channel 0 a pooled -1 becomes 2 · -1 / 6 =
            // -0.333 and then -0.0333; a pooled -4 has factor 0, so the slope no longer applies.
            v = std::min(std::max(v + 3.0, 0.0), 6.0) * v / 6.0;
            if (v < 0) v *= kSlopes[static_cast<size_t>(m)];
          } else {
            v = std::min(std::max(v, 0.0), 6.0);
          }
          out.push_back(v);
        }
  return out;
}

// Resizes before asking for the data pointer, since the shape decides how much is written, and
// fetches the output after Run. With n = 0 both the copy and the returned range are empty.
std::vector<float> RunModel(lite_api::VarsokPredictor& predictor, const std::vector<float>& x,
                            int64_t n) {
  auto input = predictor.GetInput(0);
  input->Resize({n, kC, kH, kW});
  std::copy(x.begin(), x.end(), input->mutable_data<float>());
  predictor.Run();
  auto output = predictor.GetOutput(0);
  EXPECT_EQ(output->shape(), (std::vector<int64_t>{n, kM, kH / 2, kW / 2}));
  const float* data = output->data<float>();
  return std::vector<float>(data, data + n * kM * (kH / 2) * (kW / 2));
}

// The sizes are asserted first so that the loop cannot index past `want`. The tolerance is
// absolute near zero and grows with the value: 1e-4 at 0, 7e-4 at 6.
void ExpectClose(const std::vector<float>& got, const std::vector<double>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    ASSERT_NEAR(got[i], want[i], 1e-4 * (1 + std::fabs(want[i]))) << i;
  }
}

class OpenCLModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping in SetUp keeps the test body from running, so no model is built without a device.
    if (!testing::OpenCLUsable()) GTEST_SKIP() << "no OpenCL device";
  }
};

// Both predictors are kept across the batches, so the second pass reuses kernels that have already
// run with batch 1.
TEST_F(OpenCLModelTest, ConvPoolAndActivationMatchTheX86ModelAndTheDefinition) {
  auto on_cl = Model(true, false);
  auto on_x86 = Model(false, false);
  // A second run with another batch follows the new shapes.
  for (int64_t n : {1, 2}) {
    SCOPED_TRACE(n);
    const std::vector<float> x = Values(n * kC * kH * kW, static_cast<int>(3 + n));
    const std::vector<float> got = RunModel(*on_cl, x, n);
    const std::vector<float> x86 = RunModel(*on_x86, x, n);
    // Widened to double only to fit ExpectClose; the x86 results keep their float precision.
    ExpectClose(got, std::vector<double>(x86.begin(), x86.end()));
    ExpectClose(got, Reference(x, n, false));
  }
}

// A batch of no images runs through the copies, layouts and kernels: every
// tensor gets its device memory and nothing is launched; the next batch is
// computed in full.
TEST_F(OpenCLModelTest, AnEmptyBatchRunsAndTheNextOneIsComputed) {
  auto on_cl = Model(true, false);
  EXPECT_TRUE(RunModel(*on_cl, {}, 0).empty());
  const std::vector<float> x = Values(2 * kC * kH * kW, 11);
  ExpectClose(RunModel(*on_cl, x, 2), Reference(x, 2, false));
}

TEST_F(OpenCLModelTest, TheConvolutionAliasWithWeightsDeclaredOnArmComputesTheSame) {
  const std::vector<float> x = Values(kC * kH * kW, 5);
  auto host = Model(true, false);
  auto arm = Model(true, false, "image2d");
  // Compared without a tolerance: both aliases must give identical floats.
  EXPECT_EQ(RunModel(*arm, x, 1), RunModel(*host, x, 1));
}

TEST_F(OpenCLModelTest, AnActivationChainMatchesTheDefinition) {
  auto on_cl = Model(true, true);
  const std::vector<float> x = Values(kC * kH * kW, 9);
  ExpectClose(RunModel(*on_cl, x, 1), Reference(x, 1, true));
}

}  // namespace
}  // namespace varsok::lite
