#include "visioninfer/lite/kernels/opencl/weight_image.h"

#include <vector>

#include "visioninfer/lite/backends/opencl/cl_image_converter.h"
#include "visioninfer/lite/core/memory.h"
#include "visioninfer/lite/kernels/opencl/image_kernel.h"

namespace varsok::lite::kernels::opencl {

std::unique_ptr<TensorLite> MakeWeightImage(const TensorLite& source,
                                            CLImageConverterBase* converter) {
  Check(source.target() != TargetType::kOpenCL);
  auto image = std::make_unique<TensorLite>();
  // OpenCL creates no image of zero width or height: no weights are a pixel
  // of zeros, as reads past an image give.
  if (source.numel() == 0) {
    MutableImageOf(image.get(), 0, 0);
    return image;
  }
  Check(source.data<float>() != nullptr);
  const DDimLite wh = converter->InitImageDimInfoWith(source.dims());
  auto* src = const_cast<float*>(source.data<float>());
  image->set_target(TargetType::kOpenCL);
  const auto w = static_cast<size_t>(wh[0]);
  const auto h = static_cast<size_t>(wh[1]);
  // The image is created with a copy, so the staging memory can go at once.
  if (converter->use_fp16()) {
    std::vector<uint16_t> host(w * h * 4);
    converter->NCHWToImage(src, host.data(), source.dims());
    image->buffer()->ResetLazyImage2D<uint16_t>(TargetType::kOpenCL, w, h, host.data());
  } else {
    std::vector<float> host(w * h * 4);
    converter->NCHWToImage(src, host.data(), source.dims());
    image->buffer()->ResetLazyImage2D<float>(TargetType::kOpenCL, w, h, host.data());
  }
  return image;
}

}  // namespace varsok::lite::kernels::opencl
