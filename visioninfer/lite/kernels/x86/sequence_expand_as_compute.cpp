// "sequence_expand_as" on x86: row i of X written to every row of sequence i
// of Y's one LoD level. Y must have one sequence per row of X and Out the
// rows that its sequences cover.
#include <cstring>

#include "visioninfer/lite/kernels/x86/anchors.h"
#include "visioninfer/lite/kernels/x86/x86_kernel.h"
#include "visioninfer/lite/operators/op_params.h"
#include "visioninfer/x86math/lod_checks.h"
#include "visioninfer/x86math/tensor_checks.h"

namespace varsok::lite {
namespace kernels::x86 {

template <typename T>
class SequenceExpandAsCompute
    : public KernelLite<TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW> {
 public:
  void Run() override {
    namespace math = ::varsok::lite::x86::math;
    auto& p = Param<operators::SequenceExpandAsParam>();
    Check(p.X != nullptr && p.Y != nullptr && p.Out != nullptr && !p.X->dims().empty());
    Check(p.Y->lod().size() == 1 && p.Y->lod()[0].size() >= 2);
    const std::vector<uint64_t>& y = p.Y->lod()[0];
    const int64_t n = p.X->dims()[0];
    // Y's offsets count Out's rows, not Y's own.
    math::CheckOffsets(y, static_cast<int64_t>(y.back()), true);
    Check(n == static_cast<int64_t>(y.size()) - 1);
    const int64_t width = n > 0 ? p.X->numel() / n : 0;
    // Out's shape is the op's; it must take Y's rows of X's width (compared
    // by division: Y's offsets may be any size).
    Check(width == 0 || y.back() <= static_cast<uint64_t>(p.Out->numel() / width));
    T* out = p.Out->template mutable_data<T>();
    const T* x = math::ElementsHolding<T>(*p.X);
    for (int64_t i = 0; i < n; ++i) {
      for (uint64_t r = y[i]; r < y[i + 1]; ++r) {
        std::memcpy(out + static_cast<int64_t>(r) * width, x + i * width, width * sizeof(T));
      }
    }
  }
};

}  // namespace kernels::x86

namespace {

const bool kSequenceExpandAsArgs = kernels::x86::RegisterX86Args(
    "sequence_expand_as/def", PrecisionType::kFloat, DataLayoutType::kNCHW,
    {{"X", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"Y", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"Out", false, PrecisionType::kFloat, DataLayoutType::kNCHW, 0}});

}  // namespace

static KernelRegistrar sequence_expand_askX86kFloatkNCHWdef_kernel_registry(
    "sequence_expand_as", TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW,
    kernels::x86::X86Creator<kernels::x86::SequenceExpandAsCompute<float>>("sequence_expand_as"));

VISIONINFER_X86_ANCHOR(sequence_expand_askX86kFloatkNCHWdef,
                       "sequence_expand_as,kX86,kFloat,kNCHW,def")

}  // namespace varsok::lite
