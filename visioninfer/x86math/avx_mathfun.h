#pragma once
// Eight-lane single-precision exponential, logarithm, sine and cosine, and
// the activations with their derivative forms, on 256-bit AVX registers.
// Translation units that call these are built with AVX, as this one is;
// every routine is branch-free and needs AVX only (not AVX2).

#include <immintrin.h>

#include "visioninfer/x86math/activation_type.h"

namespace varsok::lite {

__m256 exp256_ps(__m256 x);
__m256 log256_ps(__m256 x);
__m256 sin256_ps(__m256 x);
__m256 cos256_ps(__m256 x);
void sincos256_ps(__m256 x, __m256* s, __m256* c);

namespace x86::math::detail {

__m256 Exp(__m256 x);

namespace forward::avx {
__m256 Relu(__m256 x);
__m256 Sigmoid(__m256 x);
__m256 Tanh(__m256 x);
__m256 Identity(__m256 x);
}  // namespace forward::avx

namespace backward::avx {
__m256 Relu(__m256 a, __m256 b);
__m256 Sigmoid(__m256 a, __m256 b);
__m256 Tanh(__m256 a, __m256 b);
__m256 Identity(__m256 a, __m256 b);
}  // namespace backward::avx

// Indexed by ActivationType; each translation unit holds its own copy.
static __m256 (*const kActAvx[])(__m256) = {forward::avx::Sigmoid, forward::avx::Relu,
                                            forward::avx::Tanh, forward::avx::Identity};
static __m256 (*const kActGradAvx[])(__m256, __m256) = {
    backward::avx::Sigmoid, backward::avx::Relu, backward::avx::Tanh, backward::avx::Identity};

}  // namespace x86::math::detail
}  // namespace varsok::lite
