#include "visioninfer/lite/backends/opencl/cl_runtime.h"

#include <sys/time.h>

#include <atomic>
#include <cstdarg>
#include <cstdlib>
#include <ctime>
#include <exception>

#include "visioninfer/lite/backends/opencl/cl_kernel_sources.h"
#include "visioninfer/lite/backends/opencl/cl_trace.h"
#include "visioninfer/lite/backends/opencl/cl_wrapper.h"

namespace varsok::lite {
namespace {

constexpr const char* kSource = "lite/backends/opencl/cl_runtime";
constexpr const char* kFunction = "~CLRuntime";

[[noreturn]] void Fail() { throw std::exception(); }

bool LoaderComplete() {
  auto& wrapper = CLWrapper::Global();
  return wrapper.library_found_ && wrapper.entry_points_resolved_;
}

// float(bytes) / 1024 in single precision, truncated.
size_t Kilobytes(uint64_t bytes) {
  return static_cast<size_t>(static_cast<float>(bytes) * 0.0009765625f);
}

template <typename T>
T ScalarInfo(const cl::Device& device, cl_device_info name) {
  T value{};
  clGetDeviceInfo(device(), name, sizeof(T), &value, nullptr);
  return value;
}

}  // namespace

std::string TraceDirectory() {
  const char* home = std::getenv("HOME");
  if (home == nullptr) return {};
  // The folder is not made here: where it is missing, each trace line is
  // reported as a failed write instead.
  return std::string(home) + "/Library/Application Support/TarvoMacQe/TeklCache/";
}

namespace {

// The OpenCL compiler makes statics of its own while it builds a program and,
// on the device's threads, when it first runs a kernel; exit destroys those
// before statics made earlier, this runtime among them, yet the queue,
// context and device must go while the compiler is whole. Exit handlers run
// last registered first, so the teardown is registered again after each
// build and at the first wait for the queue after one (by then the kernels
// launched since have been compiled); the later runs find it done. Waits
// without a build in between register nothing.
CLRuntime* g_runtime = nullptr;
std::atomic<bool> g_exit_hook_pending{false};

void TearDownAtExit() {
  if (g_runtime != nullptr) g_runtime->TearDown();
}

void RegisterTearDownAtExit() { std::atexit(TearDownAtExit); }

void QueueWaited() {
  if (g_exit_hook_pending.exchange(false)) RegisterTearDownAtExit();
}

}  // namespace

CLRuntime* CLRuntime::Global() {
  static CLRuntime runtime;
  g_runtime = &runtime;
  runtime.Init();
  return &runtime;
}

CLRuntime::CLRuntime() {
  CLWrapper::Global().queue_waited_ = &QueueWaited;
  Init();
}

CLRuntime::~CLRuntime() {
  TearDown();
  g_runtime = nullptr;
  CLWrapper::Global().queue_waited_ = nullptr;
}

void CLRuntime::TearDown() {
  if (torn_down_) return;
  torn_down_ = true;
  const std::string dir = TraceDirectory();
  const bool trace = !dir.empty();
  const std::string path = dir + "clruntime_normal_" + get_date_str() + ".txt";
  auto line = [&](int number, const char* message, int report) {
    if (trace)
      AppendTraceLines(path, {TraceLine(kSource, kFunction, number, message)}, kSource, kFunction,
                       report);
  };
  try {
    line(56, ": ~CLRuntime(): start", 53);
    if (initialized_ && command_queue_ != nullptr) {
      line(68, ": ~CLRuntime(): begin command_queue_->finish()", 66);
      command_queue_->finish();
      line(76, ": ~CLRuntime(): end   command_queue_->finish()", 74);
    }
    if (initialized_) {
      line(84, ": ~CLRuntime(): begin command_queue_.reset()", 0);
      command_queue_.reset();
      line(93, ": ~CLRuntime(): end   command_queue_.reset()", 91);
      context_.reset();
      line(101, ": ~CLRuntime(): end   context_.reset()", 99);
      device_.reset();
      line(109, ": ~CLRuntime(): end   device_.reset()", 107);
      platform_.reset();
      if (trace) {
        AppendTraceLines(
            path,
            {TraceLine(kSource, kFunction, 117, ": ~CLRuntime(): end   platform_.reset()"),
             TraceLine(kSource, kFunction, 118, ": ~CLRuntime(): end")},
            kSource, kFunction, 115);
      }
    }
  } catch (...) {
    if (trace) {
      const std::string failed = dir + "clruntime_exception_" + get_date_str() + ".txt";
      AppendTraceLines(failed,
                       {TraceLine(kSource, kFunction, 128, ": ~CLRuntime(): exception happened")},
                       kSource, kFunction, 126);
    }
  }
  command_queue_.reset();
  device_.reset();
  context_.reset();
  platform_.reset();
}

bool CLRuntime::Init() {
  if (initialized_) return true;
  if (!LoaderComplete()) return false;
  if (!InitializePlatform()) return false;
  if (!InitializeDevice()) return false;
  auto context = CreateContext();
  if (context == nullptr) Fail();
  // A context or queue that OpenCL refused is not a usable runtime: stay
  // uninitialised so that callers fall back to the host targets.
  if (status_ != CL_SUCCESS || (*context)() == nullptr) return false;
  context_ = context;
  auto queue = CreateCommandQueue(*context_);
  if (queue == nullptr || status_ != CL_SUCCESS || (*queue)() == nullptr) return false;
  command_queue_ = queue;
  initialized_ = true;
  precision_ = support_half() ? lite_api::CL_PRECISION_FP16 : lite_api::CL_PRECISION_FP32;
  return true;
}

cl::Platform& CLRuntime::platform() {
  if (platform_ == nullptr) Fail();
  return *platform_;
}

cl::Context& CLRuntime::context() {
  if (context_ == nullptr) Fail();
  return *context_;
}

cl::Device& CLRuntime::device() {
  if (device_ == nullptr) Fail();
  return *device_;
}

cl::CommandQueue& CLRuntime::command_queue() {
  if (command_queue_ == nullptr) Fail();
  return *command_queue_;
}

std::map<std::string, size_t>& CLRuntime::GetDeviceInfo() {
  InitializeDevice();
  return device_info_;
}

bool CLRuntime::support_half() { return device_info_["CL_DEVICE_EXTENSIONS_FP16"] != 0; }

bool CLRuntime::InitializePlatform() {
  std::vector<cl::Platform> platforms;
  status_ = cl::Platform::get(&platforms);
  if (platforms.empty()) return false;
  platform_ = std::make_shared<cl::Platform>(platforms[0]);
  std::string extensions;
  platform_->getInfo(CL_PLATFORM_EXTENSIONS, &extensions);
  return true;
}

bool CLRuntime::InitializeDevice() {
  if (!device_info_.empty()) return device_info_.size() > 2;
  if (platform_ == nullptr) return false;  // nothing to collect from yet
  device_info_["PLACEHOLDER"] = 1;
  std::vector<cl::Device> devices;
  status_ = platform_->getDevices(CL_DEVICE_TYPE_GPU, &devices);
  if (devices.empty()) {
    status_ = platform_->getDevices(CL_DEVICE_TYPE_CPU, &devices);
    if (devices.empty()) return false;
  }
  device_ = std::make_shared<cl::Device>(devices[0]);
  const cl::Device& dev = *device_;

  std::string name;
  dev.getInfo(CL_DEVICE_NAME, &name);
  gpu_type_ = ParseGpuTypeFromDeviceName(name.c_str());

  const auto type = ScalarInfo<cl_device_type>(dev, CL_DEVICE_TYPE);
  std::string version;
  dev.getInfo(CL_DEVICE_VERSION, &version);
  device_info_["CL_DEVICE_VERSION"] = ParseDeviceVersion(version.c_str());
  device_info_["CL_DEVICE_TYPE"] = type;

  device_info_["CL_DEVICE_MAX_COMPUTE_UNITS"] =
      ScalarInfo<cl_uint>(dev, CL_DEVICE_MAX_COMPUTE_UNITS);
  device_info_["CL_DEVICE_MAX_CLOCK_FREQUENCY"] =
      ScalarInfo<cl_uint>(dev, CL_DEVICE_MAX_CLOCK_FREQUENCY);
  device_info_["CL_DEVICE_LOCAL_MEM_SIZE_KB"] =
      Kilobytes(ScalarInfo<cl_ulong>(dev, CL_DEVICE_LOCAL_MEM_SIZE));
  device_info_["CL_DEVICE_GLOBAL_MEM_CACHE_SIZE_KB"] =
      Kilobytes(ScalarInfo<cl_ulong>(dev, CL_DEVICE_GLOBAL_MEM_CACHE_SIZE));
  device_info_["CL_DEVICE_GLOBAL_MEM_CACHELINE_SIZE_KB"] =
      Kilobytes(ScalarInfo<cl_uint>(dev, CL_DEVICE_GLOBAL_MEM_CACHELINE_SIZE));
  device_info_["CL_DEVICE_GLOBAL_MEM_SIZE_KB"] =
      Kilobytes(ScalarInfo<cl_ulong>(dev, CL_DEVICE_GLOBAL_MEM_SIZE));
  device_info_["CL_DEVICE_MAX_WORK_GROUP_SIZE"] =
      ScalarInfo<size_t>(dev, CL_DEVICE_MAX_WORK_GROUP_SIZE);
  device_info_["CL_DEVICE_MAX_WORK_ITEM_DIMENSIONS"] =
      ScalarInfo<cl_uint>(dev, CL_DEVICE_MAX_WORK_ITEM_DIMENSIONS);
  std::vector<size_t> item_sizes;
  dev.getInfo(CL_DEVICE_MAX_WORK_ITEM_SIZES, &item_sizes);
  for (size_t i = 0; i < item_sizes.size(); ++i) {
    device_info_["CL_DEVICE_MAX_WORK_ITEM_SIZES_" + std::to_string(i)] = item_sizes[i];
  }
  // Kilobytes although the key says nothing of it; readers expect that.
  device_info_["CL_DEVICE_MAX_CONSTANT_BUFFER_SIZE"] =
      Kilobytes(ScalarInfo<cl_ulong>(dev, CL_DEVICE_MAX_CONSTANT_BUFFER_SIZE));

  if (ScalarInfo<cl_bool>(dev, CL_DEVICE_IMAGE_SUPPORT) == 0) {
    device_info_["CL_DEVICE_IMAGE_SUPPORT"] = 0;
    return false;
  }
  device_info_["CL_DEVICE_IMAGE_SUPPORT"] = 1;
  device_info_["CL_DEVICE_IMAGE2D_MAX_HEIGHT"] =
      ScalarInfo<size_t>(dev, CL_DEVICE_IMAGE2D_MAX_HEIGHT);
  device_info_["CL_DEVICE_IMAGE2D_MAX_WIDTH"] =
      ScalarInfo<size_t>(dev, CL_DEVICE_IMAGE2D_MAX_WIDTH);
  std::string extensions;
  dev.getInfo(CL_DEVICE_EXTENSIONS, &extensions);
  device_info_["CL_DEVICE_EXTENSIONS_FP16"] =
      extensions.find("cl_khr_fp16") != std::string::npos ? 1 : 0;
  device_info_["CL_DEVICE_ADDRESS_BITS"] = ScalarInfo<cl_uint>(dev, CL_DEVICE_ADDRESS_BITS);
  std::string driver;
  dev.getInfo(CL_DRIVER_VERSION, &driver);
  return true;
}

std::shared_ptr<cl::Context> CLRuntime::CreateContext() {
  std::vector<cl_context_properties> properties;
  if (gpu_type_ == GpuType::QUALCOMM_ADRENO && device_info_["CL_DEVICE_VERSION"] >= 4) {
    GetAdrenoContextProperties(&properties, GPUPerfMode::PERF_HIGH,
                               GPUPriorityLevel::PRIORITY_HIGH);
  }
  const cl::Device& dev = device();
  return std::make_shared<cl::Context>(std::vector<cl::Device>{dev},
                                       properties.empty() ? nullptr : properties.data(), nullptr,
                                       nullptr, &status_);
}

std::shared_ptr<cl::CommandQueue> CLRuntime::CreateCommandQueue(const cl::Context& context) {
  cl_command_queue_properties properties = tune_mode_ > 0 ? CL_QUEUE_PROFILING_ENABLE : 0;
  const cl::Device& dev = device();
  return std::make_shared<cl::CommandQueue>(context, dev, properties, &status_);
}

int CLRuntime::ParseDeviceVersion(const std::string& device_version) {
  std::vector<std::string> pieces;
  size_t start = 0;
  while (start < device_version.size()) {
    size_t space = device_version.find(' ', start);
    if (space == std::string::npos) {
      pieces.push_back(device_version.substr(start));
      break;
    }
    pieces.push_back(device_version.substr(start, space - start));
    start = space + 1;
  }
  if (pieces.size() < 2) return 0;
  static const char* const kVersions[] = {"2.1", "2.0", "1.2", "1.1", "1.0"};
  for (int i = 0; i < 5; ++i) {
    if (pieces[1] == kVersions[i]) return 5 - i;
  }
  return 0;
}

GpuType CLRuntime::ParseGpuTypeFromDeviceName(const std::string& device_name) {
  if (device_name == "QUALCOMM Adreno(TM)") return GpuType::QUALCOMM_ADRENO;
  if (device_name.find("Mali") != std::string::npos) return GpuType::ARM_MALI;
  if (device_name.find("PowerVR") != std::string::npos) return GpuType::IMAGINATION_POWERVR;
  return GpuType::OTHERS;
}

void CLRuntime::GetAdrenoContextProperties(std::vector<cl_context_properties>* properties,
                                           GPUPerfMode gpu_perf_mode,
                                           GPUPriorityLevel gpu_priority_level) {
  if (properties == nullptr) return;
  properties->reserve(5);
  switch (gpu_perf_mode) {
    case GPUPerfMode::PERF_HIGH:
      properties->insert(properties->end(), {0x40C2, 0x40C3});
      break;
    case GPUPerfMode::PERF_NORMAL:
      properties->insert(properties->end(), {0x40C2, 0x40C4});
      break;
    case GPUPerfMode::PERF_LOW:
      properties->insert(properties->end(), {0x40C2, 0x40C5});
      break;
    default:
      break;
  }
  switch (gpu_priority_level) {
    case GPUPriorityLevel::PRIORITY_HIGH:
      properties->insert(properties->end(), {0x40C9, 0x40CA});
      break;
    case GPUPriorityLevel::PRIORITY_NORMAL:
      properties->insert(properties->end(), {0x40C9, 0x40CB});
      break;
    case GPUPriorityLevel::PRIORITY_LOW:
      properties->insert(properties->end(), {0x40C9, 0x40CC});
      break;
    default:
      break;
  }
  properties->push_back(0);
}

std::unique_ptr<cl::Program> CLRuntime::CreateProgram(const cl::Context& context,
                                                      std::string file_name) {
  const auto& table = opencl_kernels_files;
  auto it = table.find(file_name);
  if (it == table.end()) Fail();
  std::string source(it->second.begin(), it->second.end());
  cl::Program::Sources sources{source};
  auto program = std::make_unique<cl::Program>(context, sources, &status_);
  if (status_ != CL_SUCCESS) Fail();  // the unique_ptr releases the program
  return program;
}

bool CLRuntime::BuildProgram(cl::Program* program, const std::string& options) {
  std::string build_options = options + " -cl-fast-relaxed-math -cl-mad-enable";
  if (build_options.find("CL_DTYPE_") == std::string::npos) {
    build_options += precision_ == lite_api::CL_PRECISION_FP16
                         ? " -DCL_DTYPE_half "
                         : " -DCL_DTYPE_float -DCL_DTYPE_FLOAT_FORCE ";
  }
  status_ = program->build({device()}, build_options.c_str());
  RegisterTearDownAtExit();
  g_exit_hook_pending = true;
  if (status_ == CL_SUCCESS) return true;
  cl_build_status build_status = CL_BUILD_NONE;
  program->getBuildInfo(device(), CL_PROGRAM_BUILD_STATUS, &build_status);
  if (build_status == CL_BUILD_ERROR) Fail();
  return false;
}

std::unique_ptr<cl::UserEvent> CLRuntime::CreateEvent(const cl::Context& context) {
  auto event = std::make_unique<cl::UserEvent>(context, &status_);
  if (status_ != CL_SUCCESS) Fail();
  return event;
}

double CLRuntime::ProfilingDifference(const cl::Event& event, cl_profiling_info later,
                                      cl_profiling_info earlier) {
  command_queue().finish();
  cl_ulong end = 0;
  cl_ulong start = 0;
  event.getProfilingInfo(later, &end);
  event.getProfilingInfo(earlier, &start);
  return static_cast<double>(end - start) / 1000000.0;
}

double CLRuntime::GetCommandTime(const cl::Event& event) {
  return ProfilingDifference(event, CL_PROFILING_COMMAND_END, CL_PROFILING_COMMAND_START);
}

double CLRuntime::GetQueuedTime(const cl::Event& event) {
  return ProfilingDifference(event, CL_PROFILING_COMMAND_START, CL_PROFILING_COMMAND_QUEUED);
}

double CLRuntime::GetSubmitTime(const cl::Event& event) {
  return ProfilingDifference(event, CL_PROFILING_COMMAND_START, CL_PROFILING_COMMAND_SUBMIT);
}

bool CLRuntime::OpenCLAvaliableForDevice(bool require_fp16) {
  if (!LoaderComplete()) return false;
  if (device_info_.find("CL_DEVICE_TYPE") == device_info_.end()) return false;
  // Answered per call: an earlier fp16 question must not turn a plain one into "no".
  device_usable_ = require_fp16 ? support_half() : true;
  return device_usable_;
}

const char* opencl_error_to_str(cl_int error) {
  static const char* const kPositive[] = {"CL_SUCCESS",
                                          "CL_DEVICE_NOT_FOUND",
                                          "CL_DEVICE_NOT_AVAILABLE",
                                          "CL_COMPILER_NOT_AVAILABLE",
                                          "CL_MEM_OBJECT_ALLOCATION_FAILURE",
                                          "CL_OUT_OF_RESOURCES",
                                          "CL_OUT_OF_HOST_MEMORY",
                                          "CL_PROFILING_INFO_NOT_AVAILABLE",
                                          "CL_MEM_COPY_OVERLAP",
                                          "CL_IMAGE_FORMAT_MISMATCH",
                                          "CL_IMAGE_FORMAT_NOT_SUPPORTED",
                                          "CL_BUILD_PROGRAM_FAILURE",
                                          "CL_MAP_FAILURE",
                                          "CL_MISALIGNED_SUB_BUFFER_OFFSET",
                                          "CL_EXEC_STATUS_ERROR_FOR_EVENTS_IN_WAIT_LIST"};
  static const char* const kInvalid[] = {
      "CL_INVALID_VALUE",           "CL_INVALID_DEVICE_TYPE",
      "CL_INVALID_PLATFORM",        "CL_INVALID_DEVICE",
      "CL_INVALID_CONTEXT",         "CL_INVALID_QUEUE_PROPERTIES",
      "CL_INVALID_COMMAND_QUEUE",   "CL_INVALID_HOST_PTR",
      "CL_INVALID_MEM_OBJECT",      "CL_INVALID_IMAGE_FORMAT_DESCRIPTOR",
      "CL_INVALID_IMAGE_SIZE",      "CL_INVALID_SAMPLER",
      "CL_INVALID_BINARY",          "CL_INVALID_BUILD_OPTIONS",
      "CL_INVALID_PROGRAM",         "CL_INVALID_PROGRAM_EXECUTABLE",
      "CL_INVALID_KERNEL_NAME",     "CL_INVALID_KERNEL_DEFINITION",
      "CL_INVALID_KERNEL",          "CL_INVALID_ARG_INDEX",
      "CL_INVALID_ARG_VALUE",       "CL_INVALID_ARG_SIZE",
      "CL_INVALID_KERNEL_ARGS",     "CL_INVALID_WORK_DIMENSION",
      "CL_INVALID_WORK_GROUP_SIZE", "CL_INVALID_WORK_ITEM_SIZE",
      "CL_INVALID_GLOBAL_OFFSET",   "CL_INVALID_EVENT_WAIT_LIST",
      "CL_INVALID_EVENT",           "CL_INVALID_OPERATION",
      "CL_INVALID_GL_OBJECT",       "CL_INVALID_BUFFER_SIZE",
      "CL_INVALID_MIP_LEVEL",       "CL_INVALID_GLOBAL_WORK_SIZE",
      "CL_INVALID_PROPERTY"};
  if (error <= 0 && error >= -14) return kPositive[-error];
  if (error <= -30 && error >= -64) return kInvalid[-30 - error];
  return "UNKNOWN ERROR CODE";
}

std::string string_format(const char* format, ...) {
  std::string buffer(std::char_traits<char>::length(format) * 2, '\0');
  for (;;) {
    va_list args;
    va_start(args, format);
    const int needed = std::vsnprintf(buffer.data(), buffer.size(), format, args);
    va_end(args);
    if (needed >= 0 && static_cast<size_t>(needed) < buffer.size()) {
      buffer.resize(static_cast<size_t>(needed));
      return buffer;
    }
    // A formatter that reports an error gets more room and another try.
    buffer.resize(needed >= 0 ? static_cast<size_t>(needed) + 1
                              : buffer.size() + (buffer.size() - static_cast<size_t>(needed + 1)));
  }
}

std::string FormatDateStr(const struct tm& local, long microseconds) {
  return std::to_string(local.tm_year + 1900) + std::to_string(local.tm_mon + 1) +
         std::to_string(local.tm_mday) + "_" + std::to_string(local.tm_hour) +
         std::to_string(local.tm_min) + std::to_string(local.tm_sec) + "_" +
         std::to_string(microseconds / 1000);
}

std::string get_date_str() {
  struct timeval now {};
  gettimeofday(&now, nullptr);
  struct tm local {};
  time_t seconds = now.tv_sec;
  localtime_r(&seconds, &local);
  return FormatDateStr(local, now.tv_usec);
}

}  // namespace varsok::lite

namespace varsok::lite_api {

bool IsOpenCLBackendValid(bool require_fp16) {
  auto& wrapper = lite::CLWrapper::Global();
  if (!wrapper.library_found_ || !wrapper.entry_points_resolved_) return false;
  return lite::CLRuntime::Global()->OpenCLAvaliableForDevice(require_fp16);
}

}  // namespace varsok::lite_api
