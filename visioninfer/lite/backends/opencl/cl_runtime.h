#pragma once
// The process-wide OpenCL runtime: platform, device, context, the one in-order
// command queue, the device information the memory and kernel layers consult,
// the precision in force and the tuning settings. It also answers whether
// OpenCL is usable at all, which decides between OpenCL and the host targets.

#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "visioninfer/lite/api/cl_modes.h"
#include "visioninfer/lite/backends/opencl/cl_include.h"

namespace varsok::lite_api {

// Whether OpenCL is usable; with require_fp16 also whether the device has
// cl_khr_fp16. Without a complete OpenCL library it answers false without
// creating the runtime.
bool IsOpenCLBackendValid(bool require_fp16 = false);

}  // namespace varsok::lite_api

namespace varsok::lite {

enum class GpuType : int32_t {
  OTHERS = 0,
  QUALCOMM_ADRENO = 1,
  ARM_MALI = 2,
  IMAGINATION_POWERVR = 3,
};

enum class GPUPerfMode : int32_t { PERF_DEFAULT = 0, PERF_LOW = 1, PERF_NORMAL = 2, PERF_HIGH = 3 };
enum class GPUPriorityLevel : int32_t {
  PRIORITY_DEFAULT = 0,
  PRIORITY_LOW = 1,
  PRIORITY_NORMAL = 2,
  PRIORITY_HIGH = 3,
};

class CLRuntime {
 public:
  // Creates the runtime on first use and tries Init on every call; callers
  // ask the accessors or IsOpenCLBackendValid whether it succeeded.
  static CLRuntime* Global();

  // Tears down unless that happened at exit already (TearDown).
  ~CLRuntime();
  CLRuntime(const CLRuntime&) = delete;
  CLRuntime& operator=(const CLRuntime&) = delete;

  // true once platform, device, context and queue exist. A context or queue
  // that OpenCL refused leaves the runtime uninitialised.
  bool Init();
  bool OpenCLAvaliableForDevice(bool require_fp16);
  // Finishes the queue, then releases queue, context, device and platform in
  // that order, with the trace lines; once only. Runs at exit ahead of the
  // statics the OpenCL compiler makes while it builds programs and first runs
  // their kernels, which would otherwise be gone when the runtime's static
  // destructor released the context.
  void TearDown();

  // Each throws std::exception when its object does not exist.
  cl::Platform& platform();
  cl::Context& context();
  cl::Device& device();
  cl::CommandQueue& command_queue();

  // Builds from the source table; throws when OpenCL refuses the source.
  std::unique_ptr<cl::Program> CreateProgram(const cl::Context& context, std::string file_name);
  // false when the build failed without a build error status; throws on CL_BUILD_ERROR.
  bool BuildProgram(cl::Program* program, const std::string& options = "");
  std::unique_ptr<cl::UserEvent> CreateEvent(const cl::Context& context);

  // Milliseconds between profiling stamps; the queue is finished first.
  double GetCommandTime(const cl::Event& event);
  double GetQueuedTime(const cl::Event& event);
  double GetSubmitTime(const cl::Event& event);

  std::map<std::string, size_t>& GetDeviceInfo();
  GpuType& GetGpuType() { return gpu_type_; }
  bool support_half();

  bool InitializePlatform();
  bool InitializeDevice();
  std::shared_ptr<cl::Context> CreateContext();
  std::shared_ptr<cl::CommandQueue> CreateCommandQueue(const cl::Context& context);
  static int ParseDeviceVersion(const std::string& device_version);
  static GpuType ParseGpuTypeFromDeviceName(const std::string& device_name);
  static void GetAdrenoContextProperties(std::vector<cl_context_properties>* properties,
                                         GPUPerfMode gpu_perf_mode,
                                         GPUPriorityLevel gpu_priority_level);

  std::map<std::string, size_t> device_info_;
  GpuType gpu_type_{GpuType::OTHERS};
  std::shared_ptr<cl::Platform> platform_;
  std::shared_ptr<cl::Context> context_;
  std::shared_ptr<cl::Device> device_;
  std::shared_ptr<cl::CommandQueue> command_queue_;
  cl_int status_{CL_SUCCESS};
  bool device_usable_{true};
  bool initialized_{false};
  bool torn_down_{false};
  lite_api::CLTuneMode tune_mode_{lite_api::CL_TUNE_NONE};
  size_t tune_repeats_{0};
  lite_api::CLPrecisionType precision_{lite_api::CL_PRECISION_AUTO};

 private:
  CLRuntime();
  double ProfilingDifference(const cl::Event& event, cl_profiling_info later,
                             cl_profiling_info earlier);
};

const char* opencl_error_to_str(cl_int error);
std::string string_format(const char* format, ...);
// Local time as year month day_hour minute second_milliseconds, no padding.
std::string get_date_str();
std::string FormatDateStr(const struct tm& local, long microseconds);
// The folder of the teardown traces under "HOME"; empty, so that no trace is
// written and no failure reported, when HOME is not set.
std::string TraceDirectory();

}  // namespace varsok::lite
