// "match_matrix_tensor" on x86: for sequence i of X and of Y and each of
// dim_t channels, the bilinear match matrix X_i · W_t · Y_iᵀ. X is projected
// through W once for all rows; each channel's matrix is then one product.
#include <algorithm>
#include <limits>

#include "platform/mkl/mkl_cblas.h"
#include "visioninfer/lite/kernels/x86/anchors.h"
#include "visioninfer/lite/kernels/x86/x86_kernel.h"
#include "visioninfer/lite/operators/op_params.h"
#include "visioninfer/x86math/lod_checks.h"
#include "visioninfer/x86math/tensor_checks.h"

namespace varsok::lite {
namespace kernels::x86 {

template <typename T>
class MatchMatrixTensorCompute
    : public KernelLite<TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW> {
 public:
  void Run() override {
    namespace math = ::varsok::lite::x86::math;
    X86ContextOf(this);
    auto& p = Param<operators::MatchMatrixTensorParam>();
    Check(p.X != nullptr && p.Y != nullptr && p.W != nullptr && p.Out != nullptr &&
          p.Tmp != nullptr);
    Check(p.X->dims().size() == 2 && p.Y->dims().size() == 2 && p.dim_t >= 1);
    const int32_t dim_in = math::Int32Size(p.X->dims()[1]);
    const int32_t dim_t = p.dim_t;
    Check(dim_in >= 1);
    // W is read for its first dim_in · dim_t · dim_in values.
    // dim_in · dim_t · dim_in can pass 64 bits: W holds at least it when W
    // holds dim_t blocks of dim_in · dim_in.
    const int64_t block = int64_t{dim_in} * dim_in;
    Check(p.Y->dims()[1] == dim_in && p.W->numel() / block >= dim_t);
    const std::vector<uint64_t> x_lod = math::SequenceOffsets(*p.X, false);
    const std::vector<uint64_t> y_lod = math::SequenceOffsets(*p.Y, false);
    Check(x_lod.size() == y_lod.size());
    // The product's extents are ints: X's rows and Tmp's row width for the
    // projection, each pair of sequences' lengths for its match. Offsets and
    // sizes are 64-bit.
    const int32_t rows = math::Int32Size(p.X->dims()[0]);
    const int32_t row_width = math::Int32Size(dim_t, dim_in);
    std::vector<uint64_t> offset(x_lod.size(), 0);
    for (size_t i = 0; i + 1 < x_lod.size(); ++i) {
      const int64_t y_len = math::Int32Size(static_cast<int64_t>(y_lod[i + 1] - y_lod[i]));
      const int64_t cells =
          math::Int64Size(static_cast<int64_t>(x_lod[i + 1] - x_lod[i]), dim_t, y_len);
      Check(static_cast<uint64_t>(cells) <= std::numeric_limits<int64_t>::max() - offset[i]);
      offset[i + 1] = offset[i] + cells;
    }
    // Out and Tmp come shaped by the op; they must hold what is written.
    Check(p.Out->numel() >= static_cast<int64_t>(offset.back()) &&
          p.Tmp->numel() >= int64_t{rows} * row_width);
    math::ElementsHolding<T>(*p.X);
    math::ElementsHolding<T>(*p.Y);
    math::ElementsHolding<T>(*p.W);
    T* out = p.Out->template mutable_data<T>();
    T* tmp = p.Tmp->template mutable_data<T>();
    // Read after the outputs are allocated, which may move an aliased input.
    const T* x = math::ElementsHolding<T>(*p.X);
    const T* y = math::ElementsHolding<T>(*p.Y);
    const T* w = math::ElementsHolding<T>(*p.W);
    std::fill_n(out, p.Out->numel(), T(0));
    std::fill_n(tmp, p.Tmp->numel(), T(0));
    if (rows > 0 && row_width > 0) {
      cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, rows, row_width, dim_in, 1.0f, x,
                  dim_in, w, row_width, 0.0f, tmp, row_width);
    }
    for (size_t i = 0; i + 1 < x_lod.size(); ++i) {
      const int32_t x_len = static_cast<int32_t>(x_lod[i + 1] - x_lod[i]);
      const int32_t y_len = static_cast<int32_t>(y_lod[i + 1] - y_lod[i]);
      if (x_len == 0 || y_len == 0) continue;
      for (int32_t t = 0; t < dim_t; ++t) {
        cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, x_len, y_len, dim_in, 1.0f,
                    tmp + int64_t(x_lod[i]) * row_width + int64_t{t} * dim_in, row_width,
                    y + int64_t(y_lod[i]) * dim_in, dim_in, 0.0f,
                    out + offset[i] + int64_t{t} * x_len * y_len, y_len);
      }
    }
    p.Out->set_lod({offset, x_lod, y_lod});
  }
};

}  // namespace kernels::x86

namespace {

const bool kMatchMatrixTensorArgs = kernels::x86::RegisterX86Args(
    "match_matrix_tensor/def", PrecisionType::kFloat, DataLayoutType::kNCHW,
    {{"X", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"W", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"Y", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"Out", false, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"Tmp", false, PrecisionType::kFloat, DataLayoutType::kNCHW, 0}});

}  // namespace

static KernelRegistrar match_matrix_tensorkX86kFloatkNCHWdef_kernel_registry(
    "match_matrix_tensor", TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW,
    kernels::x86::X86Creator<kernels::x86::MatchMatrixTensorCompute<float>>(
        "match_matrix_tensor"));

VISIONINFER_X86_ANCHOR(match_matrix_tensorkX86kFloatkNCHWdef,
                       "match_matrix_tensor,kX86,kFloat,kNCHW,def")

}  // namespace varsok::lite
