// What the two punctuation decoder layers ("punc_transformer_decoder" and
// "punc_transformer_decoder_v2", one source each) share: the graph's caches
// and counters, the scaled post-norm residual and the two attentions over
// the state caches. Its checks report the calling layer's file and line.
#pragma once

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <set>
#include <utility>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/punc_transformer_graph.h"
#include "seqinfer/kernels/array_ops.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/kernels/gemm.h"
#include "seqinfer/mobile/math/transformer.h"
#include "seqinfer/mobile/operators/decoder_ops.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/norm_ops.h"
#include "seqinfer/mobile/operators/recurrent_ops.h"

namespace zur_eredi::mobile::punc {

constexpr float kEpsilon = 1e-6f;

// What both punctuation decoder layers share: the graph's caches and
// counters, the post-norm residual with its scale, and the two attentions
// over the state caches (self keys [L, S] and values [S, L], cross keys
// [L, C] and values [C, L], L the graph's frame limit).
class PuncDecoderBase : public Operator {
 protected:
  enum : int32_t { kIds = 0, kX = 2 };

  // The attributes both layers read before their own checks.
  void read_common() {
    _num_heads = _attributes->get_single_attribute<int32_t>("num_heads", 0);
    _scale = _attributes->get_single_attribute<float>("scalar", 1.0f);
    _time_delay = _attributes->get_single_attribute<int32_t>("time_delay", 0);
  }

  // After the model's own checks: the runs read the punctuation graph's
  // encoder cache and write output 0 as floats (further ones are not).
  bool check_graph_and_output(const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
    _punc = dynamic_cast<PuncTransformerGraph*>(_graph);
    if (!holds(_punc != nullptr, "_graph is a PuncTransformerGraph", file, line) ||
        !holds(!_outputs.empty() && _outputs[0]->data_type() == KestoDataType::FLOAT32,
               "!_outputs.empty() && _outputs[0]->data_type() == KestoDataType::FLOAT32", file,
               line))
      return false;
    _max_frames = _punc->_max_stream_frames;
    return true;
  }

  // Every vector input is read as floats of its element count.
  bool vectors_are_floats(std::initializer_list<int32_t> inputs,
                          const char* file = __builtin_FILE(), int line = __builtin_LINE()) const {
    for (int32_t v : inputs)
      if (!holds(_inputs[v]->data_type() == KestoDataType::FLOAT32 && _inputs[v]->ptr() != nullptr,
                 "vectors are FLOAT32 constants", file, line))
        return false;
    return true;
  }

  int32_t size(int32_t i) const { return static_cast<int32_t>(_inputs[i]->size()); }

  bool add_caches(int32_t S, int32_t C, const char* file = __builtin_FILE(),
                  int line = __builtin_LINE()) {
    const auto state = [this](Shape s) { return add_state(s, false, KestoDataType::FLOAT32); };
    return holds(state({_max_frames, S}) && state({S, _max_frames}) && state({_max_frames, C}) &&
                     state({C, _max_frames}),
                 "add_state(caches of _max_frames)", file, line);
  }

  bool transpose(std::initializer_list<std::pair<int32_t, const char*>> weights,
                 const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
    for (const auto& [i, text] : weights)
      if (!holds(transpose_tensor(_inputs[i], false), text, file, line)) return false;
    return true;
  }

  // What every call reads: re-laid weights, ids and rows of width d, and
  // encoder frames at the width `kv` projects.
  bool check_call(std::initializer_list<int32_t> weights, int32_t d, int32_t kv,
                  const char* file = __builtin_FILE(), int line = __builtin_LINE()) const {
    for (int32_t w : weights)
      if (!holds(_inputs[w]->_is_transpose, "weights are re-laid", file, line)) return false;
    const Tensor* ids = _inputs[kIds];
    const Tensor* x = _inputs[kX];
    const Tensor* cache = _punc->_encoder_cache.get();
    const int32_t Z = _punc->_stream_frames;
    return holds(ids->data_type() == KestoDataType::FLOAT32 && ids->size() >= 1 &&
                     ids->ptr() != nullptr,
                 "token ids are FLOAT32 values", file, line) &&
           holds(x->data_type() == KestoDataType::FLOAT32 && x->ndim() == 2 && x->size(1) == d,
                 "decoder input is [R, self_units]", file, line) &&
           holds(cache != nullptr && Z >= 0 && Z <= cache->size(0) && Z <= _max_frames &&
                     cache->view_cols() == _inputs[kv]->raw_height(),
                 "encoder frames are [Z, w_van_kv rows]", file, line);
  }

  // A check whose report names the calling layer's file and line.
  static bool holds(bool ok, const char* text, const char* file, int line) {
    if (!ok) ErrorReporter::get()->report_source(file, line, "%s was not true.", text);
    return ok;
  }

  // mask[0] of the call: the encoder frames its first token may see.
  int32_t first_mask(int32_t* mask) const {
    int32_t count = _punc->_punc_count;
    const Tensor* ids = _inputs[kIds];
    kesto_gen_time_mask(make_vector(ids->data<const float>(), static_cast<int32_t>(ids->size())),
                        _punc->_punc_labels, _time_delay, _cur_frames, count,
                        make_vector(mask, static_cast<int32_t>(ids->size())));
    return mask[0];
  }

  bool linear(const CMat& a, int32_t w, int32_t b, const Mat& out) const {
    if (!kesto_gemm_wrapper(a, false, _inputs[w], true, out, 1.0f, 0.0f, _graph->_gemm_context,
                            nullptr))
      return false;
    kesto_add_bias(out, as_vector(_inputs[b]), out);
    return true;
  }

  // y = LN(residual + _scale · y).
  void residual_norm(const Mat& y, const CMat& residual, int32_t gain, int32_t shift) const {
    kesto_scale(CMat(y), y, _scale);
    kesto_add(CMat(y), residual, y);
    const float* g = _inputs[gain]->data<const float>();
    const float* b = _inputs[shift]->data<const float>();
    for (int32_t r = 0; r < y.rows(); ++r)
      layer_norm_row(y.row(r), y.row(r), y.cols(), kEpsilon, g, b);
  }

  // The call's rows take stream positions T0 ...: their keys and values join
  // the self caches and each row sees the stream up to itself.
  void self_attend(const Mat& qkv, int32_t T0, float* scores, const Mat& out) const {
    const int32_t R = qkv.rows(), S = qkv.cols() / 3, T1 = T0 + R;
    const Mat keys = _states[0]->view<float>(), values = _states[1]->view<float>();
    kesto_copy(make_matrix(keys.row(T0), R, S, keys.ld()),
               make_matrix<const float>(qkv.data() + S, R, S, qkv.ld()));
    kesto_transpose(make_matrix<const float>(qkv.data() + 2 * S, R, S, qkv.ld()),
                    make_matrix(values.data() + T0, S, R, values.ld()));
    kesto_multihead_attention<true, true>(
        make_matrix(qkv.data(), R, S, qkv.ld()),
        make_matrix<const float>(keys.data(), T1, S, keys.ld()),
        make_matrix<const float>(values.data(), S, T1, values.ld()), make_matrix(scores, R, T1),
        _num_heads, out, T0, 0);
  }

  // Encoder frames F0 ... Z - 1 join the cross caches through `w_kv`.
  bool project_frames(int32_t F0, int32_t Z, int32_t w_kv, int32_t b_kv, float* scratch) const {
    if (F0 >= Z) return true;
    const int32_t rows = Z - F0, C = _inputs[w_kv]->raw_width() / 2;
    const CMat cache = _punc->_encoder_cache->view<const float>();
    const Mat kv = make_matrix(scratch, rows, 2 * C);
    if (!linear(make_matrix(cache.row(F0), rows, cache.cols(), cache.ld()), w_kv, b_kv, kv))
      return false;
    const Mat keys = _states[2]->view<float>(), values = _states[3]->view<float>();
    kesto_copy(make_matrix(keys.row(F0), rows, C, keys.ld()),
               make_matrix<const float>(kv.data(), rows, C, kv.ld()));
    kesto_transpose(make_matrix<const float>(kv.data() + C, rows, C, kv.ld()),
                    make_matrix(values.data() + F0, C, rows, values.ld()));
    return true;
  }

  // Row j sees encoder frames 0 ... first + j - 1 of the Z cached.
  void cross_attend(const Mat& q, int32_t Z, int32_t first, float* scores, const Mat& out) const {
    const Mat keys = _states[2]->view<float>(), values = _states[3]->view<float>();
    const int32_t C = q.cols();
    kesto_multihead_attention<true, true>(
        q, make_matrix<const float>(keys.data(), Z, C, keys.ld()),
        make_matrix<const float>(values.data(), C, Z, values.ld()),
        make_matrix(scores, q.rows(), Z), _num_heads, out, first - 1, 0);
  }

  PuncTransformerGraph* _punc = nullptr;
  int32_t _num_heads = 0;
  float _scale = 1.0f;
  int32_t _time_delay = 0;
  int32_t _max_frames = 512;
};

// A scratch cursor over the graph's workspace.
struct Carver {
  float* p;
  Mat take(int64_t rows, int64_t cols) {
    Mat m = make_matrix(p, static_cast<int32_t>(rows), static_cast<int32_t>(cols));
    p += rows * cols;
    return m;
  }
};

}  // namespace zur_eredi::mobile::punc
