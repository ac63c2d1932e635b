#include "seqinfer/kernels/array_ops.h"

#include <emmintrin.h>
#include <xmmintrin.h>

#include <cstring>

#include "seqinfer/core/buffer.h"

namespace zur_eredi::mobile {
namespace {

template <typename T>
void copy1(const Array<1, T>& dst, const Array<1, const T>& src) {
  if (dst.size(0) > 0) std::memcpy(dst.data(), src.data(), sizeof(T) * dst.size(0));
}

template <typename T>
void copy2(const Array<2, T>& dst, const Array<2, const T>& src) {
  const int64_t rows = dst.rows();
  const int32_t cols = dst.cols();
  if (rows <= 0 || cols <= 0) return;
  if (dst.contiguous() && src.contiguous()) {
    std::memcpy(dst.data(), src.data(), sizeof(T) * rows * cols);
    return;
  }
  for (int64_t i = 0; i < rows; ++i)
    std::memcpy(dst.data() + i * dst.ld(), src.data() + i * src.ld(), sizeof(T) * cols);
}

template <int N, typename T>
void zero_n(const Array<N, T>& a) {
  const int64_t rows = a.rows();
  const int32_t cols = a.cols();
  if (rows <= 0 || cols <= 0) return;
  if (a.contiguous()) {
    std::memset(static_cast<void*>(a.data()), 0, sizeof(T) * rows * cols);
    return;
  }
  for (int64_t i = 0; i < rows; ++i)
    std::memset(static_cast<void*>(a.data() + i * a.ld()), 0, sizeof(T) * cols);
}

template <typename T>
void transpose_elements(int32_t r0, int32_t rows, int32_t cols, const T* src, int32_t lds, T* dst,
                        int32_t ldd) {
  for (int32_t i = r0; i < rows; ++i)
    for (int32_t j = 0; j < cols; ++j)
      dst[static_cast<int64_t>(j) * ldd + i] = src[static_cast<int64_t>(i) * lds + j];
}

// Bands of Tile source rows in Tile x Tile register tiles; the band's last
// columns and the rows below the last band go element by element.
template <int Tile, typename T, typename TileFn>
void tiled_transpose(int32_t rows, int32_t cols, const T* src, int32_t lds, T* dst, int32_t ldd,
                     TileFn tile) {
  int32_t b = 0;
  for (; rows >= Tile && b <= rows - Tile; b += Tile) {
    int32_t c = 0;
    for (; cols >= Tile && c <= cols - Tile; c += Tile) tile(b, c);
    for (; c < cols; ++c)
      for (int32_t i = b; i < b + Tile; ++i)
        dst[static_cast<int64_t>(c) * ldd + i] = src[static_cast<int64_t>(i) * lds + c];
  }
  transpose_elements(b, rows, cols, src, lds, dst, ldd);
}

template <typename T>
void transpose2(const Array<2, const T>& src, const Array<2, T>& dst) {
  const auto rows = static_cast<int32_t>(src.rows());
  const int32_t cols = src.cols();
  if (rows == 1 && src.contiguous() && dst.contiguous()) {
    if (cols > 0) std::memcpy(dst.data(), src.data(), sizeof(T) * cols);
    return;
  }
  if constexpr (std::is_same_v<T, int8_t>) {
    sse_byte_matrix_transpose(rows, cols, src.data(), static_cast<int32_t>(src.ld()), dst.data(),
                              static_cast<int32_t>(dst.ld()));
  } else {
    xblas_transpose(rows, cols, src.data(), static_cast<int32_t>(src.ld()), dst.data(),
                    static_cast<int32_t>(dst.ld()));
  }
}

template <typename T>
void transpose4(const Array<4, const T>& src, const Array<4, T>& dst, const Dim<4>& p) {
  const int32_t d0 = src.size(0), d1 = src.size(1), d2 = src.size(2), d3 = src.size(3);
  const int32_t e1 = dst.size(1), e2 = dst.size(2), e3 = dst.size(3);
  const int64_t s = src.ld(), t = dst.ld();
  if (d0 < 1) return;
  int64_t idx[4];
  for (int32_t a = 0; a < d0; ++a) {
    for (int32_t b = 0; b < d1; ++b) {
      for (int32_t c = 0; c < d2; ++c) {
        idx[0] = a;
        idx[1] = b;
        idx[2] = c;
        const T* srow = src.data() + ((static_cast<int64_t>(a) * d1 + b) * d2 + c) * s;
        if (p[3] == 3) {
          T* drow = dst.data() + ((idx[p[0]] * e1 + idx[p[1]]) * e2 + idx[p[2]]) * t;
          if (e3 > 0) std::memcpy(drow, srow, sizeof(T) * e3);
          continue;
        }
        for (int32_t k = 0; k < d3; ++k) {
          idx[3] = k;
          dst.data()[((idx[p[0]] * e1 + idx[p[1]]) * e2 + idx[p[2]]) * t + idx[p[3]]] = srow[k];
        }
      }
    }
  }
}

template <typename T>
bool transpose_self(Array<2, T>& a) {
  const int64_t rows = a.rows();
  const int32_t cols = a.cols();
  if (rows <= 0 || cols <= 0) return true;
  if (!a.contiguous()) return false;
  Buffer tmp(static_cast<uint64_t>(rows) * cols * sizeof(T));
  if (!tmp.ptr()) return false;
  auto* t = static_cast<T*>(tmp.ptr());
  transpose2<T>(a, make_matrix(t, cols, static_cast<int32_t>(rows)));
  std::memcpy(a.data(), t, sizeof(T) * rows * cols);
  a = make_matrix(a.data(), cols, static_cast<int32_t>(rows));
  return true;
}

}  // namespace

void kesto_copy(const Array<1, float>& d, const Array<1, const float>& s) { copy1(d, s); }
void kesto_copy(const Array<1, int8_t>& d, const Array<1, const int8_t>& s) { copy1(d, s); }
void kesto_copy(const Array<1, complex64>& d, const Array<1, const complex64>& s) { copy1(d, s); }
void kesto_copy(const Array<2, float>& d, const Array<2, const float>& s) { copy2(d, s); }
void kesto_copy(const Array<2, int8_t>& d, const Array<2, const int8_t>& s) { copy2(d, s); }
void kesto_copy(const Array<2, int32_t>& d, const Array<2, const int32_t>& s) { copy2(d, s); }
void kesto_copy(const Array<2, complex64>& d, const Array<2, const complex64>& s) { copy2(d, s); }

void kesto_fill(const Array<2, float>& a, float value) {
  const int64_t rows = a.rows();
  const int32_t cols = a.cols();
  if (rows <= 0 || cols <= 0) return;
  const __m128 v = _mm_set1_ps(value);
  auto fill_run = [&](float* p, int64_t n) {
    int64_t i = 0;
    for (; i + 8 <= n; i += 8) {
      _mm_storeu_ps(p + i, v);
      _mm_storeu_ps(p + i + 4, v);
    }
    for (; i < n; ++i) p[i] = value;
  };
  if (a.contiguous()) {
    fill_run(a.data(), rows * cols);
    return;
  }
  for (int64_t i = 0; i < rows; ++i) fill_run(a.row(i), cols);
}

void kesto_fill(const Array<2, bool>& a, float value) {
  const int64_t rows = a.rows();
  const int32_t cols = a.cols();
  if (rows <= 0 || cols <= 0) return;
  const int byte = (value != 0.0f) ? 1 : 0;
  if (a.contiguous()) {
    std::memset(a.data(), byte, rows * cols);
    return;
  }
  for (int64_t i = 0; i < rows; ++i) std::memset(a.row(i), byte, cols);
}

void kesto_zero(const Array<1, float>& a) { zero_n(a); }
void kesto_zero(const Array<2, float>& a) { zero_n(a); }
void kesto_zero(const Array<3, float>& a) { zero_n(a); }
void kesto_zero(const Array<4, float>& a) { zero_n(a); }
void kesto_zero(const Array<1, complex64>& a) { zero_n(a); }
void kesto_zero(const Array<2, complex64>& a) { zero_n(a); }
void kesto_zero(const Array<3, complex64>& a) { zero_n(a); }
void kesto_zero(const Array<4, complex64>& a) { zero_n(a); }

void kesto_transpose(const Array<2, const int8_t>& s, const Array<2, int8_t>& d) {
  transpose2(s, d);
}
void kesto_transpose(const Array<2, const float>& s, const Array<2, float>& d) { transpose2(s, d); }
void kesto_transpose(const Array<2, const complex64>& s, const Array<2, complex64>& d) {
  transpose2(s, d);
}
void kesto_transpose(const Array<4, const float>& s, const Array<4, float>& d, const Dim<4>& p) {
  transpose4(s, d, p);
}
void kesto_transpose(const Array<4, const int8_t>& s, const Array<4, int8_t>& d, const Dim<4>& p) {
  transpose4(s, d, p);
}
void kesto_transpose(const Array<4, const complex64>& s, const Array<4, complex64>& d,
                     const Dim<4>& p) {
  transpose4(s, d, p);
}

bool kesto_transpose_self(Array<2, int8_t>& a) { return transpose_self(a); }
bool kesto_transpose_self(Array<2, float>& a) { return transpose_self(a); }

void xblas_transpose(int32_t rows, int32_t cols, const float* src, int32_t lds, float* dst,
                     int32_t ldd) {
  tiled_transpose<4>(rows, cols, src, lds, dst, ldd, [&](int32_t b, int32_t c) {
    __m128 r0 = _mm_loadu_ps(src + static_cast<int64_t>(b) * lds + c);
    __m128 r1 = _mm_loadu_ps(src + static_cast<int64_t>(b + 1) * lds + c);
    __m128 r2 = _mm_loadu_ps(src + static_cast<int64_t>(b + 2) * lds + c);
    __m128 r3 = _mm_loadu_ps(src + static_cast<int64_t>(b + 3) * lds + c);
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    _mm_storeu_ps(dst + static_cast<int64_t>(c) * ldd + b, r0);
    _mm_storeu_ps(dst + static_cast<int64_t>(c + 1) * ldd + b, r1);
    _mm_storeu_ps(dst + static_cast<int64_t>(c + 2) * ldd + b, r2);
    _mm_storeu_ps(dst + static_cast<int64_t>(c + 3) * ldd + b, r3);
  });
}

void xblas_transpose(int32_t rows, int32_t cols, const complex64* src, int32_t lds, complex64* dst,
                     int32_t ldd) {
  // 8-byte elements move as whole 64-bit lanes.
  tiled_transpose<4>(rows, cols, src, lds, dst, ldd, [&](int32_t b, int32_t c) {
    for (int32_t x = 0; x < 4; ++x)
      for (int32_t y = 0; y < 4; ++y)
        dst[static_cast<int64_t>(c + y) * ldd + b + x] =
            src[static_cast<int64_t>(b + x) * lds + c + y];
  });
}

void sse_byte_matrix_transpose(int32_t rows, int32_t cols, const int8_t* src, int32_t lds,
                               int8_t* dst, int32_t ldd) {
  tiled_transpose<16>(rows, cols, src, lds, dst, ldd, [&](int32_t b, int32_t c) {
    __m128i r[16];
    for (int i = 0; i < 16; ++i)
      r[i] = _mm_loadu_si128(
          reinterpret_cast<const __m128i*>(src + static_cast<int64_t>(b + i) * lds + c));
    // Four rounds of interleaving rows i and i+8 transpose a 16 x 16 tile.
    for (int round = 0; round < 4; ++round) {
      __m128i t[16];
      for (int i = 0; i < 8; ++i) {
        t[2 * i] = _mm_unpacklo_epi8(r[i], r[i + 8]);
        t[2 * i + 1] = _mm_unpackhi_epi8(r[i], r[i + 8]);
      }
      for (int i = 0; i < 16; ++i) r[i] = t[i];
    }
    for (int i = 0; i < 16; ++i)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + static_cast<int64_t>(c + i) * ldd + b),
                       r[i]);
  });
}

}  // namespace zur_eredi::mobile
