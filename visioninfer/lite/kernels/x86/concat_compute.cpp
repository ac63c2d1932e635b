// "concat" on x86: float tensors joined along one axis, one block copy per
// input and outer index. A single input is shared, not copied.
#include <cstring>

#include "visioninfer/lite/kernels/x86/anchors.h"
#include "visioninfer/lite/kernels/x86/x86_kernel.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace kernels::x86 {

namespace {

// The axis from the axis tensor when it is bound, else the record's; a
// negative axis counts from the end of the first input's rank, as the op
// counts it.
int ConcatAxis(const operators::ConcatParam& p, int rank) {
  int axis = p.axis;
  if (p.axis_tensor != nullptr) {
    Check(p.axis_tensor->numel() >= 1 && p.axis_tensor->memory_size() >= sizeof(int32_t));
    axis = p.axis_tensor->data<int32_t>()[0];
  }
  if (axis < 0) axis += rank;
  Check(axis >= 0 && axis < rank);
  return axis;
}

}  // namespace

template <typename T>
class ConcatCompute
    : public KernelLite<TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW> {
 public:
  void Run() override {
    auto& p = Param<operators::ConcatParam>();
    Check(!p.x.empty() && p.output != nullptr);
    for (const TensorLite* in : p.x) Check(in != nullptr);
    if (p.x.size() == 1) {
      p.output->ShareDataWith(*p.x.front());
      return;
    }
    const DDimLite& first = p.x.front()->dims();
    const int rank = static_cast<int>(first.size());
    const int axis = ConcatAxis(p, rank);
    // Every input must match the first off the axis, and Out must be their
    // join, before anything is written.
    int64_t joined = 0;
    for (const TensorLite* in : p.x) {
      Check(in->dims().size() == first.size());
      for (int d = 0; d < rank; ++d) Check(d == axis || in->dims()[d] == first[d]);
      const int64_t count = in->numel();
      Check(count == 0 || (in->precision() == PrecisionType::kFloat &&
                           in->memory_size() >= static_cast<size_t>(count) * sizeof(T)));
      joined += in->dims()[axis];
    }
    const DDimLite& out_dims = p.output->dims();
    Check(out_dims.size() == first.size() && out_dims[axis] == joined);
    for (int d = 0; d < rank; ++d) Check(d == axis || out_dims[d] == first[d]);
    T* out = p.output->template mutable_data<T>();
    const int64_t num_concat = first.count(0, axis);
    const int64_t inner = first.count(axis + 1, rank);
    if (num_concat <= 0) return;
    int64_t offset = 0;
    for (const TensorLite* in : p.x) {
      const int64_t bottom = in->dims()[axis];
      const size_t block = static_cast<size_t>(bottom * inner);
      if (block != 0) {
        const T* src = in->template data<T>();
        for (int64_t n = 0; n < num_concat; ++n) {
          std::memcpy(out + (n * joined + offset) * inner, src + n * bottom * inner,
                      block * sizeof(T));
        }
      }
      offset += bottom;
    }
  }
};

}  // namespace kernels::x86

namespace {

const bool kConcatArgs = kernels::x86::RegisterX86Args(
    "concat/def", PrecisionType::kFloat, DataLayoutType::kNCHW,
    {{"X", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"AxisTensor", true, PrecisionType::kInt32, DataLayoutType::kNCHW, 0},
     {"Out", false, PrecisionType::kFloat, DataLayoutType::kNCHW, 0}});

}  // namespace

static KernelRegistrar concatkX86kFloatkNCHWdef_kernel_registry(
    "concat", TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW,
    kernels::x86::X86Creator<kernels::x86::ConcatCompute<float>>("concat"));

VISIONINFER_X86_ANCHOR(concatkX86kFloatkNCHWdef, "concat,kX86,kFloat,kNCHW,def")

}  // namespace varsok::lite
