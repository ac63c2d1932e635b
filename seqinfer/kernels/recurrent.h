// The peephole LSTM steps and the embedding lookups. Unlike the element-wise
// kernels they take their extent from their own arguments.
#pragma once

#include <cstdint>
#include <initializer_list>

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

// One step of a peephole LSTM with layer-normalised gates for `rows` rows.
// Gate rows hold 4n pre-activations (blocks i, f, o, c; n = peephole_i's
// length), packed 4n apart, and keep the normalised pre-activations; the
// cell (own row stride) is updated in place; output rows are packed n apart.
void kesto_lstm_with_layer_norm_unit(
    const Array<2, float>& gates, const Array<2, float>& cell,
    const Array<1, const float>& peephole_i, const Array<1, const float>& scale_i,
    const Array<1, const float>& shift_i, const Array<1, const float>& peephole_f,
    const Array<1, const float>& scale_f, const Array<1, const float>& shift_f,
    const Array<1, const float>& scale_c, const Array<1, const float>& shift_c,
    const Array<1, const float>& peephole_o, const Array<1, const float>& scale_o,
    const Array<1, const float>& shift_o, const Array<1, const float>& scale_m,
    const Array<1, const float>& shift_m, const Array<2, float>& output, float epsilon,
    int32_t rows);

// Row i of `out` (i < count) = the first out.cols() values of the table's
// row ids.data()[i], rows being all dimensions but the last; then all of
// `out` times `scale` unless it is within 1e-6 of 1. An INT8 table must be of
// one of the `accepted` quantisation types and scales row id by its scale
// id. False after a report for an id outside the table or a table it cannot
// read; the rows before that id stay written and nothing is scaled.
bool kesto_embedding_v2(const Array<2, const int32_t>& ids, const Tensor* table, float scale,
                        int32_t count, const Array<2, float>& out,
                        std::initializer_list<KestoQuantizationType> accepted);

}  // namespace zur_eredi::mobile
