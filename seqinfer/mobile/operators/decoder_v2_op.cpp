/*
 * Beam search over a transformer decoder, with the B hypotheses of a step batched as the rows of
 * one matrix. inner_init binds and checks the tensors and optimizatize re-lays the weights, which
 * resize requires before it sizes output, caches and workspace. run projects the encoder output
 * once, then repeats embedding, blocks, output projection, selection and cache reordering until
 * all slots have ended or the step limit is reached. Slot j is row j of the step's input and log
 * probabilities and columns j * H up to (j + 1) * H of the self-attention caches, so a change of
 * slots must move the caches too. The per-step token and parent histories let deliver rebuild the
 * winner backwards.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/kernels/activation.h"
#include "seqinfer/kernels/array_ops.h"
#include "seqinfer/kernels/gemm.h"
#include "seqinfer/kernels/recurrent.h"
#include "seqinfer/kernels/unary_math.h"
#include "seqinfer/mobile/math/transformer.h"
#include "seqinfer/mobile/operators/decoder_block.h"
#include "seqinfer/mobile/operators/decoder_ops.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/recurrent_ops.h"

namespace zur_eredi::mobile {
namespace {

constexpr int32_t kStartSymbol = 2;
constexpr int32_t kEndSymbol = 3;
// Score of a slot or candidate that must not win: far below any realistic sum of log
// probabilities, yet finite, so that further scores can be added to it.
constexpr float kLost = -1e10f;

// The whole-utterance beam decoder of recognition models whose blocks have a
// feed-forward module before and after the two attentions (gated linear
// units or swish) and fused query/key/value projections. One run decodes
// the whole encoder output and delivers the best hypothesis's token ids.
class DecoderV2Op : public Operator {
 public:
  bool inner_init() override {
    _num_heads = _attributes->get_single_attribute<int32_t>("num_heads", 0);
    _num_blocks = _attributes->get_single_attribute<int32_t>("num_blocks", 0);
    _beam_size = _attributes->get_single_attribute<int32_t>("beam_size", 1);
    _max_scale = _attributes->get_single_attribute<int32_t>("max_scale", 1);
    KESTO_CHECK(_num_blocks > 0, false);
    KESTO_CHECK(_num_heads > 0, false);
    KESTO_CHECK(_beam_size > 1, false);
    KESTO_CHECK(_max_scale >= 1, false);
    const int32_t i_is_glu = _attributes->get_single_attribute<int32_t>("is_glu", 1);
    KESTO_CHECK(i_is_glu == 0 || i_is_glu == 1, false);
    _is_glu = i_is_glu == 1;
    const int64_t input_num = static_cast<int64_t>(_inputs.size());
    // Two inputs are shared, the encoder output and the embedding table; the rest come in equal
    // groups per block. Six blocks with gated linear units need 2 + 30 * 6 = 182 inputs.
    if (_is_glu) {
      KESTO_CHECK_AS(input_num == 2 + 30 * int64_t{_num_blocks},
                     "input_num == 2 + 30 * _num_blocks", false);
    } else {
      KESTO_CHECK_AS(input_num == 2 + 26 * int64_t{_num_blocks},
                     "input_num == 2 + 26 * _num_blocks", false);
    }
    // Output 0 is written as floats; further ones are not.
    KESTO_CHECK(!_outputs.empty() && _outputs[0]->data_type() == KestoDataType::FLOAT32, false);
    w_embedding = _inputs[1];
    KESTO_CHECK_AS(relaid_view_holds(w_embedding), "w_embedding is (H, V)", false);
    // A table that arrives already re-laid has its two sizes swapped, so H is then the second one.
    _hidden_units = w_embedding->_is_transpose ? w_embedding->size(1) : w_embedding->size(0);
    const int32_t H = _hidden_units;
    // The heads split the width evenly, or their columns would straddle two
    // hypotheses.
    KESTO_CHECK(H > 0 && H % _num_heads == 0, false);
    if (!check_weight(w_embedding, H, -1, "w_embedding is (H, V)")) return false;
    // The beam's candidates and the start and end symbols are token ids.
    KESTO_CHECK(vocab() >= _beam_size && vocab() > kEndSymbol, false);
    _matrices = {w_embedding};
    // The encoder width E is taken from the first block's w_kv before any block is bound, because
    // bind_decoder_block needs it. The offsets 16 and 14 are that weight's place within a block's
    // inputs.
    const Tensor* w_kv0 = _inputs[2 + (_is_glu ? 16 : 14)];
    KESTO_CHECK_AS(relaid_view_holds(w_kv0), "w_kv is (E, 2H)", false);
    _encoder_width = w_kv0->raw_height();
    _blocks.resize(_num_blocks);
    // This stride must agree with the 30 or 26 inputs per block checked above, or a block would be
    // bound to its neighbour's tensors.
    const int32_t k = decoder_block_inputs(_is_glu);
    for (int32_t b = 0; b < _num_blocks; ++b)
      if (!bind_decoder_block(_inputs, 2 + k * b, H, _encoder_width, _is_glu, &_blocks[b],
                              &_matrices))
        return false;
    // Two caches per block, found later as _states[2 * b] and _states[2 * b + 1], so the order of
    // creation matters. The length is provisional until resize knows the number of frames.
    for (int32_t b = 0; b < _num_blocks; ++b)
      for (int c = 0; c < 2; ++c)
        KESTO_CHECK(add_state(Shape{_max_len, H * _beam_size}, false, KestoDataType::FLOAT32),
                    false);
    return true;
  }

  bool optimizatize() override {
    if (!transpose_tensor(w_embedding, false)) {
      KESTO_REPORT("%s was not true.", "transpose_tensor(w_embedding)");
      return false;
    }
    for (const DecoderBlock& k : _blocks) {
      const struct {
        const Tensor* w;
        const char* text;
      } weights[] = {{k.w_glu_0, "transpose_tensor(w_glu_0[i])"},
                     {k.v_glu_0, "transpose_tensor(v_glu_0[i])"},
                     {k.w_ff_0, "transpose_tensor(w_ff_0[i])"},
                     {k.w_qkv, "transpose_tensor(w_qkv[i])"},
                     {k.w_linear_self, "transpose_tensor(w_linear_self[i])"},
                     {k.w_q, "transpose_tensor(w_q[i])"},
                     {k.w_kv, "transpose_tensor(w_kv[i])"},
                     {k.w_linear_van, "transpose_tensor(w_linear_van[i])"},
                     {k.w_glu_1, "transpose_tensor(w_glu_1[i])"},
                     {k.v_glu_1, "transpose_tensor(v_glu_1[i])"},
                     {k.w_ff_1, "transpose_tensor(w_ff_1[i])"}};
      // A null entry is a weight the block does not have and is skipped. The const_cast is needed
      // because the blocks hold their weights as const, while re-laying changes the tensor itself.
      for (const auto& w : weights)
        if (w.w && !transpose_tensor(const_cast<Tensor*>(w.w), false)) {
          KESTO_REPORT("%s was not true.", w.text);
          return false;
        }
    }
    return true;
  }

  bool resize() override {
    const Tensor* enc = _inputs[0];
    KESTO_CHECK(enc->data_type() == KestoDataType::FLOAT32 && enc->ndim() >= 1 &&
                    enc->view_cols() == _encoder_width,
                false);
    // Products take the weights as re-laid; a model that skipped the
    // re-layout must bring them so.
    for (const Tensor* t : _matrices)
      KESTO_CHECK_AS(t->_is_transpose, "weights are re-laid", false);
    const int64_t T = enc->view_rows();
    // The step limit grows with the input: 100 frames with a _max_scale of 2 allow 200 steps. The
    // product is formed in 64 bits so that the range check sees the true value.
    const int64_t max_len = T * _max_scale;
    // Steps are counted in int32.
    KESTO_CHECK(max_len <= INT32_MAX, false);
    KESTO_CHECK(T == 0 || enc->ptr() != nullptr, false);
    _max_len = static_cast<int32_t>(max_len);
    const int32_t H = _hidden_units, B = _beam_size;
    if (!resize_to(_outputs[0], Shape{_max_len, 1})) return false;
    for (Tensor* s : _states)
      if (!resize_to(s, Shape{_max_len, H * B})) return false;
    // _max_len must be set by now, since workspace_floats reads it as the step count.
    return grow_scratch_wide(_graph, workspace_floats(T));
  }

  bool run() override {
    const int32_t B = _beam_size, H = _hidden_units, N = _num_blocks, V = vocab();
    const int32_t S = _max_len;
    const Array<2, const float> enc = _inputs[0]->view<const float>();
    const int32_t T = enc.rows();
    Tensor* y = _outputs[0];
    if (S == 0) {
      // No frames: no step runs and nothing is decoded.
      y->_shape._dims[0] = 0;
      return true;
    }
    Areas a = carve(T);
    // Every block's encoder keys and values, once per run; the hypotheses
    // share them.
    for (int32_t b = 0; b < N; ++b)
      if (!decoder_project(enc, _blocks[b].w_kv, _blocks[b].b_kv,
                           make_matrix(a.kv + int64_t{b} * T * 2 * H, T, 2 * H),
                           _graph->_gemm_context))
        return false;
    std::fill(a.tokens, a.tokens + B, kStartSymbol);
    std::fill(a.lengths, a.lengths + B, 0);
    // All slots start with the same token, so equal scores would fill the beam with copies of one
    // hypothesis. With only slot 0 at zero, the first selection draws its B different tokens from
    // that slot.
    std::fill(a.scores, a.scores + B, kLost);
    a.scores[0] = 0.0f;
    DecoderBlockRun how;
    how.heads = _num_heads;
    how.is_glu = _is_glu;
    how.ff_scale = _ff_scale;
    how.epsilon = _epsilon;
    how.gemm_context = &_graph->_gemm_context;
    const Array<2, float> x = make_matrix(a.x, B, H);
    const Array<2, float> logp = make_matrix(a.logp, B, V);
    for (int32_t s = 0; s < S; ++s) {
      // Once all slots have ended, further steps could only append end symbols at no cost. The
      // first check never stops the loop, as the tokens are still start symbols.
      if (std::all_of(a.tokens, a.tokens + B, [](int32_t t) { return t == kEndSymbol; })) break;
      // Every id comes from the table's own columns, so the lookup cannot
      // miss. The lookup and the output projection scale int8 token columns
      // alike, so an int8 table is refused here, at every lookup, unless it
      // is scaled by columns.
      if (!kesto_embedding_v2(make_matrix<const int32_t>(a.tokens, 1, B), w_embedding,
                              std::sqrt(static_cast<float>(H)), B, x,
                              {KestoQuantizationType::KESTO_COL}))
        return false;
      add_decoder_position(x, s, _min_timescale, _max_timescale);
      for (int32_t b = 0; b < N; ++b) {
        // A row of this area is 2 * H floats wide and holds two halves of H, hence the second
        // pointer at kv + H and the shared stride of 2 * H.
        const float* kv = a.kv + int64_t{b} * T * 2 * H;
        if (!decoder_block_step(_blocks[b], how, x, s, _states[2 * b]->view<float>(),
                                _states[2 * b + 1]->view<float>(), kv, kv + H, 2 * H, T, a.block))
          return false;
      }
      // The embedding table doubles as the output layer: (B, H) times the table gives one row of V
      // logits per hypothesis.
      if (!kesto_gemm_wrapper(Array<2, const float>(x), false, w_embedding, true, logp, 1.0f, 0.0f,
                              _graph->_gemm_context, nullptr))
        return false;
      kesto_softmax(logp, logp);
      kesto_log(logp, logp);
      // Row s records the tokens fed into step s. It must be saved before select, which overwrites
      // a.tokens with the tokens for step s + 1.
      std::memcpy(a.token_history + int64_t{s} * B, a.tokens, sizeof(int32_t) * B);
      select(logp, a, a.parent_history + int64_t{s} * B);
      // The caches are still in the old slot order here; without this move the next step would
      // attend to another hypothesis's past.
      reorder(a, s, a.parent_history + int64_t{s} * B);
    }
    return deliver(a);
  }

 private:
  // The run's areas in the workspace.
  struct Areas {
    int32_t *tokens, *lengths, *token_history, *parent_history;
    float *scores, *kv, *x, *logp, *copy;
    DecoderBlockScratch block;
  };

  int32_t vocab() const { return w_embedding->raw_width(); }

  // The blocks run one after another on the same scratch, so it is sized for the widest of them.
  int32_t inner_width() const {
    int32_t m = 0;
    for (const DecoderBlock& k : _blocks) m = std::max(m, k.inner_width());
    return m;
  }

  // Must add up to what carve hands out, term by term. With B = 2, H = 4, V = 10, S = T = 3 and
  // one block, the areas before the block scratch take 6 + 12 + 24 + 8 + 20 + 24 = 94 floats. The
  // 128-bit type keeps large sizes from wrapping before they are checked.
  __int128 workspace_floats(__int128 T) const {
    const __int128 B = _beam_size, H = _hidden_units, S = _max_len, V = vocab();
    return 3 * B + 2 * S * B + _num_blocks * T * 2 * H + B * H + B * V + S * B * H +
           decoder_block_scratch_floats(B, H, inner_width(), S, T);
  }

  Areas carve(int64_t T) const {
    const int64_t B = _beam_size, H = _hidden_units, S = _max_len, V = vocab();
    auto* p = static_cast<float*>(_graph->_workspace->ptr());
    // Hands out consecutive pieces by advancing p. Integer areas come from the same float buffer,
    // one element for one, as both types take four bytes.
    const auto take = [&p](int64_t count) {
      float* at = p;
      p += count;
      return at;
    };
    const auto ints = [&take](int64_t count) { return reinterpret_cast<int32_t*>(take(count)); };
    Areas a;
    a.tokens = ints(B);
    a.lengths = ints(B);
    a.scores = take(B);
    a.token_history = ints(S * B);
    a.parent_history = ints(S * B);
    a.kv = take(_num_blocks * T * 2 * H);
    a.x = take(B * H);
    a.logp = take(B * V);
    a.copy = take(S * B * H);
    a.block = carve_decoder_block_scratch(p, B, H, inner_width(), S, T);
    return a;
  }

  // Extends every hypothesis by its B best tokens (a finished one only by
  // the end symbol at no cost) and keeps the B best of all, writing each new
  // slot's parent.
  void select(const Array<2, float>& logp, Areas& a, int32_t* parents) const {
    const int32_t B = _beam_size, V = logp.cols();
    // B candidates per hypothesis are enough, since the B winners can at most all descend from one
    // parent.
    std::vector<int32_t> ids(static_cast<size_t>(B) * B), chosen(B);
    std::vector<float> vals(static_cast<size_t>(B) * B);
    for (int32_t c = 0; c < B; ++c) {
      int32_t* id = ids.data() + c * B;
      float* val = vals.data() + c * B;
      kesto_top_k(logp.row(c), V, B, id, val);
      // A finished hypothesis offers one real candidate, its unchanged self. The other B - 1 are
      // marked lost, or copies of it would crowd out live hypotheses.
      if (a.tokens[c] == kEndSymbol)
        for (int32_t j = 0; j < B; ++j) {
          id[j] = kEndSymbol;
          val[j] = j == 0 ? 0.0f : kLost;
        }
      for (int32_t j = 0; j < B; ++j) val[j] += a.scores[c];
    }
    // Several new slots may share a parent, and a.lengths is rewritten in place below, so parents'
    // lengths are read from this snapshot.
    const std::vector<int32_t> lengths(a.lengths, a.lengths + B);
    // a.scores can be overwritten because the old totals are already in vals. Example with B = 2:
    // scores -1 (finished) and -2 (live, best log probabilities -0.5 and -3) give about -1, -1e10,
    // -2.5 and -5. Entries 0 and 2 win, and dividing by B yields parents 0 and 1.
    kesto_top_k(vals.data(), B * B, B, chosen.data(), a.scores);
    for (int32_t j = 0; j < B; ++j) {
      const int32_t parent = chosen[j] / B;
      a.tokens[j] = ids[chosen[j]];
      // Lengths count neither the start nor the end symbol, so a finished hypothesis keeps its
      // length.
      a.lengths[j] = lengths[parent] + (a.tokens[j] != kEndSymbol ? 1 : 0);
      parents[j] = parent;
    }
  }

  // Rows 0 .. s of every cache follow the slots to their new places.
  void reorder(const Areas& a, int32_t s, const int32_t* parents) const {
    const int32_t B = _beam_size, H = _hidden_units;
    bool moved = false;
    for (int32_t j = 0; j < B; ++j) moved = moved || parents[j] != j;
    if (!moved) return;
    const Array<2, float> copy = make_matrix(a.copy, s + 1, B * H);
    for (Tensor* state : _states) {
      const Array<2, float> cache = state->view<float>();
      const Array<2, float> rows = make_matrix(cache.data(), s + 1, B * H, cache.ld());
      // The moves read from a copy because slots can swap or share a parent. With parents {1, 0},
      // moving in place would overwrite slot 0 before slot 1 had read it.
      kesto_copy(copy, Array<2, const float>(rows));
      for (int32_t j = 0; j < B; ++j)
        if (parents[j] != j)
          kesto_copy(
              make_matrix(rows.data() + int64_t{j} * H, s + 1, H, rows.ld()),
              make_matrix<const float>(copy.data() + int64_t{parents[j]} * H, s + 1, H, copy.ld()));
    }
  }

  // The length penalty picks the best slot; its tokens are followed back
  // through the parents into output 0.
  bool deliver(const Areas& a) {
    const int32_t B = _beam_size, S = _max_len;
    // Scores are sums of log probabilities, which favour short results; the divisor grows with
    // length to offset that. A score of -6 at length 6 becomes -6 / 2^1.6, about -1.98, and beats
    // -4 at length 3, which becomes about -2.09.
    for (int32_t c = 0; c < B; ++c)
      a.scores[c] /= std::pow((static_cast<float>(a.lengths[c]) + 6.0f) / 6.0f, _lp_alpha);
    int32_t best = 0;
    float top = 0.0f;
    kesto_top_k(a.scores, B, 1, &best, &top);
    // History rows run from 0 to S - 1 and row 0 holds the start symbol, so at most S - 1 tokens
    // can be read back.
    const int32_t L = std::min(*std::max_element(a.lengths, a.lengths + B), S - 1);
    float* out = _outputs[0]->data<float>();
    const auto token = [&](int32_t u, int32_t slot) {
      return a.token_history[int64_t{u} * B + slot];
    };
    const auto parent = [&](int32_t u, int32_t slot) {
      return a.parent_history[int64_t{u} * B + slot];
    };
    int32_t slot = parent(L, best);
    for (int32_t u = L; u >= 1; --u) {
      // Row u of the tokens is indexed by the slots that step u - 1 produced, and row u - 1 of the
      // parents leads from those to the slots that step was fed with. Stopping at u = 1 leaves out
      // the start symbol.
      out[u - 1] = static_cast<float>(token(u, slot));
      slot = parent(u - 1, slot);
    }
    // A winner shorter than L has end symbols behind its own tokens; cutting the first dimension
    // to its length drops them.
    _outputs[0]->_shape._dims[0] = std::min(a.lengths[best], S - 1);
    return true;
  }

  int32_t _num_blocks = 0;
  int32_t _num_heads = 0;
  int32_t _beam_size = 0;
  float _ff_scale = 0.5f;
  float _lp_alpha = 1.6f;
  bool _is_glu = true;
  float _min_timescale = 1.0f;
  float _max_timescale = 100000.0f;
  float _epsilon = 1e-6f;
  int32_t _hidden_units = 0;
  // Steps one run may take, set by resize; the initial 200 only shapes the caches in inner_init.
  int32_t _max_len = 200;
  int32_t _max_scale = 1;
  int32_t _encoder_width = 0;
  // Not owned: it points at input 1 and serves as both lookup table and output layer.
  Tensor* w_embedding = nullptr;
  std::vector<DecoderBlock> _blocks;
  // Every weight matrix, for the layout check.
  std::vector<const Tensor*> _matrices;
};

}  // namespace

// The config goes unused here, as the operator reads its attributes in inner_init.
Operator* create_decoder_v2_op(const OperatorConfig&) { return new DecoderV2Op; }

}  // namespace zur_eredi::mobile
