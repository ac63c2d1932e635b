#pragma once
// Memory of the OpenCL target: buffers and RGBA images in the runtime's
// context, synchronous transfers on its one queue, and the checks that hold
// every request against the device's limits.

#include <cstddef>
#include <cstdint>

#include "visioninfer/lite/core/memory.h"

namespace cl {
class CommandQueue;
class Event;
}  // namespace cl

namespace varsok::lite {

// true, or throws std::exception after a line on standard output naming the
// limit (the global memory, in units of 1000 bytes per reported kilobyte).
bool BufferValid(size_t size);
// true, or throws: at once without image support, else after a line naming
// the maximum image size.
bool ImageValid(size_t width, size_t height);

template <>
class TargetWrapper<TargetType::kOpenCL, cl::CommandQueue, cl::Event> {
 public:
  // Handles of heap-held cl::Buffer objects; null when OpenCL refuses.
  static void* Malloc(size_t size);
  static void Free(void* ptr);
  // T is float, uint16_t (half floats) or int32_t. With host data the image is
  // read-only and filled from it.
  template <typename T>
  static void* MallocImage(size_t width, size_t height, void* host_ptr = nullptr);
  static void FreeImage(void* image);

  static void* Map(void* buffer, size_t offset, size_t size);
  static void* MapImage(void* image, size_t width, size_t height, size_t row_pitch,
                        size_t slice_pitch);
  static void Unmap(void* cl_obj, void* mapped_ptr);

  // Each throws for HostToHost or when OpenCL reports a failed transfer.
  static void MemcpySync(void* dst, const void* src, size_t size, IoDirection dir);
  static void MemcpyAsync(void* dst, const void* src, size_t size, IoDirection dir,
                          const cl::CommandQueue& stream);
  static void ImgcpySync(void* dst, const void* src, size_t width, size_t height, size_t row_pitch,
                         size_t slice_pitch, IoDirection dir);
  static void ImgcpyAsync(void* dst, const void* src, size_t width, size_t height, size_t row_pitch,
                          size_t slice_pitch, IoDirection dir, const cl::CommandQueue& stream);
};
using TargetWrapperCL = TargetWrapper<TargetType::kOpenCL, cl::CommandQueue, cl::Event>;

}  // namespace varsok::lite
