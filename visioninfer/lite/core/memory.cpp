#include "visioninfer/lite/core/memory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "visioninfer/lite/backends/opencl/target_wrapper_cl.h"
#include "visioninfer/lite/core/host_target.h"

namespace varsok::lite {
namespace {

constexpr size_t kAlignment = 64;
// Room for the alignment and for the word below the aligned start that keeps
// the system allocator's address.
constexpr size_t kHostSlack = kAlignment + sizeof(void*) - 1;

}  // namespace

void* TargetMalloc(TargetType target, size_t size) {
  if (IsHostTarget(target)) return TargetWrapperHost::Malloc(size);
  if (target == TargetType::kOpenCL) return TargetWrapperCL::Malloc(size);
  CheckFailed();
}

void TargetFree(TargetType target, void* data, const std::string& free_flag) {
  if (IsHostTarget(target)) return TargetWrapperHost::Free(data);
  if (target == TargetType::kOpenCL) {
    if (free_flag == kClUseImage2dHint) return TargetWrapperCL::FreeImage(data);
    return TargetWrapperCL::Free(data);
  }
  CheckFailed();
}

void TargetCopy(TargetType target, void* dst, const void* src, size_t size) {
  if (IsHostTarget(target)) {
    return TargetWrapperHost::MemcpySync(dst, src, size, IoDirection::DeviceToDevice);
  }
  if (target == TargetType::kOpenCL) {
    return TargetWrapperCL::MemcpySync(dst, src, size, IoDirection::DeviceToDevice);
  }
  CheckFailed();
}

void TargetCopyImage2D(TargetType, void* dst, const void* src, size_t width, size_t height,
                       size_t row_pitch, size_t slice_pitch) {
  TargetWrapperCL::ImgcpySync(dst, src, width, height, row_pitch, slice_pitch,
                              IoDirection::DeviceToDevice);
}

void* TargetWrapperHost::Malloc(size_t size) {
  Check(size <= SIZE_MAX - kHostSlack);
  void* raw = std::malloc(size + kHostSlack);
  Check(raw != nullptr);
  auto aligned = (reinterpret_cast<uintptr_t>(raw) + kHostSlack) & ~(uintptr_t{kAlignment} - 1);
  reinterpret_cast<void**>(aligned)[-1] = raw;
  return reinterpret_cast<void*>(aligned);
}

void TargetWrapperHost::Free(void* ptr) {
  if (ptr == nullptr) return;
  std::free(static_cast<void**>(ptr)[-1]);
}

void TargetWrapperHost::MemcpySync(void* dst, const void* src, size_t size, IoDirection) {
  if (size == 0) return;
  Check(dst != nullptr && src != nullptr);
  // memmove: a tensor may copy from a view of its own buffer.
  std::memmove(dst, src, size);
}

void Buffer::ResetLazy(TargetType target, size_t size) {
  if (target == target_ && space_ >= size) return;
  Check(own_data_);
  Realloc(target, size);
}

void Buffer::Realloc(TargetType target, size_t size) {
  Check(own_data_);
  Free();
  void* block = TargetMalloc(target, size);
  // A device that refuses the block leaves the buffer empty rather than holding null.
  Check(block != nullptr);
  data_ = block;
  target_ = target;
  space_ = size;
  cl_use_image2d_ = false;
}

template <typename T>
void Buffer::ResetLazyImage2D(TargetType target, size_t img_w, size_t img_h, void* host_ptr) {
  if (target == target_ && cl_image2d_width_ >= img_w && cl_image2d_height_ >= img_h &&
      host_ptr == nullptr && data_ != nullptr) {
    return;
  }
  Check(own_data_);
  cl_image2d_width_ = std::max(cl_image2d_width_, img_w);
  cl_image2d_height_ = std::max(cl_image2d_height_, img_h);
  Free();
  // Host data covers only the requested extents: a grown image is created
  // empty and gets the data written into its top-left corner.
  const bool exact = cl_image2d_width_ == img_w && cl_image2d_height_ == img_h;
  void* image = TargetWrapperCL::MallocImage<T>(cl_image2d_width_, cl_image2d_height_,
                                                exact ? host_ptr : nullptr);
  Check(image != nullptr);
  data_ = image;
  target_ = target;
  space_ = cl_image2d_width_ * cl_image2d_height_ * 4 * sizeof(T);
  cl_use_image2d_ = true;
  if (host_ptr != nullptr && !exact && img_w > 0 && img_h > 0) {
    TargetWrapperCL::ImgcpySync(data_, host_ptr, img_w, img_h, 0, 0, IoDirection::HostToDevice);
  }
}
template void Buffer::ResetLazyImage2D<float>(TargetType, size_t, size_t, void*);
template void Buffer::ResetLazyImage2D<uint16_t>(TargetType, size_t, size_t, void*);

void Buffer::Free() {
  // A block of 0 bytes (an empty tensor moved to another target) is a real
  // allocation too.
  if (data_ != nullptr && own_data_) {
    TargetFree(target_, data_, cl_use_image2d_ ? kClUseImage2dHint : "");
  }
  data_ = nullptr;
  target_ = TargetType::kHost;
  space_ = 0;
}

}  // namespace varsok::lite
