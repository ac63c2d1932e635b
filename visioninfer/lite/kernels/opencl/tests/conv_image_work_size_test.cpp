// Convolution work sizes on the build machine's OpenCL device: the global
// range of each device function, re-initialisation on a new input shape, the
// tuned key, and tuning through the context's shared map.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "visioninfer/lite/api/varsok_api.h"
#include "visioninfer/lite/backends/opencl/cl_context.h"
#include "visioninfer/lite/backends/opencl/cl_runtime.h"
#include "visioninfer/lite/core/context.h"
#include "visioninfer/lite/kernels/opencl/conv_image_compute.h"
#include "visioninfer/lite/kernels/opencl/tests/opencl_kernel_fixture.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace {

using kernels::opencl::ConvImageCompute;
using testing::CreateOpenCLKernel;
using testing::DownloadImage;
using testing::UploadImage;

// Input is NCHW, and the filter size, stride, padding and dilation are each one number used for
// both height and width.
struct Geometry {
  std::vector<int64_t> in;
  int64_t cout;
  int k;
  int groups;
  int stride;
  int pad;
  int dilation;
};

class ConvWorkSizeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::OpenCLUsable()) GTEST_SKIP() << "no OpenCL device";
  }
  void TearDown() override {
    // Two tests turn tuning on through a temporary ConfigBase and rely on the mode outliving it,
    // so it has to be put back here or later tests would start with tuning enabled.
    lite_api::ConfigBase().set_opencl_tune(lite_api::CL_TUNE_NONE, 1);
  }

  static std::vector<int64_t> OutShape(const Geometry& g) {
    // A dilated filter covers dilation * (k - 1) + 1 input pixels. With k 3 and dilation 2 that is
    // 5, so a 5 × 14 input without padding gives 1 × 10. The division rounds down: width 20 with k
    // 3, stride 2 and pad 1 gives 19 / 2 + 1 = 10.
    const int64_t span = g.dilation * (g.k - 1) + 1;
    return {g.in[0], g.cout, (g.in[2] + 2 * g.pad - span) / g.stride + 1,
            (g.in[3] + 2 * g.pad - span) / g.stride + 1};
  }

  // A convolution over all-one input and filter values, with a channel bias
  // when `bias` is set; `share` gives it another kernel's CLContext.
  std::unique_ptr<KernelBase> Make(const Geometry& g, bool bias, KernelBase* share = nullptr) {
    const auto in_count = static_cast<size_t>(g.in[0] * g.in[1] * g.in[2] * g.in[3]);
    // The tensors belong to the fixture and the kernels made here get pointers to them. A second
    // Make therefore replaces the input and output of the first kernel too, and out_ holds the
    // result of whichever kernel was launched last.
    UploadImage(&x_, g.in, std::vector<float>(in_count, 1.0f));
    // The second extent is the input channels per group, so a depthwise case with 5 channels in 5
    // groups has a 5 × 1 × k × k filter.
    filter_.Resize({g.cout, g.in[1] / g.groups, g.k, g.k});
    std::fill_n(filter_.mutable_data<float>(), filter_.numel(), 1.0f);
    bias_.Resize({g.cout});
    std::fill_n(bias_.mutable_data<float>(), bias_.numel(), 0.5f);
    out_.Resize(OutShape(g));
    operators::ConvParam p;
    p.input = &x_;
    p.filter = &filter_;
    p.bias = bias ? &bias_ : nullptr;
    p.output = &out_;
    p.strides = {g.stride, g.stride};
    p.paddings = std::make_shared<std::vector<int32_t>>(4, g.pad);
    p.dilations = std::make_shared<std::vector<int32_t>>(2, g.dilation);
    p.groups = g.groups;
    // Relu changes no value here, since sums of ones plus 0.5 are positive, but it does show up in
    // the tuned key.
    p.activation_param.act_enabled = true;
    p.activation_param.act_type = ActivationType::kRelu;
    auto kernel =
        CreateOpenCLKernel(g.groups > 1 ? "depthwise_conv2d" : "conv2d", PrecisionType::kFP16,
                           DataLayoutType::kImageDefault, "image2d");
    // The shared state must be in place before the kernel is prepared, because that is when the
    // tuned map is consulted.
    if (share != nullptr) {
      auto ctx = std::make_unique<KernelContext>();
      share->mutable_context()->As<OpenCLContext>().CopySharedTo(&ctx->As<OpenCLContext>());
      kernel->SetContext(std::move(ctx));
    }
    kernel->SetParam(p);
    return kernel;
  }

  static ConvImageCompute& Conv(const std::unique_ptr<KernelBase>& k) {
    // Casting to a reference throws std::bad_cast if the factory returned another kernel class, so
    // a wrong pick fails the test at once.
    return dynamic_cast<ConvImageCompute&>(*k);
  }
  static CLContext& ContextOf(const std::unique_ptr<KernelBase>& k) {
    return *k->mutable_context()->As<OpenCLContext>().cl_context();
  }

  TensorLite x_, filter_, bias_, out_;
};

TEST_F(ConvWorkSizeTest, WidthBlocksFollowWhatAWorkItemComputes) {
  // Output width 10 throughout.
  const struct {
    Geometry g;
    std::string function;
    // The order is channel blocks of four, width items, then height times batch. For 9 output
    // channels the first is 3; a batch of 2 with height 3 makes the last 6. Width 10 becomes 3
    // items at four columns each, 2 at five, 5 at two and 10 at one.
    std::vector<size_t> global;
  } cases[] = {
      {{{1, 8, 3, 10}, 8, 1, 1, 1, 0, 1}, "conv2d_1x1_simple", {2, 3, 3}},
      {{{2, 6, 3, 10}, 4, 3, 1, 1, 1, 1}, "conv2d_3x3_multi_batch", {1, 2, 6}},
      {{{1, 6, 5, 14}, 6, 5, 1, 1, 0, 1}, "conv2d_5x5_opt", {2, 2, 1}},
      {{{1, 5, 3, 10}, 5, 3, 5, 1, 1, 1}, "depth_conv2d_3x3s1", {2, 5, 3}},
      {{{1, 5, 3, 20}, 5, 3, 5, 2, 1, 1}, "depth_conv2d_3x3", {2, 10, 2}},
      {{{1, 6, 5, 14}, 9, 3, 1, 1, 0, 2}, "conv2d_common", {3, 3, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.function);
    auto kernel = Make(c.g, true);
    kernel->Launch();
    EXPECT_EQ(Conv(kernel).kernel_name(), c.function);
    EXPECT_EQ(Conv(kernel).global_work_size(), c.global);
    // The local size depends on the device, so only its presence is checked.
    EXPECT_FALSE(Conv(kernel).local_work_size().empty());
  }
}

// Every output of an all-ones 3 × 3 convolution over 4 channels is 4 times
// the taps inside the input, plus the bias 0.5.
void ExpectAllOnesConv(const std::vector<float>& got, int height, int width, int channels) {
  // The size check covers all channels, while the values are compared in the last one, which is
  // wrong if a channel block was not computed. A failed ASSERT leaves this helper only; the
  // calling test goes on.
  ASSERT_EQ(got.size(), static_cast<size_t>(channels * height * width));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // A border row or column loses one tap. A corner sees 2 × 2 taps and gives 16.5, an edge 2 ×
      // 3 and 24.5, the interior 3 × 3 and 36.5, all of which half precision holds exactly.
      const int rows = 3 - (y == 0) - (y == height - 1);
      const int cols = 3 - (x == 0) - (x == width - 1);
      const size_t last_channel = static_cast<size_t>((channels - 1) * height * width);
      ASSERT_FLOAT_EQ(got[last_channel + static_cast<size_t>(y * width + x)],
                      4.0f * rows * cols + 0.5f)
          << y << "," << x;
    }
  }
}

TEST_F(ConvWorkSizeTest, ANewInputShapeResizesTheWorkButKeepsTheLocalSize) {
  const Geometry g{{1, 4, 6, 9}, 8, 3, 1, 1, 1, 1};
  auto kernel = Make(g, true);
  kernel->Launch();
  const std::vector<size_t> global = Conv(kernel).global_work_size();
  const std::vector<size_t> local = Conv(kernel).local_work_size();
  // A launch with unchanged shapes must neither alter the range nor add to the earlier output.
  kernel->Launch();
  EXPECT_EQ(Conv(kernel).global_work_size(), global);
  ExpectAllOnesConv(DownloadImage(out_), 6, 9, 8);

  // Twice the height: the local size still divides the work and stays.
  UploadImage(&x_, {1, 4, 12, 9}, std::vector<float>(4 * 12 * 9, 1.0f));
  // No operator infers shapes in this test, so the output has to be resized by hand before the
  // launch along with the input.
  out_.Resize(std::vector<int64_t>{1, 8, 12, 9});
  kernel->Launch();
  // Only the row count moves, from 6 to 12, and every divisor of 6 also divides 12, so the old
  // local size still fits.
  EXPECT_EQ(Conv(kernel).global_work_size(), (std::vector<size_t>{2, 2, 12}));
  EXPECT_EQ(Conv(kernel).local_work_size(), local);
  ExpectAllOnesConv(DownloadImage(out_), 12, 9, 8);

  // 11 rows: a local size that no longer divides the work is refitted
  // rather than refused by the launch.
  UploadImage(&x_, {1, 4, 11, 9}, std::vector<float>(4 * 11 * 9, 1.0f));
  out_.Resize(std::vector<int64_t>{1, 8, 11, 9});
  kernel->Launch();
  const std::vector<size_t> now = Conv(kernel).global_work_size();
  EXPECT_EQ(now, (std::vector<size_t>{2, 2, 11}));
  const std::vector<size_t> fitted = Conv(kernel).local_work_size();
  ASSERT_EQ(fitted.size(), 3u);
  // 11 is prime, so the last local extent can only be 1 or 11 here.
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(now[i] % fitted[i], 0u) << i;
  ExpectAllOnesConv(DownloadImage(out_), 11, 9, 8);
}

TEST_F(ConvWorkSizeTest, TheTunedKeyNamesTheGeometry) {
  auto kernel = Make({{1, 32, 112, 112}, 64, 3, 1, 1, 1, 1}, true);
  // The key needs the chosen function and the bias image, which preparation provides; nothing has
  // to be launched.
  kernel->PrepareForRun();
  // The bias part is the image's height by width: 64 channels in blocks of four make 1x16. Padding
  // lists four sides, dilation and stride two axes each, without separators.
  EXPECT_EQ(Conv(kernel).GenerateTunedKey(),
            "conv2d_3x3_opt,x:1x32x112x112,w:64x32x3x3,b:1x16,pad:1111,dil:11,s:11,g:1,act:1");

  kernel = Make({{1, 4, 5, 5}, 4, 1, 1, 1, 0, 1}, false);
  kernel->PrepareForRun();
  // A missing bias is written as -1x-1, so the same geometry with and without bias gets different
  // keys.
  EXPECT_EQ(Conv(kernel).GenerateTunedKey(),
            "conv2d_1x1_simple,x:1x4x5x5,w:4x4x1x1,b:-1x-1,pad:0000,dil:11,s:11,g:1,act:1");
}

TEST_F(ConvWorkSizeTest, TuningStoresASizeThatTheNextConvolutionOfTheKeyTakes) {
  const Geometry g{{1, 8, 12, 16}, 8, 3, 1, 1, 1, 1};
  // Without tuning nothing is stored.
  auto plain = Make(g, true);
  plain->Launch();
  cl::NDRange stored;
  EXPECT_FALSE(ContextOf(plain).HasTunedLocalWorkSizeMap(Conv(plain).GenerateTunedKey(), &stored));

  // The mode must be set before the kernel is launched, since sizes are picked during its
  // preparation. The second argument is the number of timing repeats.
  lite_api::ConfigBase().set_opencl_tune(lite_api::CL_TUNE_RAPID, 2);
  auto first = Make(g, true);
  first->Launch();
  const std::string key = Conv(first).GenerateTunedKey();
  ASSERT_TRUE(ContextOf(first).HasTunedLocalWorkSizeMap(key, &stored));
  EXPECT_EQ(Conv(first).local_work_size(),
            std::vector<size_t>(stored.get(), stored.get() + stored.dimensions()));
  // Downloaded now because the later kernels write into the same out_.
  const std::vector<float> tuned = DownloadImage(out_);

  // A second convolution of that key takes the stored size untimed (timing
  // would store again, which the map refuses), and computes the same.
  auto second = Make(g, true, first.get());
  second->Launch();
  EXPECT_EQ(Conv(second).local_work_size(), Conv(first).local_work_size());
  EXPECT_EQ(DownloadImage(out_), tuned);
  // The smallest value is at a corner: 8 channels times 2 × 2 taps plus 0.5 is 32.5.
  for (float v : tuned) EXPECT_GE(v, 0.5f + 8 * 4);

  // A size put in the map beforehand wins over timing too.
  auto fresh = Make(g, true);
  // This kernel shares no context, so its map does not hold the key yet and accepts it. Tuning is
  // still on, so ending up with 1 × 1 × 1 shows that the lookup comes before any timing.
  ContextOf(fresh).SetTunedLocalWorkSizeMap(key, cl::NDRange(1, 1, 1));
  fresh->Launch();
  EXPECT_EQ(Conv(fresh).local_work_size(), (std::vector<size_t>{1, 1, 1}));
  EXPECT_EQ(DownloadImage(out_), tuned);
}

// A size from the tuned map that a new shape no longer divides is refitted
// within the kernel's work-group limit, as a timed one is.
TEST_F(ConvWorkSizeTest, ASizeFromTheMapIsRefittedWithinTheKernelsLimit) {
  const Geometry g{{1, 4, 12, 16}, 8, 3, 1, 1, 1, 1};
  auto kernel = Make(g, true);
  // Preparing with tuning off yields the key without storing a size under it, which leaves the
  // entry free for the next statement.
  kernel->PrepareForRun();
  ContextOf(kernel).SetTunedLocalWorkSizeMap(Conv(kernel).GenerateTunedKey(),
                                             cl::NDRange(1, 1, 4));
  // The old kernel is destroyed only by the assignment, after Make has copied its shared state, so
  // the map entry lives on in the new kernel's context.
  kernel = Make(g, true, kernel.get());
  kernel->Launch();
  ASSERT_EQ(Conv(kernel).local_work_size(), (std::vector<size_t>{1, 1, 4}));

  // 601 rows: the work (2 × 4 × 601 items) is larger than any work-group.
  UploadImage(&x_, {1, 4, 601, 16}, std::vector<float>(4 * 601 * 16, 1.0f));
  out_.Resize(std::vector<int64_t>{1, 8, 601, 16});
  kernel->Launch();
  const std::vector<size_t> global = Conv(kernel).global_work_size();
  // 601 is prime and leaves 1 when divided by 4, so the stored last extent of 4 cannot stay.
  ASSERT_EQ(global, (std::vector<size_t>{2, 4, 601}));
  const std::vector<size_t> local = Conv(kernel).local_work_size();
  ASSERT_EQ(local.size(), 3u);
  size_t max_items = 0;
  ASSERT_EQ(clGetDeviceInfo(CLRuntime::Global()->device().get(), CL_DEVICE_MAX_WORK_GROUP_SIZE,
                            sizeof(max_items), &max_items, nullptr),
            CL_SUCCESS);
  // Divisibility alone would accept the whole range of 4808 items as one group, hence this bound.
  // The device maximum is the upper limit for any single kernel.
  EXPECT_LE(local[0] * local[1] * local[2], max_items);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(global[i] % local[i], 0u) << i;
  ExpectAllOnesConv(DownloadImage(out_), 601, 16, 8);
}

TEST_F(ConvWorkSizeTest, NoRepeatsStoreTheFirstCandidate) {
  const Geometry g{{1, 4, 6, 6}, 4, 1, 1, 1, 0, 1};
  auto untuned = Make(g, false);
  untuned->Launch();
  // Taken while tuning is off, this is the size the kernel chooses without measuring.
  const std::vector<size_t> first_candidate = Conv(untuned).local_work_size();

  lite_api::ConfigBase().set_opencl_tune(lite_api::CL_TUNE_RAPID, 0);
  auto kernel = Make(g, false);
  kernel->Launch();
  cl::NDRange stored;
  // With zero repeats there is no timing to compare, yet an entry must still be stored.
  ASSERT_TRUE(ContextOf(kernel).HasTunedLocalWorkSizeMap(Conv(kernel).GenerateTunedKey(), &stored));
  EXPECT_EQ(std::vector<size_t>(stored.get(), stored.get() + stored.dimensions()), first_candidate);
}

}  // namespace
}  // namespace varsok::lite
