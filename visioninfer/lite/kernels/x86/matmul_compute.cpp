// "matmul" on x86: Out = alpha · op(X) · op(Y), vectors read as a row (X)
// or a column (Y), higher ranks as batches over their leading dimensions.
#include "visioninfer/lite/kernels/x86/anchors.h"
#include "visioninfer/lite/kernels/x86/x86_kernel.h"
#include "visioninfer/lite/operators/op_params.h"
#include "visioninfer/x86math/blas.h"

namespace varsok::lite {
namespace kernels::x86 {

namespace {

// A view of t with a vector turned into [1, K] (row) or [K, 1] (column);
// the caller's tensor keeps its shape.
TensorLite MatrixView(const TensorLite& t, bool as_row) {
  TensorLite view(t);
  if (t.dims().size() == 1) {
    const int64_t k = t.dims()[0];
    view.Resize(as_row ? std::vector<int64_t>{1, k} : std::vector<int64_t>{k, 1});
  }
  return view;
}

}  // namespace

template <typename T>
class MatMulCompute
    : public KernelLite<TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW> {
 public:
  void Run() override {
    auto& context = X86ContextOf(this);
    auto& p = Param<operators::MatMulParam>();
    Check(p.x != nullptr && p.y != nullptr && p.output != nullptr);
    // Out's storage comes from the shape the op gave it, before any size check.
    p.output->template mutable_data<T>();
    // A scalar has no dimension to read a matrix from.
    Check(!p.x->dims().empty() && !p.y->dims().empty());
    const TensorLite x = MatrixView(*p.x, true);
    const TensorLite y = MatrixView(*p.y, false);
    namespace math = ::varsok::lite::x86::math;
    const auto dim_a = math::CreateMatrixDescriptor(x.dims(), 0, p.transpose_X);
    const auto dim_b = math::CreateMatrixDescriptor(y.dims(), 0, p.transpose_Y);
    math::Blas<TargetType::kX86>(context).MatMul<T>(x, dim_a, y, dim_b, p.alpha, p.output, T(0));
  }
};

}  // namespace kernels::x86

namespace {

const bool kMatMulArgs = kernels::x86::RegisterX86Args(
    "matmul/def", PrecisionType::kFloat, DataLayoutType::kNCHW,
    {{"X", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"Y", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"Out", false, PrecisionType::kFloat, DataLayoutType::kNCHW, 0}});

}  // namespace

static KernelRegistrar matmulkX86kFloatkNCHWdef_kernel_registry(
    "matmul", TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW,
    kernels::x86::X86Creator<kernels::x86::MatMulCompute<float>>("matmul"));

VISIONINFER_X86_ANCHOR(matmulkX86kFloatkNCHWdef, "matmul,kX86,kFloat,kNCHW,def")

}  // namespace varsok::lite
