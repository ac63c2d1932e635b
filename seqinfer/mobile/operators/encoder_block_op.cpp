/*
 * Runs one transformer encoder layer with a gated feed-forward, on whole sequences or on the
 * chunks of a stream. Init takes the layer's size from the graph and settles the mode, the weights
 * are re-laid, and each call then goes through resize and run. Streaming rests on two counters:
 * _kv_capacity, the rows allocated in the key and value caches, which resize doubles on demand,
 * and _kv_frames, the rows in use, which run resets at a stream's start and advances when a chunk
 * completes. Resize sizes the scratch from that count, so it must precede each run.
 */
#include <algorithm>
#include <cmath>
#include <string>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/kernels/activation.h"
#include "seqinfer/kernels/array_ops.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/kernels/feed_forward.h"
#include "seqinfer/kernels/gemm.h"
#include "seqinfer/mobile/math/transformer.h"
#include "seqinfer/mobile/operators/decoder_ops.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/encoder_ops.h"
#include "seqinfer/mobile/operators/norm_ops.h"
#include "seqinfer/mobile/operators/recurrent_ops.h"

namespace zur_eredi::mobile {
namespace {

enum Input : int32_t {
  // These index _inputs directly, x included, and the 15 entries match the count init demands. The
  // check on vectors in init walks from kBQuery to kBNormFf, so it depends on this order.
  kX = 0,
  kWQuery,
  kBQuery,
  kWLinear,
  kBLinear,
  kSSelf,
  kBSelf,
  kWGlu,
  kBWGlu,
  kVGlu,
  kBVGlu,
  kWFf,
  kBFf,
  kSNormFf,
  kBNormFf,
};
constexpr int32_t kWeights[] = {kWQuery, kWLinear, kWGlu, kVGlu, kWFf};
// Added to a score ahead of the softmax. exp(-1e9) is 0 in float, so a masked frame gets no weight
// as long as real scores are far smaller than 1e9 in size.
constexpr float kMasked = -1e9f;

// One post-norm transformer encoder layer: fused query/key/value
// projection, multi-head self-attention, output projection, residual and
// layer norm, then a gated feed-forward with a second residual and norm. In
// "stream" mode each call is a chunk whose frames see every earlier frame of
// the stream and the frames of the chunk up to themselves, through key and
// value caches that grow with the stream.
class EncoderBlockOp : public Operator {
 public:
  bool inner_init() override {
    const size_t input_num = _inputs.size();
    KESTO_CHECK(input_num == 15, false);
    KESTO_CHECK(_activation == KestoActivationType::NO_ACTIVATION_TYPE, false);
    _hidden_units = _graph->_hidden_units;
    _num_heads = _graph->_num_heads;
    KESTO_CHECK(_hidden_units > 0 && _num_heads > 0, false);
    KESTO_CHECK(_hidden_units % _num_heads == 0, false);
    if (!check_orientation()) return false;
    const std::string mode = _attributes->get_single_attribute<std::string>("mode", "normal");
    // The first stream layer marks the whole graph. After that a layer with mode "normal" is
    // refused, and so is one with no mode at all, since "normal" is the default.
    if (_graph->_is_stream_model) {
      KESTO_CHECK(mode == "stream", false);
      _stream = true;
    } else if (mode == "stream") {
      _stream = true;
      _graph->_is_stream_model = true;
    } else if (mode == "normal") {
      _stream = false;
    } else {
      KESTO_REPORT("invalid mode value : %s", mode.c_str());
      return false;
    }
    // The products read the widths the graph names; the model file's own
    // refusals (mode included) come first.
    const int32_t D = _hidden_units, F = _inputs[kWGlu]->raw_width();
    if (!check_weight(_inputs[kWQuery], D, 3 * D, "w_query is [D, 3D]") ||
        !check_weight(_inputs[kWLinear], D, D, "w_linear is [D, D]") ||
        !check_weight(_inputs[kWGlu], D, F, "w_glu is [D, F]") ||
        !check_weight(_inputs[kVGlu], D, F, "v_glu is [D, F]") ||
        !check_weight(_inputs[kWFf], F, D, "w_ff is [F, D]"))
      return false;
    // The weights are skipped because check_weight has already covered them. What remains are the
    // biases, gains and offsets, which are read as floats.
    for (int32_t i = kBQuery; i <= kBNormFf; ++i) {
      const Tensor* t = _inputs[i];
      if (std::find(std::begin(kWeights), std::end(kWeights), i) == std::end(kWeights) &&
          (t->data_type() != KestoDataType::FLOAT32 || t->ptr() == nullptr)) {
        KESTO_REPORT("input %d: %s was not true.", i, "a FLOAT32 constant");
        return false;
      }
    }
    // The norms read D gains and offsets: s_self holds D by the checks above
    // (through b_linear), s_norm_ff and its offset at least that many.
    KESTO_CHECK_AS(_inputs[kSNormFf]->size() >= D, "s_norm_ff->size() >= _hidden_units", false);
    // State 0 holds keys and state 1 values, both as frames by D, unlike a layout with values
    // transposed. A normal layer has no states, so code touching _states must test _stream first.
    if (_stream) {
      const Shape kv_shape{_kv_capacity, D};
      KESTO_CHECK_AS(add_state(kv_shape, false, KestoDataType::FLOAT32), "add_state(kv_shape)",
                     false);
      KESTO_CHECK_AS(add_state(kv_shape, false, KestoDataType::FLOAT32), "add_state(kv_shape)",
                     false);
    }
    // 0 counts as not yet chosen: the first layer to get here sets 1 for a stream model and 2
    // otherwise, and later layers leave the value alone.
    if (_graph->_transformer_uni == 0) _graph->_transformer_uni = _graph->_is_stream_model ? 1 : 2;
    return true;
  }

  bool optimizatize() override {
    // linear passes these weights on as transposed, and resize refuses to continue unless each one
    // is marked so.
    for (int32_t i : kWeights)
      if (!transpose_tensor(_inputs[i], false)) return false;
    return true;
  }

  bool resize() override {
    const Tensor* x = _inputs[kX];
    KESTO_CHECK_AS(x->data_type() == KestoDataType::FLOAT32 && x->ndim() >= 1 &&
                       x->view_cols() == _inputs[kWQuery]->raw_height(),
                   "x->size(1) == w_query->size(1)", false);
    for (int32_t i : kWeights)
      KESTO_CHECK_AS(_inputs[i]->_is_transpose, "weights are re-laid", false);
    const int64_t T = x->view_rows();
    // Frames are indexed in int32.
    KESTO_CHECK(T <= INT32_MAX, false);
    // The capacity is tested against the count before the call: a START only
    // forgets the stream in run, so a new stream may grow the caches too.
    const int64_t needed = int64_t{_kv_frames} + T;
    // The capacity doubles in int32; tested before the output grows, so a
    // refused call allocates nothing.
    if (_stream) KESTO_CHECK(needed <= (int64_t{1} << 30), false);
    if (!resize_to(_outputs[0], x->_shape)) return false;
    const __int128 D = _hidden_units, F = ff_width();
    // Room for qkv, scores, attention with x1, and t1 with t2; run must take no more than this. D
    // and F are __int128, so the products with them cannot wrap.
    if (!_stream) return grow_scratch_wide(_graph, 3 * T * D + T * T + 2 * T * D + 2 * T * F);
    // Doubling from 512 keeps the capacity a power of two, so with needed at most 2^30 it fits
    // int32. For 1300 frames it goes 512, 1024, 2048. Rows already cached have to survive the
    // resize, because run writes just the new rows and then reads them all.
    if (_kv_capacity < needed) {
      while (_kv_capacity < needed) _kv_capacity *= 2;
      const Shape new_shape{_kv_capacity, _hidden_units};
      KESTO_CHECK_AS(kesto_resize_states_row(_states[0], new_shape),
                     "kesto_resize_states_row(k_s, new_shape)", false);
      KESTO_CHECK_AS(kesto_resize_states_row(_states[1], new_shape),
                     "kesto_resize_states_row(v_s, new_shape)", false);
    }
    // Equals N in run. A starting chunk of 20 frames after 300 old ones needs 20 score columns,
    // although the capacity above was tested for 320.
    const int64_t frames = int64_t{starts() ? 0 : _kv_frames} + T;
    return grow_scratch_wide(_graph, 3 * T * D + T * frames + 2 * T * D + 2 * T * F);
  }

  bool run() override {
    const int32_t T = static_cast<int32_t>(_inputs[kX]->view_rows());
    const int32_t D = _hidden_units, F = ff_width();
    // An empty START chunk still begins a new stream.
    if (_stream && starts()) _kv_frames = 0;
    if (T == 0) return true;
    // n is the first cache row this chunk fills and N the number of frames it attends over.
    // Outside a stream n is 0 and scores is T by T.
    const int32_t n = _stream ? _kv_frames : 0, N = n + T;
    float* p = static_cast<float*>(_graph->_workspace->ptr());
    const auto take = [&p](int64_t rows, int64_t cols) {
      Mat m = make_matrix(p, static_cast<int32_t>(rows), static_cast<int32_t>(cols));
      p += rows * cols;
      return m;
    };
    const Mat qkv = take(T, 3 * D);
    const Mat scores = take(T, N);
    const Mat attention = take(T, D);
    const Mat x1 = take(T, D);
    const Mat t1 = take(T, F);
    const Mat t2 = take(T, F);
    const CMat x = _inputs[kX]->view<const float>();
    if (!linear(x, kWQuery, kBQuery, qkv)) return false;
    // Each qkv row holds query, key and value side by side, hence the stride of 3 * D. A normal
    // call reads these views directly; a stream copies them to cache rows n to N - 1 and then
    // reads from row 0.
    CMat keys = make_matrix<const float>(qkv.data() + D, T, D, 3 * D);
    CMat values = make_matrix<const float>(qkv.data() + 2 * D, T, D, 3 * D);
    if (_stream) {
      // This chunk's keys and values join the stream's.
      const Mat k_s = _states[0]->view<float>(), v_s = _states[1]->view<float>();
      kesto_copy(make_matrix(k_s.row(n), T, D, k_s.ld()), keys);
      kesto_copy(make_matrix(v_s.row(n), T, D, v_s.ld()), values);
      keys = make_matrix<const float>(k_s.data(), N, D, k_s.ld());
      values = make_matrix<const float>(v_s.data(), N, D, v_s.ld());
    }
    const int32_t d = D / _num_heads;
    const Mat q = make_matrix(qkv.data(), T, D, 3 * D);
    // Scaling the queries once has the same effect as scaling the scores of each head; for d = 64
    // the factor is 0.125. It changes the first D columns of qkv in place and leaves keys and
    // values alone.
    kesto_scale(q, q, 1.0f / std::sqrt(static_cast<float>(d)));
    for (int32_t h = 0; h < _num_heads; ++h) {
      // Head h works on columns c to c + d - 1: with D 8 and 2 heads, head 1 takes columns 4 to 7.
      // The heads reuse scores, so each must finish with it before the next begins, and together
      // they fill all D columns of attention.
      const int64_t c = int64_t{h} * d;
      kesto_gemm(make_matrix<const float>(q.data() + c, T, d, q.ld()), false,
                 make_matrix<const float>(keys.data() + c, N, d, keys.ld()), true, scores, 1.0f,
                 0.0f, nullptr);
      // A streamed frame sees the stream up to itself.
      if (_stream)
        for (int32_t i = 0; i < T; ++i)
          for (int32_t j = n + i + 1; j < N; ++j) scores.row(i)[j] += kMasked;
      // The mask has to be in place by now, since the softmax normalises over the row. With n = 3
      // and T = 2, N is 5: row 0 is frame 3 and has column 4 masked, row 1 is frame 4 and has
      // nothing masked.
      kesto_softmax(scores, scores);
      kesto_gemm(CMat(scores), false,
                 make_matrix<const float>(values.data() + c, N, d, values.ld()), false,
                 make_matrix(attention.data() + c, T, d, D), 1.0f, 0.0f, nullptr);
    }
    if (!linear(CMat(attention), kWLinear, kBLinear, x1)) return false;
    kesto_add(x1, x, x1);
    norm(x1, kSSelf, kBSelf);
    const Mat y = _outputs[0]->view<float>();
    // x1 is the input here and also the residual added below, so the result goes to y, with t1 and
    // t2 as T by F work space.
    if (!kesto_ff_hidden(CMat(x1), _inputs[kWGlu], _inputs[kVGlu], _inputs[kWFf],
                         as_vector(_inputs[kBWGlu]), as_vector(_inputs[kBVGlu]),
                         as_vector(_inputs[kBFf]), t1, t2, y, _graph->_gemm_context, true))
      return false;
    kesto_add(y, x1, y);
    norm(y, kSNormFf, kBNormFf);
    kesto_activation_fwd(_activation, y, y);
    // The count moves on last. If a step above fails it stays at n, and the next chunk writes over
    // the rows this one cached.
    if (_stream) _kv_frames = N;
    return true;
  }

 private:
  // resize uses this to size the scores and run to drop the old frames, so both have to see the
  // same stream position.
  bool starts() const {
    return _graph->_stream_pos == KestoStreamPos::START ||
           _graph->_stream_pos == KestoStreamPos::START_END;
  }
  int32_t ff_width() const { return _inputs[kWGlu]->raw_width(); }

  // The widths the weights agree on, in the orientation w_query is stored.
  bool check_orientation() const {
    const auto in = [this](int32_t i) { return _inputs[i]; };
    const bool t = in(kWQuery)->_is_transpose;
    // Stored transposed, a weight is output by input, so a is 0; otherwise it is input by output
    // and a is 1.
    const int a = t ? 0 : 1, b = t ? 1 : 0;  // the output and input dimensions as stored
    const auto dim = [](int d) { return std::to_string(d); };
    const auto holds = [](bool ok, const std::string& text) {
      if (!ok) KESTO_REPORT("%s was not true.", text.c_str());
      return ok;
    };
    const char* names[] = {"w_linear", "w_glu", "v_glu", "w_ff"};
    const int32_t ids[] = {kWLinear, kWGlu, kVGlu, kWFf};
    for (int k = 0; k < 4; ++k)
      if (!holds(in(ids[k])->_is_transpose == t,
                 std::string(t ? "" : "!") + names[k] + "->_is_transpose"))
        return false;
    const auto sz = [&](int32_t i, int d) { return in(i)->size(d); };
    const auto n = [&](int32_t i) { return in(i)->size(); };
    // The chain stops at the first rule that fails, so one message is reported, with dimension
    // numbers as stored. The rules tie D and F together across the layer but not to the graph's
    // _hidden_units, which check_weight in init does. F may be at most 4 * D: a D of 256 allows
    // 1024.
    return holds(sz(kWQuery, a) == n(kBQuery),
                 "w_query->size(" + dim(a) + ") == b_query->size()") &&
           holds(sz(kWLinear, a) == n(kBLinear),
                 "w_linear->size(" + dim(a) + ") == b_linear->size()") &&
           holds(n(kBQuery) == 3 * n(kBLinear), "b_query->size() == 3 * b_linear->size()") &&
           holds(n(kSSelf) == n(kBSelf), "s_self->size() == b_self->size()") &&
           holds(n(kSSelf) == n(kBLinear), "s_self->size() == b_linear->size()") &&
           holds(sz(kWLinear, a) == sz(kWGlu, b),
                 "w_linear->size(" + dim(a) + ") == w_glu->size(" + dim(b) + ")") &&
           holds(sz(kWGlu, a) == n(kBWGlu), "w_glu->size(" + dim(a) + ") == b_w_glu->size()") &&
           holds(sz(kVGlu, a) == n(kBVGlu), "v_glu->size(" + dim(a) + ") == b_v_glu->size()") &&
           holds(in(kWGlu)->_shape == in(kVGlu)->_shape, "w_glu->_shape == v_glu->_shape") &&
           holds(sz(kWGlu, a) == sz(kWFf, b),
                 "w_glu->size(" + dim(a) + ") == w_ff->size(" + dim(b) + ")") &&
           holds(sz(kWFf, a) == n(kBFf), "w_ff->size(" + dim(a) + ") == b_ff->size()") &&
           holds(int64_t{sz(kWFf, a)} * 4 >= sz(kWGlu, a),
                 "w_ff->size(" + dim(a) + ") * 4 >= w_glu->size(" + dim(a) + ")") &&
           holds(n(kSNormFf) == n(kBNormFf), "s_norm_ff->size() == b_norm_ff->size()") &&
           // Read as the model file gives them, any rank passes the checks
           // above; the products read the re-laid views.
           holds(relaid_view_holds(in(kWQuery)) && relaid_view_holds(in(kWLinear)) &&
                     relaid_view_holds(in(kWGlu)) && relaid_view_holds(in(kVGlu)) &&
                     relaid_view_holds(in(kWFf)),
                 "weights' views hold their sizes");
  }

  // Replaces the contents of c with the product and then adds the bias; a failed product returns
  // before the bias is touched.
  bool linear(const CMat& a, int32_t w, int32_t b, const Mat& c) const {
    if (!kesto_gemm_wrapper(a, false, _inputs[w], true, c, 1.0f, 0.0f, _graph->_gemm_context,
                            nullptr))
      return false;
    kesto_add_bias(c, as_vector(_inputs[b]), c);
    return true;
  }

  // Works in place with _epsilon at its initial value, which no attribute changes here. Both
  // vectors must hold at least x.cols() values.
  void norm(const Mat& x, int32_t scale, int32_t shift) const {
    const float* s = _inputs[scale]->data<const float>();
    const float* b = _inputs[shift]->data<const float>();
    for (int32_t r = 0; r < x.rows(); ++r)
      layer_norm_row(x.row(r), x.row(r), x.cols(), _epsilon, s, b);
  }

  float _epsilon = 1e-6f;
  int32_t _hidden_units = 0;
  int32_t _num_heads = 0;
  bool _stream = false;
  // Rows allocated in each cache. It does not shrink, even when a new stream starts.
  int32_t _kv_capacity = 512;
  int32_t _kv_frames = 0;
};

}  // namespace

Operator* create_encoder_block_op(const OperatorConfig&) { return new EncoderBlockOp; }

}  // namespace zur_eredi::mobile
