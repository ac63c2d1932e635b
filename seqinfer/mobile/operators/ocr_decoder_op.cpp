/*
 * Decodes one step for n hypotheses at once and writes a row of token probabilities for each, with
 * a second row of scores when lines are split. The graph carries the step number, labels, tag and
 * cross-attention caches between calls, while the operator's states hold the self-attention steps.
 * inner_init binds and checks the weights, optimizatize re-lays them, and resize, which needs the
 * step and beam size already set, sizes outputs and scratch. run fills the cross caches on step 0,
 * so a new encoder output has to start there; later steps read the caches instead.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/rpc_graph.h"
#include "seqinfer/kernels/activation.h"
#include "seqinfer/kernels/array_ops.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/kernels/feed_forward.h"
#include "seqinfer/kernels/gemm.h"
#include "seqinfer/kernels/recurrent.h"
#include "seqinfer/mobile/operators/decoder_block.h"
#include "seqinfer/mobile/operators/decoder_ops.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/norm_ops.h"
#include "seqinfer/mobile/operators/recurrent_ops.h"

namespace zur_eredi::mobile {

// Tests that w maps `in` values to `out`, a negative `out` accepting whatever width the weight
// has. The report carries the file and line passed in, so a failure points at the place those name
// and not at this helper.
bool check_weight(const Tensor* w, int32_t in, int32_t out, const char* what, const char* file,
                  int line) {
  const bool kind =
      w->data_type() == KestoDataType::FLOAT32 || w->data_type() == KestoDataType::INT8;
  // The products read the re-laid weight's view at its row stride.
  const int64_t rows = out < 0 ? w->raw_width() : out;
  // A weight with no elements may have a null pointer; one with elements may not.
  const bool sizes = w->raw_height() == in && (out < 0 || w->raw_width() == out) &&
                     relaid_view_holds(w) && (w->size() == 0 || w->ptr());
  // The int8 product scales output column j by scale j.
  const bool scales =
      w->data_type() != KestoDataType::INT8 || (rows >= 0 && w->scale().size(0) >= rows);
  if (kind && sizes && scales) return true;
  ErrorReporter::get()->report_source(file, line, "%s was not true.", what);
  return false;
}

namespace {

// Inputs 0 to 4 are the encoder output, the two embeddings and the embedding norm's scale and
// shift, so block b starts at input 5 + 26·b: block 1 at 31.
constexpr int32_t kBlockInputs = 26;

// The scratch of one step, carved from the graph's workspace in this order.
struct StepScratch {
  // The ids and tags share the float workspace, which works out because int32_t and float both
  // take four bytes.
  int32_t* ids;
  int32_t* tags;
  float *x, *tag_x;
  DecoderBlockScratch block;
  float* kv;
};

// The attention decoder of handwriting models: per step, every hypothesis's
// token and the task tag are embedded and go through the blocks, each a
// half-weight feed-forward, self-attention over the cached steps of its own
// hypothesis, cross-attention over the encoder output and a second
// half-weight feed-forward; the tied embedding gives the probabilities.
class OcrDecoderOp : public Operator {
 public:
  bool inner_init() override {
    // The step, beam and caches exist on the RPC graph, so under another kind of graph the cast
    // gives null and set-up fails.
    _graph_rpc = dynamic_cast<RpcGraph*>(_graph);
    KESTO_CHECK(_graph_rpc != nullptr, false);
    _num_heads = _attributes->get_single_attribute<int32_t>("num_heads", 0);
    _num_blocks = _attributes->get_single_attribute<int32_t>("num_blocks", 0);
    KESTO_CHECK(_num_blocks > 0, false);
    KESTO_CHECK(_num_heads > 0, false);
    // The default is 1, so a model that leaves the attribute out is refused as well as one that
    // sets it.
    const int32_t i_is_glu = _attributes->get_single_attribute<int32_t>("is_glu", 1);
    KESTO_CHECK(i_is_glu == 0, false);
    KESTO_CHECK(_activation == KestoActivationType::NO_ACTIVATION_TYPE, false);
    _is_split_line = _attributes->get_single_attribute("is_split_line", false);
    if (_is_split_line) {
      KESTO_CHECK(_outputs.size() == 2u, false);
    } else {
      KESTO_CHECK(_outputs.size() == 1u, false);
    }
    const int64_t input_num = static_cast<int64_t>(_inputs.size());
    const int64_t split_cnt = _is_split_line ? 1 : 0;
    // Six blocks need 5 + 156 = 161 inputs, or 162 with the split-line weight, which comes last.
    // The sum is done in 64 bits so a huge block count cannot wrap into a match.
    KESTO_CHECK_AS(input_num == 5 + 26 * int64_t{_num_blocks} + split_cnt,
                   "input_num == 5 + 26 * _num_blocks + split_cnt", false);
    _w_embedding = _inputs[1];
    _w_tag_embedding = _inputs[2];
    // The table is (H, V) as given and (V, H) once re-laid, so H is read from whichever dimension
    // holds it.
    _hidden_size = _w_embedding->_is_transpose ? _w_embedding->size(1) : _w_embedding->size(0);
    const int32_t H = _hidden_size;
    if (!check_weight(_w_embedding, H, -1, "w_embedding is (H, V)")) return false;
    // The tag table is only looked up, and the look-up takes the first H
    // values of a row as long as the row holds them.
    for (const Tensor* y : _outputs) KESTO_CHECK(y->data_type() == KestoDataType::FLOAT32, false);
    _matrices = {_w_embedding, _w_tag_embedding};
    if (!vector_of(3, H, &_ln_embedding_scale) || !vector_of(4, H, &_ln_embedding_shift))
      return false;
    _blocks.resize(_num_blocks);
    // Each block is bound at its own input offset and gets _matrices as well, so that its weights
    // fall under the layout check in resize.
    for (int32_t b = 0; b < _num_blocks; ++b)
      if (!bind_decoder_block(_inputs, 5 + kBlockInputs * b, H, H, false, &_blocks[b], &_matrices))
        return false;
    if (_is_split_line) {
      _w_split_line = _inputs.back();
      if (!check_weight(_w_split_line, H, -1, "w_split_line is (H, S)")) return false;
      _matrices.push_back(_w_split_line);
    }
    // No steps load, and every decode call is refused; fewer than none would
    // size the caches from a negative count.
    const int32_t max_step = _graph_rpc->_max_step;
    const int32_t max_beam = _graph_rpc->_max_beam_size;
    KESTO_CHECK(max_step >= 0 && max_beam > 0, false);
    // Two states a block, at indices 2·b and 2·b + 1 as run reads them. Each has a row per step
    // with the hypotheses side by side, sized for the largest beam: 50 steps, beam 4 and H = 256
    // make 50 rows of 1024 floats.
    for (int32_t b = 0; b < _num_blocks; ++b)
      for (int k = 0; k < 2; ++k)
        if (!add_state(Shape{max_step, max_beam * H}, false, KestoDataType::FLOAT32)) return false;
    return true;
  }

  bool optimizatize() override {
    KESTO_CHECK_AS(transpose_tensor(_inputs[1], false), "transpose_tensor(w_embedding)", false);
    KESTO_CHECK_AS(transpose_tensor(_inputs[2], false), "transpose_tensor(w_tag_embedding)", false);
    // Each report is the check as written over the per-block lists.
    static constexpr struct {
      int offset;
      const char* check;
    } kWeights[] = {
        {0, "transpose_tensor(w_glu_0[i])"},       {2, "transpose_tensor(w_ff_0[i])"},
        {6, "transpose_tensor(w_qkv[i])"},         {8, "transpose_tensor(w_linear_self[i])"},
        {12, "transpose_tensor(w_q[i])"},          {14, "transpose_tensor(w_kv[i])"},
        {16, "transpose_tensor(w_linear_van[i])"}, {20, "transpose_tensor(w_glu_1[i])"},
        {22, "transpose_tensor(w_ff_1[i])"}};
    // Offsets count from the block's first input: w_qkv of block 1 is input 5 + 26 + 6 = 37. The
    // tensors are reached through _inputs because _matrices keeps them const.
    for (int32_t b = 0; b < _num_blocks; ++b)
      for (const auto& w : kWeights)
        KESTO_CHECK_AS(transpose_tensor(_inputs[5 + kBlockInputs * b + w.offset], false), w.check,
                       false);
    if (_is_split_line)
      KESTO_CHECK_AS(transpose_tensor(_inputs.back(), false), "transpose_tensor(w_split_line)",
                     false);
    return true;
  }

  bool resize() override {
    const int32_t n = _graph_rpc->_beam_size;
    const int32_t H = _hidden_size;
    const Tensor* enc = _inputs[0];
    KESTO_CHECK(n >= 1 && n <= _graph_rpc->_max_beam_size, false);
    // The step must index a row of the self-attention states, which have _max_step rows.
    KESTO_CHECK(_graph_rpc->_step >= 0 && _graph_rpc->_step < _graph_rpc->_max_step, false);
    // Products take the weights as re-laid; a model that skipped the
    // re-layout must bring them so.
    for (const Tensor* t : _matrices) KESTO_CHECK(t->_is_transpose, false);
    KESTO_CHECK(_graph_rpc->_key_caches.size() >= static_cast<size_t>(_num_blocks) &&
                    _graph_rpc->_value_caches.size() >= static_cast<size_t>(_num_blocks),
                false);
    // carve works out the same T again before run touches the caches, so both see equal piece
    // sizes.
    const int64_t T = cross_length();
    // Step 0 reads T rows of H floats of the encoder output.
    if (_graph_rpc->_step == 0)
      KESTO_CHECK(enc->data_type() == KestoDataType::FLOAT32 && enc->size() >= T * H &&
                      (T * H == 0 || enc->ptr() != nullptr),
                  false);
    if (!resize_to(_outputs[0], Shape{n, _w_embedding->raw_width()})) return false;
    if (_is_split_line && !resize_to(_outputs[1], Shape{n, _w_split_line->raw_width()}))
      return false;
    // The terms follow the pieces of carve one for one, and the 128-bit sum keeps large sizes from
    // wrapping before grow_scratch_wide sees them. With n = 4 and H = 256 the ids, tags and two
    // embeddings take 8 + 2048 = 2056 floats.
    const int64_t inner = max_inner_width();
    const __int128 floats = 2 * __int128{n} + 2 * __int128{n} * H +
                            decoder_block_scratch_floats(n, H, inner, _graph_rpc->_max_step, T) +
                            __int128{_num_blocks} * T * 2 * H;
    KESTO_CHECK(grow_scratch_wide(_graph, floats), false);
    return true;
  }

  bool run() override {
    const int32_t n = _graph_rpc->_beam_size;
    const int32_t s = _graph_rpc->_step;
    const int32_t H = _hidden_size;
    const StepScratch w = carve(n);
    // This has to come before T is read below, since on step 0 the caches get their size for the
    // new input here.
    if (s == 0 && !fill_cross_caches(w)) return false;
    const int64_t T = _graph_rpc->_key_caches[0]->size(0);
    std::memcpy(w.ids, _graph_rpc->_labels, sizeof(int32_t) * n);
    for (int32_t j = 0; j < n; ++j) w.tags[j] = _graph_rpc->_tag;
    const Mat x = make_matrix(w.x, n, H);
    const Mat tag_x = make_matrix(w.tag_x, n, H);
    // Both embeddings are scaled by sqrt(H), a factor of 16 for H = 256.
    const float root = std::sqrt(static_cast<float>(H));
    // A label or tag outside its table fails the step rather than decode
    // from stale rows.
    if (!kesto_embedding_v2(
            make_matrix<const int32_t>(w.ids, 1, n), _w_embedding, root, n, x,
            {KestoQuantizationType::KESTO_COL, KestoQuantizationType::NO_QUANTIZATION_TYPE}) ||
        !kesto_embedding_v2(
            make_matrix<const int32_t>(w.tags, 1, n), _w_tag_embedding, root, n, tag_x,
            {KestoQuantizationType::KESTO_COL, KestoQuantizationType::NO_QUANTIZATION_TYPE}))
      return false;
    // The tag is added before the normalisation and the position after it, so the position offsets
    // are not rescaled.
    kesto_add(x, tag_x, x);
    layer_norm_rows(x, _ln_embedding_scale, _ln_embedding_shift);
    add_decoder_position(x, s, _min_timescale, _max_timescale);
    DecoderBlockRun how;
    how.heads = _num_heads;
    how.ff_scale = _ff_scale;
    how.epsilon = _epsilon;
    how.gemm_context = &_graph->_gemm_context;
    // x is both input and result of each block: the next block, and then the output products, read
    // what the previous one left there. A failed block ends the step before any probabilities are
    // written.
    for (int32_t b = 0; b < _num_blocks; ++b)
      if (!decoder_block_step(_blocks[b], how, x, s, _states[2 * b]->view<float>(),
                              _states[2 * b + 1]->view<float>(),
                              _graph_rpc->_key_caches[b]->data<const float>(),
                              _graph_rpc->_value_caches[b]->data<const float>(), H,
                              static_cast<int32_t>(T), w.block))
        return false;
    const Mat probs = _outputs[0]->view<float>();
    // The (H, V) embedding serves again as the output projection, turning n rows of H into n rows
    // of V scores, which the softmax then normalises in place.
    if (!kesto_gemm_wrapper(x, false, _w_embedding, true, probs, 1.0f, 0.0f, _graph->_gemm_context,
                            nullptr))
      return false;
    kesto_softmax(probs, probs);
    // The split-line scores leave as the plain product, without a softmax.
    if (_is_split_line &&
        !kesto_gemm_wrapper(x, false, _w_split_line, true, _outputs[1]->view<float>(), 1.0f, 0.0f,
                            _graph->_gemm_context, nullptr))
      return false;
    return true;
  }

 private:
  // Input `index` as a float vector of which the step reads the first `size`
  // values.
  bool vector_of(int32_t index, int64_t size, Array<1, const float>* out) {
    const Tensor* t = _inputs[index];
    // A longer tensor is accepted, and a null pointer is refused unless no values are wanted.
    if (t->data_type() != KestoDataType::FLOAT32 || t->size() < size || (size > 0 && !t->ptr())) {
      KESTO_REPORT("input %d: %s was not true.", index, "FLOAT32 of its layer's width");
      return false;
    }
    *out = as_vector(t);
    return true;
  }

  // Rows the cross-attention reads: the encoder output on step 0, the cached
  // projection of it later.
  int64_t cross_length() const {
    // Block 0 stands for all blocks later on, since fill_cross_caches gives each cache the same T
    // rows.
    if (_graph_rpc->_step == 0) return _inputs[0]->ndim() > 0 ? _inputs[0]->size(0) : 0;
    const Tensor* k = _graph_rpc->_key_caches[0].get();
    return k->ndim() == 2 && k->size(1) == _hidden_size ? k->size(0) : 0;
  }

  // One block scratch is reused by the blocks in turn, so it has to fit the widest.
  int64_t max_inner_width() const {
    int64_t m = 0;
    for (const DecoderBlock& k : _blocks) m = std::max<int64_t>(m, k.inner_width());
    return m;
  }

  StepScratch carve(int32_t n) const {
    const int32_t H = _hidden_size;
    const int64_t inner = max_inner_width();
    const int64_t T = cross_length();
    auto* p = static_cast<float*>(_graph->_workspace->ptr());
    StepScratch w;
    // Hands out the next `count` floats and moves p past them; the order of the calls is the
    // layout.
    const auto take = [&p](int64_t count) {
      float* at = p;
      p += count;
      return at;
    };
    w.ids = reinterpret_cast<int32_t*>(take(n));
    w.tags = reinterpret_cast<int32_t*>(take(n));
    w.x = take(int64_t{n} * H);
    w.tag_x = take(int64_t{n} * H);
    // kv is taken from p right after this, so the call has to leave p beyond the block's part.
    w.block = carve_decoder_block_scratch(p, n, H, inner, _graph_rpc->_max_step, T);
    w.kv = take(int64_t{_num_blocks} * T * 2 * H);
    return w;
  }

  // Step 0: every block's keys and values of the encoder output, once per
  // input.
  bool fill_cross_caches(const StepScratch& w) {
    const int32_t H = _hidden_size;
    const Tensor* enc = _inputs[0];
    const auto T = static_cast<int32_t>(cross_length());
    const auto e = make_matrix(enc->data<const float>(), T, H);
    for (int32_t b = 0; b < _num_blocks; ++b) {
      Tensor* keys = _graph_rpc->_key_caches[b].get();
      Tensor* values = _graph_rpc->_value_caches[b].get();
      if (!resize_to(keys, Shape{T, H}) || !resize_to(values, Shape{T, H})) return false;
      // Each row holds H key values followed by H value values. For H = 256, row t has its keys at
      // floats 512·t to 512·t + 255 and its values from 512·t + 256, hence the stride of 2·H in
      // the copies below.
      const Mat kv = make_matrix(w.kv + int64_t{b} * T * 2 * H, T, 2 * H);
      if (!decoder_project(e, _blocks[b].w_kv, _blocks[b].b_kv, kv, _graph->_gemm_context))
        return false;
      kesto_copy(keys->view<float>(), make_matrix<const float>(kv.data(), T, H, 2 * H));
      kesto_copy(values->view<float>(), make_matrix<const float>(kv.data() + H, T, H, 2 * H));
    }
    return true;
  }

  void layer_norm_rows(const Mat& x, const Array<1, const float>& scale,
                       const Array<1, const float>& shift) const {
    // Input and output are the same row, which layer_norm_row allows.
    for (int64_t r = 0; r < x.rows(); ++r)
      layer_norm_row(x.row(r), x.row(r), _hidden_size, _epsilon, scale.data(), shift.data());
  }

  RpcGraph* _graph_rpc = nullptr;
  int32_t _num_blocks = 0;
  int32_t _num_heads = 0;
  float _ff_scale = 0.5f;
  bool _is_split_line = false;
  float _min_timescale = 1.0f;
  float _max_timescale = 100000.0f;
  // Used for the embedding norm and passed on to the blocks, so a change affects both.
  float _epsilon = 1e-6f;
  int32_t _hidden_size = 0;
  // These point at the operator's input tensors and are not freed here.
  const Tensor* _w_embedding = nullptr;
  const Tensor* _w_tag_embedding = nullptr;
  const Tensor* _w_split_line = nullptr;
  Array<1, const float> _ln_embedding_scale, _ln_embedding_shift;
  std::vector<DecoderBlock> _blocks;
  // Every weight matrix, for the layout check.
  std::vector<const Tensor*> _matrices;
};

}  // namespace

Operator* create_ocr_decoder_op(const OperatorConfig&) { return new OcrDecoderOp(); }

}  // namespace zur_eredi::mobile
