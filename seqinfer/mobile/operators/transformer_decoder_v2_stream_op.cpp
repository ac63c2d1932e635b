#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/transformer_graph.h"
#include "seqinfer/kernels/activation.h"
#include "seqinfer/kernels/array_ops.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/mobile/math/transformer.h"
#include "seqinfer/mobile/operators/decoder_ops.h"
#include "seqinfer/mobile/operators/recurrent_ops.h"
#include "seqinfer/mobile/operators/transformer_decoder_v2_blocks.h"

namespace zur_eredi::mobile {
namespace {

using namespace decoder_v2;

// The same network one step per call for up to three hypotheses of the
// caller's beam search, inside the transformer graph: each hypothesis's
// self-attention keys and values are kept between steps and follow its
// parent, and the frames the graph caches while decoding goes on are
// projected once; step s of block i sees frames 0 ... s + its time delay.
class TransformerDecoderV2Stream : public DecoderV2Blocks {
 public:
  bool inner_init() override {
    _graph_t = dynamic_cast<TransformerGraph*>(_graph);
    KESTO_CHECK(_graph_t != nullptr, false);
    if (!read_attributes()) return false;
    _time_delay = _attributes->get_single_attribute<std::vector<int32_t>>("time_delay", {});
    KESTO_CHECK_AS(_time_delay.size() == static_cast<size_t>(_num_blocks),
                   "_time_delay.size() == _num_blocks", false);
    for (int32_t d : _time_delay) KESTO_CHECK_AS(d >= 0, "time_delay >= 0", false);
    if (!bind_inputs()) return false;
    const int32_t H = _hidden_units, C = _graph_t->_max_cache_frames;
    for (int32_t i = 0; i < _num_blocks; ++i)
      KESTO_CHECK_AS(add_state(Shape{kMaxStep * kMaxBeams, H}, false, KestoDataType::FLOAT32) &&
                         add_state(Shape{kMaxBeams * H, kMaxStep}, false, KestoDataType::FLOAT32) &&
                         add_state(Shape{C, H}, false, KestoDataType::FLOAT32) &&
                         add_state(Shape{H, C}, false, KestoDataType::FLOAT32),
                     "add_state(the block's caches)", false);
    return true;
  }

  bool optimizatize() override { return transpose_weights(true); }

  bool resize() override {
    if (!weights_relaid()) return false;
    const int32_t n = _graph_t->_beam_size, s = _graph_t->_decode_step, H = _hidden_units;
    const int32_t F = _graph_t->_stream_frames, C = _states[2]->size(0);
    KESTO_CHECK(n >= 0 && s >= 0 && F >= 0 && F <= C, false);
    const Tensor* cache = _graph_t->_encoder_cache.get();
    // The projection reads an encoder frame's values against the first rows
    // of _w_van_kv: only a frame wider than its H rows would read past it.
    KESTO_CHECK_AS(cache != nullptr && (F == 0 || cache->view_cols() <= H),
                   "encoder output width <= hidden_units", false);
    if (!resize_to(_outputs[0], Shape{n, _w_full_out->raw_width()})) return false;
    // A cache emptied by an encode call without a new stream's decode call
    // holds none of the frames projected so far: project it all again.
    _projected = _graph_t->_encoder_frames;
    if (_projected < 0 || _projected > F) _projected = 0;
    const int64_t N = n, h = H, steps = std::min(s, kMaxStep - 1) + 1;
    return grow_scratch(_graph, 12 * N * h + steps + F + 2 * h * std::max(F - _projected, 1) +
                                    2 * N * h * steps * _num_blocks);
  }

  bool run() override {
    const int32_t n = _graph_t->_beam_size, s = _graph_t->_decode_step, H = _hidden_units;
    const int32_t F = _graph_t->_stream_frames, P = _projected, B = _num_blocks;
    const int32_t A = _num_heads, S = kMaxStep;
    const int32_t* tok = _graph_t->_labels;
    const int32_t* parent = _graph_t->_state_slots;
    // Everything a step could refuse is checked before any state changes.
    KESTO_CHECK_AS(n <= kMaxBeams, "input_height <= _max_beam_size", false);
    KESTO_CHECK_AS(s < kMaxStep, "length <= _max_step", false);
    // Parents are slots the graph has checked against the caches' hypothesis
    // slots; a slot the last step left unused continues its older history.
    for (int32_t h = 0; h < n; ++h)
      KESTO_CHECK_AS(tok[h] >= 0 && tok[h] < _w_embedding->size(0),
                     "kesto_embedding(_w_embedding, embedding_out, label)", false);
    if (n == 0) return true;
    float* p = static_cast<float*>(_graph->_workspace->ptr());
    const auto take = [&p](int64_t rows, int64_t cols) {
      Mat m = make_matrix(p, static_cast<int32_t>(rows), static_cast<int32_t>(cols));
      p += rows * cols;
      return m;
    };
    const Mat x = take(n, H), pos = take(n, H), qkv = take(n, 3 * H), scores = take(1, s + 1);
    const Mat ctx = take(n, H), x1 = take(n, H), cq = take(n, H), cross_scores = take(1, F);
    const Mat cctx = take(n, H), x2 = take(n, H), f = take(n, H);
    const Mat kv = take(std::max(F - P, 1), 2 * H);
    if (s > 0) {
      // Every hypothesis gathers its parent's rows before any is written back.
      std::vector<Mat> keys(B), values(B);
      for (int32_t i = 0; i < B; ++i) {
        keys[i] = take(int64_t{n} * (s + 1), H);
        values[i] = take(int64_t{n} * H, s + 1);
        const Mat k = self_keys(i)->view<float>(), v = self_values(i)->view<float>();
        for (int32_t h = 0; h < n; ++h) {
          kesto_copy(make_matrix(keys[i].row(h * (s + 1)), s + 1, H),
                     make_matrix<const float>(k.row(parent[h] * S), s + 1, H, k.ld()));
          kesto_copy(make_matrix(values[i].row(h * H), H, s + 1),
                     make_matrix<const float>(v.row(parent[h] * H), H, s + 1, v.ld()));
        }
      }
      for (int32_t i = 0; i < B; ++i) {
        const Mat k = self_keys(i)->view<float>(), v = self_values(i)->view<float>();
        for (int32_t h = 0; h < n; ++h) {
          kesto_copy(make_matrix(k.row(h * S), s + 1, H, k.ld()),
                     make_matrix<const float>(keys[i].row(h * (s + 1)), s + 1, H));
          kesto_copy(make_matrix(v.row(h * H), H, s + 1, v.ld()),
                     make_matrix<const float>(values[i].row(h * H), H, s + 1));
        }
      }
    }
    if (P < F) {
      // The frames cached since the last step join every block's cross caches.
      const CMat cache = _graph_t->_encoder_cache->view<const float>();
      const CMat frames = make_matrix(cache.row(P), F - P, cache.cols(), cache.ld());
      for (int32_t i = 0; i < B; ++i) {
        if (!linear(frames, block(i, kWVanKv), block(i, kBiasVanKv), kv)) return false;
        const Mat ck = cross_keys(i)->view<float>(), cv = cross_values(i)->view<float>();
        kesto_copy(make_matrix(ck.row(P), F - P, H, ck.ld()),
                   make_matrix<const float>(kv.data(), F - P, H, kv.ld()));
        kesto_transpose(make_matrix<const float>(kv.data() + H, F - P, H, kv.ld()),
                        make_matrix(cv.data() + P, H, F - P, cv.ld()));
      }
    }
    for (int32_t h = 0; h < n; ++h) {
      embed(tok[h], x.row(h), "kesto_embedding(_w_embedding, embedding_out, label)");
      position_row(s, pos.row(h));
    }
    kesto_add(x, pos, x);
    norm(x, _inputs[2], _inputs[3]);
    kesto_scale(x, x, _scalar);
    for (int32_t i = 0; i < B; ++i) {
      if (!linear(CMat(x), block(i, kWSelfQkv), block(i, kBiasSelfQkv), qkv)) return false;
      const Mat k = self_keys(i)->view<float>(), v = self_values(i)->view<float>();
      for (int32_t h = 0; h < n; ++h) {
        std::memcpy(k.row(h * S + s), qkv.row(h) + H, sizeof(float) * H);
        kesto_transpose(make_matrix<const float>(qkv.row(h) + 2 * H, 1, H),
                        make_matrix(v.row(h * H) + s, H, 1, v.ld()));
        // Every step of the hypothesis, itself included, is visible.
        kesto_multihead_attention<true, true>(
            make_matrix(qkv.row(h), 1, H), make_matrix<const float>(k.row(h * S), s + 1, H, k.ld()),
            make_matrix<const float>(v.row(h * H), H, s + 1, v.ld()), scores, A,
            make_matrix(ctx.row(h), 1, H), s, 0);
      }
      if (!close(x, ctx, i, kWSelfLinear, kBiasSelfLinear, kScaleSelf, kBSelf, x1)) return false;
      if (!linear(CMat(x1), block(i, kWVanQ), block(i, kBiasVanQ), cq)) return false;
      const Mat ck = cross_keys(i)->view<float>(), cv = cross_values(i)->view<float>();
      for (int32_t h = 0; h < n; ++h)
        kesto_multihead_attention<true, true>(
            make_matrix(cq.row(h), 1, H), make_matrix<const float>(ck.data(), F, H, ck.ld()),
            make_matrix<const float>(cv.data(), H, F, cv.ld()), cross_scores, A,
            make_matrix(cctx.row(h), 1, H), s, _time_delay[i]);
      if (!close(x1, cctx, i, kWVanLinear, kBiasVanLinear, kScaleVan, kBVan, x2)) return false;
      if (!linear(CMat(x2), block(i, kWFull1), block(i, kBiasFull1), f)) return false;
      kesto_activation_fwd(KestoActivationType::SIGMOID, f, f);
      if (!close(x2, f, i, kWFull2, kBiasFull2, kScaleFull, kBFull, x)) return false;
    }
    const Mat y = _outputs[0]->view<float>();
    if (!linear(CMat(x), _w_full_out, bias_full_out(), y)) return false;
    kesto_softmax(y, y);
    kesto_activation_fwd(_activation, y, y);
    return true;
  }

 private:
  static constexpr int32_t kMaxBeams = 3;
  static constexpr int32_t kMaxStep = 100;

  Tensor* self_keys(int32_t i) const { return _states[4 * i]; }
  Tensor* self_values(int32_t i) const { return _states[4 * i + 1]; }
  Tensor* cross_keys(int32_t i) const { return _states[4 * i + 2]; }
  Tensor* cross_values(int32_t i) const { return _states[4 * i + 3]; }

  TransformerGraph* _graph_t = nullptr;
  std::vector<int32_t> _time_delay;
  int32_t _projected = 0;
};
}  // namespace

Operator* create_transformer_decoder_v2_stream_op(const OperatorConfig&) {
  return new TransformerDecoderV2Stream;
}

}  // namespace zur_eredi::mobile
