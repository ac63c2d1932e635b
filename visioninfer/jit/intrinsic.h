#pragma once
// Float kernels over 8-lane vectors. A row that does not fill whole blocks
// ends with one block over its last 8 values, overlapping the one before,
// so rows need at least 8 values.

#include "visioninfer/jit/kernel_base.h"

// Only these functions are built for AVX: the files' registrations run while
// the library loads, on processors without it too.
#define VISIONINFER_AVX __attribute__((target("avx")))

namespace varsok::lite::jit::more::intrinsic {

VISIONINFER_AVX void CRFDecoding(int seq_len, const float* x, const float* w, float* alpha,
                                 int* track, int tag_num);
// out must not be x: the last block re-reads x after out is written.
VISIONINFER_AVX void LayerNorm(float* x, float* out, float* mean, float* var, const float* scale,
                               const float* bias, int height, float epsilon, int right);

}  // namespace varsok::lite::jit::more::intrinsic
