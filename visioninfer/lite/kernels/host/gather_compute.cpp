#include "visioninfer/lite/kernels/host/gather_compute.h"

#include <cstring>

#include "visioninfer/lite/kernels/host/anchors.h"
#include "visioninfer/lite/kernels/host/host_kernel.h"

namespace varsok::lite {
namespace kernels::host {
namespace {

template <typename T>
std::vector<int64_t> Indices(const TensorLite& index, int64_t count, int64_t extent) {
  Check(count >= 0 && index.memory_size() >= static_cast<size_t>(count) * sizeof(T));
  std::vector<int64_t> out(static_cast<size_t>(count));
  const T* data = index.data<T>();
  for (int64_t i = 0; i < count; ++i) {
    // Indices come from the model or the caller: each must name a slice.
    Check(data[i] >= 0 && data[i] < extent);
    out[static_cast<size_t>(i)] = data[i];
  }
  return out;
}

void CheckHolds(const TensorLite& x, size_t width) {
  Check(x.numel() >= 0 && x.memory_size() >= static_cast<size_t>(x.numel()) * width);
}

}  // namespace

template <typename IndexType, typename DataType>
void GatherFunc(const operators::GatherParam& param) {
  const std::vector<int64_t>& dims = param.X->dims().data();
  Check(!dims.empty() && !param.Index->dims().empty());
  int64_t slice = 1;
  for (size_t i = 1; i < dims.size(); ++i) slice *= dims[i];
  CheckHolds(*param.X, sizeof(DataType));
  const auto indices = Indices<IndexType>(*param.Index, param.Index->dims()[0], dims[0]);
  // Out's shape is the op's; it must take the gathered slices.
  Check(param.Out->numel() >= static_cast<int64_t>(indices.size()) * slice);
  DataType* out = param.Out->mutable_data<DataType>();
  const DataType* x = param.X->data<DataType>();
  for (size_t i = 0; i < indices.size(); ++i) {
    std::memcpy(out + i * slice, x + indices[i] * slice, slice * sizeof(DataType));
  }
}

template <typename IndexType, typename AxisType, typename DataType>
void GatherV2Func(const operators::GatherParam& param) {
  // Out takes its memory and X's precision first: a failed index check below
  // leaves it allocated but unwritten.
  DataType* out = param.Out->mutable_data<DataType>();
  Check(param.Axis->memory_size() >= sizeof(AxisType) && param.Axis->numel() >= 1);
  const auto axis = static_cast<int32_t>(param.Axis->data<AxisType>()[0]);
  const std::vector<int64_t>& dims = param.X->dims().data();
  Check(axis >= 0 && static_cast<size_t>(axis) < dims.size());
  CheckHolds(*param.X, sizeof(DataType));
  const int64_t extent = dims[axis];
  const auto indices = Indices<IndexType>(*param.Index, param.Index->numel(), extent);
  int64_t outer = 1;
  int64_t inner = 1;
  for (int32_t i = 0; i < axis; ++i) outer *= dims[i];
  for (size_t i = axis + 1; i < dims.size(); ++i) inner *= dims[i];
  const auto count = static_cast<int64_t>(indices.size());
  Check(param.Out->numel() >= outer * count * inner);
  const DataType* x = param.X->data<DataType>();
  int64_t pos = 0;
  for (int64_t p = 0; p < outer; ++p) {
    const int64_t base = p * extent * inner;
    for (int64_t v : indices) {
      std::memcpy(out + pos, x + base + v * inner, inner * sizeof(DataType));
      pos += inner;
    }
  }
}

template <typename IndexType, typename AxisType>
void GatherCompute<IndexType, AxisType>::Run() {
  const auto& param = Param<operators::GatherParam>();
  const bool v2 = param.Axis != nullptr;
  switch (param.X->precision()) {
#define VISIONINFER_GATHER_CASE(precision, T) \
  case PrecisionType::precision:              \
    return v2 ? GatherV2Func<IndexType, AxisType, T>(param) : GatherFunc<IndexType, T>(param);
    VISIONINFER_GATHER_CASE(kFloat, float)
    VISIONINFER_GATHER_CASE(kInt8, int8_t)
    VISIONINFER_GATHER_CASE(kInt16, int16_t)
    VISIONINFER_GATHER_CASE(kInt32, int32_t)
    VISIONINFER_GATHER_CASE(kInt64, int64_t)
#undef VISIONINFER_GATHER_CASE
    default:
      CheckFailed();
  }
}

template class GatherCompute<int32_t, int32_t>;
template class GatherCompute<int64_t, int64_t>;
template class GatherCompute<int64_t, int32_t>;
template class GatherCompute<int32_t, int64_t>;

std::vector<ArgType> GatherArgTypes(bool wide_index, bool wide_axis) {
  const auto integer = [](bool wide) {
    return wide ? PrecisionType::kInt64 : PrecisionType::kInt32;
  };
  return {{"X", true, PrecisionType::kAny, DataLayoutType::kNCHW, 0},
          {"Index", true, integer(wide_index), DataLayoutType::kNCHW, 0},
          {"Axis", true, integer(wide_axis), DataLayoutType::kNCHW, 0},
          {"Out", false, PrecisionType::kAny, DataLayoutType::kNCHW, 0}};
}

}  // namespace kernels::host

namespace {

bool RegisterGather(const std::string& alias, bool wide_index, bool wide_axis) {
  return kernels::host::RegisterHostArgs("gather/" + alias, PrecisionType::kFloat,
                                         DataLayoutType::kNCHW,
                                         kernels::host::GatherArgTypes(wide_index, wide_axis));
}

const bool kGatherArgs =
    RegisterGather("int32int32", false, false) && RegisterGather("int64int64", true, true) &&
    RegisterGather("int64int32", true, false) && RegisterGather("int32int64", false, true);

template <typename I, typename A>
KernelFactory::Creator GatherCreator(const std::string& alias) {
  return kernels::host::HostCreator<kernels::host::GatherCompute<I, A>>("gather", alias);
}

}  // namespace

static KernelRegistrar gatherkHostkFloatkNCHWint32int32_kernel_registry(
    "gather", TargetType::kHost, PrecisionType::kFloat, DataLayoutType::kNCHW,
    GatherCreator<int32_t, int32_t>("int32int32"));
static KernelRegistrar gatherkHostkFloatkNCHWint64int64_kernel_registry(
    "gather", TargetType::kHost, PrecisionType::kFloat, DataLayoutType::kNCHW,
    GatherCreator<int64_t, int64_t>("int64int64"));
static KernelRegistrar gatherkHostkFloatkNCHWint64int32_kernel_registry(
    "gather", TargetType::kHost, PrecisionType::kFloat, DataLayoutType::kNCHW,
    GatherCreator<int64_t, int32_t>("int64int32"));
static KernelRegistrar gatherkHostkFloatkNCHWint32int64_kernel_registry(
    "gather", TargetType::kHost, PrecisionType::kFloat, DataLayoutType::kNCHW,
    GatherCreator<int32_t, int64_t>("int32int64"));

#define VISIONINFER_GATHER_ANCHOR(alias)                                                           \
  int touch_gatherkHostkFloatkNCHW##alias() {                                                      \
    OpKernelInfoCollector::Global().AddKernel2path("gather,kHost,kFloat,kNCHW," #alias, __FILE__); \
    return 0;                                                                                      \
  }
VISIONINFER_GATHER_ANCHOR(int32int32)
VISIONINFER_GATHER_ANCHOR(int64int64)
VISIONINFER_GATHER_ANCHOR(int64int32)
VISIONINFER_GATHER_ANCHOR(int32int64)
#undef VISIONINFER_GATHER_ANCHOR

}  // namespace varsok::lite
