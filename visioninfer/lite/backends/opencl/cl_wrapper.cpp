#include "visioninfer/lite/backends/opencl/cl_wrapper.h"

#include <dlfcn.h>

#include <tuple>
#include <type_traits>

namespace varsok::lite {

std::vector<std::string>& CLWrapper::CandidateLibraries() {
  static std::vector<std::string> candidates{"libOpenCL.so",
                                             "/System/Library/Frameworks/OpenCL.framework/OpenCL"};
  return candidates;
}

CLWrapper& CLWrapper::Global() {
  static CLWrapper* wrapper = new CLWrapper();  // lives until the process ends
  return *wrapper;
}

CLWrapper::CLWrapper() {
  library_found_ = InitHandle();
  if (library_found_) entry_points_resolved_ = InitFunctions();
}

bool CLWrapper::InitHandle() {
  for (const auto& candidate : CandidateLibraries()) {
    library_handle_ = dlopen(candidate.c_str(), RTLD_LAZY);
    if (library_handle_ != nullptr) return true;
  }
  return false;
}

bool CLWrapper::InitFunctions() {
  if (library_handle_ == nullptr) return false;
  bool all = true;
#define VARSOK_CL_RESOLVE(name)                                                 \
  name##_ = reinterpret_cast<decltype(name##_)>(dlsym(library_handle_, #name)); \
  all = all && name##_ != nullptr;
  VARSOK_CL_ENTRY_POINTS(VARSOK_CL_RESOLVE)
#undef VARSOK_CL_RESOLVE
  return all;
}

}  // namespace varsok::lite

namespace {

using varsok::lite::CLWrapper;

// An unresolved entry point answers as an invalid operation instead of
// jumping through null; the engine gates its own calls before this can happen.
template <typename R, typename... A>
R Unresolved(A... args) {
  if constexpr (sizeof...(A) > 0) {
    using Last = std::tuple_element_t<sizeof...(A) - 1, std::tuple<A...>>;
    if constexpr (std::is_same_v<Last, cl_int*>) {
      Last errcode = std::get<sizeof...(A) - 1>(std::tuple<A...>(args...));
      if (errcode != nullptr) *errcode = CL_INVALID_OPERATION;
    }
  }
  if constexpr (std::is_same_v<R, cl_int>) {
    return CL_INVALID_OPERATION;
  } else {
    return nullptr;
  }
}

template <typename R, typename... P, typename... A>
R Forward(R (CL_API_CALL* CLWrapper::*member)(P...), A... args) {
  auto fn = CLWrapper::Global().*member;
  if (fn == nullptr) return Unresolved<R, A...>(args...);
  return fn(args...);
}

// A call that waited until the queue had run everything enqueued before it.
template <typename R>
R Waited(R result) {
  if (auto* waited = CLWrapper::Global().queue_waited_) waited();
  return result;
}

}  // namespace

extern "C" {

CL_API_ENTRY cl_int CL_API_CALL clGetPlatformIDs(cl_uint a0, cl_platform_id* a1, cl_uint* a2) {
  return Forward(&CLWrapper::clGetPlatformIDs_, a0, a1, a2);
}

CL_API_ENTRY cl_int CL_API_CALL clGetPlatformInfo(cl_platform_id a0, cl_platform_info a1, size_t a2,
                                                  void* a3, size_t* a4) {
  return Forward(&CLWrapper::clGetPlatformInfo_, a0, a1, a2, a3, a4);
}

CL_API_ENTRY cl_int CL_API_CALL clBuildProgram(cl_program a0, cl_uint a1, const cl_device_id* a2,
                                               const char* a3,
                                               void(CL_CALLBACK* a4)(cl_program, void*), void* a5) {
  return Forward(&CLWrapper::clBuildProgram_, a0, a1, a2, a3, a4, a5);
}

CL_API_ENTRY cl_int CL_API_CALL clEnqueueNDRangeKernel(cl_command_queue a0, cl_kernel a1,
                                                       cl_uint a2, const size_t* a3,
                                                       const size_t* a4, const size_t* a5,
                                                       cl_uint a6, const cl_event* a7,
                                                       cl_event* a8) {
  return Forward(&CLWrapper::clEnqueueNDRangeKernel_, a0, a1, a2, a3, a4, a5, a6, a7, a8);
}

CL_API_ENTRY cl_int CL_API_CALL clSetKernelArg(cl_kernel a0, cl_uint a1, size_t a2,
                                               const void* a3) {
  return Forward(&CLWrapper::clSetKernelArg_, a0, a1, a2, a3);
}

CL_API_ENTRY cl_int CL_API_CALL clRetainMemObject(cl_mem a0) {
  return Forward(&CLWrapper::clRetainMemObject_, a0);
}

CL_API_ENTRY cl_int CL_API_CALL clReleaseMemObject(cl_mem a0) {
  return Forward(&CLWrapper::clReleaseMemObject_, a0);
}

CL_API_ENTRY cl_int CL_API_CALL clEnqueueUnmapMemObject(cl_command_queue a0, cl_mem a1, void* a2,
                                                        cl_uint a3, const cl_event* a4,
                                                        cl_event* a5) {
  return Forward(&CLWrapper::clEnqueueUnmapMemObject_, a0, a1, a2, a3, a4, a5);
}

CL_API_ENTRY cl_int CL_API_CALL clRetainCommandQueue(cl_command_queue a0) {
  return Forward(&CLWrapper::clRetainCommandQueue_, a0);
}

CL_API_ENTRY cl_context CL_API_CALL clCreateContext(
    const cl_context_properties* a0, cl_uint a1, const cl_device_id* a2,
    void(CL_CALLBACK* a3)(const char*, const void*, size_t, void*), void* a4, cl_int* a5) {
  return Forward(&CLWrapper::clCreateContext_, a0, a1, a2, a3, a4, a5);
}

CL_API_ENTRY cl_context CL_API_CALL clCreateContextFromType(
    const cl_context_properties* a0, cl_device_type a1,
    void(CL_CALLBACK* a2)(const char*, const void*, size_t, void*), void* a3, cl_int* a4) {
  return Forward(&CLWrapper::clCreateContextFromType_, a0, a1, a2, a3, a4);
}

CL_API_ENTRY cl_int CL_API_CALL clReleaseContext(cl_context a0) {
  return Forward(&CLWrapper::clReleaseContext_, a0);
}

CL_API_ENTRY cl_int CL_API_CALL clWaitForEvents(cl_uint a0, const cl_event* a1) {
  return Forward(&CLWrapper::clWaitForEvents_, a0, a1);
}

CL_API_ENTRY cl_int CL_API_CALL clReleaseEvent(cl_event a0) {
  return Forward(&CLWrapper::clReleaseEvent_, a0);
}

CL_API_ENTRY cl_int CL_API_CALL clEnqueueWriteBuffer(cl_command_queue a0, cl_mem a1, cl_bool a2,
                                                     size_t a3, size_t a4, const void* a5,
                                                     cl_uint a6, const cl_event* a7, cl_event* a8) {
  return Forward(&CLWrapper::clEnqueueWriteBuffer_, a0, a1, a2, a3, a4, a5, a6, a7, a8);
}

CL_API_ENTRY cl_int CL_API_CALL clEnqueueReadBuffer(cl_command_queue a0, cl_mem a1, cl_bool a2,
                                                    size_t a3, size_t a4, void* a5, cl_uint a6,
                                                    const cl_event* a7, cl_event* a8) {
  const cl_int status =
      Forward(&CLWrapper::clEnqueueReadBuffer_, a0, a1, a2, a3, a4, a5, a6, a7, a8);
  return a2 == CL_TRUE ? Waited(status) : status;
}

CL_API_ENTRY cl_int CL_API_CALL clEnqueueReadImage(cl_command_queue a0, cl_mem a1, cl_bool a2,
                                                   const size_t* a3, const size_t* a4, size_t a5,
                                                   size_t a6, void* a7, cl_uint a8,
                                                   const cl_event* a9, cl_event* a10) {
  const cl_int status =
      Forward(&CLWrapper::clEnqueueReadImage_, a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10);
  return a2 == CL_TRUE ? Waited(status) : status;
}

CL_API_ENTRY cl_int CL_API_CALL clGetProgramBuildInfo(cl_program a0, cl_device_id a1,
                                                      cl_program_build_info a2, size_t a3, void* a4,
                                                      size_t* a5) {
  return Forward(&CLWrapper::clGetProgramBuildInfo_, a0, a1, a2, a3, a4, a5);
}

CL_API_ENTRY cl_int CL_API_CALL clRetainProgram(cl_program a0) {
  return Forward(&CLWrapper::clRetainProgram_, a0);
}

CL_API_ENTRY void* CL_API_CALL clEnqueueMapBuffer(cl_command_queue a0, cl_mem a1, cl_bool a2,
                                                  cl_map_flags a3, size_t a4, size_t a5, cl_uint a6,
                                                  const cl_event* a7, cl_event* a8, cl_int* a9) {
  return Forward(&CLWrapper::clEnqueueMapBuffer_, a0, a1, a2, a3, a4, a5, a6, a7, a8, a9);
}

CL_API_ENTRY void* CL_API_CALL clEnqueueMapImage(cl_command_queue a0, cl_mem a1, cl_bool a2,
                                                 cl_map_flags a3, const size_t* a4,
                                                 const size_t* a5, size_t* a6, size_t* a7,
                                                 cl_uint a8, const cl_event* a9, cl_event* a10,
                                                 cl_int* a11) {
  return Forward(&CLWrapper::clEnqueueMapImage_, a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11);
}

CL_API_ENTRY cl_command_queue CL_API_CALL clCreateCommandQueue(cl_context a0, cl_device_id a1,
                                                               cl_command_queue_properties a2,
                                                               cl_int* a3) {
  return Forward(&CLWrapper::clCreateCommandQueue_, a0, a1, a2, a3);
}

CL_API_ENTRY cl_int CL_API_CALL clGetCommandQueueInfo(cl_command_queue a0, cl_command_queue_info a1,
                                                      size_t a2, void* a3, size_t* a4) {
  return Forward(&CLWrapper::clGetCommandQueueInfo_, a0, a1, a2, a3, a4);
}

CL_API_ENTRY cl_int CL_API_CALL clReleaseCommandQueue(cl_command_queue a0) {
  return Forward(&CLWrapper::clReleaseCommandQueue_, a0);
}

CL_API_ENTRY cl_program CL_API_CALL clCreateProgramWithBinary(cl_context a0, cl_uint a1,
                                                              const cl_device_id* a2,
                                                              const size_t* a3,
                                                              const unsigned char** a4, cl_int* a5,
                                                              cl_int* a6) {
  return Forward(&CLWrapper::clCreateProgramWithBinary_, a0, a1, a2, a3, a4, a5, a6);
}

CL_API_ENTRY cl_int CL_API_CALL clRetainContext(cl_context a0) {
  return Forward(&CLWrapper::clRetainContext_, a0);
}

CL_API_ENTRY cl_int CL_API_CALL clGetContextInfo(cl_context a0, cl_context_info a1, size_t a2,
                                                 void* a3, size_t* a4) {
  return Forward(&CLWrapper::clGetContextInfo_, a0, a1, a2, a3, a4);
}

CL_API_ENTRY cl_int CL_API_CALL clReleaseProgram(cl_program a0) {
  return Forward(&CLWrapper::clReleaseProgram_, a0);
}

CL_API_ENTRY cl_int CL_API_CALL clFlush(cl_command_queue a0) {
  return Forward(&CLWrapper::clFlush_, a0);
}

CL_API_ENTRY cl_int CL_API_CALL clFinish(cl_command_queue a0) {
  return Waited(Forward(&CLWrapper::clFinish_, a0));
}

CL_API_ENTRY cl_int CL_API_CALL clGetProgramInfo(cl_program a0, cl_program_info a1, size_t a2,
                                                 void* a3, size_t* a4) {
  return Forward(&CLWrapper::clGetProgramInfo_, a0, a1, a2, a3, a4);
}

CL_API_ENTRY cl_kernel CL_API_CALL clCreateKernel(cl_program a0, const char* a1, cl_int* a2) {
  return Forward(&CLWrapper::clCreateKernel_, a0, a1, a2);
}

CL_API_ENTRY cl_int CL_API_CALL clRetainKernel(cl_kernel a0) {
  return Forward(&CLWrapper::clRetainKernel_, a0);
}

CL_API_ENTRY cl_mem CL_API_CALL clCreateBuffer(cl_context a0, cl_mem_flags a1, size_t a2, void* a3,
                                               cl_int* a4) {
  return Forward(&CLWrapper::clCreateBuffer_, a0, a1, a2, a3, a4);
}

CL_API_ENTRY cl_mem CL_API_CALL clCreateImage2D(cl_context a0, cl_mem_flags a1,
                                                const cl_image_format* a2, size_t a3, size_t a4,
                                                size_t a5, void* a6, cl_int* a7) {
  return Forward(&CLWrapper::clCreateImage2D_, a0, a1, a2, a3, a4, a5, a6, a7);
}

CL_API_ENTRY cl_event CL_API_CALL clCreateUserEvent(cl_context a0, cl_int* a1) {
  return Forward(&CLWrapper::clCreateUserEvent_, a0, a1);
}

CL_API_ENTRY cl_program CL_API_CALL clCreateProgramWithSource(cl_context a0, cl_uint a1,
                                                              const char** a2, const size_t* a3,
                                                              cl_int* a4) {
  return Forward(&CLWrapper::clCreateProgramWithSource_, a0, a1, a2, a3, a4);
}

CL_API_ENTRY cl_int CL_API_CALL clReleaseKernel(cl_kernel a0) {
  return Forward(&CLWrapper::clReleaseKernel_, a0);
}

CL_API_ENTRY cl_int CL_API_CALL clGetDeviceInfo(cl_device_id a0, cl_device_info a1, size_t a2,
                                                void* a3, size_t* a4) {
  return Forward(&CLWrapper::clGetDeviceInfo_, a0, a1, a2, a3, a4);
}

CL_API_ENTRY cl_int CL_API_CALL clGetDeviceIDs(cl_platform_id a0, cl_device_type a1, cl_uint a2,
                                               cl_device_id* a3, cl_uint* a4) {
  return Forward(&CLWrapper::clGetDeviceIDs_, a0, a1, a2, a3, a4);
}

CL_API_ENTRY cl_int CL_API_CALL clRetainEvent(cl_event a0) {
  return Forward(&CLWrapper::clRetainEvent_, a0);
}

CL_API_ENTRY cl_int CL_API_CALL clGetKernelWorkGroupInfo(cl_kernel a0, cl_device_id a1,
                                                         cl_kernel_work_group_info a2, size_t a3,
                                                         void* a4, size_t* a5) {
  return Forward(&CLWrapper::clGetKernelWorkGroupInfo_, a0, a1, a2, a3, a4, a5);
}

CL_API_ENTRY cl_int CL_API_CALL clGetEventInfo(cl_event a0, cl_event_info a1, size_t a2, void* a3,
                                               size_t* a4) {
  return Forward(&CLWrapper::clGetEventInfo_, a0, a1, a2, a3, a4);
}

CL_API_ENTRY cl_int CL_API_CALL clGetEventProfilingInfo(cl_event a0, cl_profiling_info a1,
                                                        size_t a2, void* a3, size_t* a4) {
  return Forward(&CLWrapper::clGetEventProfilingInfo_, a0, a1, a2, a3, a4);
}

CL_API_ENTRY cl_int CL_API_CALL clGetImageInfo(cl_mem a0, cl_image_info a1, size_t a2, void* a3,
                                               size_t* a4) {
  return Forward(&CLWrapper::clGetImageInfo_, a0, a1, a2, a3, a4);
}

CL_API_ENTRY cl_int CL_API_CALL clGetMemObjectInfo(cl_mem a0, cl_mem_info a1, size_t a2, void* a3,
                                                   size_t* a4) {
  return Forward(&CLWrapper::clGetMemObjectInfo_, a0, a1, a2, a3, a4);
}

CL_API_ENTRY cl_int CL_API_CALL clEnqueueCopyBuffer(cl_command_queue a0, cl_mem a1, cl_mem a2,
                                                    size_t a3, size_t a4, size_t a5, cl_uint a6,
                                                    const cl_event* a7, cl_event* a8) {
  return Forward(&CLWrapper::clEnqueueCopyBuffer_, a0, a1, a2, a3, a4, a5, a6, a7, a8);
}

CL_API_ENTRY cl_int CL_API_CALL clEnqueueWriteImage(cl_command_queue a0, cl_mem a1, cl_bool a2,
                                                    const size_t* a3, const size_t* a4, size_t a5,
                                                    size_t a6, const void* a7, cl_uint a8,
                                                    const cl_event* a9, cl_event* a10) {
  return Forward(&CLWrapper::clEnqueueWriteImage_, a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10);
}

CL_API_ENTRY cl_int CL_API_CALL clEnqueueCopyImage(cl_command_queue a0, cl_mem a1, cl_mem a2,
                                                   const size_t* a3, const size_t* a4,
                                                   const size_t* a5, cl_uint a6, const cl_event* a7,
                                                   cl_event* a8) {
  return Forward(&CLWrapper::clEnqueueCopyImage_, a0, a1, a2, a3, a4, a5, a6, a7, a8);
}

}  // extern "C"
