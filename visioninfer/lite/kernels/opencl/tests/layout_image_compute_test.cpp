// The layout kernels on the build machine's OpenCL device: NCHW buffers to
// images and back, exact.
#include <gtest/gtest.h>

#include <cstring>

#include "visioninfer/lite/backends/opencl/cl_runtime.h"
#include "visioninfer/lite/backends/opencl/target_wrapper_cl.h"
#include "visioninfer/lite/core/memory.h"
#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/kernels/opencl/tests/opencl_kernel_fixture.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace {

using testing::CreateOpenCLKernel;
using testing::DownloadImage;
using testing::UploadImage;

// The three tensors form a chain: buffer_ is the NCHW source, image_ the middle and back_ the NCHW
// result. Kernel() wires a layout kernel to one of the two steps.
class LayoutImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::OpenCLUsable()) GTEST_SKIP() << "no OpenCL device";
  }

  // A device buffer of `bytes` bytes holding `host`.
  static void UploadBuffer(TensorLite* t, const std::vector<int64_t>& dims, const void* host,
                           size_t bytes, bool bytes_only) {
    t->Resize(dims);
    t->set_target(TargetType::kOpenCL);
    // bytes_only picks the element type the device buffer is allocated for. The copy length is
    // `bytes` in both cases, so the caller has to keep the two in agreement.
    void* dst = bytes_only ? static_cast<void*>(t->mutable_data<uint8_t>(TargetType::kOpenCL))
                           : static_cast<void*>(t->mutable_data<float>(TargetType::kOpenCL));
    TargetWrapperCL::MemcpySync(dst, host, bytes, IoDirection::HostToDevice);
  }
  // Waits for the queue first, so that a launched kernel has finished writing. The length comes
  // from the caller and not from the tensor's dims, which lets a test read past the data.
  static void DownloadBuffer(const TensorLite& t, void* host, size_t bytes) {
    CLRuntime::Global()->command_queue().finish();
    TargetWrapperCL::MemcpySync(host, t.buffer()->data(), bytes, IoDirection::DeviceToHost);
  }

  // `layout` is the layout produced: kImageDefault reads buffer_ and writes image_, anything else
  // reads image_ and writes back_. The kernel is given pointers to the fixture's tensors, so they
  // must be prepared before Launch.
  std::unique_ptr<KernelBase> Kernel(const std::string& op, DataLayoutType layout,
                                     const std::string& alias, int process_type) {
    auto k = CreateOpenCLKernel(op, PrecisionType::kAny, layout, alias);
    // ASSERT_NE needs a function returning void, hence the expectation followed by an explicit
    // return.
    EXPECT_NE(k, nullptr) << op << " " << alias;
    if (k == nullptr) return nullptr;
    operators::LayoutParam p;
    p.x = layout == DataLayoutType::kImageDefault ? &buffer_ : &image_;
    p.y = layout == DataLayoutType::kImageDefault ? &image_ : &back_;
    p.process_type = process_type;
    k->SetParam(p);
    return k;
  }

  TensorLite buffer_, image_, back_;
};

// The shapes cover partial channel blocks, two batches, ranks below 4 and rank 0, where the empty
// product leaves n at 1 and a single value is moved.
TEST_F(LayoutImageTest, RoundTripsEveryShapeExactly) {
  for (const std::vector<int64_t>& dims :
       {std::vector<int64_t>{1, 5, 2, 3}, std::vector<int64_t>{2, 3}, std::vector<int64_t>{},
        std::vector<int64_t>{2, 9, 3, 1}, std::vector<int64_t>{7}}) {
    buffer_ = TensorLite();
    image_ = TensorLite();
    back_ = TensorLite();
    int64_t n = 1;
    for (int64_t d : dims) n *= d;
    std::vector<float> in(static_cast<size_t>(n));
    // Multiples of 0.5 this small are exact in binary floating point, so the round trip can be
    // compared with EXPECT_EQ.
    for (int64_t i = 0; i < n; ++i) in[static_cast<size_t>(i)] = 0.5f * static_cast<float>(i) - 3;
    UploadBuffer(&buffer_, dims, in.data(), in.size() * 4, false);
    image_.Resize(dims);
    auto to_image = Kernel("layout", DataLayoutType::kImageDefault, "NCHW_to_ImageDefault", 0);
    to_image->Launch();
    // The image is unpacked by the host converter, so this direction is checked without relying on
    // the reverse kernel.
    EXPECT_EQ(DownloadImage(image_), in) << dims.size();

    // The buffer the kernel writes into is four sentinels longer than the
    // data: they must survive the copy back.
    const std::vector<float> sentinels(in.size() + 4, 99.0f);
    UploadBuffer(&back_, {n + 4}, sentinels.data(), sentinels.size() * 4, false);
    // Shrinks the dims only after the larger buffer exists. For (1, 5, 2, 3) the kernel sees 30
    // values in front of a buffer made for 34.
    back_.Resize(dims);
    auto to_buffer = Kernel("layout", DataLayoutType::kNCHW, "ImageDefault_to_NCHW", 0);
    to_buffer->Launch();
    std::vector<float> out(sentinels.size(), 0.0f);
    DownloadBuffer(back_, out.data(), out.size() * 4);
    EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + n), in) << dims.size();
    EXPECT_EQ(std::vector<float>(out.begin() + n, out.end()), std::vector<float>(4, 99.0f))
        << dims.size();
    // The tensor must report the data alone: 120 bytes for 30 floats, without the sentinels.
    EXPECT_EQ(back_.memory_size(), in.size() * 4);
  }
}

TEST_F(LayoutImageTest, PaddingLanesOfTheLastBlockAreZero) {
  // (1, 5, 2, 3): the image is 6 × 2 pixels, the second block holds channel 4 alone.
  std::vector<float> in(30);
  // Values start at 1, so a 0 found in a lane cannot be a misplaced input.
  for (int i = 0; i < 30; ++i) in[static_cast<size_t>(i)] = static_cast<float>(i + 1);
  UploadBuffer(&buffer_, {1, 5, 2, 3}, in.data(), 120, false);
  image_.Resize({1, 5, 2, 3});
  Kernel("layout_once", DataLayoutType::kImageDefault, "NCHW_to_ImageDefault", 0)->Launch();
  CLRuntime::Global()->command_queue().finish();
  std::vector<float> pixels(6 * 2 * 4);
  TargetWrapperCL::ImgcpySync(pixels.data(), image_.buffer()->data(), 6, 2, 0, 0,
                              IoDirection::DeviceToHost);
  for (int y = 0; y < 2; ++y)
    for (int x = 3; x < 6; ++x) {
      const float* px = &pixels[static_cast<size_t>((y * 6 + x) * 4)];
      // Channel 4 starts at value 4 * 6 = 24. Pixel (3, 1) is its row 1, column 0: in[27], which
      // holds 28.
      EXPECT_EQ(px[0], in[static_cast<size_t>(4 * 6 + y * 3 + (x - 3))]);
      EXPECT_EQ(px[1], 0.0f);
      EXPECT_EQ(px[2], 0.0f);
      EXPECT_EQ(px[3], 0.0f);
    }
}

// Process type 1 maps bytes to the range 0 to 1 by dividing by 255, so 51 becomes 0.2, and maps
// back by multiplying.
TEST_F(LayoutImageTest, ProcessTypeOneScalesBytes) {
  const std::vector<uint8_t> bytes{0, 255, 51, 102};
  UploadBuffer(&buffer_, {1, 1, 1, 4}, bytes.data(), 4, true);
  image_.Resize({1, 1, 1, 4});
  Kernel("layout", DataLayoutType::kImageDefault, "NCHW_to_ImageDefault", 1)->Launch();
  const std::vector<float> img = DownloadImage(image_);
  ASSERT_EQ(img.size(), 4u);
  EXPECT_EQ(img[0], 0.0f);
  EXPECT_NEAR(img[1], 1.0f, 1e-6);
  EXPECT_NEAR(img[2], 0.2f, 1e-6);

  image_ = TensorLite();
  UploadImage(&image_, {1, 1, 1, 4}, {0.5f, 1.5f, -0.25f, 1.0f});
  back_.Resize({1, 1, 1, 4});
  Kernel("layout", DataLayoutType::kNCHW, "ImageDefault_to_NCHW", 1)->Launch();
  uint8_t out[4] = {};
  DownloadBuffer(back_, out, 4);
  // 0.5 * 255 is 127.5 and must come out as 127, not 128. The next two values are clamped: 1.5 to
  // 255 and -0.25 to 0.
  EXPECT_EQ(out[0], 127);
  EXPECT_EQ(out[1], 255);
  EXPECT_EQ(out[2], 0);
  EXPECT_EQ(out[3], 255);
  // back_ was given only its dims, so the kernel itself has to mark it as holding bytes.
  EXPECT_EQ(back_.precision(), PrecisionType::kUInt8);
}

TEST_F(LayoutImageTest, RegistrationOrderAndRefusals) {
  auto kernels = KernelFactory::Global().Create("layout", TargetType::kOpenCL, PrecisionType::kAny,
                                                DataLayoutType::kNCHW);
  // The order of the list matters to callers that take the first entry, so the test pins it; the
  // size check guards the indexing below.
  ASSERT_EQ(kernels.size(), 2u);
  EXPECT_EQ(kernels[0]->alias(), "ImageDefault_to_NCHW");
  EXPECT_EQ(kernels[1]->alias(), "def");
  // Above rank 4 there is no image layout.
  std::vector<float> in(32, 1.0f);
  UploadBuffer(&buffer_, {1, 2, 2, 2, 4}, in.data(), 128, false);
  image_.Resize({1, 2, 2, 2, 4});
  auto k = Kernel("layout", DataLayoutType::kImageDefault, "NCHW_to_ImageDefault", 0);
  EXPECT_THROW(k->Launch(), std::exception);
}

}  // namespace
}  // namespace varsok::lite
