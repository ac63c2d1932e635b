// "lookup_table" and "lookup_table_v2" on x86: one row of the float table W
// per int64 id, a zero row for the padding id. Out is cleared first and each
// id checked as its row comes up: a bad id leaves the rows before it
// written and the rest 0.
#include <algorithm>
#include <cstring>

#include "visioninfer/lite/kernels/x86/anchors.h"
#include "visioninfer/lite/kernels/x86/x86_kernel.h"
#include "visioninfer/lite/operators/op_params.h"
#include "visioninfer/x86math/tensor_checks.h"

namespace varsok::lite {
namespace kernels::x86 {

template <typename T>
class LookupTableCompute
    : public KernelLite<TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW> {
 public:
  void Run() override {
    namespace math = ::varsok::lite::x86::math;
    auto& p = Param<operators::LookupTableParam>();
    Check(p.W != nullptr && p.Ids != nullptr && p.Out != nullptr && p.W->dims().size() == 2);
    const int64_t rows = p.W->dims()[0], width = p.W->dims()[1];
    const int64_t count = p.Ids->numel();
    const int64_t* ids = math::ElementsHolding<int64_t>(*p.Ids, count);
    // Out carries the op's shape and must hold a row of the table's width
    // per id; anything past those rows is cleared with the rest.
    Check(p.Out->numel() >= count * width);
    const T* table = math::ElementsHolding<T>(*p.W, rows * width);
    T* out = p.Out->template mutable_data<T>();
    std::fill(out, out + p.Out->numel(), T{0});
    for (int64_t i = 0; i < count; ++i) {
      if (p.padding_idx != -1 && ids[i] == p.padding_idx) continue;
      Check(ids[i] >= 0 && ids[i] < rows);
      std::memcpy(out + i * width, table + ids[i] * width, static_cast<size_t>(width) * sizeof(T));
    }
  }
};

}  // namespace kernels::x86

namespace {

const Place kX86Float(TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW);

// The two ops differ only in their type and in "lookup_table_v2" binding
// op version 1.
KernelRegistrar LookupRegistrar(const std::string& op_type, bool binds_version) {
  kernels::x86::RegisterX86Args(op_type + "/def", PrecisionType::kFloat, DataLayoutType::kNCHW,
                                {{"W", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
                                 {"Ids", true, PrecisionType::kInt64, DataLayoutType::kNCHW, 0},
                                 {"Out", false, PrecisionType::kFloat, DataLayoutType::kNCHW, 0}});
  if (binds_version) {
    ParamTypeRegistry::Global().BindVarsokOpVersion(op_type, 1, op_type + "/def", kX86Float);
  }
  return KernelRegistrar(
      op_type, TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW,
      kernels::x86::X86Creator<kernels::x86::LookupTableCompute<float>>(op_type));
}

}  // namespace

static KernelRegistrar lookup_tablekX86kFloatkNCHWdef_kernel_registry =
    LookupRegistrar("lookup_table", false);
static KernelRegistrar lookup_table_v2kX86kFloatkNCHWdef_kernel_registry =
    LookupRegistrar("lookup_table_v2", true);

VISIONINFER_X86_ANCHOR(lookup_tablekX86kFloatkNCHWdef, "lookup_table,kX86,kFloat,kNCHW,def")
VISIONINFER_X86_ANCHOR(lookup_table_v2kX86kFloatkNCHWdef,
                       "lookup_table_v2,kX86,kFloat,kNCHW,def")

}  // namespace varsok::lite
