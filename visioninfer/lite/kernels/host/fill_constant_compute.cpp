#include <cstring>
#include <type_traits>

#include "visioninfer/lite/kernels/host/anchors.h"
#include "visioninfer/lite/kernels/host/fill_compute.h"
#include "visioninfer/lite/kernels/host/host_kernel.h"
#include "visioninfer/lite/model_parser/base/tensor_helpers.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace kernels::host {
namespace {

template <typename S>
double Read(const TensorLite& t) {
  S v;
  std::memcpy(&v, t.raw_data(), sizeof v);
  return static_cast<double>(v);
}

// The first element of a value tensor, by the tensor's own precision.
double FirstValue(const TensorLite& t) {
  const size_t width = t.precision() == PrecisionType::kBool ? 1 : model_parser::tensor::PrecisionSize(t.precision());
  Check(t.numel() >= 1 && t.IsInitialized() && width > 0 && t.memory_size() >= width);
  switch (t.precision()) {
    case PrecisionType::kFloat:
      return Read<float>(t);
    case PrecisionType::kInt32:
      return Read<int32_t>(t);
    case PrecisionType::kInt64:
      return Read<int64_t>(t);
    case PrecisionType::kInt8:
      return Read<int8_t>(t);
    case PrecisionType::kInt16:
      return Read<int16_t>(t);
    case PrecisionType::kUInt8:
      return Read<uint8_t>(t);
    case PrecisionType::kBool:
      return Read<uint8_t>(t) != 0 ? 1.0 : 0.0;
    case PrecisionType::kDouble:
      return Read<double>(t);
    default:
      CheckFailed();
  }
}

}  // namespace

template <typename T>
void FillConstantCompute::FillConstData() {
  auto& param = Param<operators::FillConstantParam>();
  T value;
  const TensorLite* vt = param.value_tensor;
  if (vt != nullptr && vt->precision() == PrecisionType::kUnk) {
    // A value tensor without an element type yet is read as the output's
    // type and takes that type, as the typed access gives it; it must already
    // hold that many bytes, so that the access keeps its data.
    TensorLite* typed = param.value_tensor;
    Check(typed->numel() >= 1 && typed->IsInitialized() &&
          typed->memory_size() >= static_cast<size_t>(typed->numel()) * sizeof(T));
    const void* first = typed->mutable_data<T>();
    if constexpr (std::is_same_v<T, bool>) {
      value = *static_cast<const uint8_t*>(first) != 0;
    } else {
      std::memcpy(&value, first, sizeof value);
    }
  } else if (vt != nullptr && !std::is_same_v<T, bool> && vt->precision() == PrecisionOf<T>()) {
    // Same element type: taken as it is, so a 64-bit value past 2^53 is not
    // rounded on its way through a double.
    Check(vt->numel() >= 1 && vt->IsInitialized() && vt->memory_size() >= sizeof(T));
    std::memcpy(&value, vt->raw_data(), sizeof value);
  } else {
    value = ConvertFillValue<T>(vt != nullptr ? FirstValue(*vt) : param.value);
  }
  // A shape that does not fit in memory fails in the allocation, Out unwritten.
  T* out = param.output->mutable_data<T>();
  const int64_t n = param.output->numel();
  for (int64_t i = 0; i < n; ++i) out[i] = value;
}

void FillConstantCompute::Run() {
  switch (Param<operators::FillConstantParam>().dtype) {
    case 0:
      return FillConstData<bool>();
    case 2:
      return FillConstData<int32_t>();
    case 3:
      return FillConstData<int64_t>();
    case 5:
      return FillConstData<float>();
    case 21:
      return FillConstData<int8_t>();
    default:
      CheckFailed();
  }
}

}  // namespace kernels::host

namespace {
using kernels::host::ArgType;
const Place kFillPlace(TargetType::kHost, PrecisionType::kAny, DataLayoutType::kNCHW, 0);
const bool kFillArgs = [] {
  kernels::host::RegisterHostArgs(
      "fill_constant/def", PrecisionType::kAny, DataLayoutType::kNCHW,
      {{"ShapeTensor", true, PrecisionType::kInt32, DataLayoutType::kNCHW, 0},
       {"ValueTensor", true, PrecisionType::kAny, DataLayoutType::kNCHW, 0},
       {"ShapeTensorList", true, PrecisionType::kInt32, DataLayoutType::kNCHW, 0},
       {"Out", false, PrecisionType::kAny, DataLayoutType::kNCHW, 0}});
  ParamTypeRegistry::Global().BindVarsokOpVersion("fill_constant", 1, "fill_constant/def",
                                                  kFillPlace);
  return true;
}();
}  // namespace

static KernelRegistrar fill_constantkHostkAnykNCHWdef_kernel_registry(
    "fill_constant", TargetType::kHost, PrecisionType::kAny, DataLayoutType::kNCHW,
    kernels::host::HostCreator<kernels::host::FillConstantCompute>("fill_constant"));

int touch_fill_constantkHostkAnykNCHWdef() {
  OpKernelInfoCollector::Global().AddKernel2path("fill_constant,kHost,kAny,kNCHW,def", __FILE__);
  return 0;
}

}  // namespace varsok::lite
