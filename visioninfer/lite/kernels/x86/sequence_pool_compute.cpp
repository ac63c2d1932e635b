// "sequence_pool" on x86: one row per sequence of X's one LoD level, pooled
// by the math library with pad value 0 for empty sequences. MaxIndex is
// left alone.
#include "visioninfer/lite/kernels/x86/anchors.h"
#include "visioninfer/lite/kernels/x86/x86_kernel.h"
#include "visioninfer/lite/operators/op_params.h"
#include "visioninfer/x86math/lod_checks.h"
#include "visioninfer/x86math/sequence_pooling.h"

namespace varsok::lite {
namespace kernels::x86 {

template <typename T>
class SequencePoolCompute
    : public KernelLite<TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW> {
 public:
  void Run() override {
    auto& context = X86ContextOf(this);
    auto& p = Param<operators::SequencePoolParam>();
    Check(p.X != nullptr && p.Out != nullptr && !p.X->dims().empty());
    const auto& lod = p.X->lod();
    Check(lod.size() == 1 && !lod[0].empty());
    const int64_t sequences = static_cast<int64_t>(lod[0].size()) - 1;
    Check(p.X->dims()[0] >= sequences);
    ::varsok::lite::x86::math::CheckOffsets(lod[0], p.X->dims()[0], false);
    std::vector<int64_t> dims = p.X->dims().Vectorize();
    dims[0] = sequences;
    p.Out->Resize(dims);
    p.Out->template mutable_data<T>();
    ::varsok::lite::x86::math::SequencePoolFunctor<TargetType::kX86, T>()(
        context, p.pooltype, T{0}, *p.X, p.Out, true);
  }
};

}  // namespace kernels::x86

namespace {

const bool kSequencePoolArgs = kernels::x86::RegisterX86Args(
    "sequence_pool/def", PrecisionType::kFloat, DataLayoutType::kNCHW,
    {{"X", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"Out", false, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"MaxIndex", false, PrecisionType::kFloat, DataLayoutType::kNCHW, 0}});

}  // namespace

static KernelRegistrar sequence_poolkX86kFloatkNCHWdef_kernel_registry(
    "sequence_pool", TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW,
    kernels::x86::X86Creator<kernels::x86::SequencePoolCompute<float>>("sequence_pool"));

VISIONINFER_X86_ANCHOR(sequence_poolkX86kFloatkNCHWdef, "sequence_pool,kX86,kFloat,kNCHW,def")

}  // namespace varsok::lite
