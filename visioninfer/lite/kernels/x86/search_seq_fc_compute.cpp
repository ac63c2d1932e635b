// "search_seq_fc" on x86: Out = X · Wᵀ over the rows of a sequence batch, b
// added to every row when the op binds one. No activation.
#include "platform/mkl/mkl_cblas.h"
#include "visioninfer/lite/kernels/x86/anchors.h"
#include "visioninfer/lite/kernels/x86/x86_kernel.h"
#include "visioninfer/lite/operators/extra_op_params.h"
#include "visioninfer/x86math/blas.h"
#include "visioninfer/x86math/tensor_checks.h"

namespace varsok::lite {
namespace kernels::x86 {

template <typename T>
class SearchSeqFcCompute
    : public KernelLite<TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW> {
 public:
  void Run() override {
    namespace math = ::varsok::lite::x86::math;
    auto& context = X86ContextOf(this);
    auto& p = Param<operators::SearchSeqFcParam>();
    Check(p.X != nullptr && p.W != nullptr && p.Out != nullptr);
    const DDimLite& x = p.X->dims();
    const DDimLite& w = p.W->dims();
    const DDimLite& out = p.Out->dims();
    Check(x.size() == 2 && w.size() == 2 && out.size() == 2);
    Check(x[1] == w[1] && w[0] == p.out_size && out[0] == x[0] && out[1] == w[0]);
    math::Blas<TargetType::kX86>(context).MatMul(*p.X, false, *p.W, true, T(1), p.Out, T(0));
    if (p.b == nullptr) return;
    Check(p.b->dims().size() == 1 && p.b->dims()[0] == w[0]);
    const int n = static_cast<int>(w[0]);
    const T* b = math::ElementsHolding<T>(*p.b);
    T* y = p.Out->template mutable_data<T>();
    for (int64_t i = 0; i < x[0]; ++i) cblas_saxpy(n, 1.0f, b, 1, y + i * n, 1);
  }
};

}  // namespace kernels::x86

namespace {

const bool kSearchSeqFcArgs = kernels::x86::RegisterX86Args(
    "search_seq_fc/def", PrecisionType::kFloat, DataLayoutType::kNCHW,
    {{"X", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"W", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"b", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"Out", false, PrecisionType::kFloat, DataLayoutType::kNCHW, 0}});

}  // namespace

static KernelRegistrar search_seq_fckX86kFloatkNCHWdef_kernel_registry(
    "search_seq_fc", TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW,
    kernels::x86::X86Creator<kernels::x86::SearchSeqFcCompute<float>>("search_seq_fc"));

VISIONINFER_X86_ANCHOR(search_seq_fckX86kFloatkNCHWdef, "search_seq_fc,kX86,kFloat,kNCHW,def")

}  // namespace varsok::lite
