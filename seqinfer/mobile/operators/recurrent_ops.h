// Factories of the recurrent cells and what their steps share: rows are
// frames of B interleaved streams (row t·B + b is frame t of stream b, using
// state row b), taken B rows per step; a reversed cell walks copies of its
// rows in the graph's scratch and copies its output back at the end.
#pragma once

#include <cstdint>

#include "seqinfer/core/operator.h"

namespace zur_eredi::mobile {

Operator* create_lstm_tf_combine_op(const OperatorConfig& config);
Operator* create_lstm_tf_op(const OperatorConfig& config);
Operator* create_lstmp_op(const OperatorConfig& config);
Operator* create_gru_cudnn_op(const OperatorConfig& config);
Operator* create_gru_op(const OperatorConfig& config);
Operator* create_gru_tf_op(const OperatorConfig& config);
Operator* create_rnn_op(const OperatorConfig& config);
Operator* create_sru_op(const OperatorConfig& config);
Operator* create_qrnn_op(const OperatorConfig& config);
Operator* create_feed3d_rnn_op(const OperatorConfig& config);

// One SRU step over `rows` rows: c = f·c + (1 − f)·x̃ and out = r·tanh(c) +
// (1 − r)·x_hw, K = out's columns. f, x̃, r and x_hw are column blocks of one
// tensor (rows f.ld() apart, already through their sigmoids); c and out are
// packed.
void kesto_sru_unit(const Array<2, const float>& f, const Array<2, const float>& x_tilde,
                    const Array<2, const float>& r, const Array<2, const float>& x_hw,
                    const Array<2, float>& c, const Array<2, float>& out, int32_t rows);

// One quasi-recurrent step per row of h (n = h's columns): g rows hold 3n
// pre-activations in the blocks z, f, o; c = (1 − f)·tanh(z) + f·c and
// h = o·c. All three are read as packed rows.
void kesto_qrnn_unit(const Array<2, float>& g, const Array<2, float>& c, const Array<2, float>& h);

// One LSTM step over `rows` packed rows: gates hold 4H values a row in the
// blocks c̃, i, f, o (H = c's columns); out takes the new h, while the h and
// c states blend old and new as a·h_old + (1 − a)·h and b·c_old + (1 − b)·c.
void kesto_lstm_tf_unit(const Array<2, const float>& gates, const Array<2, float>& c,
                        const Array<2, float>& h, const Array<2, float>& out, int32_t rows, float a,
                        float b);

// One row of that cell with the c̃ and i blocks at block indices `cand` and
// `input` (0 or 1; f and o are blocks 2 and 3); zh and zc blend h and c.
void lstm_cell_row(const float* g, int cand, int input, float* h, float* c, float* out, int32_t H,
                   float zh, float zc);

// One GRU row: r and z from a + b, n = tanh(a_n + r·(b_n + bias_n)) with
// bias_n null for none; the state keeps z·h + (1 − z)·n, or with
// `z_on_candidate` z·n + (1 − z)·h. out takes the new state too.
void gru_cell_row(const float* a, const float* b, const float* bias_n, float* h, float* out,
                  int32_t H, bool z_on_candidate);

// Where a recurrence reads its frames and writes its output: the tensors
// themselves, or reversed copies at the start of the scratch. `rest` is the
// scratch after those copies.
struct RnnRows {
  float* x = nullptr;
  float* y = nullptr;
  float* rest = nullptr;
};

// Floats of scratch the reversed copies of x and y take (0 unless reversed).
int64_t rnn_reverse_floats(bool reverse, const Tensor* x, const Tensor* y);
// Frames are the rows of x's first two dimensions (further dimensions are
// not read); reversed, those rows are copied in reverse order.
RnnRows rnn_begin(bool reverse, const Tensor* x, Tensor* y, float* scratch);
// Whether x has the first two dimensions the frames are read from, and holds
// the elements they name (a further dimension of extent 0 leaves none).
bool holds_frame_rows(const Tensor* x);
// Copies a reversed output back into y; nothing otherwise.
void rnn_end(bool reverse, const RnnRows& rows, Tensor* y);
// Copies `rows` rows of `cols` floats from src to dst in reverse order.
void copy_rows_reversed(const float* src, float* dst, int64_t rows, int64_t cols);

// Grows the graph's scratch to at least `floats` floats; false when it cannot.
bool grow_scratch(Graph* graph, int64_t floats);
// As grow_scratch, for a request that multiplies frame counts and so is
// summed in 128 bits: one whose bytes pass what 64 bits count is refused,
// reported from the caller's source, before anything is allocated.
bool grow_scratch_wide(Graph* graph, __int128 floats, const char* file = __builtin_FILE(),
                       int line = __builtin_LINE());

}  // namespace zur_eredi::mobile
