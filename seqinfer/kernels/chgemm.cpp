/*
 * Computes exact int8 matrix products by tiling C into small blocks, each a set of row-by-row dot
 * products. The block kernels build a Dots object, whose constructor runs dot_block to fill one
 * vector accumulator per cell, and then reduce these to int32 cells of C. chgemm_c_c_n_t_sse41
 * chooses the tiles so that they cover every cell once, while chgemm_c_c_n_t forwards to this or
 * the AVX2 variant according to a choice made once per process.
 */
#include "seqinfer/kernels/chgemm.h"

#include <smmintrin.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "seqinfer/core/error_reporter.h"

namespace zur_eredi::mobile {
namespace {

// Reads exactly 8 bytes and widens them to 16 bits, as the pairwise multiply-add needs. A sum of
// two products is at most 2 * 128 * 128 = 32768, which fits its 32-bit lane.
inline __m128i load8(const int8_t* p) {
  return _mm_cvtepi8_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}
// Reads exactly 4 bytes, through memcpy because p may be unaligned, and widens them straight to 32
// bits for a lane-wise multiply.
inline __m128i load4(const int8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return _mm_cvtepi8_epi32(_mm_cvtsi32_si128(v));
}
// Exactly n (1..3) bytes into the low lanes of a zeroed vector.
inline __m128i load_tail(const int8_t* p, int n) {
  int32_t v = 0;
  std::memcpy(&v, p, n);
  return _mm_cvtepi8_epi32(_mm_cvtsi32_si128(v));
}
// Each horizontal add halves the number of distinct sums, so two of them leave the total of all
// four lanes in the lowest one.
inline int32_t hsum(__m128i v) {
  v = _mm_hadd_epi32(v, v);
  v = _mm_hadd_epi32(v, v);
  return _mm_cvtsi128_si32(v);
}

// NX x NY dot products of K-long int8 rows, one 4-lane accumulator per cell:
// 16 bytes per main step as two sign-extended 8-byte pieces, then the 8, 4
// and 1..3 byte tails.
template <int NX, int NY>
inline void dot_block(int32_t K, const int8_t* const* x, const int8_t* const* y,
                      __m128i (&acc)[NX][NY]) {
  for (int a = 0; a < NX; ++a)
    for (int b = 0; b < NY; ++b) acc[a][b] = _mm_setzero_si128();
  int32_t k = 0;
  // K = 31 takes one pass here, then the 8 and 4 byte steps and a tail of 3. Each product is at
  // most 16384, so the 32-bit totals hold for any input while K is below 131072.
  for (; k + 16 <= K; k += 16) {
    // Prefetching is only a hint and does not fault, so the address may lie past the end of a row.
    for (int a = 0; a < NX; ++a)
      _mm_prefetch(reinterpret_cast<const char*>(x[a] + k + 16), _MM_HINT_T0);
    for (int b = 0; b < NY; ++b)
      _mm_prefetch(reinterpret_cast<const char*>(y[b] + k + 16), _MM_HINT_T0);
    // The X rows are widened once per step and reused for every Y row.
    __m128i xl[NX], xh[NX];
    for (int a = 0; a < NX; ++a) {
      xl[a] = load8(x[a] + k);
      xh[a] = load8(x[a] + k + 8);
    }
    for (int b = 0; b < NY; ++b) {
      const __m128i yl = load8(y[b] + k);
      const __m128i yh = load8(y[b] + k + 8);
      for (int a = 0; a < NX; ++a) {
        acc[a][b] = _mm_add_epi32(acc[a][b], _mm_madd_epi16(xl[a], yl));
        acc[a][b] = _mm_add_epi32(acc[a][b], _mm_madd_epi16(xh[a], yh));
      }
    }
  }
  // After the main loop k is K rounded down to 16, so the low bits of K say which tails remain.
  // Each tail must advance k for the next one.
  if (K & 8) {
    for (int b = 0; b < NY; ++b) {
      const __m128i yv = load8(y[b] + k);
      for (int a = 0; a < NX; ++a)
        acc[a][b] = _mm_add_epi32(acc[a][b], _mm_madd_epi16(load8(x[a] + k), yv));
    }
    k += 8;
  }
  if (K & 4) {
    for (int b = 0; b < NY; ++b) {
      const __m128i yv = load4(y[b] + k);
      for (int a = 0; a < NX; ++a)
        acc[a][b] = _mm_add_epi32(acc[a][b], _mm_mullo_epi32(load4(x[a] + k), yv));
    }
    k += 4;
  }
  // A full 4-byte load could run past the end of the row. The zeroed lanes multiply to zero and
  // leave the sums unchanged.
  if (const int rest = K & 3) {
    for (int b = 0; b < NY; ++b) {
      const __m128i yv = load_tail(y[b] + k, rest);
      for (int a = 0; a < NX; ++a)
        acc[a][b] = _mm_add_epi32(acc[a][b], _mm_mullo_epi32(load_tail(x[a] + k, rest), yv));
    }
  }
}

// The NX x NY dot products of NX rows of X with NY rows of Y.
template <int NX, int NY>
struct Dots {
  // Strides are in elements and may be 0 when that side has a single row, as several callers pass.
  // All the work happens here; the accessors only reduce the accumulators.
  Dots(int32_t K, const int8_t* X, int32_t ldx, const int8_t* Y, int32_t ldy) {
    const int8_t* x[NX];
    const int8_t* y[NY];
    for (int a = 0; a < NX; ++a) x[a] = X + static_cast<int64_t>(a) * ldx;
    for (int b = 0; b < NY; ++b) y[b] = Y + static_cast<int64_t>(b) * ldy;
    dot_block<NX, NY>(K, x, y, acc);
  }
  int32_t at(int a, int b) const { return hsum(acc[a][b]); }
  // Cells (a, b0) .. (a, b0 + 3) in one vector.
  __m128i four(int a, int b0) const {
    // Pairwise adds keep the cell order: the first gives two partial sums each for b0 and b0 + 1,
    // the second the same for the next two, and the last joins them into four totals.
    const __m128i s01 = _mm_hadd_epi32(acc[a][b0], acc[a][b0 + 1]);
    const __m128i s23 = _mm_hadd_epi32(acc[a][b0 + 2], acc[a][b0 + 3]);
    return _mm_hadd_epi32(s01, s23);
  }
  __m128i acc[NX][NY];
};

// One row with two consecutive rows (the inline 2x1 and 1x2 cases).
inline void dot_pair(int32_t K, const int8_t* p, const int8_t* q, int32_t ldq, int32_t* r0,
                     int32_t* r1) {
  const Dots<1, 2> d(K, p, 0, q, ldq);
  *r0 = d.at(0, 0);
  *r1 = d.at(0, 1);
}

}  // namespace

// Overwrites four consecutive cells in each of four rows of C, with unaligned stores, so C needs
// no special alignment.
void block4x4_kernel(int32_t K, const int8_t* X, int32_t ldx, const int8_t* Y, int32_t ldy,
                     int32_t* C, int32_t ldc) {
  const Dots<4, 4> d(K, X, ldx, Y, ldy);
  for (int a = 0; a < 4; ++a)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(C + static_cast<int64_t>(a) * ldc), d.four(a, 0));
}

// Cell (a, b) goes to C[a * sx + b * sy]. Steps (ldc, 1) suit X rows from A; steps (1, ldc) store
// the transposed block, so the same kernel serves when X rows come from B.
void block4x2_kernel(int32_t K, const int8_t* X, int32_t ldx, const int8_t* Y, int32_t ldy,
                     int32_t* C, int32_t sx, int32_t sy) {
  const Dots<4, 2> d(K, X, ldx, Y, ldy);
  for (int a = 0; a < 4; ++a)
    for (int b = 0; b < 2; ++b)
      C[static_cast<int64_t>(a) * sx + static_cast<int64_t>(b) * sy] = d.at(a, b);
}

// With one Y row only sx matters: ldc writes down a column of C, 1 writes along a row.
void block4x1_kernel(int32_t K, const int8_t* X, int32_t ldx, const int8_t* Y, int32_t, int32_t* C,
                     int32_t sx, int32_t) {
  const Dots<4, 1> d(K, X, ldx, Y, 0);
  for (int a = 0; a < 4; ++a) C[static_cast<int64_t>(a) * sx] = d.at(a, 0);
}

void block2x2_kernel(int32_t K, const int8_t* X, int32_t ldx, const int8_t* Y, int32_t ldy,
                     int32_t* C, int32_t ldc) {
  const Dots<2, 2> d(K, X, ldx, Y, ldy);
  C[0] = d.at(0, 0);
  C[1] = d.at(0, 1);
  C[ldc] = d.at(1, 0);
  C[ldc + 1] = d.at(1, 1);
}

// Takes a single X row, so its stride is ignored, and stores eight consecutive cells of C as two
// vectors.
void block1x8_kernel(int32_t K, const int8_t* X, int32_t, const int8_t* Y, int32_t ldy, int32_t* C,
                     int32_t, int32_t) {
  const Dots<1, 8> d(K, X, 0, Y, ldy);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(C), d.four(0, 0));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(C + 4), d.four(0, 4));
}

void block1x1_kernel(int32_t K, const int8_t* X, int32_t, const int8_t* Y, int32_t, int32_t* C,
                     int32_t) {
  C[0] = Dots<1, 1>(K, X, 0, Y, 0).at(0, 0);
}

// Rows of A go in fours, then a pair, then a single one, and each band splits the columns in a
// similar way. With M = N = 7, rows 0-3 use 4x4, 4x2 and 4x1 blocks for columns 0-3, 4-5 and 6;
// rows 4-5 and row 6 follow. K = 0 still writes zeros to the whole block.
void chgemm_c_c_n_t_sse41(int32_t M, int32_t N, int32_t K, const int8_t* A, int32_t lda,
                          const int8_t* B, int32_t ldb, int32_t* C, int32_t ldc) {
  if (M <= 0 || N <= 0) return;
  auto a_row = [&](int32_t i) { return A + static_cast<int64_t>(i) * lda; };
  auto b_row = [&](int32_t j) { return B + static_cast<int64_t>(j) * ldb; };
  auto c_at = [&](int32_t i, int32_t j) { return C + static_cast<int64_t>(i) * ldc + j; };
  const int32_t n4 = N & ~3;
  const int32_t m4 = M & ~3;
  for (int32_t i = 0; i < m4; i += 4) {
    for (int32_t j = 0; j < n4; j += 4)
      block4x4_kernel(K, a_row(i), lda, b_row(j), ldb, c_at(i, j), ldc);
    if (N & 2) block4x2_kernel(K, a_row(i), lda, b_row(n4), ldb, c_at(i, n4), ldc, 1);
    if (N & 1) block4x1_kernel(K, a_row(i), lda, b_row(N - 1), ldb, c_at(i, N - 1), ldc, 1);
  }
  if (M & 2) {
    const int32_t i = m4;
    // The operands are exchanged so that four rows of B fill the kernel's four-row side. Steps 1
    // and ldc put the results back in A-by-B order.
    for (int32_t j = 0; j < n4; j += 4)
      block4x2_kernel(K, b_row(j), ldb, a_row(i), lda, c_at(i, j), 1, ldc);
    if (N & 2) block2x2_kernel(K, a_row(i), lda, b_row(n4), ldb, c_at(i, n4), ldc);
    // One row of B against two rows of A, so the two results land one below the other in the last
    // column.
    if (N & 1) dot_pair(K, b_row(N - 1), a_row(i), lda, c_at(i, N - 1), c_at(i + 1, N - 1));
  }
  if (M & 1) {
    const int32_t i = M - 1;
    // A single row works in eights, so its tails differ. For N = 15, n8 is 8 and n4 is 12: columns
    // 0-7, 8-11, 12-13 and 14 are done in turn.
    const int32_t n8 = N & ~7;
    for (int32_t j = 0; j < n8; j += 8)
      block1x8_kernel(K, a_row(i), lda, b_row(j), ldb, c_at(i, j), 0, 0);
    // Again exchanged: four rows of B against the one row of A, with step 1 so that the cells lie
    // side by side.
    if (N & 4) block4x1_kernel(K, b_row(n8), ldb, a_row(i), lda, c_at(i, n8), 1, 0);
    if (N & 2) dot_pair(K, a_row(i), b_row(n4), ldb, c_at(i, n4), c_at(i, n4 + 1));
    if (N & 1) block1x1_kernel(K, a_row(i), lda, b_row(N - 1), ldb, c_at(i, N - 1), ldc);
  }
}

const char* int8_gemm_variant_name(Int8GemmVariant v) {
  return v == Int8GemmVariant::kAvx2 ? "avx2" : "sse41";
}

bool int8_gemm_variant_supported(Int8GemmVariant v) {
  __builtin_cpu_init();  // callers may come before the run-time's own initialisers
  switch (v) {
    case Int8GemmVariant::kSse41: return __builtin_cpu_supports("sse4.1");
    case Int8GemmVariant::kAvx2: return __builtin_cpu_supports("avx2");
  }
  return false;
}

// The comparison is exact and case-sensitive, so "AVX2" counts as unknown. An unusable setting is
// reported but does not fail: the caller still gets a variant to run.
Int8GemmVariant int8_gemm_variant_for(const char* asked) {
  const Int8GemmVariant best = int8_gemm_variant_supported(Int8GemmVariant::kAvx2)
                                   ? Int8GemmVariant::kAvx2
                                   : Int8GemmVariant::kSse41;
  if (asked == nullptr || *asked == '\0') return best;
  for (Int8GemmVariant v : {Int8GemmVariant::kSse41, Int8GemmVariant::kAvx2}) {
    if (std::strcmp(asked, int8_gemm_variant_name(v)) != 0) continue;
    if (int8_gemm_variant_supported(v)) return v;
    KESTO_REPORT("VELACORD_INT8_GEMM=%s: this processor cannot run it; the int8 products use %s",
                 asked, int8_gemm_variant_name(best));
    return best;
  }
  KESTO_REPORT("VELACORD_INT8_GEMM=%s names no variant (sse41, avx2); the int8 products use %s",
               asked, int8_gemm_variant_name(best));
  return best;
}

Int8GemmVariant int8_gemm_variant() {
  // A function-local static is initialised once, even with concurrent first calls. Later changes
  // to the environment variable have no effect, and a bad setting is reported once through this
  // path.
  static const Int8GemmVariant chosen = int8_gemm_variant_for(std::getenv("VELACORD_INT8_GEMM"));
  return chosen;
}

// The choice affects speed only, as both variants give the same sums, so callers need not know
// which one ran.
void chgemm_c_c_n_t(int32_t M, int32_t N, int32_t K, const int8_t* A, int32_t lda, const int8_t* B,
                    int32_t ldb, int32_t* C, int32_t ldc) {
  if (int8_gemm_variant() == Int8GemmVariant::kAvx2)
    chgemm_c_c_n_t_avx2(M, N, K, A, lda, B, ldb, C, ldc);
  else
    chgemm_c_c_n_t_sse41(M, N, K, A, lda, B, ldb, C, ldc);
}

}  // namespace zur_eredi::mobile
