// The convolution image kernel on the build machine's OpenCL device: every
// device function against double loops (grouped, padded, strided, dilated,
// batched, with each bias mode and fused activation), the variant rules and
// their refusals, the build options, and the x86 kernel on the same data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "visioninfer/lite/backends/opencl/cl_runtime.h"
#include "visioninfer/lite/core/context.h"
#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/kernels/opencl/conv_image_compute.h"
#include "visioninfer/lite/kernels/opencl/tests/opencl_kernel_fixture.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace {

using kernels::opencl::ConvImageCompute;
using testing::CreateOpenCLKernel;
using testing::DownloadImage;
using testing::UploadImage;

// Runs the image convolution on the OpenCL device over tables of cases and checks both the numbers
// and which device function was chosen. A case goes through Record, which fills the fixture's
// tensors and returns a param, then Make, which builds the kernel, and then Launch; only after
// that are the function name, the build options and the output read. The wanted values come from
// Reference, a plain loop over the same host values, or from the x86 kernel. Record and Make reuse
// the fixture's members, so each case replaces the one before.
enum class Bias { kNone, kChannel, kElement };

struct ConvCase {
  std::string what;
  std::vector<int64_t> in;  // N, C, H, W
  int64_t cout;
  int kh, kw;
  // Above 1 the tests also create the kernel as "depthwise_conv2d", even where the groups are not
  // depthwise.
  int groups;
  std::vector<int> strides, pads, dilations;  // pads: up, down, left, right
  Bias bias;
  // kIdentity stands for no fused activation: Record then leaves the activation param alone.
  ActivationType act;
  // Empty in the refused cases, where no function is chosen.
  std::string function;  // the device function the rules must choose
  std::vector<int64_t> out = {};  // given where the strides do not size it
};

std::vector<int64_t> OutputShape(const ConvCase& c) {
  // Has to come before the divisions: a case with stride 0 gives its own shape and would divide by
  // zero below.
  if (!c.out.empty()) return c.out;
  // Padded extent less the dilated kernel extent, over the stride, plus 1. Height 16 with paddings
  // 3 and 3, kernel 7 and stride 2 gives (22 - 7) / 2 + 1 = 8, the division rounding down.
  // Dilation 2 makes a 3-wide kernel span 5.
  const int64_t oh =
      (c.in[2] + c.pads[0] + c.pads[1] - (c.dilations[0] * (c.kh - 1) + 1)) / c.strides[0] + 1;
  const int64_t ow =
      (c.in[3] + c.pads[2] + c.pads[3] - (c.dilations[1] * (c.kw - 1) + 1)) / c.strides[1] + 1;
  return {c.in[0], c.cout, oh, ow};
}

// Values with both signs and no pattern a wrong index could hide behind.
std::vector<float> Values(int64_t n, int seed) {
  std::vector<float> v(static_cast<size_t>(n));
  for (int64_t i = 0; i < n; ++i) {
    // Lies between -1 and 1: i = 1 with seed 1 gives 48 / 50 - 1 = -0.04. The cycle is 101 long, a
    // prime, so it does not line up with the smaller strides of the shapes. Record uses seeds 1, 2
    // and 3 to keep input, filter and bias apart.
    v[static_cast<size_t>(i)] = static_cast<float>((i * 37 + seed * 11) % 101) / 50.0f - 1.0f;
  }
  return v;
}

double Activate(ActivationType act, const operators::ActivationParam& a, double v) {
  switch (act) {
    case ActivationType::kRelu:
      return std::max(v, 0.0);
    case ActivationType::kRelu6:
      // The limit is fixed at 6 and relu6_threshold is not read; Record does not set it either.
      return std::min(std::max(v, 0.0), 6.0);
    case ActivationType::kLeakyRelu:
      return v >= 0 ? v : v * a.leaky_relu_alpha;
    case ActivationType::kHardSwish:
      // With Record's offset 2.5, threshold 5 and scale 7, v = 1 gives min(3.5, 5) * 1 / 7 = 0.5.
      return std::min(std::max(v + a.hard_swish_offset, 0.0), double{a.hard_swish_threshold}) * v /
             a.hard_swish_scale;
    case ActivationType::kHardSigmoid:
      return std::min(std::max(v * a.hard_sigmoid_slope + a.hard_sigmoid_offset, 0.0), 1.0);
    default:
      // Any type not listed passes through unchanged, so a newly tested activation needs its own
      // case above.
      return v;
  }
}

// The convolution by definition, in doubles.
std::vector<double> Reference(const ConvCase& c, const std::vector<float>& x,
                              const std::vector<float>& f, const std::vector<float>& b,
                              const operators::ActivationParam& act) {
  const std::vector<int64_t> o = OutputShape(c);
  const int64_t N = c.in[0], C = c.in[1], H = c.in[2], W = c.in[3];
  // Channels per group on each side. With 16 inputs, 8 outputs and 2 groups these are 8 and 4, so
  // output channel 5 belongs to group 1 and reads input channels 8 to 15.
  const int64_t cin_g = C / c.groups, cout_g = c.cout / c.groups;
  std::vector<double> out(static_cast<size_t>(o[0] * o[1] * o[2] * o[3]));
  size_t i = 0;
  for (int64_t n = 0; n < N; ++n) {
    for (int64_t m = 0; m < c.cout; ++m) {
      const int64_t g = m / cout_g;
      for (int64_t oy = 0; oy < o[2]; ++oy) {
        // `i` advances with the innermost loop and is never reset, so it stays the row-major index
        // of (n, m, oy, ox) for both the element bias and the output.
        for (int64_t ox = 0; ox < o[3]; ++ox, ++i) {
          double sum = 0;
          if (c.bias == Bias::kChannel) sum = b[static_cast<size_t>(m)];
          // An element bias has the full output shape, batch included, and so shares the output's
          // index.
          if (c.bias == Bias::kElement) sum = b[i];
          for (int64_t k = 0; k < cin_g; ++k) {
            const int64_t ci = g * cin_g + k;
            for (int ky = 0; ky < c.kh; ++ky) {
              const int64_t y = oy * c.strides[0] - c.pads[0] + ky * c.dilations[0];
              // Positions outside the input count as zeros and add nothing. With padding 1, output
              // row 0 and kernel row 0 give y = -1, which is skipped.
              if (y < 0 || y >= H) continue;
              for (int kx = 0; kx < c.kw; ++kx) {
                const int64_t xx = ox * c.strides[1] - c.pads[2] + kx * c.dilations[1];
                if (xx < 0 || xx >= W) continue;
                // Widened before multiplying, so the product and the sum are formed in double. The
                // filter is laid out as output channel, channel within the group, row, column.
                sum += double{x[static_cast<size_t>(((n * C + ci) * H + y) * W + xx)]} *
                       f[static_cast<size_t>(((m * cin_g + k) * c.kh + ky) * c.kw + kx)];
              }
            }
          }
          // The activation comes last, over the sum with the bias already in it.
          out[i] = act.act_enabled ? Activate(c.act, act, sum) : sum;
        }
      }
    }
  }
  return out;
}

class ConvImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::OpenCLUsable()) GTEST_SKIP() << "no OpenCL device";
  }

  // Builds the record of `c` over fresh tensors; the kernel is not run.
  operators::ConvParam Record(const ConvCase& c) {
    x_values_ = Values(c.in[0] * c.in[1] * c.in[2] * c.in[3], 1);
    UploadImage(&x_, c.in, x_values_);
    // The filter, like the bias below, stays a plain host tensor; the input alone is uploaded as
    // an image. Its second extent is the channels of one group, so a depthwise filter has 1 there.
    filter_.Resize({c.cout, c.in[1] / c.groups, c.kh, c.kw});
    f_values_ = Values(filter_.numel(), 2);
    std::copy(f_values_.begin(), f_values_.end(), filter_.mutable_data<float>());
    out_.Resize(OutputShape(c));
    operators::ConvParam p;
    p.input = &x_;
    p.filter = &filter_;
    p.output = &out_;
    p.strides = c.strides;
    p.paddings = std::make_shared<std::vector<int32_t>>(c.pads.begin(), c.pads.end());
    p.dilations = std::make_shared<std::vector<int32_t>>(c.dilations.begin(), c.dilations.end());
    p.groups = c.groups;
    // Otherwise a case without bias would keep the values of the case before it.
    b_values_.clear();
    if (c.bias != Bias::kNone) {
      if (c.bias == Bias::kChannel) {
        bias_.Resize({c.cout});
      } else {
        // One value for each output element, against one for each output channel above.
        bias_.Resize(OutputShape(c));
      }
      b_values_ = Values(bias_.numel(), 3);
      std::copy(b_values_.begin(), b_values_.end(), bias_.mutable_data<float>());
      p.bias = &bias_;
    }
    if (c.act != ActivationType::kIdentity) {
      p.activation_param.act_enabled = true;
      p.activation_param.act_type = c.act;
      // All fields are filled whatever the type, as each activation reads just its own. The
      // hard_swish numbers differ from the usual 6, 6 and 3, so a kernel that ignored them would
      // give other results.
      p.activation_param.leaky_relu_alpha = 0.15f;
      p.activation_param.hard_swish_threshold = 5.0f;
      p.activation_param.hard_swish_scale = 7.0f;
      p.activation_param.hard_swish_offset = 2.5f;
      p.activation_param.hard_sigmoid_slope = 0.3f;
      p.activation_param.hard_sigmoid_offset = 0.4f;
    }
    // The record points at the fixture's tensors, so the next call to Record changes the data
    // under a kernel built from this one.
    return p;
  }

  // Replaces the fixture's kernel and returns a plain pointer into it, valid until the next call.
  // The pointer is null if the registry gave no kernel or one of another class.
  ConvImageCompute* Make(const operators::ConvParam& p, const std::string& op = "conv2d") {
    kernel_ = CreateOpenCLKernel(op, PrecisionType::kFP16, DataLayoutType::kImageDefault,
                                 "image2d");
    EXPECT_NE(kernel_, nullptr);
    if (kernel_ == nullptr) return nullptr;
    kernel_->SetParam(p);
    return dynamic_cast<ConvImageCompute*>(kernel_.get());
  }

  void ExpectMatches(const ConvCase& c) {
    SCOPED_TRACE(c.what);
    const operators::ConvParam p = Record(c);
    ConvImageCompute* conv = Make(p, c.groups > 1 ? "depthwise_conv2d" : "conv2d");
    ASSERT_NE(conv, nullptr);
    kernel_->Launch();
    // Asked after Launch, and compared before the values, so that a wrong choice of function is
    // reported even when the numbers agree.
    EXPECT_EQ(conv->kernel_name(), c.function);
    const std::vector<double> want =
        Reference(c, x_values_, f_values_, b_values_, p.activation_param);
    const std::vector<float> got = DownloadImage(out_);
    ASSERT_EQ(got.size(), want.size());
    // Stops after five mismatches, enough to show a pattern without printing a whole tensor.
    int bad = 0;
    for (size_t i = 0; i < got.size() && bad < 5; ++i) {
      if (std::fabs(got[i] - want[i]) > 1e-4 * (1 + std::fabs(want[i]))) {
        ADD_FAILURE() << "at " << i << ": " << got[i] << " against " << want[i];
        ++bad;
      }
    }
  }

  TensorLite x_, filter_, bias_, out_;
  std::vector<float> x_values_, f_values_, b_values_;
  // Last member, so destroyed first, while the tensors its param points at still exist.
  std::unique_ptr<KernelBase> kernel_;
};

// Used for strides and for dilations alike.
const std::vector<int> k1{1, 1}, k2{2, 2};
std::vector<int> Pads(int p) { return {p, p, p, p}; }

TEST_F(ConvImageTest, EachDeviceFunctionMatchesTheDefinition) {
  using A = ActivationType;
  // The names follow the shapes. Ungrouped, undilated 3x3, 5x5 and 7x7 expect an "opt" function
  // for a batch of 1 and "multi_batch" for 2; 1x1 expects "simple" with 8 or 64 input channels and
  // "opt" with 30. Depthwise 3x3 expects "3x3s1" at stride and dilation 1, and "3x3" once either
  // is 2.
  const std::vector<ConvCase> cases = {
      {"1x1 over 64 channels", {1, 64, 5, 6}, 8, 1, 1, 1, k1, Pads(0), k1, Bias::kChannel,
       A::kRelu, "conv2d_1x1_simple"},
      {"1x1 over 30 channels, output width 10", {1, 30, 3, 10}, 6, 1, 1, 1, k1, Pads(0), k1,
       Bias::kNone, A::kIdentity, "conv2d_1x1_opt"},
      {"1x1 padded and strided over a batch of 2", {2, 30, 7, 9}, 5, 1, 1, 1, k2, Pads(1), k1,
       Bias::kElement, A::kLeakyRelu, "conv2d_1x1_opt"},
      {"1x1 simple padded over a batch of 3", {3, 8, 4, 5}, 4, 1, 1, 1, k1, Pads(1), k1,
       Bias::kChannel, A::kHardSigmoid, "conv2d_1x1_simple"},
      {"depthwise 3x3 s1, odd output width, batch 2", {2, 6, 5, 7}, 6, 3, 3, 6, k1, Pads(1), k1,
       Bias::kChannel, A::kRelu6, "depth_conv2d_3x3s1"},
      {"depthwise 3x3 s1 without padding", {1, 4, 6, 6}, 4, 3, 3, 4, k1, Pads(0), k1,
       Bias::kElement, A::kIdentity, "depth_conv2d_3x3s1"},
      {"depthwise 3x3 s2, batch 2", {2, 5, 9, 8}, 5, 3, 3, 5, k2, Pads(1), k1, Bias::kChannel,
       A::kLeakyRelu, "depth_conv2d_3x3"},
      {"depthwise 3x3 dilation 2", {1, 8, 9, 9}, 8, 3, 3, 8, k1, Pads(2), k2, Bias::kNone,
       A::kHardSwish, "depth_conv2d_3x3"},
      {"depthwise 5x5", {2, 8, 8, 7}, 8, 5, 5, 8, k1, Pads(2), k1, Bias::kChannel,
       A::kHardSwish, "depth_conv2d"},
      {"depthwise 5x3 stays aligned", {1, 4, 9, 8}, 4, 5, 3, 4, k1, Pads(1), k1, Bias::kNone,
       A::kIdentity, "depth_conv2d"},
      {"3x3 opt over 6 channels", {1, 6, 7, 11}, 5, 3, 3, 1, k1, Pads(1), k1, Bias::kElement,
       A::kHardSigmoid, "conv2d_3x3_opt"},
      {"3x3 multi batch, stride 2", {2, 4, 9, 10}, 8, 3, 3, 1, k2, Pads(1), k1, Bias::kChannel,
       A::kRelu, "conv2d_3x3_multi_batch"},
      {"3x3 paddings 1,0,1,2", {1, 3, 6, 6}, 4, 3, 3, 1, k1, {1, 0, 1, 2}, k1, Bias::kChannel,
       A::kIdentity, "conv2d_3x3_opt"},
      {"3x3 two groups of eight, batch 2", {2, 16, 6, 5}, 8, 3, 3, 2, k1, Pads(1), k1,
       Bias::kChannel, A::kRelu6, "conv2d_3x3"},
      {"3x3 four groups, stride 2", {1, 8, 7, 7}, 12, 3, 3, 4, k2, Pads(1), k1, Bias::kNone,
       A::kIdentity, "conv2d_3x3"},
      {"5x5 opt", {1, 3, 9, 12}, 4, 5, 5, 1, k1, Pads(2), k1, Bias::kChannel, A::kRelu,
       "conv2d_5x5_opt"},
      {"5x5 multi batch", {2, 5, 7, 8}, 6, 5, 5, 1, k2, Pads(2), k1, Bias::kElement,
       A::kIdentity, "conv2d_5x5_multi_batch"},
      {"7x7 opt, stride 2", {1, 3, 16, 15}, 8, 7, 7, 1, k2, Pads(3), k1, Bias::kChannel,
       A::kRelu, "conv2d_7x7_opt"},
      {"7x7 multi batch", {2, 4, 9, 9}, 4, 7, 7, 1, k1, Pads(3), k1, Bias::kNone,
       A::kLeakyRelu, "conv2d_7x7_multi_batch"},
      {"common 3x3, dilation 2, padding 2", {1, 5, 8, 9}, 6, 3, 3, 1, k1, Pads(2), k2,
       Bias::kChannel, A::kRelu, "conv2d_common"},
      {"common 3x2, strides 2 and 1, unequal paddings", {2, 4, 7, 6}, 5, 3, 2, 1, {2, 1},
       {1, 2, 0, 1}, k1, Bias::kElement, A::kHardSwish, "conv2d_common"},
      {"common 5x5 dilations 2 and 1", {1, 3, 10, 9}, 4, 5, 5, 1, k1, {4, 4, 2, 2}, {2, 1},
       Bias::kNone, A::kIdentity, "conv2d_common"},
      // Strides and the width dilation only place the reads: 0 and below run.
      {"common 3x2, strides 0 and -1, width dilation 0", {1, 4, 5, 6}, 5, 3, 2, 1, {0, -1},
       {1, 1, 0, 0}, {1, 0}, Bias::kChannel, A::kIdentity, "conv2d_common", {1, 5, 3, 4}},
  };
  // In the last case stride 0 makes all output rows alike. Stride -1 puts column ox at input
  // column -ox, so column 0 reads input column 0 twice, for both kernel columns, and columns 1 to
  // 3 fall outside the input and hold the bias alone.
  for (const ConvCase& c : cases) ExpectMatches(c);
}

// Each function reads an element bias at the output position it writes.
TEST_F(ConvImageTest, ElementBiasesLineUpWithTheirOutputs) {
  using A = ActivationType;
  // Neighbouring bias values differ by 0.74 or 1.28, so reading the bias one element off changes
  // the sum by far more than the tolerance.
  const std::vector<ConvCase> cases = {
      {"1x1 simple", {1, 8, 3, 10}, 6, 1, 1, 1, k1, Pads(0), k1, Bias::kElement, A::kRelu6,
       "conv2d_1x1_simple"},
      {"depthwise 3x3 s2", {2, 4, 7, 9}, 4, 3, 3, 4, k2, Pads(1), k1, Bias::kElement,
       A::kIdentity, "depth_conv2d_3x3"},
      {"depthwise 7x7", {1, 4, 9, 9}, 4, 7, 7, 4, k1, Pads(3), k1, Bias::kElement, A::kRelu,
       "depth_conv2d"},
      {"3x3 multi batch", {2, 3, 5, 11}, 5, 3, 3, 1, k1, Pads(1), k1, Bias::kElement,
       A::kHardSwish, "conv2d_3x3_multi_batch"},
      {"3x3 grouped", {1, 6, 5, 6}, 9, 3, 3, 3, k1, Pads(1), k1, Bias::kElement,
       A::kHardSigmoid, "conv2d_3x3"},
      {"7x7 opt", {1, 2, 8, 12}, 3, 7, 7, 1, k1, Pads(3), k1, Bias::kElement, A::kLeakyRelu,
       "conv2d_7x7_opt"},
  };
  for (const ConvCase& c : cases) ExpectMatches(c);
}

// Cases the x86 kernel serves too (no element bias, ReLU or ReLU6 at most)
// compute the same there.
TEST_F(ConvImageTest, MatchesTheX86KernelOnTheSameData) {
  using A = ActivationType;
  const std::vector<ConvCase> cases = {
      {"3x3 relu", {1, 8, 10, 12}, 8, 3, 3, 1, k1, Pads(1), k1, Bias::kChannel, A::kRelu,
       "conv2d_3x3_opt"},
      {"1x1 over a batch of 2", {2, 16, 5, 5}, 12, 1, 1, 1, k1, Pads(0), k1, Bias::kChannel,
       A::kIdentity, "conv2d_1x1_simple"},
      {"1x1 padded and strided", {2, 30, 7, 9}, 5, 1, 1, 1, k2, Pads(1), k1, Bias::kNone,
       A::kRelu6, "conv2d_1x1_opt"},
      {"depthwise 3x3 s1", {2, 6, 5, 7}, 6, 3, 3, 6, k1, Pads(1), k1, Bias::kChannel, A::kRelu6,
       "depth_conv2d_3x3s1"},
      {"depthwise 3x3 s2", {1, 5, 9, 8}, 5, 3, 3, 5, k2, Pads(1), k1, Bias::kChannel, A::kRelu,
       "depth_conv2d_3x3"},
      {"depthwise 5x5", {1, 8, 8, 7}, 8, 5, 5, 8, k1, Pads(2), k1, Bias::kNone, A::kIdentity,
       "depth_conv2d"},
      {"3x3 two groups", {2, 16, 6, 5}, 8, 3, 3, 2, k1, Pads(1), k1, Bias::kChannel, A::kRelu,
       "conv2d_3x3"},
      {"5x5 multi batch", {2, 5, 7, 8}, 6, 5, 5, 1, k2, Pads(2), k1, Bias::kChannel, A::kRelu,
       "conv2d_5x5_multi_batch"},
      {"7x7 opt", {1, 3, 16, 15}, 8, 7, 7, 1, k2, Pads(3), k1, Bias::kChannel, A::kIdentity,
       "conv2d_7x7_opt"},
      {"common with dilation 2", {1, 5, 8, 9}, 6, 3, 3, 1, k1, Pads(2), k2, Bias::kChannel,
       A::kRelu, "conv2d_common"},
  };
  for (const ConvCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Not const: the same record is later pointed at host tensors for the x86 kernel, with filter,
    // bias, strides and paddings shared.
    operators::ConvParam p = Record(c);
    ConvImageCompute* conv = Make(p, c.groups > 1 ? "depthwise_conv2d" : "conv2d");
    kernel_->Launch();
    EXPECT_EQ(conv->kernel_name(), c.function);
    // Downloaded before the record changes hands, so the device result no longer depends on it.
    const std::vector<float> got = DownloadImage(out_);

    TensorLite x86_in, x86_out;
    x86_in.Resize(c.in);
    std::copy(x_values_.begin(), x_values_.end(), x86_in.mutable_data<float>());
    x86_out.Resize(OutputShape(c));
    p.input = &x86_in;
    p.output = &x86_out;
    auto x86 = KernelFactory::Global().Create(c.groups > 1 ? "depthwise_conv2d" : "conv2d",
                                              TargetType::kX86, PrecisionType::kFloat,
                                              DataLayoutType::kNCHW);
    // Create returns a list, and front() on an empty one would be undefined.
    ASSERT_FALSE(x86.empty());
    // The context is set by hand because this kernel comes straight from the registry, not from
    // CreateOpenCLKernel.
    x86.front()->SetContext(std::make_unique<KernelContext>());
    x86.front()->SetParam(p);
    x86.front()->Launch();
    const float* want = x86_out.data<float>();
    ASSERT_EQ(static_cast<int64_t>(got.size()), x86_out.numel());
    for (size_t i = 0; i < got.size(); ++i) {
      // ASSERT in the test body: the first mismatch ends the whole test, with the trace naming the
      // case.
      ASSERT_NEAR(got[i], want[i], 1e-4 * (1 + std::fabs(want[i]))) << i;
    }
  }
}

TEST_F(ConvImageTest, RefusesWhatNoDeviceFunctionComputes) {
  using A = ActivationType;
  // Many of these lie one step from a case that runs: depthwise 5x3 is served but 3x5 is not, and
  // a width dilation of 0 is served but a height dilation of 0 is not.
  const std::vector<ConvCase> refused = {
      {"depthwise 3x3 with dilations 1 and 2", {1, 4, 8, 8}, 4, 3, 3, 4, k1, Pads(1), {1, 2},
       Bias::kNone, A::kIdentity, ""},
      {"grouped 3x3 with dilation 2", {1, 16, 8, 8}, 16, 3, 3, 2, k1, Pads(2), k2, Bias::kNone,
       A::kIdentity, ""},
      {"5x5 with paddings 1,0,1,2", {1, 3, 8, 8}, 4, 5, 5, 1, k1, {1, 0, 1, 2}, k1, Bias::kNone,
       A::kIdentity, ""},
      {"depthwise 3x5", {1, 4, 8, 8}, 4, 3, 5, 4, k1, Pads(1), k1, Bias::kNone, A::kIdentity,
       ""},
      {"grouped 1x1", {1, 8, 4, 4}, 8, 1, 1, 2, k1, Pads(0), k1, Bias::kNone, A::kIdentity, ""},
      {"grouped 5x5", {1, 8, 8, 8}, 8, 5, 5, 2, k1, Pads(2), k1, Bias::kNone, A::kIdentity, ""},
      {"grouped 7x7", {1, 8, 8, 8}, 8, 7, 7, 4, k1, Pads(3), k1, Bias::kNone, A::kIdentity, ""},
      {"depthwise 3x3 with top and left paddings apart", {1, 4, 8, 8}, 4, 3, 3, 4, k1,
       {1, 1, 0, 2}, k1, Bias::kNone, A::kIdentity, ""},
      {"1x1 with unequal strides", {1, 4, 8, 8}, 4, 1, 1, 1, {1, 2}, Pads(0), k1, Bias::kNone,
       A::kIdentity, ""},
      {"height dilation 0", {1, 4, 6, 6}, 4, 3, 2, 1, k1, Pads(1), {0, 1}, Bias::kNone,
       A::kIdentity, "", {1, 4, 6, 6}},
      {"sigmoid fused", {1, 4, 6, 6}, 4, 3, 3, 1, k1, Pads(1), k1, Bias::kNone, A::kSigmoid, ""},
  };
  for (const ConvCase& c : refused) {
    SCOPED_TRACE(c.what);
    const operators::ConvParam p = Record(c);
    // Outside the EXPECT below, so the refusal has to come from Launch and not from SetParam.
    Make(p, c.groups > 1 ? "depthwise_conv2d" : "conv2d");
    EXPECT_ANY_THROW(kernel_->Launch());
  }

  // Without the flag the activation type is not looked at.
  ConvCase c = refused.back();
  operators::ConvParam p = Record(c);
  // The case is the fused sigmoid refused just above. Its type stays in the param, so the flag
  // makes the difference.
  p.activation_param.act_enabled = false;
  Make(p);
  EXPECT_NO_THROW(kernel_->Launch());

  // Too few strides, paddings or dilations.
  p = Record(c);
  p.strides = {1};
  Make(p);
  EXPECT_ANY_THROW(kernel_->Launch());
  p = Record(c);
  p.paddings = std::make_shared<std::vector<int32_t>>(std::vector<int32_t>{1, 1});
  Make(p);
  EXPECT_ANY_THROW(kernel_->Launch());
}

// Numbers in the options are written with six decimals, so a slope below
// 0.0000005 reads as zero.
TEST_F(ConvImageTest, BuildOptionsNameTheBiasModeAndWriteNumbersWithSixDecimals) {
  // The expected function is not checked in this test; the case serves as a base whose bias and
  // activation are changed further down.
  ConvCase c{"", {1, 4, 5, 5}, 4, 3, 3, 1, k1, Pads(1), k1, Bias::kChannel,
             ActivationType::kLeakyRelu, "conv2d_3x3_opt"};
  struct SlopeCase {
    float slope;
    const char* text;
  };
  const SlopeCase slopes[] = {
      {0.1f, " -DLEAKY_RELU -DLEAKY_RELU_ALPHA=0.100000f"},
      {1e-7f, " -DLEAKY_RELU -DLEAKY_RELU_ALPHA=0.000000f"},
      {0.1234567f, " -DLEAKY_RELU -DLEAKY_RELU_ALPHA=0.123457f"},
      {2.0f, " -DLEAKY_RELU -DLEAKY_RELU_ALPHA=2.000000f"},
  };
  for (const SlopeCase& s : slopes) {
    SCOPED_TRACE(s.text);
    operators::ConvParam p = Record(c);
    // Overrides the 0.15 that Record sets for every fused activation.
    p.activation_param.leaky_relu_alpha = s.slope;
    ConvImageCompute* conv = Make(p);
    kernel_->Launch();
    // The activation options come first and the bias option last, each with a leading space. The
    // comparison is of the whole string, so any added or reordered option has to be changed here
    // too.
    EXPECT_EQ(conv->build_options(), std::string(s.text) + " -DBIASE_CH");
  }

  // The rounded slope is the one the device applies.
  operators::ConvParam p = Record(c);
  p.activation_param.leaky_relu_alpha = 0.1f;
  Make(p);
  kernel_->Launch();
  const std::vector<float> got = DownloadImage(out_);
  // Takes the slope from the param, 0.1, and not Record's 0.15. 0.1 keeps its value at six
  // decimals, so the reference and the device use the same slope.
  const std::vector<double> want =
      Reference(c, x_values_, f_values_, b_values_, p.activation_param);
  for (size_t i = 0; i < got.size(); ++i) {
    ASSERT_NEAR(got[i], want[i], 1e-4 * (1 + std::fabs(want[i]))) << i;
  }

  c.bias = Bias::kElement;
  c.act = ActivationType::kHardSwish;
  // Make destroys the kernel before, so `conv` has to be taken anew each time.
  ConvImageCompute* conv = Make(Record(c));
  kernel_->Launch();
  // The numbers are the ones Record sets: threshold 5, scale 7, offset 2.5.
  EXPECT_EQ(conv->build_options(),
            " -DHARD_SWISH -DACT_THRESHOLD=5.000000f -DACT_SCALE=7.000000f "
            "-DACT_OFFSET=2.500000f -DBIASE_ELE");

  c.act = ActivationType::kHardSigmoid;
  conv = Make(Record(c));
  kernel_->Launch();
  EXPECT_EQ(conv->build_options(),
            " -DHARD_SIGMOID -DHARD_SIGMOID_SLOPE=0.300000f -DHARD_SIGMOID_OFFSET=0.400000f "
            "-DBIASE_ELE");

  // Without a bias no bias option is written, and ReLU has no number to pass, which leaves a
  // single option.
  c.bias = Bias::kNone;
  c.act = ActivationType::kRelu;
  conv = Make(Record(c));
  kernel_->Launch();
  EXPECT_EQ(conv->build_options(), " -DRELU");
}

// Half images need a device with half floats; where there is one, every
// convolution and pool program builds for them with each bias mode.
TEST(ConvAndPoolSourcesTest, BuildForHalfImagesWhereTheDeviceHasHalfFloats) {
  // A plain TEST without the fixture, so it has to check for a device itself.
  if (!testing::OpenCLUsable()) GTEST_SKIP() << "no OpenCL device";
  CLRuntime* runtime = CLRuntime::Global();
  if (!runtime->support_half()) {
    GTEST_SKIP() << "the device has no cl_khr_fp16, so half programs cannot be built here";
  }
  for (const char* file :
       {"image/conv2d_1x1_opt_kernel.cl", "image/depthwise_conv2d_kernel.cl",
        "image/depthwise_conv2d_basic_kernel.cl", "image/conv2d_3x3_kernel.cl",
        "image/conv2d_3x3_opt_kernel.cl", "image/conv2d_5x5_opt_kernel.cl",
        "image/conv2d_7x7_opt_kernel.cl", "image/conv2d_common_kernel.cl",
        "image/pool_kernel.cl"}) {
    // Between them the three sets cover no bias, a channel bias and an element bias. One list
    // serves all the files: a macro that a source never tests changes nothing there.
    for (const char* options : {" -DCL_DTYPE_half -DRELU", " -DCL_DTYPE_half -DBIASE_CH",
                                " -DCL_DTYPE_half -DBIASE_ELE -DEXCLUSIVE"}) {
      auto program = runtime->CreateProgram(runtime->context(), file);
      // The programs are built but not run. EXPECT lets the loop go on after a failure, so one run
      // reports every file and option set that does not build.
      EXPECT_TRUE(runtime->BuildProgram(program.get(), options)) << file << options;
    }
  }
}

}  // namespace
}  // namespace varsok::lite
