#pragma once
// Memory blocks on one target and the target-neutral functions that allocate,
// free and copy them. Host blocks are 64-byte aligned; OpenCL blocks are
// handles of cl::Buffer or cl::Image2D objects (backends/opencl/target_wrapper_cl.h).

#include <cstddef>
#include <cstdint>
#include <string>

#include "visioninfer/lite/core/place.h"

namespace varsok::lite {

enum class IoDirection : int32_t {
  HostToHost = 0,
  HostToDevice = 1,
  DeviceToHost = 2,
  DeviceToDevice = 3,
};

// Passed to TargetFree when the block is an OpenCL image.
inline constexpr const char* kClUseImage2dHint = "cl_use_image2d_";

// Each throws std::exception for a target other than host, x86, ARM or OpenCL.
void* TargetMalloc(TargetType target, size_t size);
void TargetFree(TargetType target, void* data, const std::string& free_flag = "");
void TargetCopy(TargetType target, void* dst, const void* src, size_t size);
// Always an OpenCL image copy, whatever the target.
void TargetCopyImage2D(TargetType target, void* dst, const void* src, size_t width, size_t height,
                       size_t row_pitch, size_t slice_pitch);

template <TargetType Target, typename Stream = int, typename Event = int>
class TargetWrapper;

template <>
class TargetWrapper<TargetType::kHost, int, int> {
 public:
  // 64-byte aligned; throws when the system allocator fails.
  static void* Malloc(size_t size);
  static void Free(void* ptr);
  // The direction is not looked at; size 0 copies nothing, even with null pointers.
  static void MemcpySync(void* dst, const void* src, size_t size, IoDirection dir);
};
using TargetWrapperHost = TargetWrapper<TargetType::kHost, int, int>;

class Buffer {
 public:
  Buffer() = default;
  // Memory lent by a caller: never freed or re-allocated here.
  Buffer(void* data, TargetType target, size_t capacity)
      : space_(capacity), data_(data), own_data_(false), target_(target) {}
  ~Buffer() { Free(); }
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;

  // Keeps the block when it is on `target` and holds `size` bytes; otherwise
  // replaces it (contents are not kept). Throws for a block that is lent.
  void ResetLazy(TargetType target, size_t size);
  // The image form: the block becomes an RGBA image of at least the given
  // texels. T is float or uint16_t (half floats).
  template <typename T>
  void ResetLazyImage2D(TargetType target, size_t img_w, size_t img_h, void* host_ptr = nullptr);
  // Releases an owned block; data, target and capacity are reset either way.
  void Free();
  // Replaces the block by `size` fresh bytes on `target`; used by CopyDataFrom.
  void Realloc(TargetType target, size_t size);

  void* data() const { return data_; }
  size_t space() const { return space_; }
  TargetType target() const { return target_; }
  bool own_data() const { return own_data_; }
  bool cl_use_image2d() const { return cl_use_image2d_; }
  size_t cl_image2d_width() const { return cl_image2d_width_; }
  size_t cl_image2d_height() const { return cl_image2d_height_; }
  void set_target(TargetType target) { target_ = target; }

 private:
  size_t space_{0};
  bool cl_use_image2d_{false};
  size_t cl_image2d_width_{0};
  size_t cl_image2d_height_{0};
  void* data_{nullptr};
  bool own_data_{true};
  TargetType target_{TargetType::kHost};
};

}  // namespace varsok::lite
