// "search_fc" on x86: Out = X · Wᵀ + b through the math library, Out sized
// [rows of X, out_size]. out_size must be W's row count, which sets the
// width the product writes.
#include "visioninfer/lite/kernels/x86/anchors.h"
#include "visioninfer/lite/kernels/x86/x86_kernel.h"
#include "visioninfer/lite/operators/extra_op_params.h"
#include "visioninfer/x86math/search_fc.h"

namespace varsok::lite {
namespace kernels::x86 {

template <typename T>
class SearchFcCompute
    : public KernelLite<TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW> {
 public:
  void Run() override {
    auto& context = X86ContextOf(this);
    auto& p = Param<operators::SearchFcParam>();
    Check(p.X != nullptr && p.W != nullptr && p.b != nullptr && p.Out != nullptr);
    Check(!p.X->dims().empty() && p.W->dims().size() == 2 && p.W->dims()[0] == p.out_size);
    p.Out->Resize(std::vector<int64_t>{p.X->dims()[0], p.out_size});
    ::varsok::lite::x86::math::SearchFcFunctor<TargetType::kX86, T>()(context, *p.X, *p.W, *p.b,
                                                                      p.Out, p.out_size);
  }
};

}  // namespace kernels::x86

namespace {

const bool kSearchFcArgs = kernels::x86::RegisterX86Args(
    "search_fc/def", PrecisionType::kFloat, DataLayoutType::kNCHW,
    {{"X", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"W", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"b", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"Out", false, PrecisionType::kFloat, DataLayoutType::kNCHW, 0}});

}  // namespace

static KernelRegistrar search_fckX86kFloatkNCHWdef_kernel_registry(
    "search_fc", TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW,
    kernels::x86::X86Creator<kernels::x86::SearchFcCompute<float>>("search_fc"));

VISIONINFER_X86_ANCHOR(search_fckX86kFloatkNCHWdef, "search_fc,kX86,kFloat,kNCHW,def")

}  // namespace varsok::lite
