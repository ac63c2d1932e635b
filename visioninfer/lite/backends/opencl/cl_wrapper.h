#pragma once
// Loader of the system OpenCL library. The engine never links OpenCL: it opens
// the library at run time, resolves 49 entry points, and exports forwarders
// under the standard names, so every OpenCL call of the engine and of the C++
// bindings goes through the pointers held here.

#include <string>
#include <vector>

#include "visioninfer/lite/backends/opencl/cl_include.h"

// Every entry point the engine uses, in lookup order.
#define VARSOK_CL_ENTRY_POINTS(X) \
  X(clGetPlatformIDs)             \
  X(clGetPlatformInfo)            \
  X(clBuildProgram)               \
  X(clEnqueueNDRangeKernel)       \
  X(clSetKernelArg)               \
  X(clRetainMemObject)            \
  X(clReleaseMemObject)           \
  X(clEnqueueUnmapMemObject)      \
  X(clRetainCommandQueue)         \
  X(clCreateContext)              \
  X(clCreateContextFromType)      \
  X(clReleaseContext)             \
  X(clWaitForEvents)              \
  X(clReleaseEvent)               \
  X(clEnqueueWriteBuffer)         \
  X(clEnqueueReadBuffer)          \
  X(clEnqueueReadImage)           \
  X(clGetProgramBuildInfo)        \
  X(clRetainProgram)              \
  X(clEnqueueMapBuffer)           \
  X(clEnqueueMapImage)            \
  X(clCreateCommandQueue)         \
  X(clGetCommandQueueInfo)        \
  X(clReleaseCommandQueue)        \
  X(clCreateProgramWithBinary)    \
  X(clRetainContext)              \
  X(clGetContextInfo)             \
  X(clReleaseProgram)             \
  X(clFlush)                      \
  X(clFinish)                     \
  X(clGetProgramInfo)             \
  X(clCreateKernel)               \
  X(clRetainKernel)               \
  X(clCreateBuffer)               \
  X(clCreateImage2D)              \
  X(clCreateUserEvent)            \
  X(clCreateProgramWithSource)    \
  X(clReleaseKernel)              \
  X(clGetDeviceInfo)              \
  X(clGetDeviceIDs)               \
  X(clRetainEvent)                \
  X(clGetKernelWorkGroupInfo)     \
  X(clGetEventInfo)               \
  X(clGetEventProfilingInfo)      \
  X(clGetImageInfo)               \
  X(clGetMemObjectInfo)           \
  X(clEnqueueCopyBuffer)          \
  X(clEnqueueWriteImage)          \
  X(clEnqueueCopyImage)

namespace varsok::lite {

class CLWrapper {
 public:
  // The process-wide loader, created on first use; it never retries a failed
  // open and never closes the library.
  static CLWrapper& Global();

  // The library names tried in order. Changing them matters only before the
  // first Global() call.
  static std::vector<std::string>& CandidateLibraries();

  // Called after each wait for the queue (clFinish, a blocking read) once the
  // OpenCL call returned; null for none.
  void (*queue_waited_)(){nullptr};

  // Read library_found_ first: entry_points_resolved_ means something only then.
  bool library_found_{true};
  bool entry_points_resolved_{true};
  void* library_handle_{nullptr};

#define VARSOK_CL_POINTER(name) decltype(&::name) name##_{nullptr};
  VARSOK_CL_ENTRY_POINTS(VARSOK_CL_POINTER)
#undef VARSOK_CL_POINTER

  CLWrapper(const CLWrapper&) = delete;
  CLWrapper& operator=(const CLWrapper&) = delete;

 private:
  CLWrapper();
  // true when a candidate opened.
  bool InitHandle();
  // true when all 49 entry points resolved; every lookup is made either way.
  bool InitFunctions();
};

}  // namespace varsok::lite
