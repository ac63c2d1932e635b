#pragma once
// The x86 matrix products: single-precision GEMMs of the project's BLAS on
// tensors read as one matrix or as a batch of matrices, row-major, at their
// element offsets.

#include <cstdint>

#include "platform/mkl/mkl_cblas.h"
#include "visioninfer/lite/core/context.h"
#include "visioninfer/lite/core/tensor.h"

namespace varsok::lite::x86::math {

// How a tensor enters a product: height × width after transposition, and
// for a batch (batch_size > 0) the distance between its matrices. A
// batch_size of 0 is one matrix, used for every batch of the other side.
struct MatDescriptor {
  int64_t height{0};
  int64_t width{0};
  int64_t stride{0};
  int64_t batch_size{0};
  bool trans{false};
};

// Rank 2 (or num_flatten_cols ≥ 2, flattening there) is one matrix; a higher
// rank is a batch over the leading dimensions of its last two. Rank below 2
// fails the check.
MatDescriptor CreateMatrixDescriptor(const DDimLite& dims, int num_flatten_cols, bool trans);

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

  // mat_out = alpha · A · B + beta · mat_out per batch, the outputs packed
  // back to back. Inner sizes, batch counts, the inputs' buffers and
  // mat_out's count are all checked before mat_out is written.
  template <typename T>
  void MatMul(const TensorLite& mat_a, const MatDescriptor& dim_a, const TensorLite& mat_b,
              const MatDescriptor& dim_b, T alpha, TensorLite* mat_out, T beta) const;

  // batch_count products of M × K by K × N, A and B stepping by their
  // strides (0 shares one matrix), C by M × N; one grouped call.
  template <typename T>
  void BatchedGEMM(CBLAS_TRANSPOSE trans_a, CBLAS_TRANSPOSE trans_b, int M, int N, int K, T alpha,
                   const T* A, const T* B, T beta, T* C, int batch_count, int64_t stride_a,
                   int64_t stride_b) const;

 private:
  const Context<Target>& context_;
};

}  // namespace varsok::lite::x86::math
