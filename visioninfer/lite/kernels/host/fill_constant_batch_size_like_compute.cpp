#include "visioninfer/lite/kernels/host/anchors.h"
#include "visioninfer/lite/kernels/host/fill_compute.h"
#include "visioninfer/lite/kernels/host/host_kernel.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace kernels::host {
namespace {

template <typename T>
void Fill(const operators::FillConstantBatchSizeLikeParam& param) {
  const T value = ConvertFillValue<T>(param.value);
  T* out = param.output->mutable_data<T>();
  const int64_t n = param.output->numel();
  for (int64_t i = 0; i < n; ++i) out[i] = value;
}

}  // namespace

void FillConstantBatchSizeLikeCompute::Run() {
  const auto& param = Param<operators::FillConstantBatchSizeLikeParam>();
  switch (param.dtype) {
    case 2:
      return Fill<int32_t>(param);
    case 3:
      return Fill<int64_t>(param);
    case 5:
      return Fill<float>(param);
    case 21:
      return Fill<int8_t>(param);
    default:
      CheckFailed();
  }
}

}  // namespace kernels::host

namespace {
const bool kArgs = kernels::host::RegisterHostArgs(
    "fill_constant_batch_size_like/def", PrecisionType::kAny, DataLayoutType::kNCHW,
    {{"Input", true, PrecisionType::kAny, DataLayoutType::kNCHW, 0},
     {"Out", false, PrecisionType::kAny, DataLayoutType::kNCHW, 0}});
}  // namespace

static KernelRegistrar fill_constant_batch_size_likekHostkAnykNCHWdef_kernel_registry(
    "fill_constant_batch_size_like", TargetType::kHost, PrecisionType::kAny,
    DataLayoutType::kNCHW,
    kernels::host::HostCreator<kernels::host::FillConstantBatchSizeLikeCompute>(
        "fill_constant_batch_size_like"));

int touch_fill_constant_batch_size_likekHostkAnykNCHWdef() {
  OpKernelInfoCollector::Global().AddKernel2path(
      "fill_constant_batch_size_like,kHost,kAny,kNCHW,def", __FILE__);
  return 0;
}

}  // namespace varsok::lite
