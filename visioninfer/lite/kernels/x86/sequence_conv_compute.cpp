// "sequence_conv" on x86: each sequence of X's one LoD level convolved along
// time as one context projection of all rows followed by one product with
// Filter.
#include "visioninfer/lite/kernels/x86/anchors.h"
#include "visioninfer/lite/kernels/x86/x86_kernel.h"
#include "visioninfer/lite/operators/op_params.h"
#include "visioninfer/x86math/blas.h"
#include "visioninfer/x86math/context_project.h"
#include "visioninfer/x86math/lod_checks.h"
#include "visioninfer/x86math/math_function.h"

namespace varsok::lite {
namespace kernels::x86 {

template <typename T>
class SequenceConvCompute
    : public KernelLite<TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW> {
 public:
  void Run() override {
    namespace math = ::varsok::lite::x86::math;
    constexpr TargetType kX86 = TargetType::kX86;
    auto& context = X86ContextOf(this);
    auto& p = Param<operators::SequenceConvParam>();
    Check(p.X != nullptr && p.Filter != nullptr && p.Out != nullptr);
    p.Out->template mutable_data<T>();
    Check(p.X->lod().size() == 1 && p.X->dims().size() >= 2);
    math::SequenceOffsets(*p.X, false);
    const int start = p.contextStart, length = p.contextLength;
    const int up_pad = start < 0 ? -start : 0;
    const int down_pad = start + length - 1 > 0 ? start + length - 1 : 0;
    TensorLite col;
    col.Resize(std::vector<int64_t>{p.X->dims()[0], int64_t{length} * p.X->dims()[1]});
    col.mutable_data<T>();
    math::SetConstant<kX86, T>()(context, &col, T(0));
    math::ContextProjectFunctor<kX86, T>()(context, *p.X, nullptr, false, start, length,
                                           p.contextStride, up_pad, down_pad, &col);
    math::Blas<kX86>(context).MatMul(col, false, *p.Filter, false, T(1), p.Out, T(0));
  }
};

}  // namespace kernels::x86

namespace {

const bool kSequenceConvArgs = kernels::x86::RegisterX86Args(
    "sequence_conv/def", PrecisionType::kFloat, DataLayoutType::kNCHW,
    {{"X", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"Filter", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"Out", false, PrecisionType::kFloat, DataLayoutType::kNCHW, 0}});

}  // namespace

static KernelRegistrar sequence_convkX86kFloatkNCHWdef_kernel_registry(
    "sequence_conv", TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW,
    kernels::x86::X86Creator<kernels::x86::SequenceConvCompute<float>>("sequence_conv"));

VISIONINFER_X86_ANCHOR(sequence_convkX86kFloatkNCHWdef, "sequence_conv,kX86,kFloat,kNCHW,def")

}  // namespace varsok::lite
