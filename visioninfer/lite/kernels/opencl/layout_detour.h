#pragma once
// The detour through NCHW float buffers that transpose and concat take for
// shapes their image functions do not serve: the layout kernels, created
// through the kernel factory and launched with the owner's OpenCL context.

#include <memory>

#include "visioninfer/lite/core/kernel.h"
#include "visioninfer/lite/core/tensor.h"

namespace varsok::lite::kernels::opencl {

class LayoutDetour {
 public:
  // Creates both layout kernels; throws when either is not registered.
  void Create();
  // `image`'s elements into a float NCHW device buffer of its shape.
  void ImageToBuffer(KernelBase* owner, const TensorLite* image, TensorLite* buffer);
  // `buffer` (float NCHW, of `image`'s shape) into `image`.
  void BufferToImage(KernelBase* owner, const TensorLite* buffer, TensorLite* image);

 private:
  std::unique_ptr<KernelBase> to_buffer_;
  std::unique_ptr<KernelBase> to_image_;
};

// Gives `t` the shape and float device memory for all its elements.
void* MakeFloatBuffer(TensorLite* t, const DDimLite& dims);

}  // namespace varsok::lite::kernels::opencl
