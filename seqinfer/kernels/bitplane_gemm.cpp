/*
 * Multiplies float activations by sign-plane weights using XOR and bit counts instead of float
 * products. Each kesto_gemm_quant overload calls prepare, which checks the weight, sizes the
 * caller's workspace and quantises X into it, then hands both blocks to xblas_qgemm. That picks an
 * instantiation of qgemm by plane count, and qgemm accumulates one scaled ±1 dot product for each
 * pair of planes. Both operands must share K, and so the row length R, because rows are compared
 * byte for byte.
 */
#include "seqinfer/kernels/bitplane_gemm.h"

#include <nmmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "seqinfer/core/buffer.h"
#include "seqinfer/core/error_reporter.h"
#include "seqinfer/core/tensor.h"

namespace zur_eredi::mobile {
namespace {

// A beta smaller than this in magnitude counts as zero, so the old contents of C are dropped
// rather than scaled.
constexpr float kTiny = 1.1920929e-07f;

// Counts the bits that differ between two plane rows. R must be a multiple of 16, as
// bitplane_row_bytes gives, since each step reads 16 bytes; the memcpy loads put no alignment
// demand on the rows. R = 0 gives 0.
inline int32_t xor_popcount(const uint8_t* a, const uint8_t* b, int32_t R) {
  int32_t n = 0;
  for (int32_t i = 0; i < R; i += 16) {
    uint64_t a0, a1, b0, b1;
    std::memcpy(&a0, a + i, 8);
    std::memcpy(&a1, a + i + 8, 8);
    std::memcpy(&b0, b + i, 8);
    std::memcpy(&b1, b + i + 8, 8);
    n += static_cast<int32_t>(_mm_popcnt_u64(a0 ^ b0) + _mm_popcnt_u64(a1 ^ b1));
  }
  return n;
}

// Selects which side has exactly four planes, and with it the nesting of the plane loops. The
// nesting changes the order of the float additions, so results may differ in the last bits between
// orders.
enum class Order { kNormal, kBitA4, kBitB4 };

template <Order order>
void qgemm(int32_t M, int32_t N, int32_t K, float alpha, int32_t PA, const uint8_t* a_bits,
           const float* a_scales, int32_t PB, const uint8_t* b_bits, const float* b_scales,
           float beta, float* C, int32_t ldc) {
  // The fixed orders override the count passed in, so the block on that side must really hold four
  // planes.
  if constexpr (order == Order::kBitA4) PA = 4;
  if constexpr (order == Order::kBitB4) PB = 4;
  const int32_t R = bitplane_row_bytes(K);
  // Contribution of plane p of row i and plane q of row j. With ±1 entries, equal bits add 1 and
  // differing bits subtract 1, so the dot product is K - 2n: K = 100 with n = 30 gives 40. Padding
  // bits past K must agree on both sides, or they would be counted in n.
  auto term = [&](int32_t p, int32_t i, int32_t q, int32_t j) {
    const int32_t n = xor_popcount(a_bits + (static_cast<int64_t>(p) * M + i) * R,
                                   b_bits + (static_cast<int64_t>(q) * N + j) * R, R);
    return (a_scales[static_cast<int64_t>(p) * M + i] * b_scales[static_cast<int64_t>(q) * N + j]) *
           static_cast<float>(K - 2 * n);
  };
  for (int32_t i = 0; i < M; ++i) {
    float* c = C + static_cast<int64_t>(i) * ldc;
    // Clearing first matters because C may hold NaN or infinity, which would survive a
    // multiplication by zero at the final update.
    if (std::fabs(beta) < kTiny)
      for (int32_t j = 0; j < N; ++j) c[j] = 0.0f;
    for (int32_t j = 0; j < N; ++j) {
      float dot = 0.0f;
      if constexpr (order == Order::kBitA4) {
        for (int32_t q = 0; q < PB; ++q)
          for (int32_t p = 0; p < 4; ++p) dot += term(p, i, q, j);
      } else {
        for (int32_t p = 0; p < PA; ++p)
          for (int32_t q = 0; q < PB; ++q) dot += term(p, i, q, j);
      }
      c[j] = c[j] * beta + dot * alpha;
    }
  }
}

// The plane count is encoded in the type's value: 7, 8 and 9 give 2, 3 and 4. Other types give 0,
// which prepare then rejects.
int32_t planes_of(KestoDataType t) { return is_bitplane(t) ? static_cast<int32_t>(t) - 5 : 0; }

// What prepare hands to the product. The pointers own nothing: the x side points into the
// workspace and the w side into the weight's storage, so neither may be resized or released before
// the product is done.
struct QuantSides {
  int32_t M = 0, N = 0, K = 0, PX = 0, PW = 0, R = 0;
  uint8_t* x_bits = nullptr;
  float* x_scales = nullptr;
  const uint8_t* w_bits = nullptr;
  const float* w_scales = nullptr;
};

// Checks the weight against the activations and quantises X into the
// workspace; false after a report when anything does not fit.
bool prepare(const Array<2, const float>& X, const Tensor* W, Buffer* workspace,
             const InQuantParam* param, QuantSides* s) {
  KESTO_CHECK(param != nullptr, false);
  // Activations with no planes (a count of 0 or below) add nothing to the
  // product.
  s->PX = std::max(param->in_quant_bit, 0);
  s->PW = planes_of(W->data_type());
  KESTO_CHECK(s->PW >= 2 && s->PW <= 4, false);
  // The weight's rows are its first dimension (none for a scalar shape); its
  // K is the activations'.
  const int32_t rows_x = static_cast<int32_t>(X.rows());
  s->K = X.cols();
  // Quantisation steps from row to row by K elements, so a gap between rows would be read as data.
  // With a single row the stride is irrelevant.
  KESTO_CHECK(X.contiguous() || rows_x <= 1, false);
  s->R = bitplane_row_bytes(s->K);
  const int32_t w_rows = W->size(0);
  // Sign bytes plus one 4-byte scale per plane and row. For 2 planes, 3 rows and K = 100, R is 16,
  // so 96 + 24 = 120 bytes are needed.
  const uint64_t w_need =
      static_cast<uint64_t>(s->PW) * w_rows * s->R + 4ull * static_cast<uint64_t>(s->PW) * w_rows;
  KESTO_CHECK(W->ptr() != nullptr && W->_buffer->size() >= w_need, false);
  // Any number of planes is taken; only a block whose bytes pass 64 bits,
  // which no memory holds, is refused.
  const unsigned __int128 x_bits = static_cast<unsigned __int128>(s->R) * s->PX * rows_x;
  const unsigned __int128 x_need = x_bits + static_cast<unsigned __int128>(4) * s->PX * rows_x;
  KESTO_CHECK_AS(x_need <= UINT64_MAX, "the activation planes' bytes fit in 64 bits", false);
  KESTO_CHECK(workspace->resize(static_cast<uint64_t>(x_need)), false);
  KESTO_CHECK(workspace->ptr() != nullptr || x_bits == 0, false);
  s->x_bits = static_cast<uint8_t*>(workspace->ptr());
  // The scales start right after the sign bytes. That offset is a multiple of 16 because R is, so
  // the floats keep the alignment of the block.
  s->x_scales = reinterpret_cast<float*>(s->x_bits + static_cast<uint64_t>(x_bits));
  // Must follow the resize, since both outputs lie in the workspace. The fixed levels are used
  // only when their number equals PX.
  xblas_quantization(rows_x, s->K, s->PX, X.data(),
                     static_cast<int32_t>(param->in_quant_alpha.size()),
                     param->in_quant_alpha.data(), s->x_bits, s->x_scales);
  s->w_bits = W->data<const uint8_t>();
  s->w_scales =
      reinterpret_cast<const float*>(s->w_bits + static_cast<uint64_t>(s->PW) * w_rows * s->R);
  return true;
}

}  // namespace

// Greedy residual quantisation: each plane records the sign of what the earlier planes left over,
// then moves that remainder towards zero by its scale. With P = 2 and row {3, -1} the scales are 2
// and 1; 3 becomes +2 +1 and -1 becomes -2 +1. Rows of data must lie K floats apart.
void xblas_quantization(int32_t M, int32_t K, int32_t P, const float* data, int32_t fixed_count,
                        const float* fixed_scales, uint8_t* out_bits, float* out_scales) {
  if (M <= 0 || P <= 0) return;
  const int32_t R = bitplane_row_bytes(K);
  // The loop below writes only the bytes that hold columns. For K = 100 that is 13 of 16, and the
  // rest must be zero to match zero padding in the other operand.
  std::memset(out_bits, 0, static_cast<size_t>(M) * P * R);
  for (int32_t r = 0; r < M; ++r) {
    const float* row = data + static_cast<int64_t>(r) * K;
    // Without a matching set of fixed levels, the scales come from the row's largest magnitude, so
    // each row has its own range.
    if (fixed_count != P) {
      float m = K > 0 ? std::fabs(row[0]) : 0.0f;
      for (int32_t k = 1; k < K; ++k) m = std::fmax(m, std::fabs(row[k]));
      // 2^P - 1 as a float for any P (exact in double up to 53 planes,
      // where the float rounding is the integer's).
      float scale = m / static_cast<float>(std::ldexp(1.0, P) - 1.0);
      // Filled from the last plane upwards, doubling each time, so plane 0 carries the largest
      // scale. For P = 3 and a maximum of 7, planes 2, 1, 0 get 1, 2, 4, which sum back to 7.
      for (int32_t p = P - 1; p >= 0; --p) {
        out_scales[static_cast<int64_t>(p) * M + r] = scale;
        scale *= 2.0f;
      }
    } else {
      for (int32_t p = 0; p < P; ++p) out_scales[static_cast<int64_t>(p) * M + r] = fixed_scales[p];
    }
    // Eight columns make one output byte per plane, so their residuals can stay in a small local
    // array while all planes are taken in turn.
    for (int32_t g = 0; g < K; g += 8) {
      const int32_t len = K - g < 8 ? K - g : 8;
      float residual[8];
      std::memcpy(residual, row + g, sizeof(float) * len);
      // Planes must run in ascending order, because each works on the residual left by the one
      // before.
      for (int32_t p = 0; p < P; ++p) {
        const float a = out_scales[static_cast<int64_t>(p) * M + r];
        uint8_t byte = 0;
        for (int32_t j = 0; j < len; ++j) {
          // Zero counts as positive and sets the bit; a NaN fails the comparison and leaves it
          // clear.
          if (residual[j] >= 0.0f) {
            byte |= static_cast<uint8_t>(1u << j);
            residual[j] -= a;
          } else {
            residual[j] += a;
          }
        }
        out_bits[(static_cast<int64_t>(p) * M + r) * R + g / 8] = byte;
      }
    }
  }
}

void xblas_quantization_gemm_normal(int32_t M, int32_t N, int32_t K, float alpha, int32_t PA,
                                    const uint8_t* a_bits, const float* a_scales, int32_t PB,
                                    const uint8_t* b_bits, const float* b_scales, float beta,
                                    float* C, int32_t ldc) {
  qgemm<Order::kNormal>(M, N, K, alpha, PA, a_bits, a_scales, PB, b_bits, b_scales, beta, C, ldc);
}
void xblas_quantization_gemm_bita_4(int32_t M, int32_t N, int32_t K, float alpha, int32_t PA,
                                    const uint8_t* a_bits, const float* a_scales, int32_t PB,
                                    const uint8_t* b_bits, const float* b_scales, float beta,
                                    float* C, int32_t ldc) {
  qgemm<Order::kBitA4>(M, N, K, alpha, PA, a_bits, a_scales, PB, b_bits, b_scales, beta, C, ldc);
}
void xblas_quantization_gemm_bitb_4(int32_t M, int32_t N, int32_t K, float alpha, int32_t PA,
                                    const uint8_t* a_bits, const float* a_scales, int32_t PB,
                                    const uint8_t* b_bits, const float* b_scales, float beta,
                                    float* C, int32_t ldc) {
  qgemm<Order::kBitB4>(M, N, K, alpha, PA, a_bits, a_scales, PB, b_bits, b_scales, beta, C, ldc);
}

// PA is tested first, so a 4 by 4 product takes the bita_4 path. Any pair of counts is valid for
// the normal path.
void xblas_qgemm(int32_t M, int32_t N, int32_t K, float alpha, int32_t PA, const uint8_t* a_bits,
                 const float* a_scales, int32_t PB, const uint8_t* b_bits, const float* b_scales,
                 float beta, float* C, int32_t ldc) {
  if (PA == 4) {
    xblas_quantization_gemm_bita_4(M, N, K, alpha, PA, a_bits, a_scales, PB, b_bits, b_scales, beta,
                                   C, ldc);
  } else if (PB == 4) {
    xblas_quantization_gemm_bitb_4(M, N, K, alpha, PA, a_bits, a_scales, PB, b_bits, b_scales, beta,
                                   C, ldc);
  } else {
    xblas_quantization_gemm_normal(M, N, K, alpha, PA, a_bits, a_scales, PB, b_bits, b_scales, beta,
                                   C, ldc);
  }
}

// X is the left operand here, so its planes are passed as the A side. C must already be M x N; its
// shape is not checked.
bool kesto_gemm_quant(const Array<2, const float>& X, bool, const Tensor* W, bool,
                      const Array<2, float>& C, float alpha, float beta, Buffer* workspace,
                      const InQuantParam* param) {
  QuantSides s;
  if (!prepare(X, W, workspace, param, &s)) return false;
  const auto M = static_cast<int32_t>(X.rows());
  const int32_t N = W->size(0);
  xblas_qgemm(M, N, s.K, alpha, s.PX, s.x_bits, s.x_scales, s.PW, s.w_bits, s.w_scales, beta,
              C.data(), static_cast<int32_t>(C.ld()));
  return true;
}

// The same steps with the sides exchanged: the weight's planes become the A side, so a four-plane
// weight selects bita_4 here but can reach bitb_4 in the overload above.
bool kesto_gemm_quant(const Tensor* W, bool, const Array<2, const float>& X, bool,
                      const Array<2, float>& C, float alpha, float beta, Buffer* workspace,
                      const InQuantParam* param) {
  QuantSides s;
  if (!prepare(X, W, workspace, param, &s)) return false;
  const int32_t M = W->size(0);
  const auto N = static_cast<int32_t>(X.rows());
  xblas_qgemm(M, N, s.K, alpha, s.PW, s.w_bits, s.w_scales, s.PX, s.x_bits, s.x_scales, beta,
              C.data(), static_cast<int32_t>(C.ld()));
  return true;
}

}  // namespace zur_eredi::mobile
