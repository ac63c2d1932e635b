#include "visioninfer/x86math/blas.h"

#include <cblas.h>

#include <cstdint>
#include <limits>

namespace varsok::lite::x86::math {

namespace {

bool FitsInt(int64_t v) { return v >= 0 && v <= std::numeric_limits<int>::max(); }

bool HoldsFloats(const TensorLite& t) {
  const int64_t count = t.numel();
  return count == 0 || (t.precision() == PrecisionType::kFloat &&
                        t.memory_size() >= static_cast<size_t>(count) * sizeof(float));
}

}  // namespace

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
  Check((trans_a ? mat_a.dims()[1] : mat_a.dims()[0]) == m);
  Check((trans_b ? mat_b.dims()[1] : mat_b.dims()[0]) == k);
  Check((trans_b ? mat_b.dims()[0] : mat_b.dims()[1]) == n);
  Check(HoldsFloats(mat_a) && HoldsFloats(mat_b));
  // beta 0 ignores the earlier contents; otherwise they must be there to read.
  Check(beta == 0.0f || HoldsFloats(*mat_out));
  float* out = mat_out->mutable_data<float>();
  if (m == 0 || n == 0) return;
  if (k == 0) {
    for (int64_t i = 0; i < m * n; ++i) out[i] = beta == 0.0f ? 0.0f : beta * out[i];
    return;
  }
  const int M = static_cast<int>(m), N = static_cast<int>(n), K = static_cast<int>(k);
  cblas_sgemm(CblasRowMajor, trans_a ? CblasTrans : CblasNoTrans,
              trans_b ? CblasTrans : CblasNoTrans, M, N, K, alpha, mat_a.data<float>(),
              trans_a ? M : K, mat_b.data<float>(), trans_b ? K : N, beta, out, N);
}

}  // namespace varsok::lite::x86::math
