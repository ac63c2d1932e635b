/*
 * Runs the OpenCL memory wrapper on a real device. The first tests call the wrapper directly:
 * buffers and images are allocated, filled from host memory, copied on the device, read back and
 * freed, and refused requests must arrive as exceptions. The limit tests rewrite the device info
 * the checks read, and the last test reaches the same wrapper calls through TensorLite, Buffer and
 * TargetFree. The tests share one process-wide CLRuntime, so a changed limit must be restored
 * before the next test runs.
 */
#include "visioninfer/lite/backends/opencl/target_wrapper_cl.h"

#include <gtest/gtest.h>

#include <exception>
#include <numeric>
#include <vector>

#include "visioninfer/lite/backends/opencl/cl_half.h"
#include "visioninfer/lite/backends/opencl/cl_include.h"
#include "visioninfer/lite/backends/opencl/cl_runtime.h"
#include "visioninfer/lite/core/tensor.h"

namespace varsok::lite {
namespace {

// Replaces device limits for one test and puts the real ones back.
class DeviceLimits {
 public:
  // info_ refers to the runtime's own map, so a write through operator[] is what later limit
  // checks see. saved_ is copied from info_, which therefore has to stay the first member
  // declared.
  DeviceLimits() : info_(CLRuntime::Global()->GetDeviceInfo()), saved_(info_) {}
  // Assigning the whole map also removes keys that operator[] inserted. As a destructor it runs
  // too when a failed ASSERT leaves the test early.
  ~DeviceLimits() { info_ = saved_; }
  size_t& operator[](const std::string& key) { return info_[key]; }

 private:
  std::map<std::string, size_t>& info_;
  std::map<std::string, size_t> saved_;
};

TEST(TargetWrapperCLTest, BufferRoundTripAndDeviceCopy) {
  std::vector<float> host(1000);
  // The values 0.5, 1.5, ... 999.5 all differ, so a shifted or shortened copy cannot compare
  // equal.
  std::iota(host.begin(), host.end(), 0.5f);
  const size_t bytes = host.size() * sizeof(float);
  void* a = TargetWrapperCL::Malloc(bytes);
  void* b = TargetWrapperCL::Malloc(bytes);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  TargetWrapperCL::MemcpySync(a, host.data(), bytes, IoDirection::HostToDevice);
  // The data reaches b only through a, so the final comparison covers all three directions at
  // once.
  TargetWrapperCL::MemcpySync(b, a, bytes, IoDirection::DeviceToDevice);
  std::vector<float> back(host.size());
  TargetWrapperCL::MemcpySync(back.data(), b, bytes, IoDirection::DeviceToHost);
  EXPECT_EQ(back, host);

  // Offset and size are in bytes: 40 / 4 is element 10, and 8 bytes cover two floats, so mapped[0]
  // is host[10] and mapped[1] is element 11.
  auto* mapped = static_cast<float*>(TargetWrapperCL::Map(b, 40, 8));
  ASSERT_NE(mapped, nullptr);
  EXPECT_EQ(mapped[0], host[10]);
  mapped[1] = -1.0f;
  // OpenCL guarantees that a write through a mapped pointer reaches the buffer only once it is
  // unmapped, so this must come before the read.
  TargetWrapperCL::Unmap(b, mapped);
  TargetWrapperCL::MemcpySync(back.data(), b, bytes, IoDirection::DeviceToHost);
  EXPECT_EQ(back[11], -1.0f);

  // The wrapper has no host-to-host path: the direction itself is refused, although the pointers
  // and the size are usable.
  EXPECT_THROW(TargetWrapperCL::MemcpySync(back.data(), b, bytes, IoDirection::HostToHost),
               std::exception);
  TargetWrapperCL::Free(a);
  TargetWrapperCL::Free(b);
  // Freeing null has to be accepted for both kinds of block; an exception from either call would
  // fail the test.
  TargetWrapperCL::Free(nullptr);
  TargetWrapperCL::FreeImage(nullptr);
}

TEST(TargetWrapperCLTest, AsyncCopiesLandAfterTheQueueFinishes) {
  cl::CommandQueue& queue = CLRuntime::Global()->command_queue();
  const std::vector<int32_t> host{1, 2, 3, 4, 5, 6, 7, 8};
  const size_t bytes = host.size() * sizeof(int32_t);
  void* a = TargetWrapperCL::Malloc(bytes);
  void* b = TargetWrapperCL::Malloc(bytes);
  // The copies may still be pending when these calls return, so host, a, b and back must stay
  // alive and untouched until finish(). No event is passed between them: the chain host, a, b,
  // back relies on the queue keeping their order.
  TargetWrapperCL::MemcpyAsync(a, host.data(), bytes, IoDirection::HostToDevice, queue);
  TargetWrapperCL::MemcpyAsync(b, a, bytes, IoDirection::DeviceToDevice, queue);
  std::vector<int32_t> back(host.size());
  TargetWrapperCL::MemcpyAsync(back.data(), b, bytes, IoDirection::DeviceToHost, queue);
  // Blocks until the queued copies are done; before this, back may still hold zeros.
  queue.finish();
  EXPECT_EQ(back, host);
  EXPECT_THROW(TargetWrapperCL::MemcpyAsync(a, b, bytes, IoDirection::HostToHost, queue),
               std::exception);

  // Two texels of four channels make 8 values, the length of host.
  void* image = TargetWrapperCL::MallocImage<int32_t>(2, 1);
  TargetWrapperCL::ImgcpyAsync(image, host.data(), 2, 1, 0, 0, IoDirection::HostToDevice, queue);
  std::vector<int32_t> texels(8);
  TargetWrapperCL::ImgcpyAsync(texels.data(), image, 2, 1, 0, 0, IoDirection::DeviceToHost, queue);
  queue.finish();
  EXPECT_EQ(texels, host);
  TargetWrapperCL::FreeImage(image);
  TargetWrapperCL::Free(a);
  TargetWrapperCL::Free(b);
}

TEST(TargetWrapperCLTest, FailedTransfersAreReported) {
  void* small = TargetWrapperCL::Malloc(16);
  ASSERT_NE(small, nullptr);
  // The source really has 64 bytes, so the 16-byte destination is the one thing wrong with the
  // request.
  std::vector<char> host(64);
  // Larger than the buffer: OpenCL refuses the write, and so must we.
  EXPECT_THROW(TargetWrapperCL::MemcpySync(small, host.data(), 64, IoDirection::HostToDevice),
               std::exception);
  TargetWrapperCL::Free(small);
}

TEST(TargetWrapperCLTest, ImageRoundTripsInFloatAndHalf) {
  const size_t w = 3;
  const size_t h = 2;
  // Four channels per texel: 3 * 2 * 4 = 24 floats. Width and height differ so that swapping them
  // would show.
  std::vector<float> texels(w * h * 4);
  std::iota(texels.begin(), texels.end(), 1.0f);
  void* image = TargetWrapperCL::MallocImage<float>(w, h, nullptr);
  ASSERT_NE(image, nullptr);
  // The two zeros are the row and slice pitch; in OpenCL a zero row pitch means tightly packed
  // rows on the host side.
  TargetWrapperCL::ImgcpySync(image, texels.data(), w, h, 0, 0, IoDirection::HostToDevice);
  void* copy = TargetWrapperCL::MallocImage<float>(w, h, nullptr);
  TargetWrapperCL::ImgcpySync(copy, image, w, h, 0, 0, IoDirection::DeviceToDevice);
  std::vector<float> back(texels.size());
  TargetWrapperCL::ImgcpySync(back.data(), copy, w, h, 0, 0, IoDirection::DeviceToHost);
  EXPECT_EQ(back, texels);
  TargetWrapperCL::FreeImage(image);
  TargetWrapperCL::FreeImage(copy);

  std::vector<uint16_t> halves(w * h * 4);
  // The values run from 0 to 5.75 in steps of a quarter. They are compared below as raw 16-bit
  // patterns and are not converted back to float.
  for (size_t i = 0; i < halves.size(); ++i) halves[i] = Float2Half(0.25f * static_cast<float>(i));
  void* half_image = TargetWrapperCL::MallocImage<uint16_t>(w, h, halves.data());
  ASSERT_NE(half_image, nullptr);
  cl_mem_flags flags = 0;
  static_cast<cl::Image2D*>(half_image)->getInfo(CL_MEM_FLAGS, &flags);
  // An image made from host data is created read-only with the data copied in at creation. The
  // mask leaves room for further flags.
  EXPECT_EQ(flags & (CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR),
            static_cast<cl_mem_flags>(CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR));
  std::vector<uint16_t> half_back(halves.size());
  TargetWrapperCL::ImgcpySync(half_back.data(), half_image, w, h, 0, 0, IoDirection::DeviceToHost);
  EXPECT_EQ(half_back, halves);
  TargetWrapperCL::FreeImage(half_image);

  void* rw = TargetWrapperCL::MallocImage<int32_t>(w, h, nullptr);
  static_cast<cl::Image2D*>(rw)->getInfo(CL_MEM_FLAGS, &flags);
  // Without host data the image must be writable, and its memory is asked for in a form the host
  // can map.
  EXPECT_EQ(flags & (CL_MEM_READ_WRITE | CL_MEM_ALLOC_HOST_PTR),
            static_cast<cl_mem_flags>(CL_MEM_READ_WRITE | CL_MEM_ALLOC_HOST_PTR));
  auto* mapped = static_cast<int32_t*>(TargetWrapperCL::MapImage(rw, w, h, 0, 0));
  ASSERT_NE(mapped, nullptr);
  // The image was never written, so its contents are undefined: the test checks the pointer and
  // does not read through it.
  TargetWrapperCL::Unmap(rw, mapped);
  TargetWrapperCL::FreeImage(rw);
}

TEST(TargetWrapperCLTest, BufferLimitIsThousandBytesPerReportedKilobyte) {
  DeviceLimits limits;
  // 4 KB counts as 4 * 1000 = 4000 bytes, not 4096: 4000 still passes and 4001 is refused.
  limits["CL_DEVICE_GLOBAL_MEM_SIZE_KB"] = 4;
  EXPECT_TRUE(BufferValid(4000));
  testing::internal::CaptureStdout();
  EXPECT_THROW(BufferValid(4001), std::exception);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "malloc buffer is out of max global mem size(byte):4000, but required global mem "
            "size(byte):4001\n");
  // The first capture ended with GetCapturedStdout, so a new one can start. It keeps the message
  // Malloc causes out of the test log.
  testing::internal::CaptureStdout();
  EXPECT_THROW(TargetWrapperCL::Malloc(4001), std::exception);
  testing::internal::GetCapturedStdout();
}

TEST(TargetWrapperCLTest, ImageLimitsAndMissingImageSupport) {
  DeviceLimits limits;
  limits["CL_DEVICE_IMAGE2D_MAX_WIDTH"] = 16384;
  limits["CL_DEVICE_IMAGE2D_MAX_HEIGHT"] = 16384;
  // The limit is inclusive: 16384 fits and 16385 does not.
  EXPECT_TRUE(ImageValid(16384, 1));
  testing::internal::CaptureStdout();
  EXPECT_THROW(ImageValid(16385, 1), std::exception);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "malloc image is out of max image size(w,h):16384,16384, need image "
            "size(w,h):16385,1\n");

  // 1 x 1 is well within the limits set above, so ImageValid can only refuse it for the missing
  // support. Unlike the size refusal, this prints nothing, as the empty capture at the end
  // confirms.
  limits["CL_DEVICE_IMAGE_SUPPORT"] = 0;
  testing::internal::CaptureStdout();
  EXPECT_THROW(ImageValid(1, 1), std::exception);
  EXPECT_THROW(TargetWrapperCL::MallocImage<float>(1, 1), std::exception);
  EXPECT_THROW(TargetWrapperCL::MapImage(nullptr, 1, 1, 0, 0), std::exception);
  float texel[4];
  EXPECT_THROW(TargetWrapperCL::ImgcpySync(texel, nullptr, 1, 1, 0, 0, IoDirection::DeviceToHost),
               std::exception);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(TargetWrapperCLTest, TensorsOnTheOpenCLTarget) {
  TensorLite t;
  t.Resize({2, 3});
  auto* handle = t.mutable_data<float, cl::Buffer>(TargetType::kOpenCL);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(t.buffer()->target(), TargetType::kOpenCL);
  const float values[6] = {1, 2, 3, 4, 5, 6};
  // The handle names a cl::Buffer and does not point at floats, so the values have to go through
  // the wrapper.
  TargetWrapperCL::MemcpySync(handle, values, sizeof(values), IoDirection::HostToDevice);

  TensorLite copy;
  copy.CopyDataFrom(t);
  // The copy follows its source to the OpenCL target instead of landing on the host.
  EXPECT_EQ(copy.buffer()->target(), TargetType::kOpenCL);
  float back[6] = {};
  TargetWrapperCL::MemcpySync(back, copy.buffer()->data(), sizeof(back), IoDirection::DeviceToHost);
  EXPECT_EQ(back[5], 6.0f);

  // The image form: a lazy reset keeps a large enough image and grows a small one.
  Buffer image;
  image.ResetLazyImage2D<float>(TargetType::kOpenCL, 4, 2);
  void* first = image.data();
  EXPECT_TRUE(image.cl_use_image2d());
  EXPECT_EQ(image.space(), 4u * 2 * 4 * sizeof(float));
  // 3 x 1 fits inside 4 x 2 and no host data is given, so the same image stays.
  image.ResetLazyImage2D<float>(TargetType::kOpenCL, 3, 1);
  EXPECT_EQ(image.data(), first);
  // Height 5 exceeds 2, so a new image is made with the larger of old and new on each side: max(4,
  // 2) = 4 by max(2, 5) = 5. Its space is 4 * 5 * 4 * 2 = 160 bytes.
  image.ResetLazyImage2D<uint16_t>(TargetType::kOpenCL, 2, 5);
  EXPECT_EQ(image.cl_image2d_width(), 4u);
  EXPECT_EQ(image.cl_image2d_height(), 5u);
  EXPECT_EQ(image.space(), 4u * 5 * 4 * sizeof(uint16_t));
  TensorLite image_tensor;
  image_tensor.buffer()->ResetLazyImage2D<float>(TargetType::kOpenCL, 2, 2);
  EXPECT_EQ(static_cast<const void*>(image_tensor.data<float, cl::Image2D>()),
            image_tensor.buffer()->data());
  image.Free();
  EXPECT_EQ(image.data(), nullptr);
  EXPECT_TRUE(image.cl_use_image2d());  // the flag outlives the block

  // Host data covers just the size asked for: the image keeps its larger old
  // extents, and only the data's own region is read and written.
  Buffer filled;
  filled.ResetLazyImage2D<float>(TargetType::kOpenCL, 20, 5);
  std::vector<float> pixels(10 * 10 * 4);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<float>(i);
  // Host data rules out reuse. The new image is max(20, 10) = 20 by max(5, 10) = 10, larger than
  // the data, so it is created empty and the 10 x 10 region is written afterwards.
  filled.ResetLazyImage2D<float>(TargetType::kOpenCL, 10, 10, pixels.data());
  EXPECT_EQ(filled.cl_image2d_width(), 20u);
  EXPECT_EQ(filled.cl_image2d_height(), 10u);
  std::vector<float> read_back(pixels.size());
  TargetWrapperCL::ImgcpySync(read_back.data(), filled.data(), 10, 10, 0, 0,
                              IoDirection::DeviceToHost);
  EXPECT_EQ(read_back, pixels);

  // Only the exact hint frees an image; a near miss takes the buffer path.
  void* buffer = TargetMalloc(TargetType::kOpenCL, 16);
  // TargetFree compares the whole string, so this block, which came from the buffer allocator, is
  // released as a buffer.
  TargetFree(TargetType::kOpenCL, buffer, "cl_use_image2d");
}

}  // namespace
}  // namespace varsok::lite
