/*
 * Implements a beam-search decoder as one graph operator. Initialisation checks attributes and
 * weight shapes, resizing fixes the step limit and reserves output and workspace, and running
 * repeats three moves: step() computes log-probabilities for the newest token of each beam,
 * select() picks the surviving candidates, and kesto_gather() reorders per-beam areas to match.
 * Those areas are carved from plain float memory, so the size formulas and the layout functions
 * must change together. Whole-utterance runs start afresh on each call, whereas streaming runs
 * keep tokens, block outputs, projected memory and committed rows in operator states.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/kernels/activation.h"
#include "seqinfer/kernels/array_ops.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/kernels/gemm.h"
#include "seqinfer/kernels/recurrent.h"
#include "seqinfer/kernels/unary_math.h"
#include "seqinfer/mobile/math/transformer.h"
#include "seqinfer/mobile/operators/decoder_ops.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/norm_ops.h"
#include "seqinfer/mobile/operators/recurrent_ops.h"

namespace zur_eredi::mobile {
namespace {

// Stride from one block's tensors to the next in _inputs: input 0 is the encoder memory, input 1
// the embedding, then come 22 per block and the output bias last. Block 1's kWGlu is input 2 + 22
// + 14 = 38.
constexpr int32_t kBlockInputs = 22;
// Token ids are floats here because the token history lives in float buffers; whole numbers up to
// 2^24 are exact there.
constexpr float kStartSymbol = 2.0f;
constexpr float kEndSymbol = 3.0f;
// Low enough that a candidate carrying it loses to ordinary ones, yet finite, so further
// log-probabilities can still be added to it.
constexpr float kLost = -1000000.0f;

// Offsets of a block's tensors from its first input.
enum BlockInput : int32_t {
  kWQuerySelf = 0,
  kBiasQuerySelf = 1,
  kWLinearSelf = 2,
  kBiasLinearSelf = 3,
  kScaleSelf = 4,
  kBiasSelf = 5,
  kWQueryVan = 6,
  kBiasQueryVan = 7,
  kWMemory = 8,
  kBiasMemory = 9,
  kWLinearVan = 10,
  kBiasLinearVan = 11,
  kScaleVan = 12,
  kBiasVan = 13,
  kWGlu = 14,
  kBiasWGlu = 15,
  kVGlu = 16,
  kBiasVGlu = 17,
  kWFf = 18,
  kBiasWFf = 19,
  kScaleFf = 20,
  kBiasFf = 21,
};

// Drives the layout check, the transposition and the type check alike; check_widths() takes an
// offset not listed here to be a float vector.
constexpr struct {
  int32_t offset;
  const char* name;
} kBlockMatrices[] = {{kWQuerySelf, "w_query_self"},
                      {kWLinearSelf, "w_linear_self"},
                      {kWQueryVan, "w_query_van"},
                      {kWMemory, "w_memory"},
                      {kWLinearVan, "w_linear_van"},
                      {kWGlu, "w_glu"},
                      {kVGlu, "v_glu"},
                      {kWFf, "w_ff"}};

int32_t id_of(float v) { return static_cast<int32_t>(v); }

// Rows of `data` form G groups (G = selected.size()) of K blocks of R rows;
// the first Q rows of every block of group i become those of group
// selected[i] / G, through `tmp`.
void kesto_gather(const Array<2, float>& data, const Array<2, float>& tmp,
                  const std::vector<int32_t>& selected, int32_t K, int32_t R, int32_t Q) {
  // A selected value is a candidate index in 0 .. G·G - 1, so dividing by G gives the source
  // group: with G = 3, {4, 0, 7} makes groups 0, 1 and 2 take the rows of 1, 0 and 2.
  const int32_t G = static_cast<int32_t>(selected.size());
  const auto rows = [&](const Array<2, float>& m, int32_t g, int32_t k) {
    return make_matrix(m.row(g * K * R + k * R), Q, data.cols(), m.ld());
  };
  // All groups go to tmp before any is written back, since group 0 may be replaced while group 1
  // still wants its old rows. tmp needs room for the full row layout of `data`, though only Q rows
  // of each block are copied.
  for (int32_t g = 0; g < G; ++g)
    for (int32_t k = 0; k < K; ++k)
      kesto_copy(rows(tmp, g, k), Array<2, const float>(rows(data, g, k)));
  for (int32_t i = 0; i < G; ++i) {
    const int32_t s = selected[i] / G;
    if (s == i) continue;
    for (int32_t k = 0; k < K; ++k)
      kesto_copy(rows(data, i, k), Array<2, const float>(rows(tmp, s, k)));
  }
}

// The transformer-style attention decoder of recognition models. Every block
// has self-attention over the tokens decoded so far, attention over the
// encoder memory and a gated feed-forward layer, each followed by a residual
// sum and a layer norm; the token embedding doubles as the output
// projection. A beam search with length penalty picks the hypothesis. In
// "normal" mode one run decodes a whole utterance; in "stream" mode the
// memory arrives chunk by chunk and the stable prefix of the best hypothesis
// is committed after each.
class DecoderOp : public Operator {
 public:
  bool inner_init() override {
    // The default 0 fails the check after it, so an absent attribute is refused just like a bad
    // one; beam_size and lp_alpha work the same way.
    _num_blocks = _attributes->get_single_attribute<int32_t>("num_blocks", 0);
    KESTO_CHECK(_num_blocks > 0, false);
    const int64_t input_num = static_cast<int64_t>(_inputs.size());
    KESTO_CHECK_AS(input_num == 22 * int64_t{_num_blocks} + 3, "input_num == 22 * _num_blocks + 3",
                   false);
    KESTO_CHECK(_activation == KestoActivationType::NO_ACTIVATION_TYPE, false);
    _beam_size = _attributes->get_single_attribute<int32_t>("beam_size", 0);
    KESTO_CHECK(_beam_size > 0, false);
    _lp_alpha = _attributes->get_single_attribute("lp_alpha", 0.0f);
    KESTO_CHECK(_lp_alpha != 0.0f, false);
    _hidden_units = _graph->_hidden_units;
    _num_heads = _graph->_num_heads;
    _embedding_scale = std::sqrt(static_cast<float>(_hidden_units));
    for (int32_t i = 0; i < _num_blocks; ++i)
      if (!check_block(i)) return false;

    // Graph and operator have to agree. A graph already marked as streaming accepts only "stream",
    // and since an absent mode counts as "normal" it is refused there. On an unmarked graph, an
    // operator in "stream" mode sets the mark itself.
    const std::string mode = _attributes->get_single_attribute<std::string>("mode", "normal");
    if (_graph->_is_stream_model) {
      KESTO_CHECK(mode == "stream", false);
      _is_stream = true;
    } else if (mode == "stream") {
      _is_stream = true;
      _graph->_is_stream_model = true;
    } else if (mode == "normal") {
      _is_stream = false;
    } else {
      KESTO_REPORT("invalid mode value : %s", mode.c_str());
      return false;
    }
    if (_is_stream && !read_stream_steps()) return false;
    // What the runs rest on beyond the model's own checks comes after those,
    // and before the stream states are sized by it: a head count to divide
    // the width by (the attention gives the columns no head covers a zero
    // context), the embedding read as [H, V], output 0 written as floats
    // (further ones are not), and the widths the products read.
    KESTO_CHECK(_num_heads > 0, false);
    KESTO_CHECK_AS(relaid_view_holds(_inputs[1]), "w_embedding\'s view holds its sizes", false);
    KESTO_CHECK(!_outputs.empty() && _outputs[0]->data_type() == KestoDataType::FLOAT32, false);
    if (!check_widths()) return false;
    if (_is_stream && !init_stream()) return false;
    if (_graph->_transformer_uni == 0) _graph->_transformer_uni = _graph->_is_stream_model ? 1 : 2;
    return true;
  }

  bool optimizatize() override {
    // The products read the weights untransposed. In the loop the call stands before `&& ok`, so
    // the remaining matrices are still handled after one has failed.
    bool ok = transpose_tensor(_inputs[1], false);
    for (int32_t i = 0; i < _num_blocks; ++i)
      for (const auto& m : kBlockMatrices) ok = transpose_tensor(block(i, m.offset), false) && ok;
    return ok;
  }

  bool resize() override {
    const Tensor* enc = _inputs[0];
    // The memory projection reads D columns per frame.
    KESTO_CHECK(enc->data_type() == KestoDataType::FLOAT32 && enc->ndim() >= 1 &&
                    enc->view_cols() == block(0, kWMemory)->raw_height(),
                false);
    // Frames are indexed in int32 rows and columns.
    KESTO_CHECK(enc->view_rows() <= INT32_MAX, false);
    return _is_stream ? resize_stream() : resize_normal();
  }

  bool run() override { return _is_stream ? run_stream() : run_normal(); }

 private:
  Tensor* block(int32_t i, int32_t offset) const { return _inputs[2 + kBlockInputs * i + offset]; }
  Array<1, const float> vec(int32_t i, int32_t offset) const { return as_vector(block(i, offset)); }
  int32_t vocab() const { return _inputs[1]->raw_width(); }

  // The layout and the widths the decoder names, in either layout.
  bool check_block(int32_t i) {
    // The embedding's layout is the reference: once the block's matrices agree with it, one flag
    // decides which dimension is the input for all of them.
    const bool transposed = _inputs[1]->_is_transpose;
    for (const auto& m : kBlockMatrices)
      if (block(i, m.offset)->_is_transpose != transposed) {
        const std::string t = std::string(transposed ? "" : "!") + m.name + "->_is_transpose";
        KESTO_REPORT("%s was not true.", t.c_str());
        return false;
      }
    // A transposed tensor stores its two sizes swapped, so picking the indices here lets the same
    // width tests serve both layouts.
    const int in = transposed ? 1 : 0, out = transposed ? 0 : 1;
    const auto dim = [](const char* name, int d) {
      return std::string(name) + "->size(" + std::to_string(d) + ")";
    };
    const auto holds = [](bool ok, const std::string& text) {
      if (!ok) KESTO_REPORT("%s was not true.", text.c_str());
      return ok;
    };
    const int64_t H = _hidden_units;
    const auto vec_is = [&](int32_t m, int32_t b, const char* mn, const char* bn) {
      return holds(block(i, m)->size(out) == block(i, b)->size(),
                   dim(mn, out) + " == " + bn + "->size()");
    };
    const auto in_is = [&](int32_t m, const char* mn, int64_t width, const char* text) {
      return holds(block(i, m)->size(in) == width, dim(mn, in) + text);
    };
    const auto ln = [&](int32_t s, int32_t b, const char* sn, const char* bn) {
      return holds(block(i, s)->size() == block(i, b)->size(),
                   std::string(sn) + "->size() == " + bn + "->size()") &&
             holds(block(i, s)->size() == H, std::string(sn) + "->size() == _hidden_units");
    };
    return holds(_inputs[1]->size(in) == block(i, kWQuerySelf)->size(in),
                 dim("w_embedding", in) + " == " + dim("w_query_self", in)) &&
           vec_is(kWQuerySelf, kBiasQuerySelf, "w_query_self", "bias_query_self") &&
           in_is(kWQuerySelf, "w_query_self", H, " == _hidden_units") &&
           vec_is(kWLinearSelf, kBiasLinearSelf, "w_linear_self", "bias_linear_self") &&
           in_is(kWLinearSelf, "w_linear_self", H, " == _hidden_units") &&
           ln(kScaleSelf, kBiasSelf, "scale_self", "bias_self") &&
           vec_is(kWQueryVan, kBiasQueryVan, "w_query_van", "bias_query_van") &&
           in_is(kWQueryVan, "w_query_van", H, " == _hidden_units") &&
           vec_is(kWMemory, kBiasMemory, "w_memory", "bias_memory") &&
           vec_is(kWLinearVan, kBiasLinearVan, "w_linear_van", "bias_linear_van") &&
           in_is(kWLinearVan, "w_linear_van", H, " == _hidden_units") &&
           ln(kScaleVan, kBiasVan, "scale_van", "bias_van") &&
           vec_is(kWGlu, kBiasWGlu, "w_glu", "bias_w_glu") &&
           in_is(kWGlu, "w_glu", H, " == _hidden_units") &&
           vec_is(kVGlu, kBiasVGlu, "v_glu", "bias_v_glu") &&
           in_is(kVGlu, "v_glu", H, " == _hidden_units") &&
           vec_is(kWFf, kBiasWFf, "w_ff", "bias_w_ff") &&
           in_is(kWFf, "w_ff", 4 * H, " == 4 * _hidden_units") &&
           ln(kScaleFf, kBiasFf, "scale_ff", "bias_ff");
  }

  // What the runs read beyond the checks above: the output widths of the
  // products, the vectors as float constants, and a vocabulary that holds a
  // beam's candidates.
  bool check_widths() const {
    const int32_t H = _hidden_units;
    const Tensor* e = _inputs[1];
    KESTO_CHECK_AS(e->data_type() == KestoDataType::FLOAT32 ||
                       (e->data_type() == KestoDataType::INT8 &&
                        (e->_quantization_type == KestoQuantizationType::KESTO_COL ||
                         e->_quantization_type == KestoQuantizationType::KESTO_ROW)),
                   "w_embedding is FLOAT32 or INT8", false);
    const int32_t V = vocab();
    KESTO_CHECK(V >= _beam_size && e->raw_height() == H, false);
    // D is taken from block 0 and demanded of every block, because one encoder output feeds all
    // the memory projections and resize() compares its width with block 0 only.
    const int32_t D = block(0, kWMemory)->raw_height();
    for (int32_t i = 0; i < _num_blocks; ++i) {
      if (!check_weight(block(i, kWQuerySelf), H, 3 * H, "w_query_self is [H, 3H]") ||
          !check_weight(block(i, kWLinearSelf), H, H, "w_linear_self is [H, H]") ||
          !check_weight(block(i, kWQueryVan), H, H, "w_query_van is [H, H]") ||
          !check_weight(block(i, kWMemory), D, 2 * H, "w_memory is [D, 2H]") ||
          !check_weight(block(i, kWLinearVan), H, H, "w_linear_van is [H, H]") ||
          !check_weight(block(i, kWGlu), H, 4 * H, "w_glu is [H, 4H]") ||
          !check_weight(block(i, kVGlu), H, 4 * H, "v_glu is [H, 4H]") ||
          !check_weight(block(i, kWFf), 4 * H, H, "w_ff is [4H, H]"))
        return false;
      for (int32_t k = 0; k < kBlockInputs; ++k) {
        bool matrix = false;
        for (const auto& m : kBlockMatrices) matrix = matrix || m.offset == k;
        const Tensor* v = block(i, k);
        if (!matrix && v->data_type() != KestoDataType::FLOAT32) {
          KESTO_REPORT("block %d input %d: %s was not true.", i, k, "FLOAT32");
          return false;
        }
      }
    }
    const Tensor* bias_output = _inputs[2 + kBlockInputs * _num_blocks];
    // Added to the output rows for their V values; further values are left alone.
    KESTO_CHECK(bias_output->data_type() == KestoDataType::FLOAT32 && bias_output->size() >= V,
                false);
    return true;
  }

  bool read_stream_steps() {
    _low_water_mark = _attributes->get_single_attribute<int32_t>("fixed_step", 0);
    _back_off = _attributes->get_single_attribute<int32_t>("back_off", 0);
    KESTO_CHECK(_low_water_mark > 0 && _back_off > 0, false);
    _graph->_fixed_step = _low_water_mark;
    _graph->_back_off = _back_off;
    return true;
  }

  bool init_stream() {
    // The order of the add_state calls is the index scheme that preds_max(), out_cache(),
    // k_van_state(), v_van_state() and output_state() rely on: tokens, block outputs, a key and
    // value pair per block, output rows. With 2 blocks the output rows are state 6.
    const int32_t B = _beam_size, N = _num_blocks, H = _hidden_units, S = _step_capacity;
    const int32_t C = _memory_capacity, V = vocab();
    // resize_stream keeps the capacity above the step limit, so the newest
    // token position, at most that limit, lies inside S positions.
    if (!add_state(Shape{B, S}, false, KestoDataType::FLOAT32) ||
        !add_state(Shape{B * N * S, H}, false, KestoDataType::FLOAT32))
      return false;
    for (int32_t i = 0; i < N; ++i)
      if (!add_state(Shape{C, H}, false, KestoDataType::FLOAT32) ||
          !add_state(Shape{H, C}, false, KestoDataType::FLOAT32))
        return false;
    if (!add_state(Shape{S * B, V}, false, KestoDataType::FLOAT32)) return false;
    initial_scores();
    return true;
  }

  void initial_scores() {
    // All beams start from the same tokens, so their candidates would be identical. Leaving only
    // beam 0 in the race makes the first selection take its best distinct tokens, after which the
    // beams differ.
    _scores.assign(_beam_size, kLost);
    _scores[0] = 0.0f;
  }

  // The views of one decoding step over n positions and a memory of
  // `memory` frames, at their offsets from the scratch start; later views
  // reuse the room of earlier ones once those are no longer read.
  struct StepViews {
    Mat qkv, residual, x, self_scores, self_out, x2, x1, gate, query_van, mem_scores, mem_out,
        linear, x3;
  };

  // Offsets follow lifetimes. In units of B·H, x covers 3n + 1 to 4n + 1 and x3 covers 9 to 10;
  // for n = 1, 2 and 3 x spans 4 to 5, 7 to 9 and 10 to 13, so the two never overlap and step()
  // can rebuild x while x3 is still needed. Moving a view calls for the same check and for a
  // matching change in scratch_floats().
  StepViews step_views(float* s, int32_t n, int32_t memory) const {
    const int64_t B = _beam_size, H = _hidden_units, M = _num_heads, d = H / M;
    const int64_t x_at = 3 * B * n * H + B * H;
    const auto at = [s](int64_t offset, int64_t rows, int64_t cols) {
      return make_matrix(s + offset, static_cast<int32_t>(rows), static_cast<int32_t>(cols));
    };
    StepViews v;
    v.qkv = at(0, B * n, 3 * H);
    v.residual = at(3 * B * n * H, B, H);
    v.x = at(x_at, B * n, H);
    v.self_scores = at(x_at, 1, n);           // over x, which is no longer read
    v.self_out = at(x_at + n + d * n, B, H);  // behind the value temporary [d, n]
    v.x2 = at(0, B, H);                       // the memory attention projected, then x2
    v.x1 = at(B * H, B, H);                   // the self-attention projected, then x1
    // Takes over the room of x1, query_van and the start of the memory attention's areas; by then
    // x2 is the only earlier result still read.
    v.gate = at(B * H, B, 4 * H);             // later the gate half
    v.query_van = at(2 * B * H, B, H);
    v.mem_scores = at(3 * B * H, B, M * memory);
    v.mem_out = at(3 * B * H + B * M * memory, B, H);
    v.linear = at(5 * B * H, B, 4 * H);
    v.x3 = at(9 * B * H, B, H);  // the feed-forward result, then x3
    return v;
  }

  // Floats of the scratch for S positions and a memory of `memory` frames:
  // the memory projection and the reorders' temporaries, a step up to its
  // self-attention at the longest history, and the memory attention with
  // the feed-forward layer.
  __int128 scratch_floats(int64_t S, int64_t memory) const {
    const __int128 B = _beam_size, N = _num_blocks, H = _hidden_units, M = _num_heads, d = H / M;
    // The three phases use the scratch one after another, so the largest decides. Setting n = S
    // covers every shorter history, since the self-attention views grow with n.
    const __int128 before = std::max({2 * memory * H, B * S, N * B * S * H});
    const __int128 self = 3 * B * S * H + B * H + std::max(S + B * H + S * d, B * S * H);
    // The feed-forward views end at 10·B·H, the memory attention at 4·B·H + B·M·memory. With B =
    // 2, H = 8, M = 2 and 50 frames those are 160 and 264.
    const __int128 rest = B * H + std::max(9 * B * H, 3 * B * H + memory * B * M);
    return std::max({before, self, rest});
  }

  // y = LN(x + a · Wᵀ + bias) with the block's scale and shift.
  bool residual_norm(const Mat& x, const Mat& a, int32_t i, int32_t w, int32_t bias, int32_t scale,
                     int32_t shift, const Mat& tmp, const Mat& y) const {
    // tmp and y may be one view, as they are in the calls from step(), but tmp must not overlap x
    // or a: the product reads a while it writes tmp, and x is added only afterwards.
    if (!kesto_gemm_wrapper(Array<2, const float>(a), false, block(i, w), true, tmp, 1.0f, 0.0f,
                            _graph->_gemm_context, nullptr))
      return false;
    kesto_add_bias(tmp, vec(i, bias), tmp);
    kesto_add(tmp, x, y);
    const float* s = block(i, scale)->data<const float>();
    const float* b = block(i, shift)->data<const float>();
    for (int32_t r = 0; r < y.rows(); ++r)
      layer_norm_row(y.row(r), y.row(r), y.cols(), _epsilon, s, b);
    return true;
  }

  bool linear(const Mat& x, int32_t i, int32_t w, int32_t bias, const Mat& y) const {
    if (!kesto_gemm_wrapper(Array<2, const float>(x), false, block(i, w), true, y, 1.0f, 0.0f,
                            _graph->_gemm_context, nullptr))
      return false;
    kesto_add_bias(y, vec(i, bias), y);
    return true;
  }

  // One decoding step for every beam: positions 0 .. t of the token history
  // through the blocks, the newest position's log-probabilities into logp.
  bool step(int32_t t, int32_t memory, const std::vector<Mat>& k_van, const std::vector<Mat>& v_van,
            const Mat& history, const Mat& cache, int32_t S, float* scratch,
            const Mat& logp) const {
    // Self-attention in block 0 needs keys and values of all n positions, which come from
    // embedding the whole history again; later blocks take them from the cached outputs of the
    // block before. Only the newest position is attended, so the results after qkv have one row
    // per beam. On entry history positions 0 .. t and cache rows 0 .. t - 1 must be filled; row t
    // is written here.
    const int32_t B = _beam_size, H = _hidden_units, M = _num_heads, N = _num_blocks;
    const int32_t n = t + 1;
    const StepViews w = step_views(scratch, n, memory);
    const Mat& x = w.x;
    if (!kesto_embedding(make_matrix<const float>(history.data(), B, n, history.ld()), _inputs[1],
                         make_matrix(x.data(), B, n * H))) {
      KESTO_REPORT("%s was not true.", "kesto_embedding(tokens, w_embedding)");
      return false;
    }
    if (std::fabs(static_cast<double>(_embedding_scale) - 1.0) > 1e-6)
      kesto_scale(x, x, _embedding_scale);
    const int32_t half = H / 2;
    // x is fresh from the embedding, so every position p gets its sinusoid again, not just the
    // newest. An odd last column stays as it is.
    if (H >= 2) {
      // Widths of 2 or 3 have one frequency: its increment is 0.
      const float inc =
          half > 1 ? std::log(_max_timescale / _min_timescale) / static_cast<float>(half - 1)
                   : 0.0f;
      for (int32_t b = 0; b < B; ++b)
        for (int32_t p = 0; p < n; ++p) {
          float* row = x.row(b * n + p);
          for (int32_t j = 0; j < half; ++j) {
            const float a =
                static_cast<float>(p) * _min_timescale * std::exp(-static_cast<float>(j) * inc);
            row[j] += std::sin(a);
            row[half + j] += std::cos(a);
          }
        }
    }
    for (int32_t i = 0; i < N; ++i) {
      // The newest rows are set aside first because the self-attention writes its scores and
      // output over x.
      for (int32_t b = 0; b < B; ++b)
        std::memcpy(w.residual.row(b), x.row(b * n + t), sizeof(float) * H);
      if (!linear(x, i, kWQuerySelf, kBiasQuerySelf, w.qkv)) return false;
      // The newest position of every beam: row b takes row b·n + t, whose
      // index is never below b, so no source is overwritten before it is read.
      for (int32_t b = 0; b < B; ++b)
        if (b * n + t != b) std::memcpy(w.qkv.row(b), w.qkv.row(b * n + t), sizeof(float) * H);
      // Only the first H values of a row were moved, so the compacted queries sit at a stride of
      // 3H while the other columns still hold the keys and values of all B·n positions.
      const Mat query = make_matrix(w.qkv.data(), B, H, 3 * H);
      // Lies in the gap of d·n values that step_views() leaves between the score row and self_out.
      const Mat vtmp = make_matrix(w.self_scores.data() + n, H / M, n);
      kesto_multihead_attention_func(
          query, make_matrix<const float>(w.qkv.data() + H, B * n, H, 3 * H),
          make_matrix<const float>(w.qkv.data() + 2 * H, B * n, H, 3 * H), w.self_scores, &vtmp, H,
          M, B, w.self_out);
      if (!residual_norm(w.residual, w.self_out, i, kWLinearSelf, kBiasLinearSelf, kScaleSelf,
                         kBiasSelf, w.x1, w.x1))
        return false;
      if (!linear(w.x1, i, kWQueryVan, kBiasQueryVan, w.query_van)) return false;
      // All beams share one memory, hence `memory` rows and not a set per beam. Its values are
      // stored transposed already, frames as columns, so no value temporary is passed. The strides
      // matter in stream mode, where v_van rows are _memory_capacity apart and only the first
      // `memory` columns are filled.
      kesto_multihead_attention_func(
          w.query_van, make_matrix<const float>(k_van[i].data(), memory, H, k_van[i].ld()),
          make_matrix<const float>(v_van[i].data(), H, memory, v_van[i].ld()), w.mem_scores,
          nullptr, H, M, B, w.mem_out);
      if (!residual_norm(w.x1, w.mem_out, i, kWLinearVan, kBiasLinearVan, kScaleVan, kBiasVan, w.x2,
                         w.x2))
        return false;
      if (!linear(w.x2, i, kWGlu, kBiasWGlu, w.linear) ||
          !linear(w.x2, i, kVGlu, kBiasVGlu, w.gate))
        return false;
      // The sigmoid of one projection scales the other value by value. The product is 4H wide and
      // returns to H in the residual projection below.
      kesto_activation_fwd(KestoActivationType::SIGMOID, w.gate, w.gate);
      kesto_mul(w.linear, w.gate, w.linear);
      if (!residual_norm(w.x2, w.linear, i, kWFf, kBiasWFf, kScaleFf, kBiasFf, w.x3, w.x3))
        return false;
      for (int32_t b = 0; b < B; ++b) {
        // A beam owns N·S cache rows, S per block: with N = 2 and S = 100, position 3 of beam 1,
        // block 1 is row 303. The new row is stored first, so the loop below can refill x with
        // this block's outputs for positions 0 .. t, the input of the next block.
        const int64_t base = (int64_t{b} * N + i) * S;
        std::memcpy(cache.row(static_cast<int32_t>(base + t)), w.x3.row(b), sizeof(float) * H);
        for (int32_t p = 0; p <= t; ++p)
          std::memcpy(x.row(b * n + p), cache.row(static_cast<int32_t>(base + p)),
                      sizeof(float) * H);
      }
    }
    // x3 still holds the last block's output here. bias_output is not part of this product, so the
    // search ranks candidates without it; deliver() adds it to the rows handed out.
    if (!kesto_gemm_wrapper(Array<2, const float>(w.x3), false, _inputs[1], true, logp, 1.0f, 0.0f,
                            _graph->_gemm_context, nullptr))
      return false;
    kesto_softmax(logp, logp);
    kesto_log(logp, logp);
    return true;
  }

  // The beam selection after a step: `selected` and the new scores; the
  // candidate tokens in `ids`.
  void select(const Mat& logp, const std::vector<bool>& finished, std::vector<int32_t>& ids,
              std::vector<int32_t>& selected) {
    const int32_t B = _beam_size, V = logp.cols();
    std::vector<float> vals(static_cast<size_t>(B) * B);
    ids.assign(static_cast<size_t>(B) * B, 0);
    for (int32_t b = 0; b < B; ++b) {
      kesto_top_k(logp.row(b), V, B, ids.data() + b * B, vals.data() + b * B);
      // A finished beam offers one live candidate, the end token at no cost, so its score carries
      // over unchanged. Its other B - 1 candidates are lost, which keeps copies of it from filling
      // the beam.
      if (finished[b])
        for (int32_t j = 0; j < B; ++j) {
          ids[b * B + j] = static_cast<int32_t>(kEndSymbol);
          vals[b * B + j] = j == 0 ? 0.0f : kLost;
        }
    }
    // The old scores have to be added before the second top-k overwrites them. With B = 3, a
    // selected value of 7 means beam 2 and token ids[7].
    for (int32_t c = 0; c < B * B; ++c) vals[c] += _scores[c / B];
    selected.assign(B, 0);
    kesto_top_k(vals.data(), B * B, B, selected.data(), _scores.data());
  }

  // Lengths and penalties: the best beam and its length.
  int32_t best_of(const Mat& history, int32_t last, int32_t* length) {
    std::vector<int32_t> lengths(_beam_size);
    for (int32_t j = 0; j < _beam_size; ++j) {
      // Trailing end tokens do not count, and the scan stops at position 0, the start symbol, so k
      // is the number of decoded tokens before them.
      int32_t k = last;
      while (k > 0 && history.row(j)[k] == kEndSymbol) --k;
      lengths[j] = k;
      // Scores are sums of log-probabilities, so a divisor that grows with k lifts longer
      // hypotheses when _lp_alpha is positive: for k = 6 and an alpha of 1 it is 2, and -4 becomes
      // -2. _scores changes in place and has to be set up again before another search.
      _scores[j] /= std::pow((static_cast<float>(k) + 6.0f) / 6.0f, _lp_alpha);
    }
    int32_t best = 0;
    float top = 0;
    kesto_top_k(_scores.data(), _beam_size, 1, &best, &top);
    *length = lengths[best];
    return best;
  }

  bool resize_normal() {
    const Tensor* first = _graph->_tensors[_graph->_model->inputs.at(0)].get();
    const int64_t F = first->ndim() >= 1 ? first->size(0) : 0;
    // The step limit follows the model's first input, not the encoder output: a leading size of
    // 250 gives ceil(2.5) · 6 = 18 steps, and an empty input gives 0.
    _max_len = static_cast<int32_t>(std::ceil(static_cast<double>(F) / 100.0) * 6.0);
    const int64_t B = _beam_size, N = _num_blocks, H = _hidden_units, S = _step_capacity;
    const int64_t T = _inputs[0]->view_rows(), V = vocab();
    KESTO_CHECK_AS(S * B <= INT32_MAX && T * _num_heads <= INT32_MAX,
                   "the rows and scores of a step fit in int32", false);
    if (!resize_to(_outputs[0], Shape{static_cast<int32_t>(S * B), static_cast<int32_t>(V)}))
      return false;
    return grow_scratch_wide(_graph, areas_floats(S, T) + scratch_floats(S, T));
  }

  // Floats of the areas before the scratch: memory keys and values, the
  // block-output cache, the token history (one position more than the
  // other areas: the last step writes position _max_len), the
  // log-probabilities and the parents.
  __int128 areas_floats(int64_t S, int64_t T) const {
    // The sum has to equal what lay_out() takes, since the scratch starts right behind those
    // areas.
    const __int128 B = _beam_size, N = _num_blocks, H = _hidden_units, V = vocab();
    return 2 * N * T * H + N * B * S * H + B * (S + 1) + B * V + B * S;
  }

  // The whole-utterance areas over the workspace for S positions; the
  // scratch begins behind them.
  struct Areas {
    std::vector<Mat> k_van, v_van;
    Mat cache, history, logp, parents;
    float* scratch = nullptr;
  };

  // The views point into the workspace, so they hold only until it grows; after that the areas
  // have to be laid out again.
  Areas lay_out(int32_t S, int32_t T) const {
    const int32_t B = _beam_size, N = _num_blocks, H = _hidden_units, V = vocab();
    float* p = static_cast<float*>(_graph->_workspace->ptr());
    const auto take = [&p](int64_t rows, int64_t cols) {
      Mat m = make_matrix(p, static_cast<int32_t>(rows), static_cast<int32_t>(cols));
      p += rows * cols;
      return m;
    };
    Areas a;
    a.k_van.resize(N);
    a.v_van.resize(N);
    for (int32_t i = 0; i < N; ++i) {
      a.k_van[i] = take(T, H);
      a.v_van[i] = take(H, T);
    }
    a.cache = take(int64_t{B} * N * S, H);
    a.history = take(B, S + 1);
    a.logp = take(B, V);
    a.parents = take(B, S);
    a.scratch = p;
    return a;
  }

  // After _step_capacity was raised from `old_capacity`: saves the areas
  // and output 0's rows, sizes output 0 and the workspace anew, lays the
  // areas out over it and puts every beam's rows back at the start of its
  // longer ones. The log-probabilities are not kept.
  bool resize_output_and_tmpbuffer(std::vector<Mat>& k_van, std::vector<Mat>& v_van, Mat& cache,
                                   Mat& history, Mat& logp, Mat& parents, Mat& out, float** scratch,
                                   int32_t old_capacity) {
    const int32_t B = _beam_size, N = _num_blocks, H = _hidden_units, V = vocab();
    const int32_t T = N > 0 ? k_van[0].rows() : 0, S = old_capacity;
    const auto save = [](const Mat& m, int64_t floats, Buffer& into) {
      if (floats > 0) std::memcpy(into.ptr(), m.data(), sizeof(float) * floats);
    };
    const auto bytes = [](int64_t floats) { return sizeof(float) * static_cast<uint64_t>(floats); };
    // Everything is copied out before resize_normal(), because growing the output and the
    // workspace may move their contents, and even in an unmoved buffer the rows would stand at the
    // old spacing.
    std::vector<std::unique_ptr<Buffer>> k_van_tmp(N), v_van_tmp(N);
    for (int32_t i = 0; i < N; ++i) {
      k_van_tmp[i] = std::make_unique<Buffer>(bytes(int64_t{T} * H));
      KESTO_CHECK(T == 0 || k_van_tmp[i]->ptr() != nullptr, false);
      v_van_tmp[i] = std::make_unique<Buffer>(bytes(int64_t{T} * H));
      KESTO_CHECK(T == 0 || v_van_tmp[i]->ptr() != nullptr, false);
      save(k_van[i], int64_t{T} * H, *k_van_tmp[i]);
      save(v_van[i], int64_t{T} * H, *v_van_tmp[i]);
    }
    const int64_t cache_floats = int64_t{B} * N * S * H, out_floats = int64_t{S} * B * V;
    Buffer cache_tmp(bytes(cache_floats)), history_tmp(bytes(int64_t{B} * (S + 1))),
        parents_tmp(bytes(int64_t{B} * S)), out_tmp(bytes(out_floats));
    KESTO_CHECK_AS((cache_floats == 0 || cache_tmp.ptr() != nullptr) &&
                       history_tmp.ptr() != nullptr && parents_tmp.ptr() != nullptr &&
                       (out_floats == 0 || out_tmp.ptr() != nullptr),
                   "tmp_buffer.ptr() != nullptr", false);
    save(cache, cache_floats, cache_tmp);
    save(history, int64_t{B} * (S + 1), history_tmp);
    save(parents, int64_t{B} * S, parents_tmp);
    save(out, out_floats, out_tmp);
    if (!resize_normal()) return false;
    _outputs[0]->_buffer->commit();
    KESTO_CHECK(_outputs[0]->_buffer->ptr() != nullptr, false);
    _graph->_workspace->commit();
    KESTO_CHECK(_graph->_workspace->ptr() != nullptr, false);
    const int32_t S2 = _step_capacity;
    Areas a = lay_out(S2, T);
    k_van = a.k_van;
    v_van = a.v_van;
    cache = a.cache;
    history = a.history;
    // Holds no usable values yet, which is fine because step() fills it before select() reads it.
    logp = a.logp;
    parents = a.parents;
    out = make_matrix(_outputs[0]->data<float>(), S2 * B, V);
    *scratch = a.scratch;
    for (int32_t i = 0; i < N; ++i) {
      if (T == 0) break;
      std::memcpy(k_van[i].data(), k_van_tmp[i]->ptr(), bytes(int64_t{T} * H));
      std::memcpy(v_van[i].data(), v_van_tmp[i]->ptr(), bytes(int64_t{T} * H));
    }
    const auto* c = static_cast<const float*>(cache_tmp.ptr());
    const auto* h = static_cast<const float*>(history_tmp.ptr());
    const auto* q = static_cast<const float*>(parents_tmp.ptr());
    const auto* o = static_cast<const float*>(out_tmp.ptr());
    for (int32_t b = 0; b < B; ++b) {
      // Row groups move from S apart to S2 apart. With 2 blocks, S = 100 and S2 = 300, the rows of
      // beam 1, block 0 go from row 200 to row 600.
      for (int32_t i = 0; i < N; ++i)
        std::memcpy(cache.row((b * N + i) * S2), c + (int64_t{b} * N + i) * S * H,
                    bytes(int64_t{S} * H));
      std::memcpy(history.row(b), h + int64_t{b} * (S + 1), bytes(S + 1));
      std::memcpy(parents.row(b), q + int64_t{b} * S, bytes(S));
      std::memcpy(out.row(b * S2), o + int64_t{b} * S * V, bytes(int64_t{S} * V));
    }
    return true;
  }

  bool run_normal() {
    const int32_t B = _beam_size, V = vocab();
    const CMat enc = _inputs[0]->view<const float>();
    const int32_t T = enc.rows();
    Areas a = lay_out(_step_capacity, T);
    std::vector<Mat>&k_van = a.k_van, &v_van = a.v_van;
    Mat &cache = a.cache, &history = a.history, &logp = a.logp, &parents = a.parents;
    Mat out = make_matrix(_outputs[0]->data<float>(), _step_capacity * B, V);

    if (!memory(enc, k_van, v_van, 0, a.scratch)) return false;
    std::vector<bool> finished(B, false);
    initial_scores();
    kesto_zero(history);
    for (int32_t b = 0; b < B; ++b) history.row(b)[0] = kStartSymbol;
    std::vector<int32_t> ids, selected;
    int32_t t = 0;
    for (; t < _max_len; ++t) {
      if (std::all_of(finished.begin(), finished.end(), [](bool f) { return f; })) break;
      // Growth goes straight to the step limit, so a search that ends early does without the
      // copying. It has to come before step(), which writes cache row t of each block.
      if (_step_capacity <= t + 1) {
        const int32_t old = _step_capacity;
        _step_capacity = _max_len;
        if (!resize_output_and_tmpbuffer(k_van, v_van, cache, history, logp, parents, out,
                                         &a.scratch, old)) {
          KESTO_REPORT("%s was not true.", "ret");
          return false;
        }
      }
      const int32_t S = _step_capacity, N = _num_blocks, H = _hidden_units;
      // Read after the growth above, which may have moved the scratch.
      float* tmp = a.scratch;
      if (!step(t, T, k_van, v_van, history, cache, S, a.scratch, logp)) {
        KESTO_REPORT("%s was not true.", "ret");
        return false;
      }
      select(logp, finished, ids, selected);
      // History is gathered over positions 0 .. t and only then gets the new token, so the token
      // lands behind those of the beam it was drawn from. The scratch can serve as tmp because
      // step() is done with it.
      kesto_gather(make_matrix(history.data(), B, t + 1, history.ld()), make_matrix(tmp, B, t + 1),
                   selected, 1, 1, 1);
      for (int32_t i = 0; i < B; ++i) {
        const int32_t token = ids[selected[i]];
        history.row(i)[t + 1] = static_cast<float>(token);
        finished[i] = token == static_cast<int32_t>(kEndSymbol);
      }
      kesto_gather(cache, make_matrix(tmp, B * N * S, H), selected, N, S, t + 1);
      // Parents follow their beam like the tokens do. After the last step a row therefore names,
      // for each step q, the beam whose log-probabilities led to token q + 1. At t = 0 there is
      // nothing to move.
      if (t > 0) kesto_gather(parents, make_matrix(tmp, B, S), selected, 1, 1, 1);
      for (int32_t i = 0; i < B; ++i) {
        // Output rows stay under the beam they were computed for, as it was numbered before the
        // selection. Recording the parent instead avoids moving V floats per row at every step.
        std::memcpy(out.row(i * S + t), logp.row(i), sizeof(float) * V);
        parents.row(i)[t] = static_cast<float>(selected[i] / B);
      }
    }
    const int32_t S = _step_capacity;
    int32_t L = 0;
    const int32_t best = best_of(history, t, &L);
    // Collects the best path: row q comes from row from · S + q. Beam 0's row is already in place,
    // and since L does not exceed S, a row written here is never the source of a later one.
    for (int32_t q = 0; q < L; ++q) {
      const int32_t from = id_of(parents.row(best)[q]);
      if (from != 0) std::memcpy(out.row(q), out.row(from * S + q), sizeof(float) * V);
    }
    return deliver(L, 0);
  }

  // Output 0 becomes the first L rows, with bias_output added from row
  // `from` on.
  bool deliver(int32_t L, int32_t from) {
    Tensor* y = _outputs[0];
    // Only the leading size changes; the buffer keeps its room for all beams. Rows before `from`
    // already carry the bias from the call that committed them, and adding it again would count it
    // twice.
    y->_shape._dims[0] = L;
    const Mat rows = make_matrix(y->data<float>(), L, vocab());
    const Array<1, const float> bias = as_vector(_inputs[2 + kBlockInputs * _num_blocks]);
    if (L > from) {
      const Mat tail = make_matrix(rows.row(from), L - from, rows.cols());
      kesto_add_bias(tail, bias, tail);
    }
    // Initialisation admits only NO_ACTIVATION_TYPE, so this has no other activation to apply.
    kesto_activation_fwd(_activation, rows, rows);
    return true;
  }

  // Projects the frames into k_van rows and v_van columns from `at` on.
  bool memory(const CMat& enc, const std::vector<Mat>& k_van, const std::vector<Mat>& v_van,
              int32_t at, float* scratch) const {
    const int32_t T = enc.rows(), H = _hidden_units;
    if (T == 0) return true;
    // P holds the keys in its first H columns and the values in its last H, and is reused for each
    // block. Keys become rows at .. at + T - 1 and values the columns of the same numbers, so a
    // new chunk lands behind the earlier frames in both.
    const Mat P = make_matrix(scratch, T, 2 * H);
    for (int32_t i = 0; i < _num_blocks; ++i) {
      if (!kesto_gemm_wrapper(enc, false, block(i, kWMemory), true, P, 1.0f, 0.0f,
                              _graph->_gemm_context, nullptr)) {
        KESTO_REPORT("%s was not true.", "ret");
        return false;
      }
      kesto_add_bias(P, vec(i, kBiasMemory), P);
      kesto_copy(make_matrix(k_van[i].row(at), T, H, k_van[i].ld()),
                 make_matrix<const float>(P.data(), T, H, 2 * H));
      kesto_transpose(make_matrix<const float>(P.data() + H, T, H, 2 * H),
                      make_matrix(v_van[i].data() + at, H, T, v_van[i].ld()));
    }
    return true;
  }

  bool resets() const {
    // START_END is a whole utterance in a single call, so it begins afresh as well.
    return _graph->_stream_pos == KestoStreamPos::START ||
           _graph->_stream_pos == KestoStreamPos::START_END;
  }

  Tensor* preds_max() const { return _states[0]; }
  Tensor* out_cache() const { return _states[1]; }
  Tensor* k_van_state(int32_t i) const { return _states[2 + 2 * i]; }
  Tensor* v_van_state(int32_t i) const { return _states[3 + 2 * i]; }
  Tensor* output_state() const { return _states[2 + 2 * _num_blocks]; }

  bool resize_stream() {
    const int32_t T = static_cast<int32_t>(_inputs[0]->view_rows());
    // The limit counts the frames of this utterance only: a call that starts
    // one forgets the frames of the last.
    const int64_t received = int64_t{resets() ? 0 : _consumed_frames} + T;
    // The frames are counted, and the capacities doubled past them, in int32.
    KESTO_CHECK_AS(received <= INT32_MAX / 2, "the frames received fit in int32", false);
    // The limit is one token per frame received: after 300 frames, a chunk of 40 raises it to 340.
    _max_len = static_cast<int32_t>(received);
    const int32_t B = _beam_size, N = _num_blocks, H = _hidden_units, V = vocab();
    if (_max_len > _memory_capacity) {
      while (_memory_capacity < _max_len) _memory_capacity *= 2;
      // A frame is a row of the keys but a column of the values, so the two states grow in
      // different directions. From 512, a limit of 1300 frames gives 2048.
      const int32_t C = _memory_capacity;
      for (int32_t i = 0; i < N; ++i) {
        const Shape k_van_new_shape{C, H}, v_van_new_shape{H, C};
        Tensor* k_van_s = k_van_state(i);
        Tensor* v_van_s = v_van_state(i);
        KESTO_CHECK(kesto_resize_states_row(k_van_s, k_van_new_shape), false);
        KESTO_CHECK(kesto_resize_states_col(v_van_s, v_van_new_shape), false);
      }
    }
    // Every position this call may reach fits before it starts, so the
    // areas never move while it decodes.
    if (_max_len >= _step_capacity) {
      while (_step_capacity <= _max_len) _step_capacity *= 2;
      // S ends up strictly above the limit because token position _max_len is written too: a limit
      // of 100 doubles a capacity of 100 to 200.
      const int32_t S = _step_capacity;
      Tensor* preds_max_s = preds_max();
      Tensor* out_cache_s = out_cache();
      Tensor* output_s = output_state();
      KESTO_CHECK_AS(int64_t{B} * S * N <= INT32_MAX && int64_t{B} * S <= INT32_MAX,
                     "the grown states fit in int32 rows", false);
      const Shape p_new_shape{B, S}, o_new_shape{B * S * N, H}, output_new_shape{B * S, V};
      KESTO_CHECK(kesto_resize_states_col(preds_max_s, p_new_shape), false);
      KESTO_CHECK(kesto_resize_states_skip(out_cache_s, o_new_shape, _beam_size, _num_blocks),
                  false);
      KESTO_CHECK(kesto_resize_states_skip(output_s, output_new_shape, _beam_size, 1), false);
    }
    const int64_t S = _step_capacity;
    KESTO_CHECK_AS(int64_t{_memory_capacity} * _num_heads <= INT32_MAX,
                   "the rows and scores of a step fit in int32", false);
    if (!resize_to(_outputs[0], Shape{static_cast<int32_t>(S * B), V})) return false;
    // Only the log-probabilities and the scratch live in the workspace here; tokens, block outputs
    // and memory are states because they must outlast the call.
    return grow_scratch_wide(_graph, __int128{B} * V + scratch_floats(S, _memory_capacity));
  }

  bool run_stream() {
    const int32_t B = _beam_size, N = _num_blocks, H = _hidden_units, S = _step_capacity;
    const int32_t C = _memory_capacity, V = vocab();
    const CMat enc = _inputs[0]->view<const float>();
    const int32_t T = enc.rows();
    float* p = static_cast<float*>(_graph->_workspace->ptr());
    const Mat logp = make_matrix(p, B, V);
    float* tmp = p + int64_t{B} * V;
    const Mat history = preds_max()->view<float>();
    const Mat cache = out_cache()->view<float>();
    // `spare` has two uses. For each beam, the rows below _committed keep finished output between
    // calls, while those from _committed on are the temporary for reordering `out` in the loop.
    // The ranges do not meet, which lets one state serve both.
    const Mat spare = output_state()->view<float>();
    const Mat out = make_matrix(_outputs[0]->data<float>(), S * B, V);
    std::vector<Mat> k_van(N), v_van(N);
    for (int32_t i = 0; i < N; ++i) {
      k_van[i] = make_matrix(k_van_state(i)->data<float>(), C, H);
      v_van[i] = make_matrix(v_van_state(i)->data<float>(), H, C);
    }

    for (int32_t b = 0; b < B; ++b) history.row(b)[0] = kStartSymbol;
    if (resets()) {
      _step = _committed = _consumed_frames = 0;
      initial_scores();
    }
    // New frames go behind those of earlier calls, and each step attends over all of them. The
    // frame counter moves on only at the end of the run, so this offset and `frames` have to be
    // taken before that.
    if (!memory(enc, k_van, v_van, _consumed_frames, tmp)) return false;
    const int32_t frames = _consumed_frames + T;
    // Not carried over between calls: a beam that ended on the last chunk may go on once more
    // frames have arrived.
    std::vector<bool> finished(B, false);
    std::vector<int32_t> ids, selected;
    const auto rows = [V](const Mat& m, int32_t from, int32_t count) {
      return make_matrix(m.row(from), count, V, m.ld());
    };
    while (_step < _max_len &&
           !std::all_of(finished.begin(), finished.end(), [](bool f) { return f; })) {
      // _step counts decoded tokens, so t is the newest position fed in and _step the position of
      // the token that comes out.
      _step += 1;
      const int32_t t = _step - 1;
      if (!step(t, frames, k_van, v_van, history, cache, S, tmp, logp)) {
        KESTO_REPORT("%s was not true.", "ret");
        return false;
      }
      select(logp, finished, ids, selected);
      kesto_gather(make_matrix(history.data(), B, t + 1, history.ld()), make_matrix(tmp, B, t + 1),
                   selected, 1, 1, 1);
      for (int32_t i = 0; i < B; ++i) {
        const int32_t token = ids[selected[i]];
        history.row(i)[_step] = static_cast<float>(token);
        finished[i] = token == static_cast<int32_t>(kEndSymbol);
      }
      kesto_gather(cache, make_matrix(tmp, B * N * S, H), selected, N, S, _step);
      const int32_t open = _step - 1 - _committed;  // rows of this pass before this step
      if (open > 0)
        for (int32_t b = 0; b < B; ++b)
          kesto_copy(rows(spare, b * S + _committed, open),
                     CMat(rows(out, b * S + _committed, open)));
      for (int32_t i = 0; i < B; ++i) {
        // No parents are kept here: output rows move with their beam at each step. Committed rows
        // are left out because they are the same for every beam. The new row is taken from logp
        // row s, since logp is still in the order before the selection.
        const int32_t s = selected[i] / B;
        if (s != i && open > 0)
          kesto_copy(rows(out, i * S + _committed, open),
                     CMat(rows(spare, s * S + _committed, open)));
        std::memcpy(out.row(i * S + _step - 1), logp.row(s), sizeof(float) * V);
      }
    }
    // The loop filled rows from _committed on; the earlier ones come back from the state with
    // their bias included, so the output is the whole hypothesis so far.
    if (_committed > 0)
      for (int32_t b = 0; b < B; ++b)
        kesto_copy(rows(out, b * S, _committed), CMat(rows(spare, b * S, _committed)));
    int32_t L = 0;
    const int32_t best = best_of(history, _step, &L);
    // L stays below S, so the rows of beam `best` do not overlap the ones written at the front.
    if (best != 0 && L > 0) kesto_copy(rows(out, 0, L), CMat(rows(out, best * S, L)));
    if (!deliver(L, _committed)) return false;
    // Has to follow deliver(), because commit() stores output rows with the bias already added. A
    // START_END call has no next chunk to prepare for.
    if (_graph->_stream_pos != KestoStreamPos::START_END) commit(L, best);
    _consumed_frames += T;
    return true;
  }

  // Re-opens the end of the best hypothesis and makes its stable prefix
  // every beam's.
  void commit(int32_t L, int32_t best) {
    const int32_t B = _beam_size, N = _num_blocks, S = _step_capacity, V = vocab();
    // The next call searches on from a prefix all beams share, so again only beam 0 may compete at
    // first.
    initial_scores();
    // A short hypothesis is decoded again from the first token next time, with more frames to
    // attend to.
    if (L <= _low_water_mark) {
      _step = 0;
      return;
    }
    // The last _back_off tokens stay open to revision. With L = 12, _back_off = 5 and _committed =
    // 4, target is 7: cache and output rows 4 to 6 and tokens 5 to 7 go to the beams.
    const int32_t target = L - _back_off;
    // Nothing new is stable, so the open tail is dropped and decoding resumes behind what is
    // already committed.
    if (target <= _committed) {
      _step = _committed;
      return;
    }
    const Mat history = preds_max()->view<float>();
    const Mat cache = out_cache()->view<float>();
    const Mat spare = output_state()->view<float>();
    const Mat out = make_matrix(_outputs[0]->data<float>(), target, V);
    const int32_t count = target - _committed;
    for (int32_t b = 0; b < B; ++b) {
      if (b != best) {
        // Token positions run one ahead of the rows they lead to.
        std::memcpy(history.row(b) + _committed + 1, history.row(best) + _committed + 1,
                    sizeof(float) * count);
        // Cached outputs go along with the tokens, because step() reads them for the positions
        // before the newest and does not compute them again. They stay as they were computed from
        // the frames present at the time.
        for (int32_t i = 0; i < N; ++i)
          std::memcpy(cache.row((b * N + i) * S + _committed),
                      cache.row((best * N + i) * S + _committed),
                      sizeof(float) * count * cache.cols());
      }
      // Runs for `best` as well: its rows stand at the front of `out`, not yet in the state.
      std::memcpy(spare.row(b * S + _committed), out.row(_committed), sizeof(float) * count * V);
    }
    _step = _committed = target;
  }

  int32_t _num_blocks = 0;
  int32_t _beam_size = 0;
  int32_t _hidden_units = 0;
  int32_t _num_heads = 0;
  // Token positions the per-beam areas have room for. It does not shrink and outlasts an
  // utterance; resize_stream() keeps it above _max_len.
  int32_t _step_capacity = 100;
  int32_t _max_len = 0;
  float _lp_alpha = 0.0f;
  float _embedding_scale = 1.0f;
  float _min_timescale = 1.0f;
  float _max_timescale = 100000.0f;
  float _epsilon = 1e-6f;
  bool _is_stream = false;
  std::vector<float> _scores;
  // Frames the key and value states can hold. Whole-utterance runs size those areas by the encoder
  // output instead.
  int32_t _memory_capacity = 512;
  // Where the next stream call resumes; commit() moves it back to reopen the tail.
  int32_t _step = 0;
  // Leading output rows that are settled and shared by every beam.
  int32_t _committed = 0;
  // Frames of the current utterance already in the key and value states, and so the row where the
  // next chunk goes.
  int32_t _consumed_frames = 0;
  int32_t _back_off = 5;
  // A hypothesis must be longer than this before anything is committed. Stream mode reads it from
  // the "fixed_step" attribute.
  int32_t _low_water_mark = 5;
};

}  // namespace

Operator* create_decoder_op(const OperatorConfig&) { return new DecoderOp; }

}  // namespace zur_eredi::mobile
