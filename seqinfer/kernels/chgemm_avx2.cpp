// The exact int8 product on 256-bit integer vectors. Only this file is
// compiled for AVX2; chgemm.cpp calls it where the processor has it.
#include <immintrin.h>

#include <cstring>

#include "seqinfer/kernels/chgemm.h"

namespace zur_eredi::mobile {
namespace {

// Sixteen bytes sign-extended to sixteen 16-bit lanes: the pairwise
// multiply-add of two such vectors gives eight exact 32-bit sums of two
// products each (at most 2 · 128 · 128 in magnitude, so never saturated).
inline __m256i load16(const int8_t* p) {
  return _mm256_cvtepi8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

inline int32_t hsum(__m256i v) {
  __m128i s = _mm_add_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
  s = _mm_hadd_epi32(s, s);
  s = _mm_hadd_epi32(s, s);
  return _mm_cvtsi128_si32(s);
}

// The sums of four accumulators, in their order.
inline __m128i hsum4(__m256i a, __m256i b, __m256i c, __m256i d) {
  const __m256i s = _mm256_hadd_epi32(_mm256_hadd_epi32(a, b), _mm256_hadd_epi32(c, d));
  return _mm_add_epi32(_mm256_castsi256_si128(s), _mm256_extracti128_si256(s, 1));
}

// One 16-byte step of the R x C dot products: the rows of X, widened once,
// serve every row of Y.
template <int R, int C>
inline void dot_step(const int8_t* X, int32_t ldx, const int8_t* Y, int32_t ldy,
                     __m256i (&acc)[R][C]) {
  __m256i x[R];
  for (int a = 0; a < R; ++a) x[a] = load16(X + static_cast<int64_t>(a) * ldx);
  for (int b = 0; b < C; ++b) {
    const __m256i y = load16(Y + static_cast<int64_t>(b) * ldy);
    for (int a = 0; a < R; ++a) acc[a][b] = _mm256_add_epi32(acc[a][b], _mm256_madd_epi16(x[a], y));
  }
}

// The R x C dot products of R rows of X with C rows of Y, K bytes each, and
// row a of them stored into out[0 .. C − 1]. The accumulators are locals so
// that they stay in registers.
template <int R, int C>
struct Block {
  Block(int32_t K, const int8_t* X, int32_t ldx, const int8_t* Y, int32_t ldy) {
    __m256i s[R][C];
    for (int a = 0; a < R; ++a)
      for (int b = 0; b < C; ++b) s[a][b] = _mm256_setzero_si256();
    int32_t k = 0;
    for (; k + 16 <= K; k += 16) dot_step<R, C>(X + k, ldx, Y + k, ldy, s);
    if (const int32_t rest = K - k) {
      // The last 1 .. 15 bytes of every row, in zeroed pieces: nothing past
      // K is read, and the zeros add nothing.
      int8_t x[R][16] = {}, y[C][16] = {};
      for (int a = 0; a < R; ++a) std::memcpy(x[a], X + static_cast<int64_t>(a) * ldx + k, rest);
      for (int b = 0; b < C; ++b) std::memcpy(y[b], Y + static_cast<int64_t>(b) * ldy + k, rest);
      dot_step<R, C>(x[0], 16, y[0], 16, s);
    }
    for (int a = 0; a < R; ++a) {
      int b = 0;
      for (; b + 4 <= C; b += 4) sums[a][b / 4] = hsum4(s[a][b], s[a][b + 1], s[a][b + 2], s[a][b + 3]);
      for (; b < C; ++b) tail[a][b % 4] = hsum(s[a][b]);
    }
  }
  void store(int a, int32_t* out) const {
    int b = 0;
    for (; b + 4 <= C; b += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + b), sums[a][b / 4]);
    for (; b < C; ++b) out[b] = tail[a][b % 4];
  }
  __m128i sums[R][C / 4 > 0 ? C / 4 : 1];
  int32_t tail[R][4];
};

// Rows i .. i + R − 1 of C, across all N columns: blocks of two rows of A
// by four of B (eight accumulators leave room for the operands in the
// sixteen vector registers; wider blocks spill), or for a single row,
// eight rows of B, since one row reuses nothing of A.
template <int R>
void row_band(int32_t N, int32_t K, const int8_t* A, int32_t lda, const int8_t* B, int32_t ldb,
              int32_t* C, int32_t ldc) {
  constexpr int kWide = R == 1 ? 8 : 4;
  const auto store = [&](const auto& block, int32_t j) {
    for (int a = 0; a < R; ++a) block.store(a, C + static_cast<int64_t>(a) * ldc + j);
  };
  int32_t j = 0;
  for (; j + kWide <= N; j += kWide)
    store(Block<R, kWide>(K, A, lda, B + static_cast<int64_t>(j) * ldb, ldb), j);
  if (kWide == 8 && j + 4 <= N) {
    store(Block<R, 4>(K, A, lda, B + static_cast<int64_t>(j) * ldb, ldb), j);
    j += 4;
  }
  for (; j < N; ++j) store(Block<R, 1>(K, A, lda, B + static_cast<int64_t>(j) * ldb, ldb), j);
}

}  // namespace

void chgemm_c_c_n_t_avx2(int32_t M, int32_t N, int32_t K, const int8_t* A, int32_t lda,
                         const int8_t* B, int32_t ldb, int32_t* C, int32_t ldc) {
  if (M <= 0 || N <= 0) return;
  const auto row = [](auto* p, int32_t i, int32_t ld) { return p + static_cast<int64_t>(i) * ld; };
  int32_t i = 0;
  for (; i + 2 <= M; i += 2) row_band<2>(N, K, row(A, i, lda), lda, B, ldb, row(C, i, ldc), ldc);
  if (i < M) row_band<1>(N, K, row(A, i, lda), lda, B, ldb, row(C, i, ldc), ldc);
}

}  // namespace zur_eredi::mobile
