/*
 * Moves test values between host vectors and OpenCL image tensors, and builds kernels that are
 * ready to launch. An upload packs NCHW values into four-lane pixels and creates a float image
 * from them; a download waits for the queue, reads the pixels and unpacks them again. Kernels come
 * from the global factory, chosen by alias and given an initialised OpenCL context. The runtime
 * check has to succeed before the other helpers are used.
 */
#include "visioninfer/lite/kernels/opencl/tests/opencl_kernel_fixture.h"

#include <gtest/gtest.h>

#include "visioninfer/lite/backends/opencl/cl_half.h"
#include "visioninfer/lite/backends/opencl/cl_image_converter.h"
#include "visioninfer/lite/backends/opencl/cl_runtime.h"
#include "visioninfer/lite/backends/opencl/target_wrapper_cl.h"
#include "visioninfer/lite/core/context.h"
#include "visioninfer/lite/core/memory.h"
#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/kernels/opencl/image_kernel.h"

namespace varsok::lite::testing {

bool OpenCLUsable() { return CLRuntime::Global()->Init(); }

void UploadImage(TensorLite* t, const std::vector<int64_t>& dims,
                 const std::vector<float>& values) {
  t->Resize(dims);
  // The assertions return from this void helper only, so after a mismatch the calling test still
  // runs on.
  ASSERT_EQ(static_cast<int64_t>(values.size()), t->numel());
  // An empty tensor holds what a kernel leaves for one: OpenCL has no image
  // of zero width or height.
  if (t->numel() == 0) {
    const auto wh = kernels::opencl::InitImageDimInfoWith(t->dims());
    kernels::opencl::MutableImageOf(t, wh.at("width"), wh.at("height"));
    return;
  }
  CLImageConverterDefault converter;
  // The host pixels below are 32-bit floats, so a converter set to half floats would not fit them.
  ASSERT_FALSE(converter.use_fp16());
  const DDimLite wh = converter.InitImageDimInfoWith(t->dims());
  // Padding lanes are included: (1, 5, 2, 3) makes 6 × 2 pixels, so 48 floats for 30 values.
  std::vector<float> host(static_cast<size_t>(wh[0] * wh[1] * 4));
  converter.NCHWToImage(const_cast<float*>(values.data()), host.data(), t->dims());
  t->set_target(TargetType::kOpenCL);
  t->buffer()->ResetLazyImage2D<float>(TargetType::kOpenCL, static_cast<size_t>(wh[0]),
                                       static_cast<size_t>(wh[1]), host.data());
}

// Asks the image itself for its format, since a kernel may have created it with either element
// type. The tensor's buffer must hold a cl::Image2D.
bool HasHalfFloatElements(const TensorLite& t) {
  const auto* image = static_cast<const cl::Image2D*>(t.buffer()->data());
  return image->getImageInfo<CL_IMAGE_FORMAT>().image_channel_data_type == CL_HALF_FLOAT;
}

std::vector<float> DownloadImage(const TensorLite& t) {
  CLRuntime::Global()->command_queue().finish();
  CLImageConverterDefault converter;
  const DDimLite wh = converter.InitImageDimInfoWith(t.dims());
  const size_t texels = static_cast<size_t>(wh[0] * wh[1] * 4);
  std::vector<float> host(texels);
  const bool half = HasHalfFloatElements(t);
  std::vector<uint16_t> halves(half ? texels : 0);
  // The copy delivers elements as the image stores them, so half floats need a 16-bit destination
  // and are widened afterwards.
  TargetWrapperCL::ImgcpySync(half ? static_cast<void*>(halves.data()) : host.data(),
                              t.buffer()->data(), static_cast<size_t>(wh[0]),
                              static_cast<size_t>(wh[1]), 0, 0, IoDirection::DeviceToHost);
  if (half) HalfArray2FloatArray(halves.data(), host.data(), static_cast<int>(texels));
  std::vector<float> nchw(static_cast<size_t>(t.numel()));
  // Unpacking drops the padding lanes; a test that wants to see them has to read the raw pixels.
  converter.ImageToNCHW(host.data(), nchw.data(), wh, t.dims());
  return nchw;
}

std::unique_ptr<KernelBase> CreateOpenCLKernel(const std::string& op_type,
                                               PrecisionType precision, DataLayoutType layout,
                                               const std::string& alias) {
  auto kernels = KernelFactory::Global().Create(op_type, TargetType::kOpenCL, precision, layout);
  for (auto& k : kernels) {
    if (k->alias() != alias) continue;
    auto ctx = std::make_unique<KernelContext>();
    ctx->As<OpenCLContext>().InitOnce();
    k->SetContext(std::move(ctx));
    // k is a reference to a list element, so ownership leaves the list only through an explicit
    // move. The other candidates are destroyed with it.
    return std::move(k);
  }
  return nullptr;
}

}  // namespace varsok::lite::testing
