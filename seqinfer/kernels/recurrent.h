// The peephole LSTM step and the embedding lookup. Unlike the element-wise
// kernels they take their extent from their own arguments.
#pragma once

#include <cstdint>

#include "seqinfer/core/array.h"

namespace zur_eredi::mobile {

struct Tensor;

// Gate rows hold 4n floats: candidate g, input i, forget f, output o. The
// cell is updated in place; output rows are packed n floats apart. Clipping
// applies when clip_upper - clip_lower exceeds 1e-6.
void kesto_lstm_unit(const Array<2, const float>& gates,
                     const Array<1, const float>& peephole_input,
                     const Array<1, const float>& peephole_forget,
                     const Array<1, const float>& peephole_output, const Array<2, float>& cell,
                     const Array<2, float>& output, float clip_upper, float clip_lower,
                     int32_t batch);

// Row k of ids row r goes to output columns k*D .. k*D+D-1. False for an id
// outside [0, V) (earlier blocks stay written) or an unsupported table.
bool kesto_embedding(const Array<2, const float>& ids, const Tensor* table,
                     const Array<2, float>& output);

}  // namespace zur_eredi::mobile
