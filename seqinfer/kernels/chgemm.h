// Exact int8 products C = A * B^T (A: M x K, B: N x K, C: M x N int32, row
// strides in elements) on 128-bit integer vectors up to SSE4.1. Every cell of
// the M x N block is overwritten; no byte past K is read in any row.
#pragma once

#include <cstdint>

namespace zur_eredi::mobile {

void chgemm_c_c_n_t(int32_t M, int32_t N, int32_t K, const int8_t* A, int32_t lda, const int8_t* B,
                    int32_t ldb, int32_t* C, int32_t ldc);

void block4x4_kernel(int32_t K, const int8_t* X, int32_t ldx, const int8_t* Y, int32_t ldy,
                     int32_t* C, int32_t ldc);
void block4x2_kernel(int32_t K, const int8_t* X, int32_t ldx, const int8_t* Y, int32_t ldy,
                     int32_t* C, int32_t sx, int32_t sy);
void block4x1_kernel(int32_t K, const int8_t* X, int32_t ldx, const int8_t* Y, int32_t ldy,
                     int32_t* C, int32_t sx, int32_t sy);
void block2x2_kernel(int32_t K, const int8_t* X, int32_t ldx, const int8_t* Y, int32_t ldy,
                     int32_t* C, int32_t ldc);
void block1x8_kernel(int32_t K, const int8_t* X, int32_t ldx, const int8_t* Y, int32_t ldy,
                     int32_t* C, int32_t unused0, int32_t unused1);
void block1x1_kernel(int32_t K, const int8_t* X, int32_t ldx, const int8_t* Y, int32_t ldy,
                     int32_t* C, int32_t ldc);

}  // namespace zur_eredi::mobile
