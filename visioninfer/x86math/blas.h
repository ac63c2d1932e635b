#pragma once
// The x86 matrix product: one single-precision GEMM of the project's BLAS on
// two-dimensional tensors, row-major, read at their element offsets.

#include "visioninfer/lite/core/context.h"
#include "visioninfer/lite/core/tensor.h"

namespace varsok::lite::x86::math {

template <TargetType Target>
class Blas {
 public:
  explicit Blas(const Context<Target>& context) : context_(context) {}

  // mat_out = alpha · op(mat_a) · op(mat_b) + beta · mat_out, op transposing
  // when its flag is set. M and N come from mat_out, K from mat_a; mat_b
  // must be the matching K × N (or N × K). Every shape is checked, and the
  // inputs' buffers against their counts, before mat_out is allocated.
  template <typename T>
  void MatMul(const TensorLite& mat_a, bool trans_a, const TensorLite& mat_b, bool trans_b, T alpha,
              TensorLite* mat_out, T beta) const;

 private:
  const Context<Target>& context_;
};

}  // namespace varsok::lite::x86::math
