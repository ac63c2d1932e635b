#include "visioninfer/x86math/blas.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <vector>

namespace varsok::lite::x86::math {

namespace {

bool FitsInt(int64_t v) { return v >= 0 && v <= std::numeric_limits<int>::max(); }

// `count` floats, compared without a byte count that could wrap.
bool HoldsFloats(const TensorLite& t, int64_t count) {
  return count == 0 || (t.precision() == PrecisionType::kFloat && count > 0 &&
                        static_cast<uint64_t>(count) <= t.memory_size() / sizeof(float));
}

bool HoldsFloats(const TensorLite& t) { return HoldsFloats(t, t.numel()); }

// a × b + c, failing where 64 bits cannot hold it: these totals place
// pointers, so a wrapped one would reach outside the operands.
int64_t MulAdd(int64_t a, int64_t b, int64_t c = 0) {
  int64_t v = 0;
  if (__builtin_mul_overflow(a, b, &v) || __builtin_add_overflow(v, c, &v)) CheckFailed();
  return v;
}

// Elements a described operand reads: its last matrix ends there.
int64_t ElementsRead(const MatDescriptor& d) {
  const int64_t one = MulAdd(d.height, d.width);
  return d.batch_size > 0 ? MulAdd(d.batch_size - 1, d.stride, one) : one;
}

// The BLAS calls take each matrix's extents and the batch count as ints; the
// totals of a batch are 64-bit offsets and are not held to an int.
bool Sane(const MatDescriptor& d) {
  return FitsInt(d.height) && FitsInt(d.width) && FitsInt(d.batch_size) && d.stride >= 0;
}

// An empty inner product leaves beta · C; BLAS refuses a zero leading
// dimension, so it is not asked.
void ScaleOnly(float* out, int64_t count, float beta) {
  for (int64_t i = 0; i < count; ++i) out[i] = beta == 0.0f ? 0.0f : beta * out[i];
}

}  // namespace

MatDescriptor CreateMatrixDescriptor(const DDimLite& dims, int num_flatten_cols, bool trans) {
  const auto rank = static_cast<int>(dims.size());
  Check(rank >= 2);
  MatDescriptor d;
  if (num_flatten_cols >= 2) {
    // Past the rank everything is rows and the width an empty product, 1.
    const auto hw = dims.Flatten2D(std::min(num_flatten_cols, rank));
    d.height = hw[0];
    d.width = hw[1];
  } else if (rank == 2) {
    d.height = dims[0];
    d.width = dims[1];
  } else {
    d.batch_size = 1;
    for (int i = 0; i < rank - 2; ++i) d.batch_size *= dims[i];
    d.height = dims[rank - 2];
    d.width = dims[rank - 1];
    d.stride = d.height * d.width;
  }
  if (trans) std::swap(d.height, d.width);
  d.trans = trans;
  return d;
}

template <>
template <>
void Blas<TargetType::kX86>::MatMul<float>(const TensorLite& mat_a, bool trans_a,
                                           const TensorLite& mat_b, bool trans_b, float alpha,
                                           TensorLite* mat_out, float beta) const {
  (void)context_;
  Check(mat_out != nullptr && mat_a.dims().size() == 2 && mat_b.dims().size() == 2 &&
        mat_out->dims().size() == 2);
  const int64_t m = mat_out->dims()[0];
  const int64_t n = mat_out->dims()[1];
  const int64_t k = trans_a ? mat_a.dims()[0] : mat_a.dims()[1];
  Check(FitsInt(m) && FitsInt(n) && FitsInt(k));
  // M and N are Out's, K is A's; the operands' other extents are not read,
  // but their storage must hold the M × K and K × N values the product reads.
  Check(HoldsFloats(mat_a, m * k) && HoldsFloats(mat_b, k * n));
  // beta 0 ignores the earlier contents; otherwise they must be there to read.
  Check(beta == 0.0f || HoldsFloats(*mat_out));
  float* out = mat_out->mutable_data<float>();
  if (m == 0 || n == 0) return;
  if (k == 0) {
    ScaleOnly(out, m * n, beta);
    return;
  }
  const int M = static_cast<int>(m), N = static_cast<int>(n), K = static_cast<int>(k);
  cblas_sgemm(CblasRowMajor, trans_a ? CblasTrans : CblasNoTrans,
              trans_b ? CblasTrans : CblasNoTrans, M, N, K, alpha, mat_a.data<float>(),
              trans_a ? M : K, mat_b.data<float>(), trans_b ? K : N, beta, out, N);
}

template <>
template <>
void Blas<TargetType::kX86>::BatchedGEMM<float>(CBLAS_TRANSPOSE trans_a, CBLAS_TRANSPOSE trans_b,
                                                int M, int N, int K, float alpha, const float* A,
                                                const float* B, float beta, float* C,
                                                int batch_count, int64_t stride_a,
                                                int64_t stride_b) const {
  // A negative count is a size no pointer array can have, as std::vector would say.
  if (batch_count < 0) throw std::length_error("batch_count is negative");
  Check(M >= 0 && N >= 0 && K >= 0);
  const int lda = std::max(trans_a == CblasNoTrans ? K : M, 1);
  const int ldb = std::max(trans_b == CblasNoTrans ? N : K, 1);
  const int ldc = std::max(N, 1);
  if (K == 0) {
    ScaleOnly(C, int64_t{batch_count} * M * N, beta);
    return;
  }
  std::vector<const float*> a(batch_count), b(batch_count);
  std::vector<float*> c(batch_count);
  for (int i = 0; i < batch_count; ++i) {
    a[i] = A + i * stride_a;
    b[i] = B + i * stride_b;
    c[i] = C + int64_t{i} * M * N;
  }
  cblas_sgemm_batch(CblasRowMajor, &trans_a, &trans_b, &M, &N, &K, &alpha, a.data(), &lda,
                    b.data(), &ldb, &beta, c.data(), &ldc, 1, &batch_count);
}

template <>
template <>
void Blas<TargetType::kX86>::MatMul<float>(const TensorLite& mat_a, const MatDescriptor& dim_a,
                                           const TensorLite& mat_b, const MatDescriptor& dim_b,
                                           float alpha, TensorLite* mat_out, float beta) const {
  Check(mat_out != nullptr && Sane(dim_a) && Sane(dim_b));
  Check(dim_a.width == dim_b.height);
  const bool batched = dim_a.batch_size != 0 || dim_b.batch_size != 0;
  Check(dim_a.batch_size == 0 || dim_b.batch_size == 0 || dim_a.batch_size == dim_b.batch_size);
  const int64_t batch = std::max(dim_a.batch_size, dim_b.batch_size);
  const int64_t m = dim_a.height, n = dim_b.width, k = dim_a.width;
  // The descriptors may come from a model: each side must hold what they
  // read, and Out everything written, before anything is.
  Check(HoldsFloats(mat_a, ElementsRead(dim_a)) && HoldsFloats(mat_b, ElementsRead(dim_b)));
  const int64_t written = MulAdd(batched ? batch : 1, MulAdd(m, n));
  Check(mat_out->numel() >= written);
  Check(beta == 0.0f || HoldsFloats(*mat_out, written));
  float* out = mat_out->mutable_data<float>();
  const int M = static_cast<int>(m), N = static_cast<int>(n), K = static_cast<int>(k);
  const CBLAS_TRANSPOSE ta = dim_a.trans ? CblasTrans : CblasNoTrans;
  const CBLAS_TRANSPOSE tb = dim_b.trans ? CblasTrans : CblasNoTrans;
  if (batched) {
    BatchedGEMM<float>(ta, tb, M, N, K, alpha, mat_a.data<float>(), mat_b.data<float>(), beta, out,
                       static_cast<int>(batch), dim_a.batch_size ? dim_a.stride : 0,
                       dim_b.batch_size ? dim_b.stride : 0);
    return;
  }
  if (m == 0 || n == 0) return;
  if (k == 0) {
    ScaleOnly(out, written, beta);
    return;
  }
  cblas_sgemm(CblasRowMajor, ta, tb, M, N, K, alpha, mat_a.data<float>(), dim_a.trans ? M : K,
              mat_b.data<float>(), dim_b.trans ? K : N, beta, out, N);
}

}  // namespace varsok::lite::x86::math
