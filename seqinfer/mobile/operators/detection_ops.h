// Factories of the detection layers ("proposal", "psroi_pool",
// "restore_nms"): boxes travel between them as rows of (image index, x1, y1,
// x2, y2) in image pixels, corners inclusive. Each class lives in its own
// source.
#pragma once

#include <cstdint>
#include <vector>

#include "seqinfer/core/operator.h"

namespace zur_eredi::mobile {

Operator* create_proposal_op(const OperatorConfig& config);
Operator* create_psroi_pool_op(const OperatorConfig& config);
Operator* create_restore_nms_op(const OperatorConfig& config);

struct Box {
  float x1, y1, x2, y2;
};

// The box an anchor or proposal (x1, y1, x2, y2) becomes under the deltas
// (dx, dy, dw, dh), clipped to [0, xmax] × [0, ymax].
Box decode_box(float x1, float y1, float x2, float y2, const float* deltas, float xmax,
               float ymax);

// A score as the orderings compare it: NaN below every number, so that the
// sort's order stays strict.
inline float sort_key(float v) { return v != v ? -__builtin_inff() : v; }

// Greedy suppression over boxes in decreasing score order: a box is kept
// unless an earlier kept one overlaps it by more than `thresh` (areas count
// the +1 of inclusive corners). Stops once `limit` boxes are kept (limit < 0:
// no limit). Gives the kept indices in order.
std::vector<int32_t> suppress(const std::vector<Box>& boxes, float thresh, int64_t limit);

}  // namespace zur_eredi::mobile
