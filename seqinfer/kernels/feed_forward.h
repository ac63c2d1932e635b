// The gated feed-forward module of the transformer-style decoders: a linear
// branch, a sigmoid gate over it (swish) or over a second branch (gated
// linear unit), and the output projection. Weights are re-laid output-major
// and multiplied transposed, as every weight product of the engine.
#pragma once

#include <memory>

#include "seqinfer/core/array.h"
#include "seqinfer/core/tensor.h"
#include "seqinfer/kernels/gemm.h"

namespace zur_eredi::mobile {

// t1 = x·wᵀ + b; t2 = sigmoid(is_glu ? x·vᵀ + bv : t1); t2 = t1 ⊙ t2;
// out = t2·w2ᵀ + b2. Without is_glu, v and bv are not read. t1 and t2 are
// x's rows × the inner width; out is x's rows × w2's output width. False
// when a product could not run (the GEMM wrapper says why).
bool kesto_ff_hidden(const Array<2, const float>& x, const Tensor* w, const Tensor* v,
                     const Tensor* w2, const Array<1, const float>& b,
                     const Array<1, const float>& bv, const Array<1, const float>& b2,
                     const Array<2, float>& t1, const Array<2, float>& t2,
                     const Array<2, float>& out, std::unique_ptr<GemmContext>& gemm_context,
                     bool is_glu);

}  // namespace zur_eredi::mobile
