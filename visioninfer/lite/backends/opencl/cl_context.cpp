/*
 * Hands out the OpenCL queue and context held by the global CLRuntime, and keeps its own programs,
 * kernels and tuned local sizes per CLContext. AddKernel gets its program through GetProgram,
 * which builds on a miss, then appends the kernel and records its index under a string key; both
 * GetKernel forms end in the same index check. A kernel must therefore be added before it is
 * looked up. The work-size functions are plain arithmetic on tensor, image and device limits, and
 * failures here leave through Fail as a bare std::exception.
 */
#include "visioninfer/lite/backends/opencl/cl_context.h"

#include <exception>

#include "visioninfer/lite/backends/opencl/cl_runtime.h"
#include "visioninfer/lite/backends/opencl/cl_trace.h"

namespace varsok::lite {
namespace {

constexpr const char* kSource = "lite/backends/opencl/cl_context";
constexpr const char* kFunction = "~CLContext";

// The noreturn mark lets a value-returning function end in Fail(), as the default case of
// DefaultGlobalWorkSize does.
[[noreturn]] void Fail() { throw std::exception(); }

// An odd value drops straight to 1, so 12 goes 6, 3, 1. 1 stays 1 and 0 stays 0.
int Halve(int v) { return v % 2 == 0 ? v / 2 : 1; }

}  // namespace

CLContext::CLContext() { CLRuntime::Global(); }

CLContext::~CLContext() {
  const std::string dir = TraceDirectory();
  if (!dir.empty()) {
    try {
      const std::string path = dir + "clcontext_normal_" + get_date_str() + ".txt";
      AppendTraceLines(path,
                       {TraceLine(kSource, kFunction, 57, ": ~CLContext(): start"),
                        TraceLine(kSource, kFunction, 58, ": ~CLContext(): end")},
                       kSource, kFunction, 54);
    } catch (...) {
      // An exception leaving a destructor would end the process, so a failure of this fallback
      // trace is swallowed as well.
      try {
        const std::string path = dir + "clcontext_exception_" + get_date_str() + ".txt";
        AppendTraceLines(path,
                         {TraceLine(kSource, kFunction, 69, ": ~CLContext(): exception happened")},
                         kSource, kFunction, 67);
      } catch (...) {
      }
    }
  }
  // Kernels go before the programs they were created from, the order that reverse member
  // destruction would also give.
  tuned_lws_map_.clear();
  kernel_offsets_.clear();
  kernels_.clear();
  programs_.clear();
}

cl::CommandQueue& CLContext::GetCommandQueue() { return CLRuntime::Global()->command_queue(); }

cl::Context& CLContext::GetContext() { return CLRuntime::Global()->context(); }

cl::Program& CLContext::GetProgram(const std::string& file_name, const std::string& options) {
  const std::string key = file_name + options;
  auto it = programs_.find(key);
  if (it != programs_.end()) return *it->second;
  CLRuntime* runtime = CLRuntime::Global();
  auto program = runtime->CreateProgram(GetContext(), file_name);
  // A program that did not build must not be handed out again from the cache.
  if (!runtime->BuildProgram(program.get(), options)) Fail();
  // The slot is made only after a successful build. The map owns the program by pointer, so the
  // returned reference survives later insertions.
  auto& slot = programs_[key];
  slot = std::move(program);
  return *slot;
}

void CLContext::AddKernel(const std::string& kernel_name, const std::string& file_name,
                          const std::string& options, const std::string& time_stamp) {
  cl::Program& program = GetProgram(file_name, options);
  // A kernel the program could not make is kept empty; GetKernel refuses it.
  kernels_.push_back(std::make_shared<cl::Kernel>(program, kernel_name.c_str()));
  // Adding the same key again points it at the newer kernel; the older one stays reachable by its
  // index.
  kernel_offsets_[kernel_name + options + time_stamp] = static_cast<int>(kernels_.size()) - 1;
}

cl::Kernel& CLContext::GetKernel(int index) {
  if (index < 0 || static_cast<size_t>(index) >= kernels_.size()) Fail();
  auto& kernel = kernels_[static_cast<size_t>(index)];
  // The call operator yields the raw cl_kernel handle, which is null when the wrapper holds no
  // kernel.
  if (kernel == nullptr || (*kernel)() == nullptr) Fail();
  return *kernel;
}

cl::Kernel& CLContext::GetKernel(const std::string& name) {
  // The name must be the whole key from AddKernel: kernel name, options and time stamp joined in
  // that order.
  auto it = kernel_offsets_.find(name);
  if (it == kernel_offsets_.end()) Fail();
  return GetKernel(it->second);
}

cl::NDRange CLContext::DefaultGlobalWorkSize(const std::vector<int64_t>& dims, size_t image_width,
                                             size_t image_height) {
  // A negative dimension would turn into a huge size_t in the casts below.
  for (auto d : dims) {
    if (d < 0) Fail();
  }
  if (dims.size() == 4 && dims[3] == 0) Fail();  // the rank 4 rule divides by W
  switch (dims.size()) {
    case 1:
      return cl::NDRange(1, image_width, 1);
    case 2:
      return cl::NDRange(1, image_width, image_height);
    case 3:
      // Channels are rounded up to groups of four: C = 5 gives 2.
      return cl::NDRange(static_cast<size_t>((dims[0] + 3) / 4), static_cast<size_t>(dims[2]),
                         static_cast<size_t>(dims[1]));
    case 4:
      return cl::NDRange(image_width / static_cast<size_t>(dims[3]), static_cast<size_t>(dims[3]),
                         static_cast<size_t>(dims[0] * dims[2]));
    default:
      Fail();
  }
}

// Shrinks y first, then one outer dimension, then the other, until their product fits the limit.
// With gws (8, 16, 4), max 128 and divisor 2 the limit is 64: z stays 4 and x falls to 1, giving
// (1, 16, 4). With tune_reverse x is fitted before z, giving (4, 16, 1).
cl::NDRange CLContext::DefaultLocalWorkSize(cl::NDRange gws, size_t max_work_size, int divisor,
                                            bool tune_reverse, size_t user_defined_max_work_size) {
  int64_t limit = static_cast<int64_t>(max_work_size);
  if (divisor > 1) limit = static_cast<int64_t>(max_work_size) / divisor;
  // The user's cap can only lower the limit; 0 means no cap.
  if (user_defined_max_work_size >= 1 &&
      static_cast<int64_t>(user_defined_max_work_size) <= limit) {
    limit = static_cast<int64_t>(user_defined_max_work_size);
  }
  const int x = static_cast<int>(gws[0]);
  int y = static_cast<int>(gws[1]);
  const int z = static_cast<int>(gws[2]);
  int first = tune_reverse ? x : z;
  int last = tune_reverse ? z : x;
  // With a limit of 0 the loops would never end, since Halve keeps 1 at 1; the sizes then stay as
  // in gws. Products are taken in 64 bits so that they don't overflow int.
  if (limit > 0) {
    while (y > limit) y = Halve(y);
    while (int64_t{y} * first > limit) first = Halve(first);
    while (int64_t{y} * first * last > limit) last = Halve(last);
  }
  if (tune_reverse) {
    return cl::NDRange(static_cast<size_t>(first), static_cast<size_t>(y),
                       static_cast<size_t>(last));
  }
  return cl::NDRange(static_cast<size_t>(last), static_cast<size_t>(y), static_cast<size_t>(first));
}

std::vector<cl::NDRange> CLContext::GenerateLocalWorkSizes(cl::NDRange gws, size_t max_work_size) {
  std::vector<int> divisors;
  switch (CLRuntime::Global()->tune_mode_) {
    case lite_api::CL_TUNE_NONE:
      break;
    case lite_api::CL_TUNE_RAPID:
      divisors = {1, 2, 4, 8, 16};
      break;
    case lite_api::CL_TUNE_NORMAL:
      divisors = {1, 3, 5, 7, 9, 11, 13};
      break;
    case lite_api::CL_TUNE_EXHAUSTIVE:
      for (int d = 1; d <= 14; ++d) divisors.push_back(d);
      break;
    default:
      Fail();
  }
  // The default size always comes first, so the list is never empty, even with tuning off. Repeats
  // are kept: divisor 2 without reversal yields this size again.
  std::vector<cl::NDRange> candidates{DefaultLocalWorkSize(gws, max_work_size, 2, false, 0)};
  for (bool reverse : {true, false}) {
    for (int d : divisors) {
      cl::NDRange lws = DefaultLocalWorkSize(gws, max_work_size, d, reverse, 0);
      if (lws[0] == 0 && lws[1] == 0 && lws[2] == 0) continue;
      candidates.push_back(lws);
    }
  }
  return candidates;
}

bool CLContext::IsArmMali() { return CLRuntime::Global()->GetGpuType() == GpuType::ARM_MALI; }

// On a miss *lws is left untouched.
bool CLContext::HasTunedLocalWorkSizeMap(const std::string& key, cl::NDRange* lws) {
  auto it = tuned_lws_map_.find(key);
  if (it == tuned_lws_map_.end()) return false;
  *lws = it->second;
  return true;
}

void CLContext::SetTunedLocalWorkSizeMap(const std::string& key, const cl::NDRange& lws) {
  // emplace would silently keep the old value for a present key, so a repeat is refused up front.
  if (tuned_lws_map_.count(key) > 0) Fail();
  tuned_lws_map_.emplace(key, lws);
}

cl::NDRange CLContext::GetTunedLocalWorkSizeFromMap(const std::string& key) {
  auto it = tuned_lws_map_.find(key);
  // A miss gives NullRange rather than an exception.
  return it == tuned_lws_map_.end() ? cl::NullRange : it->second;
}

}  // namespace varsok::lite
