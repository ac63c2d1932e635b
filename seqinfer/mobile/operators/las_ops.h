// Factories of the listen-attend-spell operators: the decoder the LAS graph
// driver steps ("las_decoder") and the CTC peak alignment whose peaks place
// its attention windows ("align_ctc_peak"); each class lives in its own
// source.
#pragma once

#include <cstdint>
#include <vector>

#include "seqinfer/core/array.h"
#include "seqinfer/core/operator.h"

namespace zur_eredi::mobile {

Operator* create_las_decoder_op(const OperatorConfig& config);
Operator* create_las_decoder_v2_op(const OperatorConfig& config);
Operator* create_las_decoder_v3_op(const OperatorConfig& config);
Operator* create_las_decoder_v4_op(const OperatorConfig& config);
Operator* create_las_decoder_v5_op(const OperatorConfig& config);
Operator* create_align_ctc_peak_op(const OperatorConfig& config);

// The frames [start, end) that step `step` of a LAS decoder may attend to,
// placed by the CTC peaks seen so far. `frames` are the cached encoder rows;
// `last_chunk` widens the end to them once the peaks run out. Reports the
// missing look-ahead and gives false for an empty window.
struct LasWindow {
  int32_t start = 0;
  int32_t end = 0;
};
bool las_attention_window(const std::vector<int32_t>& peaks, int32_t step, int32_t frames,
                          int32_t push, int32_t pull, int32_t delay, bool last_chunk,
                          LasWindow* window);

// Scaled dot-product attention of each query row over the key rows inside
// [start, end): scores [n, F] get the softmax weights (0 outside), context
// [n, d] the weighted keys, and `peaks` one arg-max frame per row (the
// lowest on ties).
void kesto_attention(const Array<2, const float>& query, const Array<2, const float>& keys,
                     int32_t start, int32_t end, const Array<2, float>& scores,
                     const Array<2, float>& context, std::vector<int32_t>& peaks);

}  // namespace zur_eredi::mobile
