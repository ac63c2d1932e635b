// "sequence_topk_avg_pooling" on x86: the math library's top-k average
// pooling of every match-matrix row, for each k of topks.
#include "visioninfer/lite/kernels/x86/anchors.h"
#include "visioninfer/lite/kernels/x86/x86_kernel.h"
#include "visioninfer/lite/operators/extra_op_params.h"
#include "visioninfer/x86math/sequence_topk_avg_pooling.h"

namespace varsok::lite {
namespace kernels::x86 {

template <typename T>
class SequenceTopkAvgPoolingCompute
    : public KernelLite<TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW> {
 public:
  void Run() override {
    auto& p = Param<operators::SequenceTopkAvgPoolingParam>();
    Check(p.X != nullptr && p.ROW != nullptr && p.COLUMN != nullptr && p.Out != nullptr &&
          p.pos != nullptr);
    ::varsok::lite::x86::math::SequenceTopkAvgPoolingFunctor<TargetType::kX86, T>()(
        *p.X, *p.ROW, *p.COLUMN, p.Out, p.pos, p.channel_num,
        std::vector<int>(p.topks.begin(), p.topks.end()));
  }
};

}  // namespace kernels::x86

namespace {

const bool kSequenceTopkAvgPoolingArgs = kernels::x86::RegisterX86Args(
    "sequence_topk_avg_pooling/def", PrecisionType::kFloat, DataLayoutType::kNCHW,
    {{"X", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"ROW", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"COLUMN", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"Out", false, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"pos", false, PrecisionType::kFloat, DataLayoutType::kNCHW, 0}});

}  // namespace

static KernelRegistrar sequence_topk_avg_poolingkX86kFloatkNCHWdef_kernel_registry(
    "sequence_topk_avg_pooling", TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW,
    kernels::x86::X86Creator<kernels::x86::SequenceTopkAvgPoolingCompute<float>>(
        "sequence_topk_avg_pooling"));

VISIONINFER_X86_ANCHOR(sequence_topk_avg_poolingkX86kFloatkNCHWdef,
                       "sequence_topk_avg_pooling,kX86,kFloat,kNCHW,def")

}  // namespace varsok::lite
