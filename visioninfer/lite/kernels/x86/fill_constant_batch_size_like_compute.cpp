// "fill_constant_batch_size_like" on x86: Out filled with one float; with a
// LoD on Input its batch follows the current sequences.
#include "visioninfer/lite/kernels/x86/anchors.h"
#include "visioninfer/lite/kernels/x86/x86_kernel.h"
#include "visioninfer/lite/operators/op_params.h"
#include "visioninfer/x86math/math_function.h"

namespace varsok::lite {
namespace kernels::x86 {

// Fills Out with p.value cast to T, after correcting one of Out's dimensions when Input is a batch
// of sequences. Run reads nothing of Input but its LoD. Its steps depend on their order: the shape
// is settled first, storage is then obtained for that shape, and the fill comes last.
template <typename T>
class FillConstantBatchSizeLikeCompute
    : public KernelLite<TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW> {
 public:
  void Run() override {
    auto& p = Param<operators::FillConstantBatchSizeLikeParam>();
    auto& context = X86ContextOf(this);
    Check(p.input != nullptr && p.output != nullptr);
    // Without a LoD, or with the batch index naming another dimension of Input, Out keeps the
    // shape it arrived with.
    if (!p.input->lod().empty() && p.input_dim_idx == 0) {
      std::vector<int64_t> shape = p.output->dims().Vectorize();
      // The index must name one of Out's dimensions.
      Check(p.output_dim_idx >= 0 && static_cast<size_t>(p.output_dim_idx) < shape.size());
      const auto& last = p.input->lod().back();
      // An empty level would turn the subtraction below into a dimension of -1.
      Check(!last.empty());
      // Offsets number one more than the sequences: a last level of {0, 2, 5} gives 2, not the 5
      // rows.
      shape[p.output_dim_idx] = static_cast<int64_t>(last.size()) - 1;
      p.output->Resize(shape);
    }
    p.output->template mutable_data<T>();
    ::varsok::lite::x86::math::SetConstant<TargetType::kX86, T>()(context, p.output,
                                                                   static_cast<T>(p.value));
  }
};

}  // namespace kernels::x86

namespace {

// Initialised before the registrar below, as globals of one source file are set up in declaration
// order.
const bool kFillArgs = kernels::x86::RegisterX86Args(
    "fill_constant_batch_size_like/def", PrecisionType::kFloat, DataLayoutType::kNCHW,
    {{"Input", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"Out", false, PrecisionType::kFloat, DataLayoutType::kNCHW, 0}});

}  // namespace

static KernelRegistrar fill_constant_batch_size_likekX86kFloatkNCHWdef_kernel_registry(
    "fill_constant_batch_size_like", TargetType::kX86, PrecisionType::kFloat,
    DataLayoutType::kNCHW,
    kernels::x86::X86Creator<kernels::x86::FillConstantBatchSizeLikeCompute<float>>(
        "fill_constant_batch_size_like"));

VISIONINFER_X86_ANCHOR(fill_constant_batch_size_likekX86kFloatkNCHWdef,
                       "fill_constant_batch_size_like,kX86,kFloat,kNCHW,def")

}  // namespace varsok::lite
