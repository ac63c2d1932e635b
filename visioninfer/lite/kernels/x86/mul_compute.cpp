// "mul" on x86: X and Y seen as matrices (views, no copies) and multiplied
// by one GEMM into Out, whose shape is folded to [M, N] for the call only.
#include "visioninfer/lite/kernels/x86/anchors.h"
#include "visioninfer/lite/kernels/x86/matrix_view.h"
#include "visioninfer/lite/kernels/x86/x86_kernel.h"
#include "visioninfer/lite/operators/op_params.h"
#include "visioninfer/x86math/blas.h"

namespace varsok::lite {
namespace kernels::x86 {

namespace {

TensorLite MatrixOf(const TensorLite& t, int num_col_dims) {
  const auto rank = static_cast<int>(t.dims().size());
  if (rank < 3) return t;
  Check(num_col_dims >= 1 && num_col_dims < rank);
  return ReshapeToMatrix(t, num_col_dims);
}

}  // namespace

template <typename T>
class MulCompute
    : public KernelLite<TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW> {
 public:
  void Run() override {
    auto& context = X86ContextOf(this);
    auto& p = Param<operators::MulParam>();
    Check(p.x != nullptr && p.y != nullptr && p.output != nullptr);
    const TensorLite x = MatrixOf(*p.x, p.x_num_col_dims);
    const TensorLite y = MatrixOf(*p.y, p.y_num_col_dims);
    // Out takes its storage as the op shaped it; then both must be matrices
    // whose inner sizes agree, and Out must hold M × N, before it is written.
    p.output->template mutable_data<T>();
    Check(x.dims().size() == 2 && y.dims().size() == 2 && x.dims()[1] == y.dims()[0]);
    const DDimLite saved = p.output->dims();
    const DDimLite product(std::vector<int64_t>{x.dims()[0], y.dims()[1]});
    Check(saved.production() == product.production());
    if (saved.size() != 2) p.output->Resize(product);
    try {
      ::varsok::lite::x86::math::Blas<TargetType::kX86>(context).MatMul<T>(x, false, y, false, T(1),
                                                                           p.output, T(0));
    } catch (...) {
      p.output->Resize(saved);
      throw;
    }
    p.output->Resize(saved);
  }
};

}  // namespace kernels::x86

namespace {

const bool kMulArgs = kernels::x86::RegisterX86Args(
    "mul/def", PrecisionType::kFloat, DataLayoutType::kNCHW,
    {{"X", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"Y", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"Out", false, PrecisionType::kFloat, DataLayoutType::kNCHW, 0}});

}  // namespace

static KernelRegistrar mulkX86kFloatkNCHWdef_kernel_registry(
    "mul", TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW,
    kernels::x86::X86Creator<kernels::x86::MulCompute<float>>("mul"));

VISIONINFER_X86_ANCHOR(mulkX86kFloatkNCHWdef, "mul,kX86,kFloat,kNCHW,def")

}  // namespace varsok::lite
