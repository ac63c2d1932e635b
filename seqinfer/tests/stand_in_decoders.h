// Test operators under the keys of the decoders the engine does not build
// yet. Each keeps the contract its graph driver relies on (the states it
// adds, the driver members it reads and writes) and gives scores that a test
// can compute from the labels and states alone.
#pragma once

#include "seqinfer/core/operator.h"

namespace seqinfer_test {

// Supplies the stand-ins to the operator factory for the keys the engine
// does not build; safe to call repeatedly.
void register_stand_in_decoders();
// The stand-in of `key`, or null.
zur_eredi::mobile::OperatorFactory stand_in_factory(const char* key);
// The stand-in of `key` wins over the engine's class while this lives.
class ScopedStandIn {
 public:
  explicit ScopedStandIn(const char* key);

 private:
  zur_eredi::mobile::ScopedOperatorFactory scope_;
};

// `ocr_decoder`: per block two states of [max step, max beam x "state_width"].
// Step t, hypothesis j, state k, element e:
//   value = prev * 0.5 + label_j + k + 0.1 * e + tag
// with prev the same element of row t - 1 (at t = 0 the sum of the block's key
// cache). Scores [beam, "num_labels"]: the sum of the hypothesis's row t over
// all states, plus the label index. Split scores [beam, 1]: label_j + t.
// The key cache of a block is the encoder output, the value cache twice it.
float ocr_stand_in_value(float prev, int label, int state, int element, int tag);
// Times the stand-in decoders filled their caches, for all instances.
int ocr_stand_in_cache_fills();
// Times a stand-in ocr decoder rearranged its weights (optimizatize).
int ocr_stand_in_optimizations();

// `las_decoder` (and v2 to v5): one state [4, "state_width"], appended to the
// graph's decoder states; features V1 ("state_width" wide), V4 (1), V5 (2;
// las_decoder only). From the second step, row i continues row
// _state_refs[i].ref. Step: row i = old row * 0.5 + label_i + 0.1 * e. The
// attended frame of hypothesis i is the cached row below _cur_frames with
// the largest first column (first on ties). Scores [beam, "num_labels"]: the
// row's sum + that cache row's sum + l. The V1 feature is the row; V4 its
// sum; V5 (sum, label). Afterwards _state_refs[i].ref = i.
float las_stand_in_state(float old, int label, int element);
// `align_ctc_peak`: a peak at each row of its input whose column 0 exceeds
// 0.5, labelled by column 1 (truncated); output [1, 1] = the peak count.

// `transformer_decoder` (v2_stream, v3): keeps a [3, 2] state of its own;
// from the second step row i continues row _state_slots[i]. Step: row i =
// old row * 0.5 + label_i + 0.1 * e (as las_stand_in_state). Scores
// [beam, 3]: the row's sum + the sum of column 0 of the cached rows below
// _stream_frames + l.
// The six state values of a transformer stand-in.
const float* transformer_stand_in_state(const zur_eredi::mobile::Operator* op);
// `punc_transformer_decoder` (v2): output [count, 1] of its input's rows:
// label + _punc_count + number of cached rows (_stream_frames).

// `tacotron_decoder_stream` (v3_stream, v4_stream, v5_stream, tf_stream):
// one packed state [1, "state_size" (4)], written to _decoder_state_size;
// _lstm_state_offset 1, _lstm_state_dim 2. Step: state[k] += 1 + 0.1 k; the
// weights are the caller's when given, else column 0 of the cached input 0
// times (1 - dropout rate); stop value state[0] (v3_stream: stop values
// state[0], -state[0]); output [1, 2] = (sum of state + sum of weights,
// rows of the cached input 1). With "no_state" 1 it registers no state.
// `tacotron_decoder` (v1, v2, v3): two states [1, 2]; the last += 1 per
// step; output [1, 2] = that state; the graph members stay untouched.

}  // namespace seqinfer_test
