#pragma once
// The predictor interface the rest of the library uses: configurations, the
// predictor made from a mobile configuration, and Tensor, a handle that owns
// nothing and is valid while its predictor lives. Every failure is a standard
// exception without a message.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "visioninfer/lite/api/cl_modes.h"
#include "visioninfer/lite/api/cxx_model_buffer.h"
#include "visioninfer/lite/api/light_api.h"
#include "visioninfer/lite/core/place.h"

namespace varsok::lite_api {

using LoD = std::vector<std::vector<uint64_t>>;

// Power modes and cache settings have no effect in this engine.
enum PowerMode : int32_t {
  LITE_POWER_HIGH = 0,
  LITE_POWER_LOW = 1,
  LITE_POWER_FULL = 2,
  LITE_POWER_NO_BIND = 3,
  LITE_POWER_RAND_HIGH = 4,
  LITE_POWER_RAND_LOW = 5,
};

enum class L3CacheSetMethod : int32_t {
  kDeviceL3Cache = 0,
  kDeviceDDR = 1,
  kAbsolute = 2,
};

class Tensor {
 public:
  explicit Tensor(void* raw);
  explicit Tensor(const void* raw);

  void Resize(const std::vector<int64_t>& shape);
  std::vector<int64_t> shape() const;
  // Fail for kUnk.
  TargetType target() const;
  PrecisionType precision() const;
  void SetPrecision(PrecisionType precision);
  LoD lod() const;
  void SetLoD(const LoD& lod);
  bool IsInitialized() const;

  // T: double, float, int64_t, int, int16_t, int8_t, uint8_t, bool, void (data only).
  template <typename T>
  const T* data() const;
  template <typename T>
  T* mutable_data(TargetType target = TargetType::kHost);
  // Host and kARM copy count x size bytes and fail for a count of 0; kCUDA and
  // kMLU always fail.
  template <typename T, TargetType target = TargetType::kHost>
  void CopyFromCpu(const T* data);
  // Nothing for 0 elements; fails off the host.
  template <typename T>
  void CopyToCpu(T* data) const;
  // The caller's memory becomes the tensor's; never freed by the engine.
  void ShareExternalMemory(void* data, size_t memory_size, TargetType target);

 private:
  void* raw_tensor_;
};

class ConfigBase {
 public:
  explicit ConfigBase(PowerMode mode = LITE_POWER_NO_BIND, int threads = 1);

  const std::string& model_dir() const { return model_dir_; }
  void set_model_dir(const std::string& dir) { model_dir_ = dir; }
  void set_power_mode(PowerMode) {}
  PowerMode power_mode() const { return mode_; }
  void set_threads(int) {}
  int threads() const { return threads_; }
  // Only with a usable OpenCL device; otherwise nothing happens.
  void set_opencl_tune(CLTuneMode tune_mode, size_t opencl_tune_repeats = 1);
  CLTuneMode opencl_tune_mode() const { return opencl_tune_mode_; }
  // Only with a usable OpenCL device. Fails for 2 on a device without half
  // precision and for values above 2.
  void set_opencl_precision(CLPrecisionType precision);
  CLPrecisionType opencl_precision() const { return opencl_precision_; }
  const std::string& subgraph_model_cache_dir() const { return subgraph_model_cache_dir_; }
  void set_subgraph_model_cache_dir(const std::string& dir) { subgraph_model_cache_dir_ = dir; }
  // Fails for an empty key or vector and for a key already stored.
  void set_subgraph_model_cache_buffers(const std::string& key, const std::vector<char>& cfg,
                                        const std::vector<char>& bin);
  const std::map<std::string, std::pair<std::vector<char>, std::vector<char>>>&
  subgraph_model_cache_buffers() const {
    return subgraph_model_cache_buffers_;
  }
  void set_x86_math_num_threads(int threads) { x86_math_num_threads_ = threads; }
  int x86_math_num_threads() const { return x86_math_num_threads_; }

 private:
  std::string model_dir_;
  int threads_{1};
  PowerMode mode_{LITE_POWER_NO_BIND};
  CLTuneMode opencl_tune_mode_{CL_TUNE_NONE};
  CLPrecisionType opencl_precision_{CL_PRECISION_AUTO};
  std::string subgraph_model_cache_dir_;
  std::map<std::string, std::pair<std::vector<char>, std::vector<char>>>
      subgraph_model_cache_buffers_;
  int x86_math_num_threads_{1};
};

class MobileConfig : public ConfigBase {
 public:
  void set_model_from_file(const std::string& path) { lite_model_file_ = path; }
  // The whole single-file model.
  void set_model_from_buffer(const std::string& model) {
    lite_model_file_ = model;
    model_from_memory_ = true;
  }
  void set_model_buffer(const char* model_buffer, size_t model_buffer_size,
                        const char* param_buffer, size_t param_buffer_size);
  void SetArmL3CacheSize(L3CacheSetMethod, int = 0) {}

  bool is_model_from_memory() const { return model_from_memory_; }
  const std::string& lite_model_file() const { return lite_model_file_; }
  const std::string& model_buffer() const { return model_buffer_; }
  const std::string& param_buffer() const { return param_buffer_; }

 private:
  bool model_from_memory_{false};
  std::string lite_model_file_;
  std::string model_buffer_;
  std::string param_buffer_;
};

class CxxConfig : public ConfigBase {
 public:
  void set_model_buffer(std::shared_ptr<CxxModelBuffer> buffer) { model_buffer_ = buffer; }
  // Fails without a holder.
  const CxxModelBuffer& get_model_buffer() const;
  template <typename T>
  void set_preferred_inputs_for_warmup(int, int, const std::vector<int64_t>&, const LoD& = {},
                                       T = T(), void* = nullptr) {}
  void set_vxu_workspace_l3_size_per_thread(int) {}
  void set_vxu_dev_per_thread(int) {}
  void set_vxu_multi_encoder_precision(const std::string&) {}

 private:
  std::shared_ptr<CxxModelBuffer> model_buffer_;
};

class VarsokPredictor {
 public:
  virtual std::unique_ptr<Tensor> GetInput(int i) = 0;
  virtual std::unique_ptr<const Tensor> GetOutput(int i) const = 0;
  virtual void Run() = 0;
  virtual std::shared_ptr<VarsokPredictor> Clone() = 0;
  virtual std::shared_ptr<VarsokPredictor> Clone(const std::vector<std::string>& var_names) = 0;
  virtual std::string GetVersion() const = 0;
  virtual std::vector<std::string> GetInputNames() = 0;
  virtual std::vector<std::string> GetOutputNames() = 0;
  // Not supported: always fail.
  virtual std::vector<std::string> GetParamNames();
  virtual std::unique_ptr<Tensor> GetInputByName(const std::string& name) = 0;
  virtual std::unique_ptr<const Tensor> GetTensor(const std::string& name) const = 0;
  virtual std::unique_ptr<Tensor> GetMutableTensor(const std::string& name);
  virtual void SaveOptimizedModel(const std::string& model_dir, LiteModelType model_type,
                                  bool record_info);
  virtual ~VarsokPredictor() = default;
};

// Loads the model and builds its program; sets the math library's thread count.
template <typename ConfigT>
std::shared_ptr<VarsokPredictor> CreateVarsokPredictor(const ConfigT& config);
template <>
std::shared_ptr<VarsokPredictor> CreateVarsokPredictor(const MobileConfig& config);

}  // namespace varsok::lite_api

namespace varsok::lite {

class LightPredictorImpl : public lite_api::VarsokPredictor {
 public:
  LightPredictorImpl() = default;
  void Init(const lite_api::MobileConfig& config);

  // A negative index is out of range.
  std::unique_ptr<lite_api::Tensor> GetInput(int i) override;
  std::unique_ptr<const lite_api::Tensor> GetOutput(int i) const override;
  void Run() override;
  std::shared_ptr<lite_api::VarsokPredictor> Clone() override;
  std::shared_ptr<lite_api::VarsokPredictor> Clone(const std::vector<std::string>&) override;
  std::string GetVersion() const override;
  std::vector<std::string> GetInputNames() override;
  std::vector<std::string> GetOutputNames() override;
  // A handle on a null tensor for a name that is no input.
  std::unique_ptr<lite_api::Tensor> GetInputByName(const std::string& name) override;
  // Fails for a name no scope holds or one that holds no tensor.
  std::unique_ptr<const lite_api::Tensor> GetTensor(const std::string& name) const override;

 private:
  int threads_{1};
  lite_api::PowerMode mode_{lite_api::LITE_POWER_NO_BIND};
  std::unique_ptr<LightPredictor> raw_predictor_;
};

}  // namespace varsok::lite
