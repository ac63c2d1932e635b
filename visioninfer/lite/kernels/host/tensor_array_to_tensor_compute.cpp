// "tensor_array_to_tensor": the array's tensors stacked or concatenated into
// Out, each one's extent on the axis in OutIndex; the array is emptied.
#include <algorithm>

#include "visioninfer/lite/backends/host/math/stack_concat.h"
#include "visioninfer/lite/kernels/host/anchors.h"
#include "visioninfer/lite/kernels/host/host_kernel.h"
#include "visioninfer/lite/operators/extra_op_params.h"

namespace varsok::lite {
namespace kernels::host {

class TensorArrayToTensorCompute
    : public KernelLite<TargetType::kHost, PrecisionType::kFloat, DataLayoutType::kNCHW> {
 public:
  // The axis is normalised before OutIndex reads it; stacking after the last
  // axis gives each element an extent of 1 there. An axis outside the
  // elements, or an OutIndex too small, is refused with the array kept.
  void Run() override {
    auto& p = Param<operators::TensorArrayToTensorParam>();
    Check(p.X && p.Out && p.OutIndex && !p.X->empty());
    const std::vector<TensorLite> copies = *p.X;
    const auto n = static_cast<int64_t>(copies.size());
    const auto rank = static_cast<int64_t>(copies.front().dims().size());
    const int64_t axis = p.axis >= 0 ? p.axis : p.axis + rank + (p.use_stack ? 1 : 0);
    Check(axis >= 0 && (axis < rank || (p.use_stack && axis == rank)));
    Check(p.OutIndex->numel() >= n);
    std::vector<const TensorLite*> inputs;
    std::vector<float> index;
    for (const TensorLite& t : copies) {
      Check(static_cast<int64_t>(t.dims().size()) == rank);
      index.push_back(axis < rank ? static_cast<float>(t.dims()[static_cast<int>(axis)]) : 1.0f);
      inputs.push_back(&t);
    }
    if (p.use_stack) {
      lite::host::math::stack_func<float>(inputs, static_cast<int>(axis), p.Out);
    } else {
      lite::host::math::concat_func<float>(inputs, static_cast<int>(axis), p.Out);
    }
    std::copy(index.begin(), index.end(), p.OutIndex->mutable_data<float>());
    p.X->clear();
  }
};

}  // namespace kernels::host

namespace {

const bool kTensorArrayToTensorArgs = kernels::host::RegisterHostArgs(
    "tensor_array_to_tensor/def", PrecisionType::kFloat, DataLayoutType::kNCHW,
    {{"X", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0, true},
     {"Out", false, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"OutIndex", false, PrecisionType::kInt32, DataLayoutType::kNCHW, 0}});

}  // namespace

static KernelRegistrar tensor_array_to_tensorkHostkFloatkNCHWdef_kernel_registry(
    "tensor_array_to_tensor", TargetType::kHost, PrecisionType::kFloat, DataLayoutType::kNCHW,
    kernels::host::HostCreator<kernels::host::TensorArrayToTensorCompute>(
        "tensor_array_to_tensor"));

int touch_tensor_array_to_tensorkHostkFloatkNCHWdef() {
  OpKernelInfoCollector::Global().AddKernel2path("tensor_array_to_tensor,kHost,kFloat,kNCHW,def",
                                                 __FILE__);
  return 0;
}

}  // namespace varsok::lite
