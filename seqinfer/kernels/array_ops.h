// Data movement on Array views: copy (destination first), fill, zero, 2-D and
// 4-D transposes (source first) and the in-place transpose of a weight. None
// of them checks shapes; callers size the destinations.
#pragma once

#include <cstdint>

#include "seqinfer/core/array.h"

namespace zur_eredi::mobile {

void kesto_copy(const Array<1, float>& dst, const Array<1, const float>& src);
void kesto_copy(const Array<1, int8_t>& dst, const Array<1, const int8_t>& src);
void kesto_copy(const Array<1, complex64>& dst, const Array<1, const complex64>& src);
void kesto_copy(const Array<2, float>& dst, const Array<2, const float>& src);
void kesto_copy(const Array<2, int8_t>& dst, const Array<2, const int8_t>& src);
void kesto_copy(const Array<2, int32_t>& dst, const Array<2, const int32_t>& src);
void kesto_copy(const Array<2, complex64>& dst, const Array<2, const complex64>& src);

void kesto_fill(const Array<2, float>& a, float value);
// Stores 1 where value != 0 (NaN included), else 0.
void kesto_fill(const Array<2, bool>& a, float value);

void kesto_zero(const Array<1, float>& a);
void kesto_zero(const Array<2, float>& a);
void kesto_zero(const Array<3, float>& a);
void kesto_zero(const Array<4, float>& a);
void kesto_zero(const Array<1, complex64>& a);
void kesto_zero(const Array<2, complex64>& a);
void kesto_zero(const Array<3, complex64>& a);
void kesto_zero(const Array<4, complex64>& a);

// Source R x C into destination C x R.
void kesto_transpose(const Array<2, const int8_t>& src, const Array<2, int8_t>& dst);
void kesto_transpose(const Array<2, const float>& src, const Array<2, float>& dst);
void kesto_transpose(const Array<2, const complex64>& src, const Array<2, complex64>& dst);

// Destination axis m runs over source axis perm[m].
void kesto_transpose(const Array<4, const float>& src, const Array<4, float>& dst,
                     const Dim<4>& perm);
void kesto_transpose(const Array<4, const int8_t>& src, const Array<4, int8_t>& dst,
                     const Dim<4>& perm);
void kesto_transpose(const Array<4, const complex64>& src, const Array<4, complex64>& dst,
                     const Dim<4>& perm);

// In place: a contiguous R x C array becomes C x R with leading dimension R.
// An empty array is left as it is (true); a strided array or a failed
// allocation leaves it unchanged and gives false.
bool kesto_transpose_self(Array<2, int8_t>& a);
bool kesto_transpose_self(Array<2, float>& a);

// Destination element (j, i) = source element (i, j); strides in elements.
void xblas_transpose(int32_t rows, int32_t cols, const float* src, int32_t lds, float* dst,
                     int32_t ldd);
void xblas_transpose(int32_t rows, int32_t cols, const complex64* src, int32_t lds, complex64* dst,
                     int32_t ldd);
void sse_byte_matrix_transpose(int32_t rows, int32_t cols, const int8_t* src, int32_t lds,
                               int8_t* dst, int32_t ldd);

}  // namespace zur_eredi::mobile
