/*
 * Turns tensor shapes into image sizes and work ranges, gives tensors their OpenCL memory, and
 * builds, binds and launches device functions. A kernel class sets the function name and options
 * in its ImageKernelCore, calls BuildAndKeep, sets the arguments and then enqueues; setting or
 * launching before a build fails. ImageOf, BufferOf and the Mutable functions return pointers to
 * C++ holders, which SetImage and SetBuffer unwrap into the handles OpenCL expects. Failures
 * surface as exceptions, with OpenCL statuses passing through CheckCl.
 */
#include "visioninfer/lite/kernels/opencl/image_kernel.h"

#include <sys/time.h>

#include <algorithm>
#include <stdexcept>

#include "visioninfer/lite/backends/opencl/cl_context.h"
#include "visioninfer/lite/backends/opencl/cl_image_converter.h"
#include "visioninfer/lite/backends/opencl/cl_runtime.h"
#include "visioninfer/lite/backends/opencl/target_wrapper_cl.h"
#include "visioninfer/lite/core/context.h"
#include "visioninfer/lite/core/memory.h"

namespace varsok::lite::kernels::opencl {

namespace {

bool HalfImages() { return CLRuntime::Global()->precision_ == lite_api::CL_PRECISION_FP16; }

// T sets the channel type of the image: uint16_t for half, float for full precision. Sizes are in
// pixels of four channels.
template <typename T>
void* MutableImageAs(TensorLite* tensor, size_t width, size_t height) {
  Check(tensor != nullptr);
  tensor->set_target(TargetType::kOpenCL);
  // Noted before the sizes are raised to 1, since afterwards an empty request looks like a real
  // one. A 0 × 5 request becomes a 1 × 5 image filled with 20 zeros.
  const bool empty = width == 0 || height == 0;
  width = std::max<size_t>(width, 1);
  height = std::max<size_t>(height, 1);
  Buffer* buffer = tensor->buffer().get();
  buffer->ResetLazyImage2D<T>(TargetType::kOpenCL, width, height, nullptr);
  if (empty) {
    const std::vector<T> zeros(width * height * 4);
    TargetWrapperCL::ImgcpySync(buffer->data(), zeros.data(), width, height, 0, 0,
                                IoDirection::HostToDevice);
  }
  return buffer->data();
}

}  // namespace

std::vector<int64_t> PaddedNCHW(const DDimLite& dims) {
  Check(dims.size() <= 4);
  std::vector<int64_t> nchw(4, 1);
  // Missing leading dimensions stay 1: (3, 5) becomes (1, 1, 3, 5).
  const size_t skip = 4 - dims.size();
  for (size_t i = 0; i < dims.size(); ++i) nchw[skip + i] = dims[static_cast<int>(i)];
  return nchw;
}

std::map<std::string, size_t> InitImageDimInfoWith(const DDimLite& dims) {
  const std::vector<int64_t> d = PaddedNCHW(dims);
  // A negative extent would turn into a huge size_t below, so it is refused first. Shape (2, 6, 4,
  // 5) gives width 5 · 2 = 10 and height 2 · 4 = 8.
  for (int64_t v : d) Check(v >= 0);
  const auto width = static_cast<size_t>(d[3] * ((d[1] + 3) / 4));
  const auto height = static_cast<size_t>(d[0] * d[2]);
  return {{"width", width}, {"height", height}};
}

std::vector<size_t> DefaultWorkSize(const DDimLite& dims, size_t image_width, size_t image_height) {
  switch (dims.size()) {
    case 4: {
      // width / W is ⌈C/4⌉; a W of 0 gives an empty range without dividing by it.
      const auto w = dims[3] == 0 ? (dims[1] + 3) / 4 : static_cast<int64_t>(image_width) / dims[3];
      // Shape (2, 6, 4, 5) with image width 10 gives {2, 5, 8}: channel groups, columns, then the
      // rows of both images.
      return {static_cast<size_t>(w), static_cast<size_t>(dims[3]),
              static_cast<size_t>(dims[0] * dims[2])};
    }
    case 3:
      return {static_cast<size_t>((dims[0] + 3) / 4), static_cast<size_t>(dims[2]),
              static_cast<size_t>(dims[1])};
    case 2:
      return {1, image_width, image_height};
    case 1:
      return {1, image_width, 1};
    default:
      Check(false);
      return {};
  }
}

std::string TimeStampNow() {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  // The seconds are left out, so the number lies between 0 and 999999 and starts over each second.
  return std::to_string(tv.tv_usec);
}

CLContext& CLContextOf(KernelBase* kernel) {
  if (kernel->mutable_context() == nullptr) {
    // Only an empty holder is filled; a context set earlier stays in use.
    kernel->SetContext(std::make_unique<KernelContext>());
  }
  CLContext* cl = kernel->mutable_context()->As<OpenCLContext>().cl_context();
  Check(cl != nullptr);
  return *cl;
}

void CheckCl(cl_int status, const char* call) {
  if (status != CL_SUCCESS) {
    throw std::runtime_error(std::string(call) + " failed: " + opencl_error_to_str(status));
  }
}

// Taken once, so keys of one core differ only by function name and options.
ImageKernelCore::ImageKernelCore() : time_stamp(TimeStampNow()) {}

ImageKernelCore::~ImageKernelCore() {
  if (kernel_ != nullptr) clReleaseKernel(kernel_);
}

void ImageKernelCore::BuildAndKeep(KernelBase* owner, const std::string& file) {
  CLContext& context = CLContextOf(owner);
  context.AddKernel(kernel_func_name, file, build_options, time_stamp);
  cl_kernel fetched = context.GetKernel(key()).get();
  Check(fetched != nullptr);
  // The new kernel is retained before the old one is released, so a failure up to here leaves the
  // old one usable. Arguments belong to the kernel object and must be set again after a rebuild.
  CheckCl(clRetainKernel(fetched), "clRetainKernel");
  if (kernel_ != nullptr) clReleaseKernel(kernel_);
  kernel_ = fetched;
}

void ImageKernelCore::SetArg(cl_uint index, size_t size, const void* value) {
  Check(kernel_ != nullptr);
  // OpenCL copies the value during the call, so callers may pass the address of a local.
  CheckCl(clSetKernelArg(kernel_, index, size, value), "clSetKernelArg");
}

void ImageKernelCore::SetImage(cl_uint index, const void* image) {
  Check(image != nullptr);
  // The kernel takes no reference on the memory object, so the tensor must keep its image alive
  // until the launch.
  const cl_mem mem = static_cast<const cl::Image2D*>(image)->get();
  SetArg(index, sizeof(mem), &mem);
}

void ImageKernelCore::SetBuffer(cl_uint index, const void* buffer) {
  Check(buffer != nullptr);
  const cl_mem mem = static_cast<const cl::Buffer*>(buffer)->get();
  SetArg(index, sizeof(mem), &mem);
}

void ImageKernelCore::SetInt(cl_uint index, int64_t value) {
  // The size must match the device's 32-bit int, so values have to fit in int32_t.
  const auto narrowed = static_cast<int32_t>(value);
  SetArg(index, sizeof(narrowed), &narrowed);
}

void ImageKernelCore::SetFloat(cl_uint index, float value) {
  SetArg(index, sizeof(value), &value);
}

cl_event ImageKernelCore::Enqueue(KernelBase* owner, const std::vector<size_t>& global,
                                  const std::vector<size_t>& local) {
  Check(kernel_ != nullptr && !global.empty() && global.size() <= 3);
  // One dimension count is passed for both ranges, so their ranks must agree.
  Check(local.empty() || local.size() == global.size());
  CLContext& context = CLContextOf(owner);
  // Held for the launch, so a context that drops the kernel cannot free it mid-call.
  CheckCl(clRetainKernel(kernel_), "clRetainKernel");
  cl_event event = nullptr;
  // Without a local range, the null pointer leaves the work-group size to the driver.
  const cl_int status = clEnqueueNDRangeKernel(
      context.GetCommandQueue().get(), kernel_, static_cast<cl_uint>(global.size()), nullptr,
      global.data(), local.empty() ? nullptr : local.data(), 0, nullptr, &event);
  // Released before the status is checked, so a refused launch does not leak the extra reference.
  clReleaseKernel(kernel_);
  CheckCl(status, "clEnqueueNDRangeKernel");
  return event;
}

const void* ImageOf(const TensorLite* tensor) {
  Check(tensor != nullptr && tensor->buffer()->data() != nullptr);
  // A block that is no OpenCL image (host memory, or a buffer) would be taken for one: the
  // device reads memory that is not there. The driver does not check; it fails in the launch.
  if (tensor->buffer()->target() != TargetType::kOpenCL || !tensor->buffer()->cl_use_image2d())
    throw std::runtime_error("the tensor holds no OpenCL image");
  return tensor->data<float, cl::Image2D>();
}

const void* BufferOf(const TensorLite* tensor) {
  Check(tensor != nullptr && tensor->buffer()->data() != nullptr);
  // The reverse of the test in ImageOf: here an image is refused, because its holder would be cast
  // to cl::Buffer later.
  if (tensor->buffer()->target() != TargetType::kOpenCL || tensor->buffer()->cl_use_image2d())
    throw std::runtime_error("the tensor holds no OpenCL buffer");
  return tensor->buffer()->data();
}

void* MutableImageOf(TensorLite* tensor, size_t width, size_t height) {
  return HalfImages() ? MutableImageAs<uint16_t>(tensor, width, height)
                      : MutableImageAs<float>(tensor, width, height);
}

void* MutableHalfImageOf(TensorLite* tensor, size_t width, size_t height) {
  return MutableImageAs<uint16_t>(tensor, width, height);
}

void* MutableBufferOf(TensorLite* tensor, size_t bytes) {
  Check(tensor != nullptr);
  // The one-byte request comes first so that a block exists to bind when the size goes back to 0.
  if (bytes == 0) tensor->mutable_data(TargetType::kOpenCL, 1);
  return tensor->mutable_data(TargetType::kOpenCL, bytes);
}

bool RegisterOpenCLArgs(const std::string& kernel_type, PrecisionType precision,
                        DataLayoutType layout, const std::vector<ArgType>& args) {
  return RegisterArgs(TargetType::kOpenCL, kernel_type, precision, layout, args);
}

}  // namespace varsok::lite::kernels::opencl
