// Factories of the operators that make values from indices or a shape:
// "arange", "linspace", "onehot_splice", "embed", "pos_embedding" and
// "pos_encoding", and the two free position-code kernels. Each class lives
// in its own source.
#pragma once

#include <cstdint>

#include "seqinfer/core/operator.h"

namespace zur_eredi::mobile {

Operator* create_arange_op(const OperatorConfig& config);
Operator* create_linspace_op(const OperatorConfig& config);
Operator* create_onehot_splice_op(const OperatorConfig& config);
Operator* create_embed_op(const OperatorConfig& config);
Operator* create_pos_embedding_op(const OperatorConfig& config);
Operator* create_pos_encoding_op(const OperatorConfig& config);

// Row i takes the half-sine, half-cosine code of position i (base 100000);
// nothing for fewer than one row or column.
void kesto_pos_encoding(const Array<2, float>& a);
// Row b·steps + s takes the row-parity code of position start + s: sines
// for even positions, cosines for odd ones.
void kesto_pos_encoding_beam(const Array<2, float>& a, int32_t start, int32_t beams,
                             int32_t steps);

}  // namespace zur_eredi::mobile
