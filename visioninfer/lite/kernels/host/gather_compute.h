#pragma once
// "gather": rows of X chosen by Index (form 1), or slices along the axis held
// by the "Axis" tensor (form 2), laid out [outer][index][inner]. The data type
// follows X's precision. Every index must lie in [0, extent) and the axis in
// [0, rank) before anything is copied.

#include <vector>

#include "visioninfer/lite/core/kernel.h"
#include "visioninfer/lite/kernels/kernel_family.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite::kernels::host {

template <typename IndexType, typename DataType>
void GatherFunc(const operators::GatherParam& param);
template <typename IndexType, typename AxisType, typename DataType>
void GatherV2Func(const operators::GatherParam& param);

template <typename IndexType, typename AxisType>
class GatherCompute
    : public KernelLite<TargetType::kHost, PrecisionType::kFloat, DataLayoutType::kNCHW> {
 public:
  void Run() override;
};

// The declared arguments of a gather key, the same on every target that
// registers this class: X and Out of any precision, Index and Axis as int32
// or, when wide, int64.
std::vector<ArgType> GatherArgTypes(bool wide_index, bool wide_axis);

}  // namespace varsok::lite::kernels::host
