/*
 * Checks the frame that the OpenCL image kernels are built on, from plain helpers up to real
 * launches. The first tests compute image sizes, work sizes, cache keys and error texts from fixed
 * inputs and compare them with worked results. The later ones drive a small kernel or raw buffers
 * by hand: a source is stored under a file name, built into a kernel object, given its arguments
 * and then launched, in that order. Those tests skip themselves when no OpenCL device is usable,
 * and they release the raw OpenCL objects they create.
 */
#include "visioninfer/lite/kernels/opencl/image_kernel.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "visioninfer/lite/backends/opencl/cl_kernel_sources.h"
#include "visioninfer/lite/backends/opencl/cl_runtime.h"
#include "visioninfer/lite/backends/opencl/target_wrapper_cl.h"
#include "visioninfer/lite/core/memory.h"
#include "visioninfer/lite/core/context.h"
#include "visioninfer/lite/kernels/opencl/anchors.h"
#include "visioninfer/lite/kernels/opencl/tests/opencl_kernel_fixture.h"

namespace varsok::lite::kernels::opencl {
namespace {

TEST(ImageKernelFrameTest, ImageSizeOfAShape) {
  // Pairs a shape with the image it needs. Four channels share one pixel, so the width is W times
  // C/4 rounded up and the height is N times H.
  struct Case {
    std::vector<int64_t> dims;
    size_t width, height;
  };
  // For {2, 5, 7, 9} the five channels need two pixels, giving 9 × 2 = 18 wide and 2 × 7 = 14
  // high. Rank 3 drops the batch, rank 2 maps rows and columns straight to pixels without packing,
  // and rank 1 is a single row. The empty shape still gets a 1 × 1 image.
  for (const Case& c : std::vector<Case>{{{3}, 3, 1},
                                         {{2, 5}, 5, 2},
                                         {{1, 5, 7, 9}, 18, 7},
                                         {{2, 5, 7, 9}, 18, 14},
                                         {{4, 7, 9}, 9, 7},
                                         {{6, 7, 9}, 18, 7},
                                         {{}, 1, 1}}) {
    const auto wh = InitImageDimInfoWith(DDimLite(c.dims));
    EXPECT_EQ(wh.size(), 2u);
    EXPECT_EQ(wh.at("width"), c.width) << c.dims.size();
    EXPECT_EQ(wh.at("height"), c.height) << c.dims.size();
  }
  // Five dimensions are refused even though each is 1 and the data would fit in one pixel: rank
  // decides, not size.
  EXPECT_THROW(InitImageDimInfoWith(DDimLite({1, 1, 1, 1, 1})), std::exception);
}

// The range is {channel groups, columns, image rows}. For {2, 5, 7, 9} that is 18 / 9 = 2 groups,
// 9 columns and 14 rows, the last covering both batches. Ranks 1 and 2 have no channel axis, so
// their first entry is 1 and the whole image width becomes the second.
TEST(ImageKernelFrameTest, DefaultWorkSizeByRank) {
  EXPECT_EQ(DefaultWorkSize(DDimLite({2, 5, 7, 9}), 18, 14), (std::vector<size_t>{2, 9, 14}));
  EXPECT_EQ(DefaultWorkSize(DDimLite({5, 7, 9}), 18, 7), (std::vector<size_t>{2, 9, 7}));
  EXPECT_EQ(DefaultWorkSize(DDimLite({2, 5}), 5, 2), (std::vector<size_t>{1, 5, 2}));
  EXPECT_EQ(DefaultWorkSize(DDimLite({3}), 3, 1), (std::vector<size_t>{1, 3, 1}));
  // No columns: width / W is ⌈C/4⌉, the range empty along W.
  EXPECT_EQ(DefaultWorkSize(DDimLite({2, 5, 7, 0}), 0, 14), (std::vector<size_t>{2, 0, 14}));
  // Rank 5 is refused here as it is for the image size, but the empty shape is too, although the
  // image size function accepts it.
  EXPECT_THROW(DefaultWorkSize(DDimLite({1, 2, 3, 4, 5}), 1, 1), std::exception);
  EXPECT_THROW(DefaultWorkSize(DDimLite(), 1, 1), std::exception);
}

// The stamp must be a plain number below 1000000 with no padding zeros. The key joins function
// name, options and stamp without separators, so the blank before -DBROADCAST comes from the
// option string itself.
TEST(ImageKernelFrameTest, TimeStampAndKernelKey) {
  const std::string stamp = TimeStampNow();
  ASSERT_FALSE(stamp.empty());
  // The cast matters because isdigit is undefined for negative values, which a plain char can
  // hold.
  for (char ch : stamp) EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(ch))) << stamp;
  EXPECT_LT(std::stol(stamp), 1000000);
  EXPECT_TRUE(stamp == "0" || stamp[0] != '0') << stamp;
  EXPECT_EQ(KernelKey("elementwise_add", " -DBROADCAST", "123456"),
            "elementwise_add -DBROADCAST123456");
  EXPECT_EQ(KernelKey("relu", "", "42"), "relu42");
}

TEST(ImageKernelFrameTest, FailedCallsNameTheCallAndOpenCLsText) {
  EXPECT_NO_THROW(CheckCl(CL_SUCCESS, "clSetKernelArg"));
  try {
    CheckCl(CL_INVALID_KERNEL_ARGS, "clEnqueueNDRangeKernel");
    // FAIL returns from the test and throws nothing, so the catch below cannot swallow it.
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    const std::string text = e.what();
    EXPECT_NE(text.find("clEnqueueNDRangeKernel"), std::string::npos) << text;
    // The expected text is taken from opencl_error_to_str and not written out, so the test follows
    // that table if its wording changes.
    EXPECT_NE(text.find(opencl_error_to_str(CL_INVALID_KERNEL_ARGS)), std::string::npos) << text;
  }
}

TEST(ImageKernelFrameTest, RegistrationNamesAndAnchors) {
  // An anchor's name runs together the op, target, precision, layout and alias of one
  // registration. The same five parts, joined by commas, form the key looked up below.
  EXPECT_EQ(touch_relukOpenCLkFP16kImageDefaultImageDefault(), 0);
  EXPECT_EQ(touch_prelukOpenCLkFP16kImageDefaultdef(), 0);
  const auto& paths = OpKernelInfoCollector::Global().kernel2path();
  ASSERT_EQ(paths.count("relu,kOpenCL,kFP16,kImageDefault,ImageDefault"), 1u);
  EXPECT_EQ(paths.at("relu,kOpenCL,kFP16,kImageDefault,ImageDefault"),
            "activation_image_compute.cpp");
  EXPECT_EQ(paths.count("prelu,kOpenCL,kFP16,kImageDefault,def"), 1u);

  // The created kernel must carry what its registration declared: its name, its doc string and its
  // argument types. For prelu the Alpha input is declared on the host, so it is not expected as an
  // OpenCL image.
  auto relu = testing::CreateOpenCLKernel("relu", PrecisionType::kFP16,
                                          DataLayoutType::kImageDefault, "ImageDefault");
  ASSERT_NE(relu, nullptr);
  EXPECT_EQ(relu->name(), "relu:opencl/float16/ImageDefault");
  EXPECT_EQ(relu->doc(), "Activation using cl::Image2D(ImageDefault/RGBA), kFP16");
  EXPECT_NE(relu->GetInputDeclType("X"), nullptr);
  EXPECT_NE(relu->GetOutputDeclType("Out"), nullptr);
  auto prelu = testing::CreateOpenCLKernel("prelu", PrecisionType::kFP16,
                                           DataLayoutType::kImageDefault, "def");
  ASSERT_NE(prelu, nullptr);
  EXPECT_EQ(prelu->GetInputDeclType("Alpha")->target(), TargetType::kHost);
}

// A kernel of the frame whose launch the test drives argument by argument.
class ProbeKernel : public ImageKernel<PrecisionType::kFloat, DataLayoutType::kImageDefault> {
 public:
  // Empty because the test starts launches through LaunchFor, with a range of its own choosing.
  void Run() override {}
  ImageKernelCore& core() { return core_; }
  void LaunchFor(const std::vector<size_t>& global) { Launch(global); }
};

// Walks one kernel through a refused launch, a good one and a replacement, and checks the kept
// event after each.
TEST(ImageKernelFrameTest, ALaunchWithAnArgumentMissingFailsAndKeepsTheLastEvent) {
  if (!testing::OpenCLUsable()) GTEST_SKIP() << "no OpenCL device";
  const std::string src = R"CLC(
__kernel void fill(__global float* out, int n, float v) {
  const int i = get_global_id(0);
  if (i < n) out[i] = v;
}
)CLC";
  // The source is stored before BuildAndKeep asks for it, and the file name has to be the same in
  // both places. Likewise kernel_func_name below must match the name after __kernel void.
  opencl_kernels_files["test/frame_fill.cl"] = std::vector<unsigned char>(src.begin(), src.end());
  ProbeKernel probe;
  auto ctx = std::make_unique<KernelContext>();
  ctx->As<OpenCLContext>().InitOnce();
  probe.SetContext(std::move(ctx));
  probe.core().kernel_func_name = "fill";
  probe.core().BuildAndKeep(&probe, "test/frame_fill.cl");
  EXPECT_NE(probe.core().handle(), nullptr);

  cl_int status = CL_SUCCESS;
  cl_mem buffer = clCreateBuffer(CLRuntime::Global()->context().get(), CL_MEM_READ_WRITE,
                                 4 * sizeof(float), nullptr, &status);
  ASSERT_EQ(status, CL_SUCCESS);
  probe.core().SetArg(0, sizeof(buffer), &buffer);
  probe.core().SetInt(1, 4);
  // The float is not set yet: OpenCL refuses the launch and the run fails.
  try {
    probe.LaunchFor({4});
    FAIL() << "the launch succeeded";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("clEnqueueNDRangeKernel"), std::string::npos);
  }
  // No launch has succeeded so far, so a refused one must leave the event as it was, which is
  // null.
  EXPECT_EQ(probe.last_event(), nullptr);
  // The function fill has arguments 0 to 2, so index 7 is invalid and the failed call surfaces as
  // an exception.
  EXPECT_THROW(probe.core().SetArg(7, sizeof(int), &status), std::runtime_error);

  probe.core().SetFloat(2, 2.5f);
  probe.LaunchFor({4});
  auto* first = static_cast<cl_event>(probe.last_event());
  ASSERT_NE(first, nullptr);
  // Takes a reference for the test. Without it the event could be destroyed once the kernel drops
  // it, and the count could no longer be read.
  ASSERT_EQ(clRetainEvent(first), CL_SUCCESS);
  probe.LaunchFor({4});
  EXPECT_NE(probe.last_event(), nullptr);
  // The kernel let go of the event it replaced: once OpenCL is done with the
  // launches, only the test's hold is left. PoCL drops its own hold on its
  // worker thread a moment after the queue has finished.
  CLRuntime::Global()->command_queue().finish();
  cl_uint holders = 0;
  // Polls up to 200 times with 10 ms between tries, about two seconds, and stops early once a
  // single holder is left.
  for (int wait = 0; wait < 200; ++wait) {
    ASSERT_EQ(clGetEventInfo(first, CL_EVENT_REFERENCE_COUNT, sizeof(holders), &holders, nullptr),
              CL_SUCCESS);
    if (holders <= 1) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(holders, 1u);
  clReleaseEvent(first);
  // set_event does the same for events given from outside.
  probe.set_event(nullptr);
  EXPECT_EQ(probe.last_event(), nullptr);
  float out[4] = {};
  // The read blocks, so out is filled when the call returns.
  ASSERT_EQ(clEnqueueReadBuffer(CLRuntime::Global()->command_queue().get(), buffer, CL_TRUE, 0,
                                sizeof(out), out, 0, nullptr, nullptr),
            CL_SUCCESS);
  for (float v : out) EXPECT_EQ(v, 2.5f);
  clReleaseMemObject(buffer);
}

// A tensor whose block is host memory, or a buffer where a kernel reads an
// image (or an image where it reads a buffer), is refused before the launch,
// which would take the one's memory for the other's.
TEST(ImageKernelFrameTest, BlocksOfTheOtherKindAreRefused) {
  if (!testing::OpenCLUsable()) GTEST_SKIP() << "no OpenCL device";
  TensorLite host, buffer, image;
  host.Resize({1, 4, 2, 2});
  host.mutable_data<float>(TargetType::kHost);
  buffer.Resize({1, 4, 2, 2});
  MutableBufferOf<float>(&buffer);
  image.Resize({1, 4, 2, 2});
  // Four channels fit one pixel, so {1, 4, 2, 2} is an image of 2 × 2 pixels.
  MutableImageOf(&image, 2, 2);
  // Returns the message of the runtime_error the call throws, or "taken" if it throws nothing.
  // Comparing texts checks the reason for the refusal as well as the refusal.
  const auto refusal = [](auto call) {
    try {
      call();
    } catch (const std::runtime_error& e) {
      return std::string(e.what());
    }
    return std::string("taken");
  };
  EXPECT_EQ(refusal([&] { ImageOf(&host); }), "the tensor holds no OpenCL image");
  EXPECT_EQ(refusal([&] { ImageOf(&buffer); }), "the tensor holds no OpenCL image");
  EXPECT_EQ(refusal([&] { ImageOf(&image); }), "taken");
  EXPECT_EQ(refusal([&] { BufferOf(&host); }), "the tensor holds no OpenCL buffer");
  EXPECT_EQ(refusal([&] { BufferOf(&image); }), "the tensor holds no OpenCL buffer");
  EXPECT_EQ(refusal([&] { BufferOf(&buffer); }), "taken");
}

TEST(ImageKernelFrameTest, RefillingALargerImageReadsOnlyTheGivenData) {
  if (!testing::OpenCLUsable()) GTEST_SKIP() << "no OpenCL device";
  Buffer buffer;
  // Each pixel has four floats, so 4 × 3 pixels take 48 values.
  std::vector<float> wide(4 * 3 * 4, 1.0f);
  buffer.ResetLazyImage2D<float>(TargetType::kOpenCL, 4, 3, wide.data());
  // 2 × 2 pixels of host data into a buffer that keeps its 4 × 3 image.
  std::vector<float> small(2 * 2 * 4);
  for (size_t i = 0; i < small.size(); ++i) small[i] = static_cast<float>(i);
  // The host block now holds 16 floats while the kept image has room for 48. The upload must go by
  // the 2 × 2 pixels asked for, since one sized by the image would read past the end of small.
  buffer.ResetLazyImage2D<float>(TargetType::kOpenCL, 2, 2, small.data());
  EXPECT_EQ(buffer.cl_image2d_width(), 4u);
  EXPECT_EQ(buffer.cl_image2d_height(), 3u);
  std::vector<float> back(small.size());
  TargetWrapperCL::ImgcpySync(back.data(), buffer.data(), 2, 2, 0, 0, IoDirection::DeviceToHost);
  EXPECT_EQ(back, small);
}

}  // namespace
}  // namespace varsok::lite::kernels::opencl
