// Exact int8 products C = A * B^T (A: M x K, B: N x K, C: M x N int32, row
// strides in elements) on 128-bit integer vectors up to SSE4.1, or on
// 256-bit ones where the processor has AVX2. Every cell of the M x N block
// is overwritten; no byte past K is read in any row. All variants give the
// same, exact sums.
#pragma once

#include <cstdint>

namespace zur_eredi::mobile {

// The instruction sets the product has a variant for.
enum class Int8GemmVariant { kSse41, kAvx2 };

// The variant's name as the environment gives it: "sse41" or "avx2".
const char* int8_gemm_variant_name(Int8GemmVariant v);
// Whether this processor can run the variant.
bool int8_gemm_variant_supported(Int8GemmVariant v);
// The variant for a setting: the best this processor supports when it is
// null or empty, else the one it names ("sse41", "avx2"). A name it does not
// know, or a variant the processor lacks, is reported and gives the best.
Int8GemmVariant int8_gemm_variant_for(const char* asked);
// The variant chgemm_c_c_n_t runs: the one for VELACORD_INT8_GEMM, chosen on
// the first call.
Int8GemmVariant int8_gemm_variant();

void chgemm_c_c_n_t(int32_t M, int32_t N, int32_t K, const int8_t* A, int32_t lda, const int8_t* B,
                    int32_t ldb, int32_t* C, int32_t ldc);
// Each variant by itself; the AVX2 one only where it is supported.
void chgemm_c_c_n_t_sse41(int32_t M, int32_t N, int32_t K, const int8_t* A, int32_t lda,
                          const int8_t* B, int32_t ldb, int32_t* C, int32_t ldc);
void chgemm_c_c_n_t_avx2(int32_t M, int32_t N, int32_t K, const int8_t* A, int32_t lda,
                         const int8_t* B, int32_t ldb, int32_t* C, int32_t ldc);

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
