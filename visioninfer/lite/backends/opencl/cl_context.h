#pragma once
// What an OpenCL kernel works through: the runtime's context and queue, a
// cache of built programs and created kernels, work-size rules and the local
// work sizes found by tuning.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "visioninfer/lite/backends/opencl/cl_include.h"

namespace varsok::lite {

class CLContext {
 public:
  CLContext();
  // Writes the teardown trace; never throws.
  ~CLContext();
  CLContext(const CLContext&) = delete;
  CLContext& operator=(const CLContext&) = delete;

  cl::CommandQueue& GetCommandQueue();
  cl::Context& GetContext();

  // Built once per file name and options. Throws when the source is refused
  // or the build fails; nothing is cached then.
  cl::Program& GetProgram(const std::string& file_name, const std::string& options);
  // Throws when OpenCL cannot create the kernel.
  void AddKernel(const std::string& kernel_name, const std::string& file_name,
                 const std::string& options = "", const std::string& time_stamp = "");
  // Throw std::exception for an unknown index or key.
  cl::Kernel& GetKernel(int index);
  cl::Kernel& GetKernel(const std::string& name);

  // (rank) 1: (1, w, 1); 2: (1, w, h); 3 (C,H,W): ((C+3)/4, W, H); 4 (N,C,H,W):
  // (w / W, W, N*H), where w and h are the image's width and height.
  static cl::NDRange DefaultGlobalWorkSize(const std::vector<int64_t>& tensor_dims,
                                           size_t image_width, size_t image_height);
  std::vector<cl::NDRange> GenerateLocalWorkSizes(cl::NDRange global_work_size,
                                                  size_t max_work_size);
  static cl::NDRange DefaultLocalWorkSize(cl::NDRange global_work_size, size_t max_work_size,
                                          int divisor = 2, bool tune_reverse = false,
                                          size_t user_defined_max_work_size = 0);
  bool IsArmMali();

  bool HasTunedLocalWorkSizeMap(const std::string& key, cl::NDRange* lws);
  // Throws when the key is present already.
  void SetTunedLocalWorkSizeMap(const std::string& key, const cl::NDRange& lws);
  std::map<std::string, cl::NDRange> GetTunedLocalWorkSizeMap() { return tuned_lws_map_; }
  cl::NDRange GetTunedLocalWorkSizeFromMap(const std::string& key);

  size_t kernel_count() const { return kernels_.size(); }
  size_t program_count() const { return programs_.size(); }

 private:
  std::map<std::string, std::unique_ptr<cl::Program>> programs_;
  std::vector<std::shared_ptr<cl::Kernel>> kernels_;
  std::map<std::string, int> kernel_offsets_;
  std::map<std::string, cl::NDRange> tuned_lws_map_;
};

}  // namespace varsok::lite
