#include "visioninfer/lite/kernels/opencl/layout_detour.h"

#include "visioninfer/lite/core/context.h"
#include "visioninfer/lite/core/memory.h"
#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/kernels/opencl/image_kernel.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite::kernels::opencl {

namespace {

// The first kernel registered for the layout; the others are dropped.
std::unique_ptr<KernelBase> FirstLayoutKernel(DataLayoutType layout) {
  auto list =
      KernelFactory::Global().Create("layout", TargetType::kOpenCL, PrecisionType::kAny, layout);
  Check(!list.empty());
  return std::move(list.front());
}

void LaunchWith(KernelBase* owner, KernelBase* kernel, const TensorLite* in, TensorLite* out) {
  operators::LayoutParam p;
  p.x = in;
  p.y = out;
  p.process_type = 0;
  kernel->SetParam(p);
  auto context = std::make_unique<KernelContext>();
  Check(owner->mutable_context() != nullptr);
  owner->mutable_context()->As<OpenCLContext>().CopySharedTo(&context->As<OpenCLContext>());
  kernel->SetContext(std::move(context));
  kernel->Launch();
}

}  // namespace

void LayoutDetour::Create() {
  to_buffer_ = FirstLayoutKernel(DataLayoutType::kNCHW);
  to_image_ = FirstLayoutKernel(DataLayoutType::kImageDefault);
}

void LayoutDetour::ImageToBuffer(KernelBase* owner, const TensorLite* image, TensorLite* buffer) {
  Check(to_buffer_ != nullptr);
  MakeFloatBuffer(buffer, image->dims());
  LaunchWith(owner, to_buffer_.get(), image, buffer);
}

void LayoutDetour::BufferToImage(KernelBase* owner, const TensorLite* buffer, TensorLite* image) {
  Check(to_image_ != nullptr);
  LaunchWith(owner, to_image_.get(), buffer, image);
}

void* MakeFloatBuffer(TensorLite* t, const DDimLite& dims) {
  t->Resize(dims.data());
  t->set_target(TargetType::kOpenCL);
  return MutableBufferOf<float>(t);
}

}  // namespace varsok::lite::kernels::opencl
