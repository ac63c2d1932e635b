// The step decoder of streamed translation that two type keys run
// ("transformer_decoder" over the graph's frame cache and
// "transformer_decoder_v3" over its whole encoder input, one source each); its
// reports name the source of the key's class.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/transformer_graph.h"
#include "seqinfer/kernels/activation.h"
#include "seqinfer/kernels/array_ops.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/kernels/gemm.h"
#include "seqinfer/kernels/recurrent.h"
#include "seqinfer/kernels/unary_math.h"
#include "seqinfer/mobile/operators/decoder_ops.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/norm_ops.h"
#include "seqinfer/mobile/operators/recurrent_ops.h"
#include "seqinfer/mobile/operators/transformer_block_inputs.h"

namespace zur_eredi::mobile::translation {

constexpr int32_t kMaxSteps = 1000;
constexpr int32_t kMaxFrames = 1000;
constexpr float kMasked = -1e9f;

constexpr int32_t kBlockInputs = kTransformerBlockInputs;
inline constexpr const auto& kMatrices = kTransformerBlockMatrices;

// The attention decoder of streamed translation: one step per call for up
// to three hypotheses of the caller's beam search, over the frames the
// graph has cached so far. A chunk token closes a chunk: each closed chunk
// lets a hypothesis see one more chunk of frames, chunk tokens are masked
// out of self-attention and not counted as positions, and a hypothesis fed
// the chunk token keeps its block-0 row of the step before. The decoder
// either reads the frames the graph has cached so far, projecting the new
// ones at every step, or takes the whole encoder output as its input 0 and
// projects it once, at the first step of an utterance.
class TransformerStepDecoder : public Operator {
 public:
  // `file` and `line` locate the reports: the source of the type key's class.
  TransformerStepDecoder(bool frames_from_input, const char* file, int line)
      : _frames_from_input(frames_from_input), _file(file), _line(line) {}

  bool inner_init() override {
    _graph_t = dynamic_cast<TransformerGraph*>(_graph);
    if (!holds(_graph_t != nullptr, "_graph_t != nullptr")) return false;
    _num_heads = _graph->_num_heads;
    if (!holds(_num_heads > 0, "_num_heads > 0")) return false;
    _num_blocks = _attributes->get_single_attribute<int32_t>("num_blocks", 0);
    if (!holds(_num_blocks > 0, "_num_blocks > 0")) return false;
    _cos = _attributes->get_single_attribute<int32_t>("cos", 0);
    if (!holds(_cos >= 0, "_cos >= 0")) return false;
    _downsample_step = _attributes->get_single_attribute<int32_t>("downsample_step", 0);
    if (!holds(_downsample_step > 0, "_downsample_step > 0")) return false;
    _package_size = _attributes->get_single_attribute<int32_t>("package_size", 0);
    if (!holds(_package_size > 0, "_package_size > 0")) return false;
    if (!holds(_inputs.size() == 2 + 22 * static_cast<size_t>(_num_blocks),
               "_inputs.size() == 2 + 22 * _num_blocks"))
      return false;
    _w_embedding = _inputs[1];
    _hidden_units = _w_embedding->raw_height();
    if (!holds(_hidden_units % _num_heads == 0, "_hidden_units % _num_heads == 0")) return false;
    const int32_t H = _hidden_units;
    for (int32_t i = 0; i < _num_blocks; ++i)
      if (!check_transformer_block_shapes(&_inputs[2 + kBlockInputs * i], H, false, _file, _line))
        return false;
    // What the products and the attention read beyond the model file's own
    // widths.
    if (!holds(_hidden_units > 0, "_hidden_units > 0")) return false;
    // Output 0 is written as floats; further outputs are not.
    if (!holds(!_outputs.empty() && _outputs[0]->data_type() == KestoDataType::FLOAT32,
               "!_outputs.empty() && _outputs[0]->data_type() == KestoDataType::FLOAT32"))
      return false;
    if (!check_weight(_w_embedding, H, -1, "_w_embedding is [H, V]", _file, _line)) return false;
    // An 8-bit table has one scale per vocabulary entry (a raw column),
    // with or without a record that says so; scales by row are not.
    if (!holds(_w_embedding->data_type() == KestoDataType::FLOAT32 ||
                   _w_embedding->_quantization_type == KestoQuantizationType::KESTO_COL ||
                   _w_embedding->_quantization_type == KestoQuantizationType::NO_QUANTIZATION_TYPE,
               "quan_type == KestoQuantizationType::KESTO_COL || "
               "quan_type == KestoQuantizationType::NO_QUANTIZATION_TYPE"))
      return false;
    for (int32_t i = 0; i < _num_blocks; ++i)
      if (!check_block(i)) return false;
    const int32_t B = _num_blocks, R = TransformerGraph::kMaxBeams;
    const auto state = [this](Shape s, KestoDataType t = KestoDataType::FLOAT32) {
      return add_state(s, false, t);
    };
    // The working set, then the snapshot the reorder reads from.
    bool ok = state({R, kMaxSteps}, KestoDataType::INT32_LIKE);
    // Input frames re-shape the cross caches when their count is known.
    const int32_t F = _frames_from_input ? 1 : kMaxFrames;
    for (int32_t i = 0; i < B; ++i)
      ok = ok && state({R * kMaxSteps, H}) && state({R * H, kMaxSteps}) && state({F, H}) &&
           state({H, F});
    ok = ok && state({R, H}) && state({R, kMaxSteps}, KestoDataType::INT32_LIKE);
    for (int32_t i = 0; i < B; ++i)
      ok = ok && state({R * kMaxSteps, H}) && state({R * H, kMaxSteps});
    return ok && state({R, H});
  }

  bool optimizatize() override {
    if (!transpose_tensor(_w_embedding, false)) {
      ErrorReporter::get()->report_source(_file, _line, "%s was not true.",
                                          "transpose_tensor(_w_embedding)");
      return false;
    }
    for (int32_t i = 0; i < _num_blocks; ++i)
      for (const auto& m : kMatrices)
        if (!transpose_tensor(block(i, m.offset), false)) {
          ErrorReporter::get()->report_source(_file, _line, "%s was not true.", m.text);
          return false;
        }
    return true;
  }

  bool resize() override {
    const int32_t n = _graph_t->_beam_size, H = _hidden_units;
    if (!holds(_w_embedding->_is_transpose, "weights are re-laid")) return false;
    for (int32_t i = 0; i < _num_blocks; ++i)
      for (const auto& m : kMatrices)
        if (!holds(block(i, m.offset)->_is_transpose, "weights are re-laid")) return false;
    if (_frames_from_input && !shape_cross_caches()) return false;
    int32_t E = 0, P = 0;
    frames(E, P);
    if (!holds(n >= 0 && E >= 0 && P >= 0 && P <= E, "n >= 0 && E >= 0 && P >= 0 && P <= E"))
      return false;
    if (!_frames_from_input) {
      if (!holds(E <= kMaxFrames, "E <= kMaxFrames")) return false;
      // The frames' width is what the key/value projection reads.
      const Tensor* cache = _graph_t->_encoder_cache.get();
      if (!holds(
              cache != nullptr && (E == 0 || cache->view_cols() == block(0, kWVanKv)->raw_height()),
              "cache != nullptr && (E == 0 || cache->view_cols() == block(0, "
              "kWVanKv)->raw_height())"))
        return false;
    }
    if (!resize_to(_outputs[0], Shape{n, _w_embedding->raw_width()})) return false;
    const int64_t N = n, h = H, fresh = std::max(E - P, 1);
    return grow_scratch(_graph, 18 * N * h + N + E + int64_t{kMaxSteps} * (N + 1) + 2 * h * fresh);
  }

  bool run() override {
    const int32_t n = _graph_t->_beam_size, s = _graph_t->_decode_step, H = _hidden_units;
    int32_t E = 0, P = 0;
    frames(E, P);
    const int32_t V = _w_embedding->raw_width();
    const int32_t* tok = _graph_t->_labels;
    const int32_t* parent = _graph_t->_state_slots;
    if (!holds(n <= TransformerGraph::kMaxBeams, "input_height <= _max_beam_size")) return false;
    // Everything a step could refuse is checked before any state changes.
    if (!holds(s >= 0 && s < kMaxSteps, "_decode_step < max steps")) return false;
    for (int32_t h = 0; h < n; ++h) {
      if (!holds(tok[h] >= 0 && tok[h] < V, "kesto_embedding(_w_embedding, embedding_out, label)"))
        return false;
      if (s > 0)
        if (!holds(parent[h] >= 0 && parent[h] < _last_count,
                   "parent < hypotheses of the step before"))
          return false;
    }
    if (s > 0) reorder(n, parent);
    // The reorder wrote steps below s of rows below n, and this step writes
    // step s of the same rows: there the snapshot falls behind.
    _stale_rows = s > 0 ? n : std::max(_stale_rows, n);
    _stale_steps = s > 0 ? s + 1 : std::max(_stale_steps, s + 1);
    int32_t* history = _states[0]->data<int32_t>();
    for (int32_t h = 0; h < n; ++h) history[int64_t{h} * kMaxSteps + s] = tok[h];
    // Chunk bookkeeping.
    Scratch w = carve(n, E, P);
    std::vector<int32_t> position(n);
    std::fill(w.mask, w.mask + int64_t{n} * (s + 1), 0);
    for (int32_t h = 0; h < n; ++h) {
      int32_t k = 0;
      for (int32_t t = 0; t <= s; ++t)
        if (history[int64_t{h} * kMaxSteps + t] == _cos) {
          ++k;
          if (t < s) w.mask[int64_t{h} * (s + 1) + t] = 1;
        }
      position[h] = s - k;
      const int64_t seen =
          ((int64_t{k} + 1) * _package_size + _downsample_step - 1) / _downsample_step;
      w.visible[h] = static_cast<int32_t>(std::min<int64_t>(seen, INT32_MAX));
    }
    if (E > P && !project_frames(E, P, w)) return false;
    if (n == 0) return true;
    const Mat x = make_matrix(w.x, n, H);
    if (!kesto_embedding_v2(
            make_matrix<const int32_t>(tok, 1, n), _w_embedding, std::sqrt(static_cast<float>(H)),
            n, x,
            {KestoQuantizationType::KESTO_COL, KestoQuantizationType::NO_QUANTIZATION_TYPE})) {
      ErrorReporter::get()->report_source(_file, _line, "%s was not true.",
                                          "kesto_embedding(_w_embedding, embedding_out, label)");
      return false;
    }
    add_positions(x, position);
    for (int32_t i = 0; i < _num_blocks; ++i)
      if (!run_block(i, n, s, E, tok, w)) return false;
    const Mat y = _outputs[0]->view<float>();
    if (!kesto_gemm_wrapper(CMat(x), false, _w_embedding, true, y, 1.0f, 0.0f,
                            _graph->_gemm_context, nullptr))
      return false;
    kesto_softmax(y, y);
    kesto_log(y, y);
    kesto_activation_fwd(_activation, y, y);
    _last_count = n;
    return true;
  }

 private:
  bool holds(bool ok, const char* text) const {
    if (!ok) ErrorReporter::get()->report_source(_file, _line, "%s was not true.", text);
    return ok;
  }

  struct Scratch {
    float *x, *qkv, *scores, *ctx, *y, *q, *kv, *cross_scores, *cross_ctx, *z, *a, *b, *f;
    int32_t *mask, *visible;
  };

  // E frames to attend to, of which the first P are projected already.
  void frames(int32_t& E, int32_t& P) const {
    if (_frames_from_input) {
      E = _inputs[0]->ndim() == 2 ? _inputs[0]->size(0) : 0;
      P = _graph_t->_decode_step == 0 ? 0 : E;
    } else {
      E = _graph_t->_stream_frames;
      P = _graph_t->_encoder_frames;
    }
  }

  // Input 0 is the whole encoder output, [T, D]. The first step of an
  // utterance shapes the cross caches for its T frames; the later steps
  // read them, so T must stay.
  bool shape_cross_caches() {
    const Tensor* in = _inputs[0];
    if (!holds(in->data_type() == KestoDataType::FLOAT32 && in->ndim() == 2 &&
                   in->size(1) == block(0, kWVanKv)->raw_height(),
               "encoder output is [T, _w_van_kv rows]"))
      return false;
    const int32_t T = in->size(0), H = _hidden_units;
    if (!holds(T > 0, "encoder frames cached")) return false;
    // The decode call runs without the graph's input checks: before any
    // encode call the encoder output has a shape but no rows behind it.
    if (!holds(in->ptr() != nullptr && in->_buffer->size() >= tensor_bytes(*in),
               "the encoder output is written"))
      return false;
    if (_graph_t->_decode_step != 0) {
      if (!holds(cross_keys(0)->size(0) == T, "encoder frames == frames of the first step"))
        return false;
      return true;
    }
    for (int32_t i = 0; i < _num_blocks; ++i)
      if (cross_keys(i)->size(0) != T &&
          (!resize_to(cross_keys(i), Shape{T, H}) || !resize_to(cross_values(i), Shape{H, T})))
        return false;
    return true;
  }

  Tensor* block(int32_t i, int32_t k) const { return _inputs[2 + kBlockInputs * i + k]; }
  Array<1, const float> vec(int32_t i, int32_t k) const { return as_vector(block(i, k)); }
  Tensor* self_keys(int32_t i) const { return _states[1 + 4 * i]; }
  Tensor* self_values(int32_t i) const { return _states[2 + 4 * i]; }
  Tensor* cross_keys(int32_t i) const { return _states[3 + 4 * i]; }
  Tensor* cross_values(int32_t i) const { return _states[4 + 4 * i]; }
  Tensor* chunk_state() const { return _states[1 + 4 * _num_blocks]; }

  bool check_block(int32_t i) const {
    const int32_t H = _hidden_units;
    const Tensor* kv = block(i, kWVanKv);
    const int32_t D = kv->raw_height();
    if (!check_weight(block(i, kWSelfQkv), H, 3 * H, "_w_self_qkv[i] is [H, 3H]", _file, _line) ||
        !check_weight(block(i, kWSelfLinear), H, H, "_w_self_linear[i] is [H, H]", _file, _line) ||
        !check_weight(block(i, kWVanQ), H, H, "_w_van_q[i] is [H, H]", _file, _line) ||
        !check_weight(kv, D, 2 * H, "_w_van_kv[i] is [D, 2H]", _file, _line) ||
        !check_weight(block(i, kWVanLinear), H, H, "_w_van_linear[i] is [H, H]", _file, _line) ||
        !check_weight(block(i, kWGlu), H, 4 * H, "_w_glu[i] is [H, 4H]", _file, _line) ||
        !check_weight(block(i, kVGlu), H, 4 * H, "_v_glu[i] is [H, 4H]", _file, _line) ||
        !check_weight(block(i, kWFf), 4 * H, H, "_w_ff[i] is [4H, H]", _file, _line))
      return false;
    // Every block reads its encoder frames at one width.
    if (!holds(D == block(0, kWVanKv)->raw_height(), "_w_van_kv[i] rows == _w_van_kv[0] rows"))
      return false;
    return check_transformer_block_vectors(&_inputs[2 + kBlockInputs * i], H, 4 * H, _file, _line);
  }

  Scratch carve(int32_t n, int32_t E, int32_t P) const {
    const int64_t N = n, H = _hidden_units;
    auto* p = static_cast<float*>(_graph->_workspace->ptr());
    const auto take = [&p](int64_t count) {
      float* at = p;
      p += count;
      return at;
    };
    Scratch w;
    w.x = take(N * H);
    w.qkv = take(3 * N * H);
    w.scores = take(kMaxSteps);
    w.mask = reinterpret_cast<int32_t*>(take(N * kMaxSteps));
    w.ctx = take(N * H);
    w.y = take(N * H);
    w.q = take(N * H);
    w.kv = take(int64_t{std::max(E - P, 1)} * 2 * H);
    w.cross_scores = take(E);
    w.visible = reinterpret_cast<int32_t*>(take(N));
    w.cross_ctx = take(N * H);
    w.z = take(N * H);
    w.a = take(4 * N * H);
    w.b = take(4 * N * H);
    w.f = take(N * H);
    return w;
  }

  // Every hypothesis takes the history and caches of its parent. The
  // snapshot is first brought level with the working set: only the rows and
  // steps written since it was last taken can differ, so only those are
  // copied rather than every cache's 1000 steps.
  void reorder(int32_t n, const int32_t* parent) {
    const int32_t B = _num_blocks, H = _hidden_units, s = _graph_t->_decode_step;
    const auto snap = [this, B](int32_t k) { return _states[2 + 4 * B + k]; };
    const auto copy_all = [&](int32_t to_h, int32_t from_h, int32_t steps, bool to_snapshot) {
      const auto pick = [&](Tensor* work, Tensor* copy) {
        return to_snapshot ? std::pair<Tensor*, const Tensor*>{copy, work}
                           : std::pair<Tensor*, const Tensor*>{work, copy};
      };
      auto [to, from] = pick(_states[0], snap(0));
      copy_step_columns(to, to_h, from, from_h, 1, steps);
      for (int32_t i = 0; i < B; ++i) {
        std::tie(to, from) = pick(self_keys(i), snap(1 + 2 * i));
        std::memcpy(to->data<float>() + int64_t{to_h} * kMaxSteps * H,
                    from->data<const float>() + int64_t{from_h} * kMaxSteps * H,
                    sizeof(float) * steps * H);
        std::tie(to, from) = pick(self_values(i), snap(2 + 2 * i));
        copy_step_columns(to, to_h, from, from_h, H, steps);
      }
      std::tie(to, from) = pick(chunk_state(), snap(1 + 2 * B));
      std::memcpy(to->view<float>().row(to_h), from->view<const float>().row(from_h),
                  sizeof(float) * H);
    };
    // The parents' steps are always copied, so what the reorder reads is
    // right whatever the marks say.
    const int32_t rows = std::max(_stale_rows, _last_count), steps = std::max(_stale_steps, s);
    for (int32_t h = 0; h < rows; ++h) copy_all(h, h, steps, true);
    // A hypothesis that continues its own row holds it already.
    for (int32_t h = 0; h < n; ++h)
      if (parent[h] != h) copy_all(h, parent[h], s, false);
  }

  // Columns 0 .. steps − 1 of the `rows` rows of hypothesis h of a state laid
  // one column per step (the history, a value cache), from hypothesis p of
  // another of the same shape.
  static void copy_step_columns(Tensor* to, int32_t h, const Tensor* from, int32_t p, int32_t rows,
                                int32_t steps) {
    const int64_t width = to->view_cols();
    auto* dst = static_cast<uint8_t*>(to->ptr()) + 4 * int64_t{h} * rows * width;
    const auto* src = static_cast<const uint8_t*>(from->ptr()) + 4 * int64_t{p} * rows * width;
    for (int32_t r = 0; r < rows; ++r)
      std::memcpy(dst + 4 * r * width, src + 4 * r * width, 4 * size_t(steps));
  }

  // The frames cached since the last step join every block's cross caches.
  bool project_frames(int32_t E, int32_t P, const Scratch& w) {
    const int32_t H = _hidden_units, rows = E - P;
    const CMat cache = _frames_from_input ? _inputs[0]->view<const float>()
                                          : _graph_t->_encoder_cache->view<const float>();
    const CMat frames = make_matrix(cache.row(P), rows, cache.cols(), cache.ld());
    const Mat kv = make_matrix(w.kv, rows, 2 * H);
    for (int32_t i = 0; i < _num_blocks; ++i) {
      if (!kesto_gemm_wrapper(frames, false, block(i, kWVanKv), true, kv, 1.0f, 0.0f,
                              _graph->_gemm_context, nullptr))
        return false;
      kesto_add_bias(kv, vec(i, kBiasVanKv), kv);
      const Mat keys = cross_keys(i)->view<float>();
      const Mat values = cross_values(i)->view<float>();
      kesto_copy(make_matrix(keys.row(P), rows, H, keys.ld()),
                 make_matrix<const float>(kv.data(), rows, H, 2 * H));
      kesto_transpose(make_matrix<const float>(kv.data() + H, rows, H, 2 * H),
                      make_matrix(values.data() + P, H, rows, values.ld()));
    }
    return true;
  }

  void add_positions(const Mat& x, const std::vector<int32_t>& position) const {
    const int32_t half = _hidden_units / 2;
    if (half < 1) return;
    // Widths of 2 or 3 have one frequency: its increment is 0.
    const float c = half > 1 ? 11.512925f / static_cast<float>(half - 1) : 0.0f;
    for (int32_t h = 0; h < x.rows(); ++h) {
      const float p = static_cast<float>(position[h]);
      for (int32_t i = 0; i < half; ++i) {
        const float a = p * std::exp(-static_cast<float>(i) * c);
        x.row(h)[i] += std::sin(a);
        x.row(h)[half + i] += std::cos(a);
      }
    }
  }

  bool linear(const CMat& a, int32_t i, int32_t w, int32_t b, const Mat& c) const {
    if (!kesto_gemm_wrapper(a, false, block(i, w), true, c, 1.0f, 0.0f, _graph->_gemm_context,
                            nullptr))
      return false;
    kesto_add_bias(c, vec(i, b), c);
    return true;
  }

  // out = LN(residual + a · W + b).
  bool residual_norm(const Mat& residual, const Mat& a, int32_t i, int32_t w, int32_t b,
                     int32_t scale, int32_t shift, const Mat& out) const {
    if (!linear(CMat(a), i, w, b, out)) return false;
    kesto_add(out, residual, out);
    const float* sc = block(i, scale)->data<const float>();
    const float* sh = block(i, shift)->data<const float>();
    for (int32_t r = 0; r < out.rows(); ++r)
      layer_norm_row(out.row(r), out.row(r), out.cols(), _epsilon, sc, sh);
    return true;
  }

  bool run_block(int32_t i, int32_t n, int32_t s, int32_t E, const int32_t* tok, const Scratch& w) {
    const int32_t H = _hidden_units, dk = H / _num_heads;
    const float inv = 1.0f / std::sqrt(static_cast<float>(dk));
    const Mat x = make_matrix(w.x, n, H);
    const Mat qkv = make_matrix(w.qkv, n, 3 * H);
    if (!linear(CMat(x), i, kWSelfQkv, kBiasSelfQkv, qkv)) return false;
    const Mat keys = self_keys(i)->view<float>();
    const Mat values = self_values(i)->view<float>();
    for (int32_t h = 0; h < n; ++h) {
      std::memcpy(keys.row(h * kMaxSteps + s), qkv.row(h) + H, sizeof(float) * H);
      kesto_transpose(make_matrix<const float>(qkv.row(h) + 2 * H, 1, H),
                      make_matrix(values.row(h * H) + s, H, 1, values.ld()));
    }
    const Mat q = make_matrix(w.qkv, n, H, 3 * H);
    kesto_scale(q, q, inv);
    const Mat ctx = make_matrix(w.ctx, n, H);
    const Mat sc = make_matrix(w.scores, 1, s + 1);
    for (int32_t h = 0; h < n; ++h)
      for (int32_t g = 0; g < _num_heads; ++g) {
        const int64_t c = int64_t{g} * dk;
        kesto_gemm_row(make_matrix<const float>(q.row(h) + c, 1, dk),
                       make_matrix<const float>(keys.row(h * kMaxSteps) + c, s + 1, dk, keys.ld()),
                       true, sc, 1.0f, 0.0f);
        for (int32_t t = 0; t <= s; ++t)
          if (w.mask[int64_t{h} * (s + 1) + t]) sc.row(0)[t] += kMasked;
        kesto_softmax(sc, sc);
        kesto_gemm_row(CMat(sc),
                       make_matrix<const float>(values.row(static_cast<int32_t>(h * H + c)), dk,
                                                s + 1, values.ld()),
                       true, make_matrix(ctx.row(h) + c, 1, dk), 1.0f, 0.0f);
      }
    const Mat y = make_matrix(w.y, n, H);
    if (!residual_norm(x, ctx, i, kWSelfLinear, kBiasSelfLinear, kScaleSelf, kBSelf, y))
      return false;
    if (i == 0) {
      // A chunk token keeps the row of the step before.
      const Mat chunk = chunk_state()->view<float>();
      for (int32_t h = 0; h < n; ++h) {
        if (s > 0 && tok[h] == _cos) std::memcpy(y.row(h), chunk.row(h), sizeof(float) * H);
        std::memcpy(chunk.row(h), y.row(h), sizeof(float) * H);
      }
    }
    const Mat cq = make_matrix(w.q, n, H);
    if (!linear(CMat(y), i, kWVanQ, kBiasVanQ, cq)) return false;
    kesto_scale(cq, cq, inv);
    const Mat cctx = make_matrix(w.cross_ctx, n, H);
    const Mat csc = make_matrix(w.cross_scores, 1, E);
    const Mat ck = cross_keys(i)->view<float>();
    const Mat cv = cross_values(i)->view<float>();
    for (int32_t h = 0; h < n; ++h)
      for (int32_t g = 0; g < _num_heads; ++g) {
        const int64_t c = int64_t{g} * dk;
        kesto_gemm_row(make_matrix<const float>(cq.row(h) + c, 1, dk),
                       make_matrix<const float>(ck.data() + c, E, dk, ck.ld()), true, csc, 1.0f,
                       0.0f);
        for (int32_t t = w.visible[h]; t < E; ++t) csc.row(0)[t] += kMasked;
        kesto_softmax(csc, csc);
        kesto_gemm_row(CMat(csc),
                       make_matrix<const float>(cv.row(static_cast<int32_t>(c)), dk, E, cv.ld()),
                       true, make_matrix(cctx.row(h) + c, 1, dk), 1.0f, 0.0f);
      }
    const Mat z = make_matrix(w.z, n, H);
    if (!residual_norm(y, cctx, i, kWVanLinear, kBiasVanLinear, kScaleVan, kBVan, z)) return false;
    const Mat a = make_matrix(w.a, n, 4 * H);
    const Mat b = make_matrix(w.b, n, 4 * H);
    if (!linear(CMat(z), i, kWGlu, kBiasWGlu, a) || !linear(CMat(z), i, kVGlu, kBiasVGlu, b))
      return false;
    kesto_activation_fwd(KestoActivationType::SIGMOID, b, b);
    kesto_mul(a, b, b);
    return residual_norm(z, b, i, kWFf, kBiasWFf, kScaleFf, kBiasFf, x);
  }

  const bool _frames_from_input;
  const char* const _file;
  const int _line;
  TransformerGraph* _graph_t = nullptr;
  int32_t _num_blocks = 0;
  int32_t _num_heads = 0;
  int32_t _hidden_units = 0;
  int32_t _cos = 0;
  int32_t _package_size = 0;
  int32_t _downsample_step = 0;
  float _epsilon = 1e-6f;
  Tensor* _w_embedding = nullptr;
  // Hypotheses of the last step run; the parents of a step lie below it.
  int32_t _last_count = 0;
  // The working set may differ from its snapshot only in these first rows
  // (hypotheses) and steps: both start zero-filled and the graph fills them
  // together, so the partial copy leaves the snapshot as a whole copy would.
  // After states stored at another step are loaded, parts of the snapshot
  // that nothing reads may differ.
  int32_t _stale_rows = 0;
  int32_t _stale_steps = 0;
};

}  // namespace zur_eredi::mobile::translation
