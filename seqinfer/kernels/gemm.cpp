/*
 * Multiplies matrices by float, int8 or bit-plane weights, with the two kesto_gemm_wrapper forms
 * choosing the path from the weight's data type. Float products go to BLAS. For int8 weights the
 * float operand is quantised row by row, multiplied in int32, then scaled back to float with the
 * scales of both operands. Codes, scales and int32 products all lie in the context's one
 * workspace, which is sized before each int8 product, so two products must not use one context at
 * the same time.
 */
#include "seqinfer/kernels/gemm.h"

#include <cblas.h>
#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/kernels/chgemm.h"

// The products' reports carry the source name and lines that callers' logs know.
#undef KESTO_REPORT_FILE
#define KESTO_REPORT_FILE "kesto-score-new/kesto/mobile/math/gemm_ops"

namespace zur_eredi::mobile {
namespace {

// Serves both as the floor for a row's maximum when quantising and as the bound below which beta
// counts as zero in kesto_int_to_float.
constexpr float kTiny = 1.1920929e-07f;

// Views into one workspace block, in storage order; they own nothing and last only as long as the
// block does.
struct Int8Pieces {
  int8_t* q;
  float* scales;
  int32_t* product;
};

// Truncation by the vector conversion's own single-value form: a value with
// no int32 (a NaN, from an infinity times a zero factor) gives the indefinite
// integer, whose low byte is 0, where a plain cast would be undefined.
int32_t truncate_like_sse(float v) { return _mm_cvttss_si32(_mm_set_ss(v)); }

// Rounding the code bytes up to a multiple of four keeps the scales and products on 4-byte
// boundaries from an aligned base. For r = 3 and c = 5, 15 codes take 16 bytes, the scales start
// at byte 16 and the products at 28. The layout must agree with int8_workspace_bytes.
Int8Pieces pieces(void* workspace, int64_t r, int64_t c) {
  auto* base = static_cast<uint8_t*>(workspace);
  const uint64_t q_bytes = (static_cast<uint64_t>(r * c) + 3) & ~uint64_t{3};
  return {reinterpret_cast<int8_t*>(base), reinterpret_cast<float*>(base + q_bytes),
          reinterpret_cast<int32_t*>(base + q_bytes + 4 * static_cast<uint64_t>(r))};
}

// The engine works on its caller's thread; OpenBLAS would otherwise spread each
// product over a pool of its own. OPENBLAS_NUM_THREADS, when set, is the user's choice.
void blas_on_calling_thread() {
  // A static initialiser runs once per process, so the variable is looked up at the first product
  // only and later changes to it have no effect.
  static const bool done = [] {
    if (std::getenv("OPENBLAS_NUM_THREADS") == nullptr) openblas_set_num_threads(1);
    return true;
  }();
  (void)done;
}

void sgemm(const float* a, int64_t lda, bool ta, const float* b, int64_t ldb, bool tb, float* c,
           int64_t ldc, int32_t M, int32_t N, int32_t K, float alpha, float beta) {
  // An empty output returns before BLAS is reached. The strides are narrowed to int further down,
  // so they must fit one.
  if (M <= 0 || N <= 0) return;
  blas_on_calling_thread();
  cblas_sgemm(CblasRowMajor, ta ? CblasTrans : CblasNoTrans, tb ? CblasTrans : CblasNoTrans, M, N,
              K, alpha, a, static_cast<int>(lda), b, static_cast<int>(ldb), beta, c,
              static_cast<int>(ldc));
}

// Sizes the workspace and confirms it has memory. Callers fetch ptr() only after this succeeds;
// line is merely the number shown in the report.
bool grow_workspace(GemmContext* ctx, uint64_t bytes, int line) {
  ctx->_gemm_workspace->resize(bytes);
  ctx->_gemm_workspace->commit();
  if (!ctx->_gemm_workspace->ptr()) {
    KESTO_REPORT_AT(line, "%s was not true.", "gemm_context->_gemm_workspace->ptr() != nullptr");
    return false;
  }
  return true;
}

// The check form at a known line.
bool has_in_quant_param(const InQuantParam* in_quant_param, int line) {
  if (in_quant_param) return true;
  KESTO_REPORT_AT(line, "%s was not true.", "in_quant_param != nullptr");
  return false;
}

}  // namespace

void kesto_gemm(const Array<2, const float>& A, bool trans_a, const Array<2, const float>& B,
                bool trans_b, const Array<2, float>& C, float alpha, float beta, ThreadPool*) {
  // M and N come from the output and K from op(A). B's shape is not consulted, so B must already
  // agree with them.
  const auto M = static_cast<int32_t>(C.rows());
  const int32_t N = C.cols();
  const int32_t K = trans_a ? static_cast<int32_t>(A.rows()) : A.cols();
  sgemm(A.data(), A.ld(), trans_a, B.data(), B.ld(), trans_b, C.data(), C.ld(), M, N, K, alpha,
        beta);
}

void kesto_gemm_row(const Array<2, const float>& a, const Array<2, const float>& B, bool trans_b,
                    const Array<2, float>& c, float alpha, float beta) {
  const int32_t N = c.cols(), K = a.cols();
  if (N <= 0) return;
  if (K <= 0) {
    // As the general product: C scaled by beta, a zero beta not reading it.
    for (int32_t j = 0; j < N; ++j) c.data()[j] = beta == 0.0f ? 0.0f : beta * c.data()[j];
    return;
  }
  blas_on_calling_thread();
  // Clearing c first keeps an old NaN or infinity from surviving as 0 · NaN, however the BLAS
  // treats a zero beta.
  if (beta == 0.0f) std::fill(c.data(), c.data() + N, 0.0f);
  // op(B) is K x N: B itself when not transposed, else B (N x K) read row by row.
  cblas_sgemv(CblasRowMajor, trans_b ? CblasNoTrans : CblasTrans, trans_b ? N : K, trans_b ? K : N,
              alpha, B.data(), static_cast<int>(B.ld()), a.data(), 1, beta, c.data(), 1);
}

void kesto_gemm(const Array<2, const int8_t>& A, bool trans_a, const Array<2, const int8_t>& B,
                bool trans_b, const Array<2, int32_t>& C, int32_t alpha, int32_t beta, ThreadPool*,
                bool) {
  const auto M = static_cast<int32_t>(C.rows());
  const int32_t N = C.cols();
  const int32_t K = trans_a ? static_cast<int32_t>(A.rows()) : A.cols();
  const auto lda = static_cast<int32_t>(A.ld());
  const auto ldb = static_cast<int32_t>(B.ld());
  const auto ldc = static_cast<int32_t>(C.ld());
  // The fast kernel covers just the plain A · Bᵀ product that overwrites C; other combinations
  // take the loops below.
  if (alpha == 1 && beta == 0 && !trans_a && trans_b) {
    chgemm_c_c_n_t(M, N, K, A.data(), lda, B.data(), ldb, C.data(), ldc);
    return;
  }
  // C is scaled before anything is added. A zero beta stores zeros without using the old contents,
  // and the unsigned multiplication wraps where a signed one would be undefined on overflow.
  for (int32_t i = 0; i < M; ++i) {
    int32_t* c = C.data() + static_cast<int64_t>(i) * ldc;
    for (int32_t j = 0; j < N; ++j)
      c[j] = beta == 0
                 ? 0
                 : static_cast<int32_t>(static_cast<uint32_t>(c[j]) * static_cast<uint32_t>(beta));
  }
  // These read op(A) and op(B) at logical positions: for a transposed operand the row and column
  // indices swap, while the stride stays that of the stored matrix.
  auto a_at = [&](int32_t i, int32_t k) {
    return trans_a ? A.data()[static_cast<int64_t>(k) * lda + i]
                   : A.data()[static_cast<int64_t>(i) * lda + k];
  };
  auto b_at = [&](int32_t k, int32_t j) {
    return trans_b ? B.data()[static_cast<int64_t>(j) * ldb + k]
                   : B.data()[static_cast<int64_t>(k) * ldb + j];
  };
  for (int32_t i = 0; i < M; ++i) {
    int32_t* c = C.data() + static_cast<int64_t>(i) * ldc;
    for (int32_t j = 0; j < N; ++j) {
      // A single int8 product is at most 128 · 128 = 16384 in magnitude and fits easily, but a
      // long sum may not, so it gathers in unsigned arithmetic that wraps.
      uint32_t s = 0;
      for (int32_t k = 0; k < K; ++k)
        s += static_cast<uint32_t>(static_cast<int32_t>(a_at(i, k)) * b_at(k, j));
      c[j] = static_cast<int32_t>(static_cast<uint32_t>(c[j]) + static_cast<uint32_t>(alpha) * s);
    }
  }
}

// Each row is read twice: first for its largest magnitude m, then to turn its values into codes
// with the factor 127 / m. For {-2, 0.5, 1}, m is 2 and the factor 63.5, giving codes -127, 32 and
// 64; the stored factor back is about 0.01575, so 32 returns as about 0.504.
void kesto_float_to_fix_row(const Array<2, const float>& F, const Array<2, int8_t>& Q,
                            const Array<1, float>& S) {
  const int64_t rows = F.rows();
  const int32_t K = F.cols();
  // Masking off the sign bit gives the absolute value of each lane.
  const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
  const __m128 zero = _mm_setzero_ps(), up = _mm_set1_ps(0.5f), down = _mm_set1_ps(-0.5f);
  const __m128i low_byte = _mm_set1_epi32(0xff);
  for (int64_t i = 0; i < rows; ++i) {
    const float* f = F.row(i);
    int8_t* q = Q.row(i);
    // Four lanes of the running maximum; the lanes' order cannot matter.
    // max_ps(x, lane) keeps the lane for a NaN x, as the scalar comparison does.
    __m128 lanes = _mm_set1_ps(kTiny);
    int32_t k = 0;
    for (; k + 4 <= K; k += 4)
      lanes = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(f + k), magnitude), lanes);
    // The four lane maxima are folded into one, then the last K % 4 columns are compared singly.
    float top[4];
    _mm_storeu_ps(top, lanes);
    float m = kTiny;
    for (float t : top) m = t > m ? t : m;
    for (; k < K; ++k) m = std::fabs(f[k]) > m ? std::fabs(f[k]) : m;
    // m is never below kTiny, so a row of zeros does not divide by zero: its codes are 0 and its
    // factor back is a tiny finite number.
    const float u = 127.0f / m;
    const __m128 scale = _mm_set1_ps(u);
    // f · u + h (h = -0.5 below zero, else 0.5), truncated, low byte kept:
    // the scalar steps, sixteen at a time.
    const auto code = [&](int32_t at) {
      const __m128 x = _mm_loadu_ps(f + at);
      const __m128 below = _mm_cmplt_ps(x, zero);
      const __m128 h = _mm_or_ps(_mm_and_ps(below, down), _mm_andnot_ps(below, up));
      return _mm_and_si128(_mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(x, scale), h)), low_byte);
    };
    k = 0;
    for (; k + 16 <= K; k += 16) {
      // Both packing steps saturate, and the low-byte mask makes that harmless: lanes hold 0 to
      // 255, which pass unchanged. A code of -1 travels as 255 and lands as the byte 0xff, which
      // is -1 again; unmasked, the unsigned pack would clamp it to 0.
      const __m128i lo = _mm_packs_epi32(code(k), code(k + 4));
      const __m128i hi = _mm_packs_epi32(code(k + 8), code(k + 12));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(q + k), _mm_packus_epi16(lo, hi));
    }
    // The last K % 16 columns follow the same rounding, half away from zero, so a value's code
    // does not depend on its column.
    for (; k < K; ++k) {
      const float x = f[k];
      const float h = x < 0.0f ? -0.5f : 0.5f;
      q[k] = static_cast<int8_t>(truncate_like_sse(x * u + h));
    }
    S.data()[i] = 1.0f / u;
  }
}

// Undoes both quantisations: an int32 product of 1000 with row scale 0.02, column scale 0.05 and
// alpha 1 becomes 1.0. Products beyond 2^24 may be rounded when converted to float.
void kesto_int_to_float(const Array<2, const int32_t>& P, const Array<2, float>& Y,
                        const Array<1, const float>& col_scales,
                        const Array<1, const float>& row_scales, float alpha, float beta) {
  const int64_t rows = P.rows();
  const int32_t cols = P.cols();
  // When beta is negligible y is not read, so the output may start uninitialised.
  const bool overwrite = std::fabs(beta) < kTiny;
  for (int64_t i = 0; i < rows; ++i) {
    const int32_t* p = P.row(i);
    float* y = Y.row(i);
    const float rs = row_scales.data()[i];
    for (int32_t j = 0; j < cols; ++j) {
      const float v = ((static_cast<float>(p[j]) * alpha) * rs) * col_scales.data()[j];
      y[j] = overwrite ? v : y[j] * beta + v;
    }
  }
}

// Counts the rounded codes, r scales and one int32 per output cell, as pieces() lays them out. For
// r = 3, c = 5 and a 3 x 4 output that is 16 + 4 · (12 + 3) = 76 bytes.
uint64_t int8_workspace_bytes(int64_t r, int64_t c, int64_t c_rows, int64_t c_cols) {
  return ((static_cast<uint64_t>(r * c) + 3) & ~uint64_t{3}) +
         4 * static_cast<uint64_t>(c_rows * c_cols + r);
}

// Quantising A gives one scale per stored row, used below as the scale of the output row with the
// same index, so A must be untransposed. The workspace must already hold int8_workspace_bytes for
// these shapes.
void kesto_gemm_int8(const Array<2, const float>& A, bool trans_a, const Array<2, const int8_t>& B,
                     bool trans_b, const Array<2, float>& C, float alpha, float beta,
                     const Array<1, const float>& b_col_scales, KestoQuantizationType,
                     void* workspace, ThreadPool* pool, bool flag) {
  const int64_t r = A.rows();
  const int32_t c = A.cols();
  Int8Pieces w = pieces(workspace, r, c);
  kesto_float_to_fix_row(A, make_matrix(w.q, static_cast<int32_t>(r), c),
                         make_vector(w.scales, static_cast<int32_t>(r)));
  // The integer product always runs with alpha 1 and beta 0, which lets a transposed B reach the
  // fast kernel. The caller's alpha and beta are applied in float afterwards.
  const auto P = make_matrix(w.product, static_cast<int32_t>(C.rows()), C.cols());
  kesto_gemm(make_matrix<const int8_t>(w.q, static_cast<int32_t>(r), c), trans_a, B, trans_b, P, 1,
             0, pool, flag);
  kesto_int_to_float(P, C, b_col_scales,
                     make_vector<const float>(w.scales, static_cast<int32_t>(r)), alpha, beta);
}

// The mirror case: B is quantised, and its row scales serve as the column scales of C. That holds
// only when B is transposed, since each stored row of B then produces one output column.
void kesto_gemm_int8(const Array<2, const int8_t>& A, bool trans_a, const Array<2, const float>& B,
                     bool trans_b, const Array<2, float>& C, float alpha, float beta,
                     const Array<1, const float>& a_row_scales, KestoQuantizationType,
                     void* workspace, ThreadPool* pool) {
  const int64_t r = B.rows();
  const int32_t c = B.cols();
  Int8Pieces w = pieces(workspace, r, c);
  kesto_float_to_fix_row(B, make_matrix(w.q, static_cast<int32_t>(r), c),
                         make_vector(w.scales, static_cast<int32_t>(r)));
  const auto P = make_matrix(w.product, static_cast<int32_t>(C.rows()), C.cols());
  kesto_gemm(A, trans_a, make_matrix<const int8_t>(w.q, static_cast<int32_t>(r), c), trans_b, P, 1,
             0, pool, false);
  kesto_int_to_float(P, C, make_vector<const float>(w.scales, static_cast<int32_t>(r)),
                     a_row_scales, alpha, beta);
}

bool kesto_gemm_wrapper(const Array<2, const float>& A, bool trans_a, const Tensor* W, bool trans_w,
                        const Array<2, float>& C, float alpha, float beta,
                        std::unique_ptr<GemmContext>& gemm_context,
                        const InQuantParam* in_quant_param) {
  const KestoDataType type = W->data_type();
  // Checked before the other types, because the bit-plane product needs a quantisation parameter
  // that the int8 and float paths ignore.
  if (is_bitplane(type)) {
    if (!has_in_quant_param(in_quant_param, 370)) return false;
    return kesto_gemm_quant(A, false, W, false, C, alpha, beta, gemm_context->_gemm_workspace.get(),
                            in_quant_param);
  }
  if (type == KestoDataType::INT8) {
    // Row scales belong to A's stored rows, so a transposed A would mix them.
    KESTO_CHECK(!trans_a, false);
    const auto w = W->view<const int8_t>();
    // The size depends on the shapes of both A and C, so it is worked out anew for each call
    // before any pointer into the workspace is taken.
    if (!grow_workspace(gemm_context.get(),
                        int8_workspace_bytes(A.rows(), A.cols(), C.rows(), C.cols()), 356))
      return false;
    kesto_gemm_int8(A, trans_a, w, trans_w, C, alpha, beta, W->scale(), W->_quantization_type,
                    gemm_context->_gemm_workspace->ptr(), gemm_context->_thread_pool.get(), false);
    return true;
  }
  if (type == KestoDataType::FLOAT32) {
    const auto M = static_cast<int32_t>(C.rows());
    const int32_t N = C.cols();
    const int32_t K = trans_a ? static_cast<int32_t>(A.rows()) : A.cols();
    // The stride passed for W is its column count, so float weights are read as packed rows with
    // no gap between them.
    sgemm(A.data(), A.ld(), trans_a, W->data<const float>(), W->view_cols(), trans_w, C.data(),
          C.ld(), M, N, K, alpha, beta);
    return true;
  }
  // An unsupported type fails without a report here and leaves C untouched.
  return false;
}

// The weights-first form. Here W->scale() supplies one scale per output row, and the quantised
// activations supply the column scales, the reverse of the form above.
bool kesto_gemm_wrapper(const Tensor* W, bool trans_w, const Array<2, const float>& B, bool trans_b,
                        const Array<2, float>& C, float alpha, float beta,
                        std::unique_ptr<GemmContext>& gemm_context,
                        const InQuantParam* in_quant_param) {
  const KestoDataType type = W->data_type();
  if (is_bitplane(type)) {
    if (!has_in_quant_param(in_quant_param, 427)) return false;
    return kesto_gemm_quant(W, false, B, false, C, alpha, beta, gemm_context->_gemm_workspace.get(),
                            in_quant_param);
  }
  if (type == KestoDataType::INT8) {
    // Column scales belong to B's stored rows: B must hold one row per output column.
    KESTO_CHECK(trans_b, false);
    const auto w = W->view<const int8_t>();
    if (!grow_workspace(gemm_context.get(),
                        int8_workspace_bytes(B.rows(), B.cols(), C.rows(), C.cols()), 414))
      return false;
    kesto_gemm_int8(w, trans_w, B, trans_b, C, alpha, beta, W->scale(), W->_quantization_type,
                    gemm_context->_gemm_workspace->ptr(), gemm_context->_thread_pool.get());
    return true;
  }
  if (type == KestoDataType::FLOAT32) {
    const auto M = static_cast<int32_t>(C.rows());
    const int32_t N = C.cols();
    const auto w = W->view<const float>();
    // K is taken from the weight's own shape, its rows when transposed and its columns otherwise;
    // B must match it.
    const int32_t K = trans_w ? static_cast<int32_t>(w.rows()) : w.cols();
    sgemm(w.data(), w.ld(), trans_w, B.data(), B.ld(), trans_b, C.data(), C.ld(), M, N, K, alpha,
          beta);
    return true;
  }
  return false;
}

}  // namespace zur_eredi::mobile
