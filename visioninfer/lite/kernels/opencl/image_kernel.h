#pragma once
// What every OpenCL kernel shares: the image size of a shape, the time stamp
// and kernel key, the kernel's CLContext, argument setting and launch with
// their statuses checked, registration and anchors.

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#ifndef CL_TARGET_OPENCL_VERSION
#define CL_TARGET_OPENCL_VERSION 110
#endif
#include <CL/cl.h>

#include "visioninfer/lite/core/tensor.h"
#include "visioninfer/lite/kernels/kernel_family.h"

namespace varsok::lite {
class CLContext;
class CLImageConverterBase;
}

namespace varsok::lite::kernels::opencl {

// {"width", "height"} of a shape's default image: the shape right-aligned in
// (1, 1, 1, 1) as (N, C, H, W), width W·⌈C/4⌉, height N·H. Throws for a rank
// above 4.
std::map<std::string, size_t> InitImageDimInfoWith(const DDimLite& dims);

// (width / W, W, N·H) for rank 4, (⌈C/4⌉, W, H) for 3, (1, width, height) for
// 2, (1, width, 1) for 1; throws for other ranks.
std::vector<size_t> DefaultWorkSize(const DDimLite& dims, size_t image_width, size_t image_height);

// The microseconds field of the wall clock, in decimal.
std::string TimeStampNow();

inline std::string KernelKey(const std::string& function, const std::string& options,
                             const std::string& time_stamp) {
  return function + options + time_stamp;
}

// The kernel's CLContext: an empty holder is given an OpenCL context; a holder
// of another target's context, or one without a CLContext, fails.
CLContext& CLContextOf(KernelBase* kernel);

// Throws std::runtime_error naming the call and OpenCL's text for a failure.
void CheckCl(cl_int status, const char* call);

// The shared part of an image kernel: the device function it builds, kept
// retained from preparation to destruction, and its checked launch.
class ImageKernelCore {
 public:
  ImageKernelCore();
  ~ImageKernelCore();
  ImageKernelCore(const ImageKernelCore&) = delete;
  ImageKernelCore& operator=(const ImageKernelCore&) = delete;

  // Builds `file`'s function `kernel_func_name` with `build_options` in the
  // context and keeps it.
  void BuildAndKeep(KernelBase* owner, const std::string& file);
  std::string key() const { return KernelKey(kernel_func_name, build_options, time_stamp); }
  cl_kernel handle() const { return kernel_; }

  void SetArg(cl_uint index, size_t size, const void* value);
  void SetImage(cl_uint index, const void* image);    // a cl::Image2D as its handle
  void SetBuffer(cl_uint index, const void* buffer);  // a cl::Buffer as its handle
  void SetInt(cl_uint index, int64_t value);        // narrowed to 32 bits
  void SetFloat(cl_uint index, float value);
  // Enqueues on the runtime's queue (no local size unless given) and returns
  // the launch's event.
  cl_event Enqueue(KernelBase* owner, const std::vector<size_t>& global,
                   const std::vector<size_t>& local = {});

  std::string kernel_func_name;
  std::string build_options;
  std::string time_stamp;

 private:
  cl_kernel kernel_{nullptr};
};

// An OpenCL kernel class: its core and the launch that keeps the last event.
template <PrecisionType Precision, DataLayoutType Layout>
class ImageKernel : public KernelLite<TargetType::kOpenCL, Precision, Layout> {
 public:
  // The last launch's event; null before the first.
  void* last_event() const { return this->event_; }
  // The options the device program is built with.
  const std::string& build_options() const { return core_.build_options; }

 protected:
  // A range with an empty extent launches nothing: OpenCL 1.2 refuses it
  // (CL_INVALID_GLOBAL_WORK_SIZE), and the last launch's event stays, as
  // after any refused enqueue.
  void Launch(const std::vector<size_t>& global, const std::vector<size_t>& local = {}) {
    if (std::find(global.begin(), global.end(), 0) != global.end()) return;
    this->set_event(core_.Enqueue(this, global, local));
  }
  ImageKernelCore core_;
};

// The input's image, half or float after the runtime's precision. Fails for a tensor whose
// block is no OpenCL image.
const void* ImageOf(const TensorLite* tensor);
// The input's OpenCL buffer. Fails for a tensor whose block is no OpenCL buffer.
const void* BufferOf(const TensorLite* tensor);
// Gives the tensor an OpenCL image of at least width × height pixels.
// OpenCL creates no image of zero width or height: an empty tensor gets one
// at least a pixel on each side, its requested part zeroed so that it reads
// as a read past an image does; kernels bind it and never write it.
void* MutableImageOf(TensorLite* tensor, size_t width, size_t height);
// The same with half-float elements whatever the runtime's precision: a core
// image format, written by write_imagef as well, so it needs no half support.
void* MutableHalfImageOf(TensorLite* tensor, size_t width, size_t height);

// Gives the tensor an OpenCL buffer of `bytes`, or of its elements of T.
// OpenCL creates no buffer of zero bytes: an empty tensor keeps its memory
// size of 0 over a block of one element, which kernels bind and never touch.
void* MutableBufferOf(TensorLite* tensor, size_t bytes);
template <typename T>
T* MutableBufferOf(TensorLite* tensor) {
  if (tensor->numel() == 0) tensor->mutable_data(TargetType::kOpenCL, sizeof(T));
  return tensor->mutable_data<T>(TargetType::kOpenCL);
}

// The shape right-aligned in (1, 1, 1, 1) as (N, C, H, W); throws above rank 4.
std::vector<int64_t> PaddedNCHW(const DDimLite& dims);

// Blocking copies between host memory and an OpenCL buffer (a cl::Buffer
// holder); the read first finishes the queue, so earlier launches are done.
void CopyFromHostSync(void* target, const void* source, size_t size);
void CopyToHostSync(void* target, const void* source, size_t size);

// Registers every argument of an OpenCL kernel at {kOpenCL, precision, layout, 0}.
bool RegisterOpenCLArgs(const std::string& kernel_type, PrecisionType precision,
                        DataLayoutType layout, const std::vector<ArgType>& args);


}  // namespace varsok::lite::kernels::opencl

// The anchor of an OpenCL key: records "op,kOpenCL,precision,layout,alias"
// with the file that registers it. `name` is the anchor's name after "touch_".
#define VISIONINFER_OPENCL_ANCHOR(name, key)                       \
  int touch_##name() {                                             \
    OpKernelInfoCollector::Global().AddKernel2path(key, __FILE__); \
    return 0;                                                      \
  }
