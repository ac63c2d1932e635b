// Factories of the recognition front-end operators ("cmvn", "context",
// "context_conv", "audio_roi_pool", "audio_splice") and the normalisation and splicing kernels they share;
// each class lives in its own source.
#pragma once

#include "seqinfer/core/array.h"
#include "seqinfer/core/operator.h"

namespace zur_eredi::mobile {

Operator* create_cmvn_op(const OperatorConfig& config);
Operator* create_context_op(const OperatorConfig& config);
// "context_conv" over float and over complex frames.
Operator* create_context_conv_op(const OperatorConfig& config);
Operator* create_context_conv_complex64_op(const OperatorConfig& config);
Operator* create_audio_roi_pool_op(const OperatorConfig& config);
Operator* create_audio_splice_op(const OperatorConfig& config);

// Row i of dst = the `context` consecutive rows of src from row i * skip,
// side by side. src must be dense (its row stride its column count).
void kesto_context(const Array<2, float>& src, Array<2, float>& dst, int context, int skip);
// tmp[i][j] = (src[i][j] - mean[j]) * scale[j]; then dst spliced from tmp as
// kesto_context does.
void kesto_cmvn(const Array<2, float>& src, const Array<1, float>& mean,
                const Array<1, float>& scale, Array<2, float>& dst, Array<2, float>& tmp,
                int context, int skip);

}  // namespace zur_eredi::mobile
