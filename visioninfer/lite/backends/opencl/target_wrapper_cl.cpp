#include "visioninfer/lite/backends/opencl/target_wrapper_cl.h"

#include <exception>
#include <iostream>

#include "visioninfer/lite/backends/opencl/cl_runtime.h"

namespace varsok::lite {
namespace {

[[noreturn]] void Fail() { throw std::exception(); }

void CheckStatus(cl_int status) {
  if (status != CL_SUCCESS) Fail();
}

template <typename T>
cl::ImageFormat FormatOf();
template <>
cl::ImageFormat FormatOf<float>() {
  return cl::ImageFormat(CL_RGBA, CL_FLOAT);
}
template <>
cl::ImageFormat FormatOf<uint16_t>() {
  return cl::ImageFormat(CL_RGBA, CL_HALF_FLOAT);
}
template <>
cl::ImageFormat FormatOf<int32_t>() {
  return cl::ImageFormat(CL_RGBA, CL_SIGNED_INT32);
}

cl::Buffer* AsBuffer(void* p) { return static_cast<cl::Buffer*>(p); }
const cl::Buffer* AsBuffer(const void* p) { return static_cast<const cl::Buffer*>(p); }
cl::Image2D* AsImage(void* p) { return static_cast<cl::Image2D*>(p); }
const cl::Image2D* AsImage(const void* p) { return static_cast<const cl::Image2D*>(p); }

void CopyBuffers(const cl::CommandQueue& queue, void* dst, const void* src, size_t size,
                 IoDirection dir, bool blocking) {
  const cl_bool block = blocking ? CL_TRUE : CL_FALSE;
  switch (dir) {
    case IoDirection::HostToDevice:
      CheckStatus(queue.enqueueWriteBuffer(*AsBuffer(dst), block, 0, size, src));
      return;
    case IoDirection::DeviceToHost:
      CheckStatus(queue.enqueueReadBuffer(*AsBuffer(src), block, 0, size, dst));
      return;
    case IoDirection::DeviceToDevice:
      CheckStatus(queue.enqueueCopyBuffer(*AsBuffer(src), *AsBuffer(dst), 0, 0, size));
      if (blocking) CheckStatus(CLRuntime::Global()->command_queue().finish());
      return;
    default:
      Fail();
  }
}

void CopyImages(const cl::CommandQueue& queue, void* dst, const void* src, size_t width,
                size_t height, size_t row_pitch, size_t slice_pitch, IoDirection dir,
                bool blocking) {
  const cl_bool block = blocking ? CL_TRUE : CL_FALSE;
  cl::array<cl::size_type, 3> origin{0, 0, 0};
  cl::array<cl::size_type, 3> region{width, height, 1};
  switch (dir) {
    case IoDirection::HostToDevice:
      CheckStatus(queue.enqueueWriteImage(*AsImage(dst), block, origin, region, row_pitch,
                                          slice_pitch, const_cast<void*>(src)));
      return;
    case IoDirection::DeviceToHost:
      CheckStatus(queue.enqueueReadImage(*AsImage(src), block, origin, region, row_pitch,
                                         slice_pitch, dst));
      return;
    case IoDirection::DeviceToDevice:
      CheckStatus(queue.enqueueCopyImage(*AsImage(src), *AsImage(dst), origin, origin, region));
      if (blocking) CheckStatus(CLRuntime::Global()->command_queue().finish());
      return;
    default:
      Fail();
  }
}

void CheckDirection(IoDirection dir) {
  if (dir != IoDirection::HostToDevice && dir != IoDirection::DeviceToHost &&
      dir != IoDirection::DeviceToDevice) {
    Fail();
  }
}

}  // namespace

bool BufferValid(size_t size) {
  auto& info = CLRuntime::Global()->GetDeviceInfo();
  const auto limit =
      static_cast<uint64_t>(static_cast<double>(info["CL_DEVICE_GLOBAL_MEM_SIZE_KB"]) * 1000.0);
  if (limit >= size) return true;
  std::cout << "malloc buffer is out of max global mem size(byte):" << limit
            << ", but required global mem size(byte):" << size << std::endl;
  Fail();
}

bool ImageValid(size_t width, size_t height) {
  auto& info = CLRuntime::Global()->GetDeviceInfo();
  if (info["CL_DEVICE_IMAGE_SUPPORT"] == 0) Fail();
  const size_t max_width = info["CL_DEVICE_IMAGE2D_MAX_WIDTH"];
  const size_t max_height = info["CL_DEVICE_IMAGE2D_MAX_HEIGHT"];
  if (max_width >= width && max_height >= height) return true;
  std::cout << "malloc image is out of max image size(w,h):" << max_width << "," << max_height
            << ", need image size(w,h):" << width << "," << height << std::endl;
  Fail();
}

void* TargetWrapperCL::Malloc(size_t size) {
  BufferValid(size);
  cl_int status = CL_SUCCESS;
  auto* buffer = new cl::Buffer(CLRuntime::Global()->context(),
                                CL_MEM_READ_WRITE | CL_MEM_ALLOC_HOST_PTR, size, nullptr, &status);
  if (status != CL_SUCCESS) {
    delete buffer;  // releases whatever object came back
    return nullptr;
  }
  return buffer;
}

void TargetWrapperCL::Free(void* ptr) { delete AsBuffer(ptr); }

template <typename T>
void* TargetWrapperCL::MallocImage(size_t width, size_t height, void* host_ptr) {
  ImageValid(width, height);
  const cl_mem_flags flags = host_ptr != nullptr ? (CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR)
                                                 : (CL_MEM_READ_WRITE | CL_MEM_ALLOC_HOST_PTR);
  cl_int status = CL_SUCCESS;
  auto* image = new cl::Image2D(CLRuntime::Global()->context(), flags, FormatOf<T>(), width, height,
                                0, host_ptr, &status);
  if (status != CL_SUCCESS) {
    delete image;
    return nullptr;
  }
  return image;
}
template void* TargetWrapperCL::MallocImage<float>(size_t, size_t, void*);
template void* TargetWrapperCL::MallocImage<uint16_t>(size_t, size_t, void*);
template void* TargetWrapperCL::MallocImage<int32_t>(size_t, size_t, void*);

void TargetWrapperCL::FreeImage(void* image) { delete AsImage(image); }

void* TargetWrapperCL::Map(void* buffer, size_t offset, size_t size) {
  BufferValid(size);
  cl_int status = CL_SUCCESS;
  void* mapped = CLRuntime::Global()->command_queue().enqueueMapBuffer(
      *AsBuffer(buffer), CL_TRUE, CL_MAP_READ | CL_MAP_WRITE, offset, size, nullptr, nullptr,
      &status);
  return status == CL_SUCCESS ? mapped : nullptr;
}

void* TargetWrapperCL::MapImage(void* image, size_t width, size_t height, size_t, size_t) {
  ImageValid(width, height);
  cl::array<cl::size_type, 3> origin{0, 0, 0};
  cl::array<cl::size_type, 3> region{width, height, 1};
  cl::size_type row_pitch = 0;
  cl::size_type slice_pitch = 0;
  cl_int status = CL_SUCCESS;
  void* mapped = CLRuntime::Global()->command_queue().enqueueMapImage(
      *AsImage(image), CL_TRUE, CL_MAP_READ | CL_MAP_WRITE, origin, region, &row_pitch,
      &slice_pitch, nullptr, nullptr, &status);
  return status == CL_SUCCESS ? mapped : nullptr;
}

void TargetWrapperCL::Unmap(void* cl_obj, void* mapped_ptr) {
  CLRuntime::Global()->command_queue().enqueueUnmapMemObject(*static_cast<cl::Memory*>(cl_obj),
                                                             mapped_ptr);
}

void TargetWrapperCL::MemcpySync(void* dst, const void* src, size_t size, IoDirection dir) {
  BufferValid(size);
  CheckDirection(dir);
  cl::CommandQueue queue = CLRuntime::Global()->command_queue();
  CopyBuffers(queue, dst, src, size, dir, true);
}

void TargetWrapperCL::MemcpyAsync(void* dst, const void* src, size_t size, IoDirection dir,
                                  const cl::CommandQueue& stream) {
  BufferValid(size);
  CheckDirection(dir);
  CopyBuffers(stream, dst, src, size, dir, false);
}

void TargetWrapperCL::ImgcpySync(void* dst, const void* src, size_t width, size_t height,
                                 size_t row_pitch, size_t slice_pitch, IoDirection dir) {
  ImageValid(width, height);
  CheckDirection(dir);
  cl::CommandQueue queue = CLRuntime::Global()->command_queue();
  CopyImages(queue, dst, src, width, height, row_pitch, slice_pitch, dir, true);
}

void TargetWrapperCL::ImgcpyAsync(void* dst, const void* src, size_t width, size_t height,
                                  size_t row_pitch, size_t slice_pitch, IoDirection dir,
                                  const cl::CommandQueue& stream) {
  ImageValid(width, height);
  CheckDirection(dir);
  CopyImages(stream, dst, src, width, height, row_pitch, slice_pitch, dir, false);
}

}  // namespace varsok::lite
