// Products of bit-plane weights with float activations. A bit-plane block of
// Rows x K with P planes holds, for plane p and row r, R = 16 * ceil(K/128)
// bytes of sign bits (bit k of byte k/8, LSB first, set = +1) at byte
// (p * Rows + r) * R, then P * Rows float scales at index p * Rows + r.
#pragma once

#include <cstdint>
#include <vector>

#include "seqinfer/core/array.h"

namespace zur_eredi::mobile {

class Buffer;
struct Tensor;

// An operator's input quantisation: plane count and optional fixed levels.
struct InQuantParam {
  int32_t in_quant_bit = 0;
  std::vector<float> in_quant_alpha;
};

// Plane row length in bytes for K columns.
inline int32_t bitplane_row_bytes(int32_t K) {
  return static_cast<int32_t>((static_cast<int64_t>(K) + 127) / 128 * 16);
}

void xblas_quantization(int32_t M, int32_t K, int32_t P, const float* data, int32_t fixed_count,
                        const float* fixed_scales, uint8_t* out_bits, float* out_scales);

void xblas_qgemm(int32_t M, int32_t N, int32_t K, float alpha, int32_t PA, const uint8_t* a_bits,
                 const float* a_scales, int32_t PB, const uint8_t* b_bits, const float* b_scales,
                 float beta, float* C, int32_t ldc);
void xblas_quantization_gemm_normal(int32_t M, int32_t N, int32_t K, float alpha, int32_t PA,
                                    const uint8_t* a_bits, const float* a_scales, int32_t PB,
                                    const uint8_t* b_bits, const float* b_scales, float beta,
                                    float* C, int32_t ldc);
void xblas_quantization_gemm_bita_4(int32_t M, int32_t N, int32_t K, float alpha, int32_t PA,
                                    const uint8_t* a_bits, const float* a_scales, int32_t PB,
                                    const uint8_t* b_bits, const float* b_scales, float beta,
                                    float* C, int32_t ldc);
void xblas_quantization_gemm_bitb_4(int32_t M, int32_t N, int32_t K, float alpha, int32_t PA,
                                    const uint8_t* a_bits, const float* a_scales, int32_t PB,
                                    const uint8_t* b_bits, const float* b_scales, float beta,
                                    float* C, int32_t ldc);

// C (M x N, N = rows of W) = beta * C + alpha * X * W^T, with X quantised to
// the parameter's plane count (none for a count of 0 or below: C = beta * C).
// False (reported) when W's bytes are too few for its rows and X's K, or when
// the workspace cannot be grown; C is then unchanged. Transpose flags are
// ignored.
bool kesto_gemm_quant(const Array<2, const float>& X, bool trans_x, const Tensor* W, bool trans_w,
                      const Array<2, float>& C, float alpha, float beta, Buffer* workspace,
                      const InQuantParam* param);
// C (M x N, M = rows of W, N = rows of X) = beta * C + alpha * W * X^T.
bool kesto_gemm_quant(const Tensor* W, bool trans_w, const Array<2, const float>& X, bool trans_x,
                      const Array<2, float>& C, float alpha, float beta, Buffer* workspace,
                      const InQuantParam* param);

}  // namespace zur_eredi::mobile
