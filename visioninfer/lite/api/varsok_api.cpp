/*
 * Forwards the public tensor handle and the configuration setters to the engine's own types.
 * Tensor holds one untyped pointer that its methods cast back to TensorLite, so copies of a handle
 * act on the same tensor. The member templates are defined in this source, which is why the
 * explicit instantiations fix the set of types callers can link against. The OpenCL setters write
 * both the configuration object and the CLRuntime that Global() returns, so their effect reaches
 * beyond the object they are called on.
 */
#include "visioninfer/lite/api/varsok_api.h"

#include <cstring>

#include "visioninfer/lite/backends/opencl/cl_runtime.h"
#include "visioninfer/lite/core/memory.h"
#include "visioninfer/lite/core/tensor.h"

namespace varsok::lite_api {
namespace {

using lite::Check;
using lite::CheckFailed;
using lite::TensorLite;

// The cast is unchecked: the handle must have been made from a pointer to a TensorLite.
TensorLite* tensor(void* raw) { return static_cast<TensorLite*>(raw); }
const TensorLite* ctensor(void* raw) { return static_cast<const TensorLite*>(raw); }

}  // namespace

Tensor::Tensor(void* raw) : raw_tensor_(raw) {}
// One field serves both constructors, so constness is dropped here. It survives only in the type
// of the handle, as when GetOutput returns a pointer to a const Tensor.
Tensor::Tensor(const void* raw) : raw_tensor_(const_cast<void*>(raw)) {}

void Tensor::Resize(const std::vector<int64_t>& shape) { tensor(raw_tensor_)->Resize(shape); }
std::vector<int64_t> Tensor::shape() const { return ctensor(raw_tensor_)->dims().Vectorize(); }

TargetType Tensor::target() const {
  const TargetType target = ctensor(raw_tensor_)->target();
  // An unknown target becomes a failure, so callers need no case for kUnk. CopyToCpu asks the
  // TensorLite directly and thus avoids this check for empty tensors.
  Check(target != TargetType::kUnk);
  return target;
}

PrecisionType Tensor::precision() const {
  const PrecisionType precision = ctensor(raw_tensor_)->precision();
  Check(precision != PrecisionType::kUnk);
  return precision;
}

void Tensor::SetPrecision(PrecisionType precision) {
  tensor(raw_tensor_)->set_precision(precision);
}

LoD Tensor::lod() const { return ctensor(raw_tensor_)->lod(); }
void Tensor::SetLoD(const LoD& lod) { tensor(raw_tensor_)->set_lod(lod); }
bool Tensor::IsInitialized() const { return ctensor(raw_tensor_)->IsInitialized(); }

template <typename T>
const T* Tensor::data() const {
  // T is not compared with the tensor's precision; the caller must ask for the type that was
  // stored.
  return static_cast<const T*>(ctensor(raw_tensor_)->raw_data());
}

template <typename T>
T* Tensor::mutable_data(TargetType target) {
  return tensor(raw_tensor_)->mutable_data<T>(target);
}

// The element count comes from the tensor's shape, so Resize must come first. A float tensor of
// shape {2, 3} reads 24 bytes from src.
template <typename T, TargetType target>
void Tensor::CopyFromCpu(const T* src) {
  T* dst = tensor(raw_tensor_)->mutable_data<T>(target);
  // The kCUDA and kMLU instantiations let callers compile and link, then fail at run time.
  if constexpr (target != TargetType::kHost && target != TargetType::kARM) {
    CheckFailed();
  }
  const int64_t count = ctensor(raw_tensor_)->numel();
  Check(count > 0 && src != nullptr);
  lite::TargetCopy(TargetType::kHost, dst, src, static_cast<size_t>(count) * sizeof(T));
}

template <typename T>
void Tensor::CopyToCpu(T* dst) const {
  const TensorLite* t = ctensor(raw_tensor_);
  const int64_t count = t->numel();
  // Returning before the checks lets an empty tensor succeed whatever its target is, with dst
  // untouched.
  if (count == 0) return;
  Check(t->target() == TargetType::kHost || t->target() == TargetType::kARM);
  // What the tensor holds must cover its shape before it is read.
  Check(count > 0 && t->memory_size() >= static_cast<size_t>(count) * sizeof(T));
  lite::TargetCopy(TargetType::kHost, dst, t->raw_data(), static_cast<size_t>(count) * sizeof(T));
}

// The memory stays the caller's to free and must outlive its use by the tensor. No shape is passed
// on, so Resize remains a separate call.
void Tensor::ShareExternalMemory(void* data, size_t memory_size, TargetType target) {
  auto buffer = std::make_shared<lite::Buffer>(data, target, memory_size);
  tensor(raw_tensor_)->ResetBuffer(buffer, memory_size);
}

#define VISIONINFER_TENSOR_DATA(T)                \
  template const T* Tensor::data<T>() const; \
  template T* Tensor::mutable_data<T>(TargetType target);
VISIONINFER_TENSOR_DATA(double)
VISIONINFER_TENSOR_DATA(float)
VISIONINFER_TENSOR_DATA(int64_t)
VISIONINFER_TENSOR_DATA(int)
VISIONINFER_TENSOR_DATA(int16_t)
VISIONINFER_TENSOR_DATA(int8_t)
VISIONINFER_TENSOR_DATA(uint8_t)
VISIONINFER_TENSOR_DATA(bool)
#undef VISIONINFER_TENSOR_DATA
template const void* Tensor::data<void>() const;

// The second argument is a bare enumerator name, which the macro qualifies with TargetType.
#define VISIONINFER_COPY_FROM(T, target) \
  template void Tensor::CopyFromCpu<T, TargetType::target>(const T* data);
VISIONINFER_COPY_FROM(int, kHost)
VISIONINFER_COPY_FROM(float, kHost)
VISIONINFER_COPY_FROM(int8_t, kHost)
VISIONINFER_COPY_FROM(uint8_t, kHost)
VISIONINFER_COPY_FROM(int, kARM)
VISIONINFER_COPY_FROM(float, kARM)
VISIONINFER_COPY_FROM(int8_t, kARM)
VISIONINFER_COPY_FROM(uint8_t, kARM)
VISIONINFER_COPY_FROM(int, kCUDA)
VISIONINFER_COPY_FROM(int64_t, kCUDA)
VISIONINFER_COPY_FROM(float, kCUDA)
VISIONINFER_COPY_FROM(uint8_t, kCUDA)
VISIONINFER_COPY_FROM(int8_t, kCUDA)
VISIONINFER_COPY_FROM(int, kMLU)
VISIONINFER_COPY_FROM(int64_t, kMLU)
VISIONINFER_COPY_FROM(float, kMLU)
VISIONINFER_COPY_FROM(int8_t, kMLU)
#undef VISIONINFER_COPY_FROM

template void Tensor::CopyToCpu<float>(float* data) const;
template void Tensor::CopyToCpu<int>(int* data) const;
template void Tensor::CopyToCpu<int8_t>(int8_t* data) const;
template void Tensor::CopyToCpu<uint8_t>(uint8_t* data) const;

// Both arguments are ignored: threads() stays 1 and power_mode() stays LITE_POWER_NO_BIND.
ConfigBase::ConfigBase(PowerMode, int) {}

void ConfigBase::set_opencl_tune(CLTuneMode tune_mode, size_t opencl_tune_repeats) {
  // Without a device the getter keeps its earlier value too, CL_TUNE_NONE by default.
  if (!IsOpenCLBackendValid(false)) return;
  opencl_tune_mode_ = tune_mode;
  auto* runtime = lite::CLRuntime::Global();
  runtime->tune_mode_ = tune_mode;
  runtime->tune_repeats_ = opencl_tune_repeats;
  // Work still queued on the old queue would run on, unwaited for, after the
  // queue is replaced (and PoCL may still be compiling it at exit).
  if (runtime->command_queue_ != nullptr) runtime->command_queue_->finish();
  runtime->command_queue_ = runtime->CreateCommandQueue(runtime->context());
}

void ConfigBase::set_opencl_precision(CLPrecisionType precision) {
  if (!IsOpenCLBackendValid(false)) return;
  opencl_precision_ = precision;
  auto* runtime = lite::CLRuntime::Global();
  // The configuration keeps the requested value while the runtime gets the resolved one. On a
  // device without half precision, CL_PRECISION_AUTO falls through to CL_PRECISION_FP32, but
  // CL_PRECISION_FP16 lies above CL_PRECISION_FP32 and fails.
  if ((precision == CL_PRECISION_AUTO || precision == CL_PRECISION_FP16) &&
      runtime->OpenCLAvaliableForDevice(true)) {
    runtime->precision_ = CL_PRECISION_FP16;
  } else if (precision > CL_PRECISION_FP32) {
    CheckFailed();
  } else {
    runtime->precision_ = CL_PRECISION_FP32;
  }
}

void ConfigBase::set_subgraph_model_cache_buffers(const std::string& key,
                                                  const std::vector<char>& cfg,
                                                  const std::vector<char>& bin) {
  Check(!key.empty() && !cfg.empty() && !bin.empty());
  // A second call with the same key fails instead of replacing the stored pair, and the map is
  // left as it was.
  Check(subgraph_model_cache_buffers_.count(key) == 0);
  subgraph_model_cache_buffers_[key] = {cfg, bin};
}

void MobileConfig::set_model_buffer(const char* model_buffer, size_t model_buffer_size,
                                    const char* param_buffer, size_t param_buffer_size) {
  // Copies by length, so zero bytes inside the model are kept and the caller may release both
  // buffers afterwards.
  model_buffer_.assign(model_buffer, model_buffer_size);
  param_buffer_.assign(param_buffer, param_buffer_size);
  model_from_memory_ = true;
}

const CxxModelBuffer& CxxConfig::get_model_buffer() const {
  Check(model_buffer_ != nullptr);
  // The reference points into the shared holder; a later set_model_buffer can leave it dangling if
  // nothing else owns the old one.
  return *model_buffer_;
}

// These three have failing bodies instead of being pure virtual, so LightPredictorImpl can leave
// them out.
std::vector<std::string> VarsokPredictor::GetParamNames() { CheckFailed(); }
std::unique_ptr<Tensor> VarsokPredictor::GetMutableTensor(const std::string&) { CheckFailed(); }
void VarsokPredictor::SaveOptimizedModel(const std::string&, LiteModelType, bool) {
  CheckFailed();
}

}  // namespace varsok::lite_api
