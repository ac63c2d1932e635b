/*
 * Decodes one token per run for a small set of hypotheses, attending to cached encoder frames.
 * inner_init derives the layer widths from the weights and creates the state tensor, optimizatize
 * re-lays the matrices, resize sizes the output and the scratch, and run carries a step through
 * embedding, first LSTM, attention, later layers and output. State, labels, handles, peaks and
 * features live in the shared graph object, so the search and this operator meet there. One class
 * serves five model versions, which differ in the input layout computed at construction.
 */
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/las_graph.h"
#include "seqinfer/kernels/activation.h"
#include "seqinfer/kernels/array_ops.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/kernels/gemm.h"
#include "seqinfer/kernels/recurrent.h"
#include "seqinfer/kernels/unary_math.h"
#include "seqinfer/mobile/operators/activation_op.h"
#include "seqinfer/mobile/operators/decoder_ops.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/las_ops.h"
#include "seqinfer/mobile/operators/norm_ops.h"
#include "seqinfer/mobile/operators/recurrent_ops.h"

namespace zur_eredi::mobile {

// Chooses the frames [start, end) that a step may attend to. The end follows the peak `pull`
// places ahead, the start the peak `push` + 1 places back, both shifted by `delay`. Returns false
// without writing the window when the range is empty or leaves the cache.
bool las_attention_window(const std::vector<int32_t>& peaks, int32_t step, int32_t frames,
                          int32_t push, int32_t pull, int32_t delay, bool last_chunk,
                          LasWindow* window) {
  const int64_t N = static_cast<int64_t>(peaks.size());
  const int64_t t = step, F = frames, U = pull, S = push, D = delay;
  int64_t end = 0;
  // On the last chunk no more frames will come, so the end is cut to the cache instead of
  // refusing. With peaks {10, 20, 30}, step 0, pull 2 and delay 5 the end is 36; with 34 frames it
  // becomes 34 here, but the step is refused on an earlier chunk.
  if (last_chunk) {
    end = t + U < N ? std::min<int64_t>(peaks[t + U] + D + 1, F) : F;
  } else if (t + U < N) {
    const int64_t p = peaks[t + U];
    if (p + D + 1 <= F) {
      end = p + D + 1;
    } else {
      // end stays 0 on this path and the next one, so the range check below refuses the step.
      KESTO_REPORT("WARNING cur_frames : %d , align_peak : %d", frames, peaks[t + U]);
    }
  } else {
    KESTO_REPORT("WARNING cannot see forward 2 peak, step: %d, peak_num: %d", step,
                 static_cast<int32_t>(N));
  }
  int64_t start = 0;
  const int64_t k = t - S - 1;
  if (k >= 0) {
    // From step N on, the start stays where step N - 1 had it: k for that step is N - 1 - S - 1 =
    // N - S - 2. This also keeps the index inside the list.
    const int64_t j = t < N ? k : N - S - 2;
    if (j >= 0) {
      const int64_t p = peaks[j];
      // With peaks {10, 20, 30}, step 2, push 0 and delay 5, j is 1 and the start is 26. If the
      // cache holds just 26 frames that would leave nothing to read, so the start falls back to
      // the peak itself, 20.
      start = p + D + 1 < F ? p + D + 1 : p;
    }
  }
  // A peak list from outside may hold frames past the cache; such a window
  // cannot be read.
  if (end < 1 || end <= start || start < 0 || end > F) {
    KESTO_REPORT("WARNING error attention range %d - %d", static_cast<int32_t>(start),
                 static_cast<int32_t>(end));
    return false;
  }
  // Written after the range check, so a caller's window changes on success alone.
  window->start = static_cast<int32_t>(start);
  window->end = static_cast<int32_t>(end);
  return true;
}

namespace {

// Stands in for minus infinity: masked scores get it before the softmax, and the search for a
// maximum starts from it.
constexpr float kLowest = -3.4028235e38f;

// The softmax of each row over the columns [start, end); the others get
// no weight at all (the softmax's exponential bottoms out above 0).
void masked_softmax(const Array<2, float>& scores, int32_t start, int32_t end) {
  // For five columns and the window [1, 3), the mask covers columns 3 and 4, then 0. The bounds
  // are clamped, so a window reaching outside the row writes nothing out of range.
  const int32_t F = scores.cols();
  const auto mask = [&](float value) {
    for (int32_t i = 0; i < scores.rows(); ++i) {
      float* row = scores.row(i);
      for (int32_t f = std::max(end, 0); f < F; ++f) row[f] = value;
      for (int32_t f = 0; f < std::min(start, F); ++f) row[f] = value;
    }
  };
  mask(kLowest);
  kesto_softmax(scores, scores);
  mask(0.0f);
}

// The first index of the largest value; -1 when none beats the lowest float.
int32_t first_max(const float* row, int32_t n) {
  float best = kLowest;
  int32_t at = -1;
  // The strict comparison keeps the earliest of equal values and passes over a NaN, so a row of
  // NaNs gives -1.
  for (int32_t f = 0; f < n; ++f)
    if (row[f] > best) best = row[f], at = f;
  return at;
}

}  // namespace

// Scaled dot-product attention: scores become query times keys transposed, divided by the root of
// the query width, then a softmax inside the window, then the weights for the context. One peak
// per query row is appended to `peaks`, which is never cleared here. Query and keys must have the
// same width.
void kesto_attention(const Array<2, const float>& query, const Array<2, const float>& keys,
                     int32_t start, int32_t end, const Array<2, float>& scores,
                     const Array<2, float>& context, std::vector<int32_t>& peaks) {
  kesto_gemm(query, false, keys, true, scores, 1.0f / std::sqrt(static_cast<float>(query.cols())),
             0.0f, nullptr);
  masked_softmax(scores, start, end);
  for (int32_t i = 0; i < scores.rows(); ++i)
    peaks.push_back(first_max(scores.row(i), scores.cols()));
  kesto_gemm(scores, false, keys, false, context, 1.0f, 0.0f, nullptr);
}

namespace {

// Positions of the decoder's inputs in the model.
enum Input : int32_t {
  kEncoderOut = 0,
  kEmbedding = 1,
  kScaleEmbedding = 2,
  kBiasEmbedding = 3,
  kWxLstm0 = 4,
  kBiasLstm0 = 5,
  kWrLstm0 = 6,
  // Thirteen consecutive vectors, inputs 7 to 19, which run addresses as this base plus an offset;
  // the next input is therefore 20.
  kCellVectors0 = 7,  // wc_i, s_i, b_i, wc_f, s_f, b_f, s_c, b_c, wc_o, s_o, b_o, s_m, b_m
  kWyLstm0 = 20,
  kScaleY0 = 21,
  kBiasY0 = 22,
  kWs = 23,
  kScaleS = 24,
  kBiasS = 25,
};

// Where the inputs after the query sit (-1: the version has none).
struct LasInputs {
  int32_t version;
  int32_t w_sub[3], s_sub, b_sub;
  int32_t w_attention, s_attention, b_attention, s_x1, b_x1;
  // The three peepholes take consecutive positions, which is why wr1 comes three after wc_i1.
  int32_t wx1, b_wx1, wc_i1, wr1, wy1, s1, b1;  // peepholes wc_i, wc_o, wc_f from wc_i1
  int32_t wx2, b_wx2, wc_i2, wr2, wy2, s2, b2;
  int32_t w_full, prior, count;
  int32_t w_f0, s_f0, b_f0;  // version 3's full layer after the attention
  // The weights that are re-laid and used in matrix products. The remaining inputs, apart from the
  // encoder output and the embedding table, are treated as vectors.
  std::vector<int32_t> matrices;
};

// Versions 2 and 5 put three sub-attention projections and their layer norm
// before `w_attention`; version 5 has no third LSTM.
LasInputs las_inputs(int32_t version) {
  const bool sub = version == 2 || version == 5;
  // The three projections, their scale and their bias take five positions, 26 to 30, and shift the
  // rest: w_attention is input 26 without them and 31 with them.
  const int32_t o = sub ? 5 : 0;
  LasInputs l{version, {-1, -1, -1}, -1,     -1,     26 + o, 27 + o, 28 + o, 29 + o, 30 + o, 31 + o,
              32 + o,  33 + o,       36 + o, 37 + o, 38 + o, 39 + o, 40 + o, 41 + o, 42 + o, 45 + o,
              46 + o,  47 + o,       48 + o, 49 + o, 50 + o, 51 + o, -1,     -1,     -1,     {}};
  if (sub) l.w_sub[0] = 26, l.w_sub[1] = 27, l.w_sub[2] = 28, l.s_sub = 29, l.b_sub = 30;
  // Without another LSTM the output weight directly follows b1. Version 4 gets w_full 40, prior 41
  // and 42 inputs; version 5 gets 45, 46 and 47.
  if (version == 4 || version == 5) {
    l.wx2 = l.b_wx2 = l.wc_i2 = l.wr2 = l.wy2 = l.s2 = l.b2 = -1;
    l.w_full = 40 + o, l.prior = 41 + o, l.count = 42 + o;
  }
  // The full layer takes the positions from 31 on, where the other layouts without sub-attentions
  // have the second LSTM. The normalisation of its input stays at 29 and 30.
  if (version == 3) {
    l.wx1 = l.b_wx1 = l.wc_i1 = l.wr1 = l.wy1 = l.s1 = l.b1 = -1;
    l.wx2 = l.b_wx2 = l.wc_i2 = l.wr2 = l.wy2 = l.s2 = l.b2 = -1;
    l.w_f0 = 31, l.s_f0 = 32, l.b_f0 = 33, l.w_full = 34, l.prior = 35, l.count = 36;
    l.matrices = {kWxLstm0, kWrLstm0, kWyLstm0, kWs, l.w_attention, l.w_f0, l.w_full};
    return l;
  }
  // The order matters: optimizatize pairs the entries of version 5 with a list of names by index.
  l.matrices = {kWxLstm0, kWrLstm0, kWyLstm0, kWs};
  if (sub) l.matrices.insert(l.matrices.end(), {26, 27, 28});
  l.matrices.insert(l.matrices.end(), {l.w_attention, l.wx1, l.wr1, l.wy1});
  if (l.wx2 >= 0) l.matrices.insert(l.matrices.end(), {l.wx2, l.wr2, l.wy2});
  l.matrices.push_back(l.w_full);
  return l;
}

// The scratch of one step, carved from the graph's workspace in this order,
// each `_max_beam_size` rows of its width.
struct StepScratch {
  float *scratch, *x_lstm0, *ifoc_lstm0, *m_lstm0, *y_lstm0, *s, *scores, *context, *attention,
      *x_lstm1, *cifo_lstm1, *m_lstm1, *y_lstm1, *cifo_lstm2, *m_lstm2, *y_lstm2;
  // Also holds the output of version 3's full layer. It is the tail of the workspace and its size
  // depends on the version.
  float* extra;  // version 2's sub-attentions
};

// The listen-attend-spell decoder of streaming recognition models. Each
// step advances up to four hypotheses by one token: the previous token's
// embedding and the last attention vector go through a layer-normalised
// LSTM, whose projection queries a window of the cached encoder frames that
// the CTC peaks place; two more LSTMs give the prior-corrected
// log-probabilities. Every hypothesis row of the state starts from its
// parent's row, named by the handle the previous step handed out.
class LasDecoderOp : public Operator {
 public:
  // The version must be 1 to 5, as report_file uses it to index a table of five names. The whole
  // input layout is fixed from here on.
  explicit LasDecoderOp(int32_t version) : L(las_inputs(version)) {}

  // Checks the model and derives all widths before it allocates anything. The order is binding:
  // the input count comes before access by position, the layout checks set the layer widths,
  // check_invariants sums them up, and the state tensor needs that sum.
  bool inner_init() override {
    const ScopedReportName named(__FILE__, report_file());
    if (sub()) {
      // Each sub-attention has its own window numbers, checked together.
      for (int i = 0; i < 3; ++i) {
        const std::string k = std::to_string(i);
        _peak_push_num[i] = _attributes->get_single_attribute<int32_t>("peak_push_num_" + k, 10000);
        _peak_pull_num[i] = _attributes->get_single_attribute<int32_t>("peak_pull_num_" + k, 2);
      }
      for (int i = 0; i < 3; ++i)
        KESTO_CHECK_AS(_peak_push_num[i] >= 0 && _peak_pull_num[i] >= 0,
                       "_peak_push_num[i] >= 0 && _peak_pull_num[i] >= 0", false);
    } else {
      // Two attribute names are accepted for the same number; "push_pull_num" wins when both are
      // present. The default of 10000 keeps the window's start at frame 0 for the first 10001
      // steps.
      const char* push_key =
          _attributes->has_attribute("push_pull_num") ? "push_pull_num" : "peak_push_num";
      _peak_push_num[0] = _attributes->get_single_attribute<int32_t>(push_key, 10000);
      KESTO_CHECK_AS(_peak_push_num[0] >= 0, "_peak_push_num >= 0", false);
      _peak_pull_num[0] = _attributes->get_single_attribute<int32_t>("peak_pull_num", 2);
      KESTO_CHECK_AS(_peak_pull_num[0] >= 0, "_peak_pull_num >= 0", false);
    }
    _time_delay = _attributes->get_single_attribute<int32_t>("time_delay", 5);
    KESTO_CHECK(_time_delay >= 0, false);
    // The activation attributes are read just for layers the version has; the others keep the tanh
    // default and are not used.
    _rec_act0 =
        kesto_str_to_act(_attributes->get_single_attribute<std::string>("rec_act0", "tanh"));
    if (L.version != 3)
      _rec_act1 =
          kesto_str_to_act(_attributes->get_single_attribute<std::string>("rec_act1", "tanh"));
    if (L.version == 3)
      _full_act0 =
          kesto_str_to_act(_attributes->get_single_attribute<std::string>("full_act0", "tanh"));
    if (L.version == 1 || L.version == 2)
      _rec_act2 =
          kesto_str_to_act(_attributes->get_single_attribute<std::string>("rec_act2", "tanh"));
    if (sub()) {
      _scalar = _attributes->get_single_attribute("scalar", 1.0f);
      KESTO_CHECK(_scalar > 0.f, false);
    }
    // The steps keep their state in the graph's caches, and every input of
    // the version's layout is read by its position; further ones are not.
    _las = dynamic_cast<LasGraph*>(_graph);
    KESTO_CHECK(_las != nullptr, false);
    const size_t input_num = _inputs.size();
    // L.count is one past the last position in the layout, so this makes the fixed indexes used
    // from here on valid.
    KESTO_CHECK(input_num >= L.count, false);
    const Tensor* w_embedding = _inputs[kEmbedding];
    const Tensor* s_embedding = _inputs[kScaleEmbedding];
    const Tensor* b_embedding = _inputs[kBiasEmbedding];
    const bool v5 = L.version == 5;
    // The embedding is normalised per row with one scale and one bias for each of its columns. The
    // two texts name the same condition in the wording of the version.
    KESTO_CHECK_AS(w_embedding->size(1) == s_embedding->size(),
                   v5 ? "w_embedding->raw_width() == scale_embedding.size()"
                      : "w_embedding->size(1) == s_embedding->size()",
                   false);
    KESTO_CHECK_AS(w_embedding->size(1) == b_embedding->size(),
                   v5 ? "w_embedding->raw_width() == bias_embedding.size()"
                      : "w_embedding->size(1) == b_embedding->size()",
                   false);
    // Both branches also fill in the width members. Version 5 has a combined table; the other
    // versions check the matrices first, since check_vectors compares against the cell widths
    // found there.
    if (L.version == 5 ? !check_v5() : !check_layout() || !check_vectors()) return false;
    // After the model's own checks: output 0 is written as floats, the
    // lookup copies float rows of the table as stored, and the products read
    // the weights as matrices.
    KESTO_CHECK(!_outputs.empty() && _outputs[0]->data_type() == KestoDataType::FLOAT32, false);
    KESTO_CHECK_AS(relaid_view_holds(w_embedding) &&
                       w_embedding->data_type() == KestoDataType::FLOAT32 &&
                       w_embedding->ptr() != nullptr && !w_embedding->_is_transpose,
                   "w_embedding is a FLOAT32 [rows, emb_dim] constant", false);
    // Run over the position list, so a matrix added to the layout is covered here, in optimizatize
    // and in resize alike.
    for (int32_t i : L.matrices)
      KESTO_CHECK_AS(relaid_view_holds(_inputs[i]), "weights' views hold their sizes", false);
    if (!check_invariants()) return false;
    // One row per possible hypothesis, allocated for the maximum beam at once, so a changing beam
    // size never moves the state.
    auto state = std::make_unique<Tensor>(std::make_shared<Buffer>(), Shape{_max_beam_size, _total},
                                          KestoDataType::FLOAT32);
    state->_buffer->resize(sizeof(float) * static_cast<uint64_t>(state->size()));
    state->_buffer->commit();
    KESTO_CHECK(state->ptr() != nullptr, false);
    // Step 0 uses the rows as they stand, without copying from parents, so zeros here mean an
    // empty history for the first step.
    state->_buffer->zero();
    // The graph's list owns the tensor; this operator keeps a plain pointer, which stays valid as
    // long as the graph keeps the entry.
    _state = state.get();
    _states.push_back(_state);
    _las->_decoder_states.push_back(std::move(state));
    auto& dims = _las->_inner_feat_dim_vec;
    // Tells the graph how wide a feature row is for each type the version can deliver: the
    // context, the last LSTM's projection, both side by side, or the attention vector.
    dims[LasGraph::V1] = _s_dim;
    if (L.version == 1) {
      dims[LasGraph::V4] = _proj2;
      dims[LasGraph::V5] = _s_dim + _proj2;
    }
    if (L.version == 5) dims[LasGraph::V3] = _att;
    // An unsuitable type is not refused yet, as it may still be changed; resize refuses it.
    if (feature_type_ok(_las->_feat_type)) _las->_inner_feat_dim = dims[_las->_feat_type];
    return true;
  }

  // Brings the matrices into the layout the products expect, one after another in input order. It
  // stops at the first failure, so earlier matrices may already be re-laid when it returns false.
  bool optimizatize() override {
    const ScopedReportName named(__FILE__, report_file());
    // Version 5 names each matrix of its failed re-layout, in input order.
    static const char* const kV5Names[] = {
        "wx_ifoc_lstm0",     "wr_ifoc_lstm0",     "wy_lstm0",          "w_s",
        "w_sub_attention_0", "w_sub_attention_1", "w_sub_attention_2", "w_attention",
        "wx_cifo_lstm1",     "wr_cifo_lstm1",     "wy_lstm1",          "w_full_softmax"};
    for (size_t k = 0; k < L.matrices.size(); ++k)
      if (!transpose_tensor(_inputs[L.matrices[k]], L.version == 5)) {
        // The bound guards the name table in case the matrix list ever grows longer than it.
        if (L.version == 5 && k < std::size(kV5Names))
          KESTO_REPORT("transpose_tensor(%s, true) was not true.", kV5Names[k]);
        return false;
      }
    return true;
  }

  // Has to be called again when the beam size or the encoder cache's capacity changes, since both
  // the output and the scratch depend on them.
  bool resize() override {
    const ScopedReportName named(__FILE__, report_file());
    if (!feature_type_ok(_las->_feat_type)) {
      KESTO_REPORT("%s was not true.",
                   L.version == 1   ? "graph->_feat_type == LasGraph::InnerFeatType::V1 || "
                                      "graph->_feat_type == LasGraph::InnerFeatType::V4 || "
                                      "graph->_feat_type == LasGraph::InnerFeatType::V5"
                   : L.version == 5 ? "graph->_feat_type == LasGraph::InnerFeatType::V1 || "
                                      "graph->_feat_type == LasGraph::InnerFeatType::V3"
                                    : "graph->_feat_type == LasGraph::InnerFeatType::V1");
      return false;
    }
    // State rows and scratch are laid out for _max_beam_size hypotheses, so a larger beam would
    // run past both.
    const int32_t n = _las->_beam_size;
    KESTO_CHECK(n >= 1 && n <= _max_beam_size, false);
    // The products read every matrix as [out, in]; a model that skipped the
    // re-layout must bring them so.
    for (int32_t i : L.matrices)
      KESTO_CHECK_AS(_inputs[i]->_is_transpose, "weights are re-laid", false);
    if (!resize_to(_outputs[0], Shape{n, _vocab})) return false;
    // The sum of the widths that carve hands out, in the same order. The two must be changed
    // together, or the last blocks would reach past the workspace. The scores are counted at the
    // cache's capacity, so they fit for any frame count that run accepts.
    const int64_t widths = int64_t{_total} + _in0 + 4 * _cell0 + _cell0 + _proj0 + _s_dim +
                           _las->_encoder_cache->size(0) + _s_dim + _att + _in1 + 4 * _cell1 +
                           _cell1 + _proj1 + 4 * _cell2 + _cell2 + _proj2;
    // The sub-attentions: a copy of the scores, three contexts and their
    // projections, and the mixed context.
    const int64_t sub = L.version == 3 ? _full0
                        : this->sub()  ? _las->_encoder_cache->size(0) + 3 * int64_t{_enc} +
                                            3 * int64_t{_subatt} + 3 + _subatt
                                      : 0;
    // Widths are multiplied by the row maximum. The three gathered keys in sub_attentions are
    // three rows whatever the beam size is, so they are added outside the product.
    return grow_scratch(_graph, (widths + sub) * _max_beam_size + 3 * int64_t{_subatt});
  }

  // Takes the labels, handles and step number from the graph and leaves log-probabilities in
  // output 0, one row per hypothesis. On the way it updates the state rows, appends to the graph's
  // attention peaks and fills its feature tensor.
  bool run() override {
    const ScopedReportName named(__FILE__, report_file());
    const int32_t n = _las->_beam_size;
    const int32_t t = _las->_decode_step;
    const int32_t F = _las->_cur_frames;
    const int32_t R = _max_beam_size;
    // Everything that can refuse the step is looked at before a state row
    // changes, so a refused step leaves the hypotheses as they were.
    const int32_t rows = _inputs[kEmbedding]->size(0);
    // A label becomes a row offset into the embedding table below, so it must lie in [0, rows).
    for (int32_t i = 0; i < n; ++i)
      if (_las->_labels[i] < 0 || _las->_labels[i] >= rows) {
        KESTO_REPORT("token %d is beyond the %d rows of w_embedding", _las->_labels[i], rows);
        return false;
      }
    int32_t parents[LasGraph::kMaxBeams] = {};
    // At step 0 there is no parent, and the handles are not looked at.
    if (t != 0)
      for (int32_t i = 0; i < n; ++i) {
        // The row is checked against the maximum rather than the current beam, since the beam may
        // have been larger in the previous step.
        const int64_t r = _las->_state_refs[i].ref;
        if (r < 0 || r >= R) {
          KESTO_REPORT("handle %d names no state row (%lld)", i, static_cast<long long>(r));
          return false;
        }
        parents[i] = static_cast<int32_t>(r);
      }
    KESTO_CHECK(F >= 0 && F <= _las->_encoder_cache->size(0), false);
    LasWindow windows[3];
    // The plain versions use one window; versions 2 and 5 need all three, and one refused window
    // refuses the step.
    for (int32_t k = 0; k < (sub() ? 3 : 1); ++k)
      if (!las_attention_window(_las->_peak_positions, t, F, _peak_push_num[k], _peak_pull_num[k],
                                _time_delay, _las->_stream_pos == KestoStreamPos::END, &windows[k]))
        return false;

    const StepScratch w = carve();
    float* state = _state->data<float>();
    // A view of some columns of the first n state rows. The row stride is the full _total, so
    // writing to the view changes the state directly.
    const auto seg = [&](int32_t offset, int32_t width) {
      return make_matrix(state + offset, n, width, _total);
    };
    // A state row is the attention vector, then projection and cell of each LSTM. With _att 4,
    // _proj0 3 and _cell0 5, o_r0 is 4, o_c0 is 7 and o_r1 is 12. Layers a version lacks have
    // width 0 and take no room. _total in check_invariants is the sum of the same parts.
    const int32_t o_r0 = _att, o_c0 = o_r0 + _proj0, o_r1 = o_c0 + _cell0, o_c1 = o_r1 + _proj1,
                  o_r2 = o_c1 + _cell1, o_c2 = o_r2 + _proj2;
    // The rows are gathered in scratch first, because several hypotheses may share a parent and a
    // parent may be overwritten before it is read: with parents {1, 0}, copying in place would put
    // row 1 into both.
    if (t != 0) {
      for (int32_t i = 0; i < n; ++i)
        std::memcpy(w.scratch + int64_t{i} * _total, state + int64_t{parents[i]} * _total,
                    sizeof(float) * _total);
      std::memcpy(state, w.scratch, sizeof(float) * n * _total);
    }

    // The first LSTM's input is the last attention vector in columns [0, _att) followed by the
    // embedding, so `emb` is a view with the stride of the whole row.
    const Mat x0 = make_matrix(w.x_lstm0, n, _in0);
    const Mat emb = make_matrix(w.x_lstm0 + _att, n, _emb, _in0);
    const float* table = _inputs[kEmbedding]->data<const float>();
    for (int32_t i = 0; i < n; ++i)
      std::memcpy(emb.row(i), table + int64_t{_las->_labels[i]} * _emb, sizeof(float) * _emb);
    // Rectified and normalised where it lies in x0. The same view is read again further down for
    // the input after the attention, so nothing may overwrite it in between.
    kesto_activation_fwd(KestoActivationType::RELU, emb, emb);
    norm_rows(emb, kScaleEmbedding, kBiasEmbedding);
    // Comes from the hypothesis's parent row by now, as the state was reordered above.
    kesto_copy(make_matrix(w.x_lstm0, n, _att, _in0), Array<2, const float>(seg(0, _att)));

    const Mat ifoc = make_matrix(w.ifoc_lstm0, n, 4 * _cell0);
    // beta 0 overwrites whatever the scratch held, and the recurrent product two lines on uses
    // beta 1 to add to it. Swapping the two would lose the recurrent part.
    if (!gemm(x0, kWxLstm0, ifoc, 0.0f)) return false;
    kesto_add_bias(ifoc, vec(kBiasLstm0), ifoc);
    if (!gemm(seg(o_r0, _proj0), kWrLstm0, ifoc, 1.0f)) return false;
    const Mat m0 = make_matrix(w.m_lstm0, n, _cell0);
    // The offsets follow the order listed at kCellVectors0: 0 to 2 for the input gate, 3 to 5
    // forget, 6 and 7 cell, 8 to 10 output, 11 and 12 for m.
    const auto v0 = [&](int k) { return vec(kCellVectors0 + k); };
    kesto_lstm_with_layer_norm_unit(ifoc, seg(o_c0, _cell0), v0(0), v0(1), v0(2), v0(3), v0(4),
                                    v0(5), v0(6), v0(7), v0(8), v0(9), v0(10), v0(11), v0(12), m0,
                                    _epsilon, n);
    const Mat y0 = make_matrix(w.y_lstm0, n, _proj0);
    if (!gemm(m0, kWyLstm0, y0, 0.0f)) return false;
    kesto_activation_fwd(_rec_act0, y0, y0);
    scale_if_v2(y0);
    norm_rows(y0, kScaleY0, kBiasY0);
    // This LSTM feeds back its scaled and normalised projection, unlike those run through lstm,
    // which store theirs before both steps.
    kesto_copy(seg(o_r0, _proj0), Array<2, const float>(y0));

    // The attention query. Its width equals the encoder's, which check_invariants enforces, as it
    // is multiplied directly with the cached frames.
    const Mat s = make_matrix(w.s, n, _s_dim);
    if (!gemm(y0, kWs, s, 0.0f)) return false;
    kesto_activation_fwd(KestoActivationType::RELU, s, s);
    norm_rows(s, kScaleS, kBiasS);

    // Just the F frames filled so far, read straight from the cache without a copy.
    const CMat keys = make_matrix<const float>(_las->_encoder_cache->data<const float>(), F, _enc);
    // Version 2 mixes three windowed contexts; the attended value is then
    // the index of the dominant one.
    const Mat context =
        sub() ? sub_attentions(s, keys, windows, w) : make_matrix(w.context, n, _enc);
    // Appends one attended frame per hypothesis to the graph's list; sub_attentions appends its
    // own entries in the other case.
    if (!sub())
      kesto_attention(s, keys, windows[0].start, windows[0].end, make_matrix(w.scores, n, F),
                      context, _las->_attention_peaks);
    const Mat attention = make_matrix(w.attention, n, _att);
    if (!gemm(context, L.w_attention, attention, 0.0f)) return false;
    kesto_activation_fwd(KestoActivationType::RELU, attention, attention);
    norm_rows(attention, L.s_attention, L.b_attention);
    // Stored for the next step, where it becomes the first part of x0.
    kesto_copy(seg(0, _att), Array<2, const float>(attention));

    const LasGraph::InnerFeatType feat = _las->_feat_type;
    const int32_t feat_dim = _las->_inner_feat_dim;
    if (feature_type_ok(feat)) {
      // The row count follows the current beam, so the tensor is shaped anew in each step, and its
      // data pointer is taken after the commit.
      if (!resize_to(_las->_inner_feat.get(), Shape{n, feat_dim})) return false;
      _las->_inner_feat_buffer->commit();
      KESTO_CHECK(_las->_inner_feat->ptr() != nullptr, false);
    }
    float* feat_rows = _las->_inner_feat->data<float>();
    // For V5 the context fills the first columns of a wider row; lstm_layers adds the projection
    // behind it.
    if (feat == LasGraph::V1 || feat == LasGraph::V5)
      kesto_copy(make_matrix(feat_rows, n, context.cols(), feat_dim),
                 Array<2, const float>(context));
    if (feat == LasGraph::V3)
      kesto_copy(make_matrix(feat_rows, n, _att, feat_dim), Array<2, const float>(attention));

    // Query, attention vector and embedding side by side. They are copied because the
    // normalisation that follows runs over the joined row and must not change the originals.
    const Mat x1 = make_matrix(w.x_lstm1, n, _in1);
    kesto_copy(make_matrix(w.x_lstm1, n, _s_dim, _in1), Array<2, const float>(s));
    kesto_copy(make_matrix(w.x_lstm1 + _s_dim, n, _att, _in1), Array<2, const float>(attention));
    kesto_copy(make_matrix(w.x_lstm1 + _s_dim + _att, n, _emb, _in1), Array<2, const float>(emb));
    norm_rows(x1, L.s_x1, L.b_x1);

    Mat last;
    if (L.version == 3) {
      // One full layer in place of the LSTMs after the attention.
      last = make_matrix(w.extra, n, _full0);
      if (!gemm(x1, L.w_f0, last, 0.0f)) return false;
      kesto_activation_fwd(_full_act0, last, last);
      norm_rows(last, L.s_f0, L.b_f0);
    } else if (!lstm_layers(x1, w, seg, o_r1, o_c1, o_r2, o_c2, feat, feat_rows, feat_dim, &last)) {
      return false;
    }

    const Mat out = _outputs[0]->view<float>();
    if (!gemm(last, L.w_full, out, 0.0f)) return false;
    kesto_softmax(out, out);
    kesto_log(out, out);
    // The last two classes have no prior.
    const Mat corrected = make_matrix(out.data(), n, _vocab - 2, _vocab);
    kesto_sub_prior(corrected, vec(L.prior), corrected);
    for (int32_t i = 0; i < n; ++i) {
      LasGraph::StateRef& h = _las->_state_refs[i];
      // Row i now holds the state of hypothesis i. Whoever picks the next hypotheses passes these
      // handles on, and the next run reads them as parent rows.
      h.ref = i;
      h.value += 1;
    }
    return true;
  }

  // Every version reports under its own type key's source.
  const char* report_file() const {
    static const char* const kFiles[] = {
        "mobile/operators/las_decoder_op", "mobile/operators/las_decoder_v2_op",
        "mobile/operators/las_decoder_v3_op", "mobile/operators/las_decoder_v4_op",
        "mobile/operators/las_decoder_v5_op"};
    // Versions count from 1, the table from 0.
    return kFiles[L.version - 1];
  }

 private:
  // LSTM1 (and LSTM2 but in version 5) after the attention; `last` gets the
  // normalised projection the output layer reads.
  template <class Seg>
  bool lstm_layers(const Mat& x1, const StepScratch& w, const Seg& seg, int32_t o_r1, int32_t o_c1,
                   int32_t o_r2, int32_t o_c2, LasGraph::InnerFeatType feat, float* feat_rows,
                   int32_t feat_dim, Mat* last) const {
    const int32_t n = x1.rows();
    const Mat y1 = make_matrix(w.y_lstm1, n, _proj1);
    // Passes the state segments for projection and cell, so the step's new values are in the state
    // when the call returns.
    if (!lstm(x1, L.wx1, L.b_wx1, L.wr1, L.wc_i1, L.wy1, _rec_act1, seg(o_r1, _proj1),
              seg(o_c1, _cell1), make_matrix(w.cifo_lstm1, n, 4 * _cell1),
              make_matrix(w.m_lstm1, n, _cell1), y1))
      return false;
    // Done after lstm has stored the projection: scaling and normalisation affect what the next
    // layer reads, but not what is fed back at the next step.
    scale_if_v2(y1);
    norm_rows(y1, L.s1, L.b1);
    // Without another LSTM, y2 is a view of y1's memory, so `last` ends up as the first of these
    // layers' output.
    const Mat y2 = !has_lstm2() ? y1 : make_matrix(w.y_lstm2, n, _proj2);
    if (has_lstm2() &&
        !lstm(y1, L.wx2, L.b_wx2, L.wr2, L.wc_i2, L.wy2, _rec_act2, seg(o_r2, _proj2),
              seg(o_c2, _cell2), make_matrix(w.cifo_lstm2, n, 4 * _cell2),
              make_matrix(w.m_lstm2, n, _cell2), y2))
      return false;
    if (has_lstm2()) {
      scale_if_v2(y2);
      norm_rows(y2, L.s2, L.b2);
    }
    // feature_type_ok allows these two types in version 1 alone, which has both LSTMs. V5 puts the
    // projection after the _enc columns that run filled with the context.
    if (feat == LasGraph::V4 || feat == LasGraph::V5)
      kesto_copy(make_matrix(feat_rows + (feat == LasGraph::V5 ? _enc : 0), n, _proj2, feat_dim),
                 Array<2, const float>(y2));
    *last = y2;
    return true;
  }

  Array<1, const float> vec(int32_t i) const { return as_vector(_inputs[i]); }

  // True for the versions that mix three sub-attentions and scale their projections.
  bool sub() const { return L.version == 2 || L.version == 5; }
  bool has_lstm2() const { return L.version == 1 || L.version == 2; }

  // Used in all three phases: inner_init sets the feature width with it, resize refuses on it, and
  // run fills the features by it. A new type needs a width in inner_init and a copy in run as
  // well.
  bool feature_type_ok(LasGraph::InnerFeatType t) const {
    return t == LasGraph::V1 || (L.version == 1 && (t == LasGraph::V4 || t == LasGraph::V5)) ||
           (L.version == 5 && t == LasGraph::V3);
  }

  void scale_if_v2(const Mat& m) const {
    // Acts in version 5 too, as the condition is the presence of sub-attentions.
    if (sub()) kesto_scale(m, m, _scalar);
  }

  // Version 5 names its checks by output widths, which hold in either
  // layout, and lets each matrix have its own.
  bool check_v5() {
    const auto width = [this](int32_t i) { return static_cast<int64_t>(_inputs[i]->raw_width()); };
    const auto size = [this](int32_t i) { return _inputs[i]->size(); };
    // Divided before the remainder is tested: a width of 4098 gives a cell width of 1024, and the
    // first entry of the table then fails on 4098 % 4 = 2.
    _cell0 = _inputs[kWxLstm0]->raw_width() / 4;
    _cell1 = _inputs[L.wx1]->raw_width() / 4;
    const int64_t c0 = _cell0, c1 = _cell1;
    struct Check {
      bool ok;
      const char* text;
    };
    // All conditions are evaluated while the table is built, so the positions must be valid
    // already; inner_init ensures that by checking the input count first. The order decides which
    // failure is reported.
    const Check checks[] = {
        {width(kWxLstm0) % 4 == 0, "wx_ifoc_lstm0->raw_width() % 4 == 0"},
        {size(kBiasLstm0) == 4 * c0, "bias_ifoc_lstm0.size() == 4 * cell_dim_lstm0"},
        {width(kWrLstm0) == 4 * c0, "wr_ifoc_lstm0->raw_width() == 4 * cell_dim_lstm0"},
        {size(7) == c0, "weight_ic_lstm0.size() == cell_dim_lstm0"},
        {size(8) == c0, "scale_i_lstm0.size() == cell_dim_lstm0"},
        {size(9) == c0, "bias_i_lstm0.size() == cell_dim_lstm0"},
        {size(10) == c0, "weight_fc_lstm0.size() == cell_dim_lstm0"},
        {size(11) == c0, "scale_f_lstm0.size() == cell_dim_lstm0"},
        {size(12) == c0, "bias_f_lstm0.size() == cell_dim_lstm0"},
        {size(13) == c0, "scale_c_lstm0.size() == cell_dim_lstm0"},
        {size(14) == c0, "bias_c_lstm0.size() == cell_dim_lstm0"},
        {size(15) == c0, "weight_oc_lstm0.size() == cell_dim_lstm0"},
        {size(16) == c0, "scale_o_lstm0.size() == cell_dim_lstm0"},
        {size(17) == c0, "bias_o_lstm0.size() == cell_dim_lstm0"},
        {size(18) == c0, "scale_m_lstm0.size() == cell_dim_lstm0"},
        {size(19) == c0, "bias_m_lstm0.size() == cell_dim_lstm0"},
        {width(kWyLstm0) == size(kScaleY0), "wy_lstm0->raw_width() == scale_y_lstm0.size()"},
        {size(kBiasY0) == size(kScaleY0), "bias_y_lstm0.size() == scale_y_lstm0.size()"},
        {width(kWs) == size(kScaleS), "w_s->raw_width() == scale_s.size()"},
        {width(kWs) == size(kBiasS), "w_s->raw_width() == bias_s.size()"},
        {width(26) == size(L.s_sub),
         "w_sub_attention_0->raw_width() == scale_sub_attention.size()"},
        {width(26) == size(L.b_sub), "w_sub_attention_0->raw_width() == bias_sub_attention.size()"},
        {width(27) == width(26),
         "w_sub_attention_1->raw_width() == w_sub_attention_0->raw_width()"},
        {width(28) == width(26),
         "w_sub_attention_2->raw_width() == w_sub_attention_0->raw_width()"},
        {width(L.w_attention) == size(L.s_attention),
         "w_attention->raw_width() == scale_attention.size()"},
        {width(L.w_attention) == size(L.b_attention),
         "w_attention->raw_width() == bias_attention.size()"},
        {width(L.wx1) % 4 == 0, "wx_cifo_lstm1->raw_width() % 4 == 0"},
        {size(L.b_wx1) == 4 * c1, "bias_wx_cifo_lstm1.size() == 4 * cell_dim_lstm1"},
        {width(L.wr1) == 4 * c1, "wr_cifo_lstm1->raw_width() == 4 * cell_dim_lstm1"},
        {size(L.wc_i1) == c1, "weight_ic_lstm1.size() == cell_dim_lstm1"},
        {size(L.wc_i1 + 1) == c1, "weight_oc_lstm1.size() == cell_dim_lstm1"},
        {size(L.wc_i1 + 2) == c1, "weight_fc_lstm1.size() == cell_dim_lstm1"},
        {width(L.wy1) == size(L.s1), "wy_lstm1->raw_width() == scale_lstm1.size()"},
        {size(L.b1) == size(L.s1), "bias_lstm1.size() == scale_lstm1.size()"},
    };
    for (const Check& c : checks)
      if (!c.ok) {
        KESTO_REPORT("%s was not true.", c.text);
        return false;
      }
    _proj0 = _inputs[kWyLstm0]->raw_width();
    _proj1 = _inputs[L.wy1]->raw_width();
    // Version 5 has no LSTM2, so its state segments and scratch blocks shrink to nothing.
    _proj2 = _cell2 = 0;
    _s_dim = _inputs[kWs]->raw_width();
    _subatt = _inputs[26]->raw_width();
    _att = _inputs[L.w_attention]->raw_width();
    _vocab = _inputs[L.w_full]->raw_width();
    _emb = _inputs[kEmbedding]->size(1);
    return true;
  }

  // Three masked softmax attentions over one set of scores, their projected
  // contexts normalised together, and per row a second-level attention of
  // the query over the three that mixes them. Appends the index of the
  // dominant sub-attention of each row.
  Mat sub_attentions(const Mat& s, const CMat& keys, const LasWindow* windows,
                     const StepScratch& w) const {
    const int32_t n = s.rows(), F = keys.rows();
    float* p = w.extra;
    // Hands out consecutive blocks of the extra scratch. Their total must stay within what resize
    // adds for the sub-attentions.
    const auto take = [&p](int32_t rows, int32_t cols) {
      Mat m = make_matrix(p, rows, cols);
      p += int64_t{rows} * cols;
      return m;
    };
    const Mat scores = make_matrix(w.scores, n, F);
    const Mat copy = take(n, F);
    // Stacked by window, then by hypothesis: row k * n + h. With two hypotheses, window 1 has rows
    // 2 and 3. Stacking lets the activation, scaling and normalisation below treat all three
    // windows in one call.
    const Mat contexts = take(3 * n, _enc);
    const Mat u = take(3 * n, _subatt);
    const Mat keys3 = take(3, _subatt);
    const Mat weights = take(1, 3);
    const Mat mixed = take(n, _subatt);
    // The raw scores are the same for the three windows, so they are computed once.
    kesto_gemm(s, false, keys, true, scores, 1.0f / std::sqrt(static_cast<float>(_enc)), 0.0f,
               nullptr);
    for (int32_t k = 0; k < 3; ++k) {
      // masked_softmax overwrites its argument, so each window starts from a fresh copy of the
      // scores.
      kesto_copy(copy, CMat(scores));
      masked_softmax(copy, windows[k].start, windows[k].end);
      const Mat block = make_matrix(contexts.row(k * n), n, _enc);
      kesto_gemm(copy, false, keys, false, block, 1.0f, 0.0f, nullptr);
      if (!gemm(block, L.w_sub[k], make_matrix(u.row(k * n), n, _subatt), 0.0f)) return mixed;
    }
    kesto_activation_fwd(KestoActivationType::RELU, u, u);
    kesto_scale(u, u, _scalar);
    norm_rows(u, L.s_sub, L.b_sub);
    const float inv = 1.0f / std::sqrt(static_cast<float>(_subatt));
    for (int32_t h = 0; h < n; ++h) {
      // Gathers the three projected contexts of hypothesis h, which lie n rows apart, into one
      // small matrix that serves as both keys and values.
      for (int32_t k = 0; k < 3; ++k)
        std::memcpy(keys3.row(k), u.row(k * n + h), sizeof(float) * _subatt);
      // A dot product of the query with the three keys, which is why _s_dim has to equal _subatt.
      kesto_gemm(make_matrix<const float>(s.row(h), 1, _s_dim), false, keys3, true, weights, inv,
                 0.0f, nullptr);
      kesto_softmax(weights, weights);
      // An index from 0 to 2 naming a window here, not a frame as in kesto_attention.
      _las->_attention_peaks.push_back(first_max(weights.row(0), 3));
      kesto_gemm(weights, false, keys3, false, make_matrix(mixed.row(h), 1, _subatt), 1.0f, 0.0f,
                 nullptr);
    }
    return mixed;
  }

  // Layer normalisation in place, row by row, with one scale and one bias vector shared by all
  // rows; both must hold at least m.cols() floats.
  void norm_rows(const Mat& m, int32_t scale, int32_t bias) const {
    const float* sc = _inputs[scale]->data<const float>();
    const float* sh = _inputs[bias]->data<const float>();
    for (int32_t r = 0; r < m.rows(); ++r)
      layer_norm_row(m.row(r), m.row(r), m.cols(), _epsilon, sc, sh);
  }

  // c = a · W(i)ᵀ + beta · c.
  bool gemm(const Mat& a, int32_t i, const Mat& c, float beta) const {
    return kesto_gemm_wrapper(Array<2, const float>(a), false, _inputs[i], true, c, 1.0f, beta,
                              _graph->_gemm_context, nullptr);
  }

  // One peephole LSTM of the cifo kind: gates from the input and the last
  // projection, the cell in place, the projection after its activation into
  // both y and the state.
  bool lstm(const Mat& x, int32_t wx, int32_t bias, int32_t wr, int32_t peepholes, int32_t wy,
            KestoActivationType act, const Mat& r, const Mat& cell, const Mat& gates, const Mat& m,
            const Mat& y) const {
    // r still holds the last step's projection until the copy at the end, so the recurrent product
    // has to come before it. The first product overwrites the gates and this order lets the bias
    // and the recurrent part add to them.
    if (!gemm(x, wx, gates, 0.0f)) return false;
    kesto_add_bias(gates, vec(bias), gates);
    if (!gemm(r, wr, gates, 1.0f)) return false;
    // The model stores the peepholes as i, o, f.
    kesto_lstm_unit(gates, vec(peepholes), vec(peepholes + 2), vec(peepholes + 1), cell, m, 0.0f,
                    0.0f, x.rows());
    if (!gemm(m, wy, y, 0.0f)) return false;
    kesto_activation_fwd(act, y, y);
    // Stores the activated projection before the caller scales and normalises y.
    kesto_copy(r, Array<2, const float>(y));
    return true;
  }

  // Splits the workspace into the step's blocks, reading its pointer afresh at each run. Nothing
  // is cleared, so a block has to be written before it is read.
  StepScratch carve() const {
    auto* p = static_cast<float*>(_graph->_workspace->ptr());
    const int64_t R = _max_beam_size;
    // Reserves the maximum number of rows, even if the beam is smaller, which keeps the offsets
    // independent of the beam size.
    const auto take = [&p, R](int64_t width) {
      float* at = p;
      p += R * width;
      return at;
    };
    StepScratch w;
    w.scratch = take(_total);
    w.x_lstm0 = take(_in0);
    w.ifoc_lstm0 = take(4 * _cell0);
    w.m_lstm0 = take(_cell0);
    w.y_lstm0 = take(_proj0);
    w.s = take(_s_dim);
    w.scores = take(_las->_encoder_cache->size(0));
    // Used with width _enc in run; check_invariants makes _s_dim equal to it.
    w.context = take(_s_dim);
    w.attention = take(_att);
    w.x_lstm1 = take(_in1);
    w.cifo_lstm1 = take(4 * _cell1);
    w.m_lstm1 = take(_cell1);
    w.y_lstm1 = take(_proj1);
    w.cifo_lstm2 = take(4 * _cell2);
    w.m_lstm2 = take(_cell2);
    w.y_lstm2 = take(_proj2);
    // What is left belongs to the version's own use; this block has no width here, and resize
    // accounts for it separately.
    w.extra = p;
    return w;
  }

  // The output width of weight `i` in the layout the model stores.
  int32_t out_of(int32_t i) const { return _inputs[i]->size(_transposed ? 0 : 1); }

  // Takes the layout from the first matrix and demands it of the others, since a mix of stored
  // layouts would make the widths read here wrong. Each width is derived before the conditions
  // that compare against it.
  bool check_layout() {
    _transposed = _inputs[kWxLstm0]->_is_transpose;
    const char* dim = _transposed ? "0" : "1";
    // Builds the message with the dimension in use, such as "w_s->size(1) == s_s->size()" for a
    // matrix that is not transposed.
    const auto text = [dim](const char* name, const char* rest) {
      return std::string(name) + "->size(" + dim + ")" + rest;
    };
    const auto flag = [this](int32_t i, const char* name) {
      if (_inputs[i]->_is_transpose == _transposed) return true;
      const std::string t = std::string(_transposed ? "" : "!") + name + "->_is_transpose";
      KESTO_REPORT("%s was not true.", t.c_str());
      return false;
    };
    const auto holds = [](bool ok, const std::string& t) {
      if (!ok) KESTO_REPORT("%s was not true.", t.c_str());
      return ok;
    };
    const auto size_of = [this](int32_t i) { return _inputs[i]->size(); };
    if (!holds(out_of(kWxLstm0) % 4 == 0, text("wx_ifoc_lstm0", " % 4 == 0"))) return false;
    _cell0 = out_of(kWxLstm0) / 4;
    // The chain stops at its first failing condition, so one message is reported. A matrix's flag
    // is tested before its width is used.
    if (!flag(kWrLstm0, "wr_ifoc_lstm0") || !flag(kWyLstm0, "wy_lstm0") ||
        !holds(out_of(kWrLstm0) == 4 * _cell0, text("wr_ifoc_lstm0", " == 4 * cell_dim_lstm0")) ||
        !holds(out_of(kWyLstm0) == size_of(kScaleY0), text("wy_lstm0", " == s_y_lstm0->size()")) ||
        !flag(kWs, "w_s") ||
        !holds(out_of(kWs) == size_of(kScaleS), text("w_s", " == s_s->size()")) ||
        !holds(out_of(kWs) == size_of(kBiasS), text("w_s", " == b_s->size()")) ||
        !check_sub_attentions(flag, holds, text) || !flag(L.w_attention, "w_attention") ||
        !holds(out_of(L.w_attention) == size_of(L.s_attention),
               text("w_attention", " == s_attention->size()")) ||
        !holds(out_of(L.w_attention) == size_of(L.b_attention),
               text("w_attention", " == b_attention->size()")))
      return false;
    // The widths of both later LSTMs keep their initial 0 here, so they drop out of _total and of
    // the scratch.
    if (L.version == 3) {
      if (!flag(L.w_f0, "w_full0") ||
          !holds(out_of(L.w_f0) == size_of(L.s_f0), text("w_full0", " == s_full0->size()")) ||
          !holds(out_of(L.w_f0) == size_of(L.b_f0), text("w_full0", " == b_full0->size()")) ||
          !flag(L.w_full, "w_full_softmax"))
        return false;
      _full0 = out_of(L.w_f0);
    } else {
      if (!flag(L.wx1, "wx_cifo_lstm1") || !flag(L.wr1, "wr_cifo_lstm1") ||
          !flag(L.wy1, "wy_lstm1") ||
          !holds(out_of(L.wx1) % 4 == 0, text("wx_cifo_lstm1", " % 4 == 0")))
        return false;
      _cell1 = out_of(L.wx1) / 4;
      if (!holds(out_of(L.wr1) == 4 * _cell1, text("wr_cifo_lstm1", " == 4 * cell_dim_lstm1")) ||
          !holds(out_of(L.wy1) == size_of(L.s1), text("wy_lstm1", " == s_lstm1->size()")))
        return false;
      _proj1 = out_of(L.wy1);
      // _cell2 and _proj2 remain 0 in this version.
      if (L.version == 4) {
        // No third LSTM: the output layer follows LSTM1.
        if (!flag(L.w_full, "w_full_softmax")) return false;
      } else {
        if (!flag(L.wx2, "wx_cifo_lstm2") || !flag(L.wr2, "wr_cifo_lstm2") ||
            !flag(L.wy2, "wy_lstm2") ||
            !holds(out_of(L.wx2) % 4 == 0, text("wx_cifo_lstm2", " % 4 == 0")))
          return false;
        _cell2 = out_of(L.wx2) / 4;
        if (!holds(out_of(L.wr2) == 4 * _cell2, text("wr_cifo_lstm2", " == 4 * cell_dim_lstm2")) ||
            !holds(out_of(L.wy2) == size_of(L.s2), text("wy_lstm2", " == s_lstm2->size()")) ||
            !flag(L.w_full, "w_full_softmax"))
          return false;
        _proj2 = out_of(L.wy2);
      }
    }
    _proj0 = out_of(kWyLstm0);
    _s_dim = out_of(kWs);
    _att = out_of(L.w_attention);
    _vocab = out_of(L.w_full);
    _emb = _inputs[kEmbedding]->size(1);
    return true;
  }

  template <class Flag, class Holds, class Text>
  bool check_sub_attentions(const Flag& flag, const Holds& holds, const Text& text) {
    // Version 5 checks its projections in check_v5, and the others have none, so _subatt stays 0
    // for them.
    if (L.version != 2) return true;
    const int32_t* w = L.w_sub;
    if (!flag(w[0], "w_sub_attention_0") ||
        !holds(out_of(w[0]) == _inputs[L.s_sub]->size(),
               text("w_sub_attention_0", " == s_sub_attention->size()")) ||
        !holds(out_of(w[0]) == _inputs[L.b_sub]->size(),
               text("w_sub_attention_0", " == b_sub_attention->size()")) ||
        !flag(w[1], "w_sub_attention_1") ||
        !holds(out_of(w[1]) == out_of(w[0]),
               text("w_sub_attention_1", " == ") + text("w_sub_attention_0", "")) ||
        !flag(w[2], "w_sub_attention_2") ||
        !holds(out_of(w[2]) == out_of(w[0]),
               text("w_sub_attention_2", " == ") + text("w_sub_attention_0", "")))
      return false;
    _subatt = out_of(w[0]);
    return true;
  }

  // Compares the vectors' lengths with the widths check_layout found, so it must run after it. The
  // table is ordered by LSTM, which lets a version without the later ones stop early.
  bool check_vectors() const {
    const struct {
      int32_t input;
      // Indexes `widths` below, where 6, 7 and 8 are the lengths of the scale vectors of the three
      // projections.
      int32_t width;  // 0: cell0, 1: cell1, 2: cell2, 3: 4 x cell0, 4: 4 x cell1, 5: 4 x cell2
      const char* text;
    } kVectors[] = {
        {kBiasLstm0, 3, "b_ifoc_lstm0->size() == 4 * cell_dim_lstm0"},
        {7, 0, "wc_i_lstm0->size() == cell_dim_lstm0"},
        {8, 0, "s_i_lstm0->size() == cell_dim_lstm0"},
        {9, 0, "b_i_lstm0->size() == cell_dim_lstm0"},
        {10, 0, "wc_f_lstm0->size() == cell_dim_lstm0"},
        {11, 0, "s_f_lstm0->size() == cell_dim_lstm0"},
        {12, 0, "b_f_lstm0->size() == cell_dim_lstm0"},
        {13, 0, "s_c_lstm0->size() == cell_dim_lstm0"},
        {14, 0, "b_c_lstm0->size() == cell_dim_lstm0"},
        {15, 0, "wc_o_lstm0->size() == cell_dim_lstm0"},
        {16, 0, "s_o_lstm0->size() == cell_dim_lstm0"},
        {17, 0, "b_o_lstm0->size() == cell_dim_lstm0"},
        {18, 0, "s_m_lstm0->size() == cell_dim_lstm0"},
        {19, 0, "b_m_lstm0->size() == cell_dim_lstm0"},
        {kBiasY0, 6, "b_y_lstm0->size() == s_y_lstm0->size()"},
        {L.b_wx1, 4, "b_wx_cifo_lstm1->size() == 4 * cell_dim_lstm1"},
        {L.wc_i1, 1, "wc_i_lstm1->size() == cell_dim_lstm1"},
        {L.wc_i1 + 1, 1, "wc_o_lstm1->size() == cell_dim_lstm1"},
        {L.wc_i1 + 2, 1, "wc_f_lstm1->size() == cell_dim_lstm1"},
        {L.b1, 7, "b_lstm1->size() == s_lstm1->size()"},
        {L.b_wx2, 5, "b_wx_cifo_lstm2->size() == 4 * cell_dim_lstm2"},
        {L.wc_i2, 2, "wc_i_lstm2->size() == cell_dim_lstm2"},
        {L.wc_i2 + 1, 2, "wc_o_lstm2->size() == cell_dim_lstm2"},
        {L.wc_i2 + 2, 2, "wc_f_lstm2->size() == cell_dim_lstm2"},
        {L.b2, 8, "b_lstm2->size() == s_lstm2->size()"},
    };
    // The widths of all layers are collected up front, so a position of -1 gives 0 here instead of
    // being looked up.
    const auto size_of = [this](int32_t i) { return i < 0 ? 0 : _inputs[i]->size(); };
    const int64_t widths[] = {_cell0,
                              _cell1,
                              _cell2,
                              4 * int64_t{_cell0},
                              4 * int64_t{_cell1},
                              4 * int64_t{_cell2},
                              size_of(kScaleY0),
                              size_of(L.s1),
                              size_of(L.s2)};
    // Version 3 has no LSTM after the attention.
    const size_t checked = L.version == 3   ? 15
                           : L.version == 4 ? 20
                                            : sizeof kVectors / sizeof *kVectors;
    for (size_t k = 0; k < checked; ++k) {
      const auto& v = kVectors[k];
      if (_inputs[v.input]->size() != widths[v.width]) {
        KESTO_REPORT("%s was not true.", v.text);
        return false;
      }
    }
    return true;
  }

  // What the step reads beyond the checks above: every vector a float
  // constant, the matrices' input widths and the prior's length.
  bool check_invariants() {
    for (int32_t i = kScaleEmbedding; i < L.count; ++i) {
      if (i == kEmbedding) continue;
      bool matrix = false;
      for (int32_t m : L.matrices) matrix = matrix || m == i;
      // Matrices are covered by check_weight further down, so the float and constant test here is
      // for the vectors.
      if (matrix) continue;
      const Tensor* v = _inputs[i];
      if (v->data_type() != KestoDataType::FLOAT32 || v->ptr() == nullptr) {
        KESTO_REPORT("input %d: %s was not true.", i, "a FLOAT32 constant");
        return false;
      }
    }
    // An encoder output with fewer than two dimensions gives 0, which the check below refuses.
    _enc = _inputs[kEncoderOut]->ndim() >= 2 ? _inputs[kEncoderOut]->view_cols() : 0;
    // The input widths follow from how run joins the parts: with _att 4, _emb 4 and _s_dim 6, _in0
    // is 8 and _in1 is 14.
    _in0 = _att + _emb;
    _in1 = _s_dim + _att + _emb;
    _total = _att + _proj0 + _cell0 + _proj1 + _cell1 + _proj2 + _cell2;
    // The query is multiplied with the encoder frames, and the context's scratch is reserved with
    // _s_dim columns but filled with _enc.
    KESTO_CHECK_AS(_enc > 0 && _s_dim == _enc, "s_dim == enc_dim", false);
    if (sub()) {
      // The attention vector fills the embedding-wide first segment, and
      // the query meets the projected contexts.
      KESTO_CHECK_AS(_att == _emb && _s_dim == _emb && _subatt == _emb,
                     "att_dim == emb_dim && s_dim == emb_dim && subatt_dim == emb_dim", false);
      for (int k = 0; k < 3; ++k)
        if (!check_weight(_inputs[L.w_sub[k]], _enc, _subatt,
                          "w_sub_attention is [enc_dim, subatt_dim]"))
          return false;
    }
    // What the attention projection reads: the mixed projected contexts, or the encoder-wide
    // context.
    const int32_t att_in = sub() ? _subatt : _enc;
    KESTO_CHECK_AS(_inputs[L.s_x1]->size() == _in1 && _inputs[L.b_x1]->size() == _in1,
                   "s_x_lstm1->size() == in1 && b_x_lstm1->size() == in1", false);
    // The prior needs no entries for the last two classes, and fewer than two classes would make
    // the corrected width negative.
    KESTO_CHECK_AS(_vocab >= 2 && _inputs[L.prior]->size() >= _vocab - 2,
                   "vocab >= 2 && prior->size() >= vocab - 2", false);
    // Follows the data through the step, so that the output width of one layer is the input width
    // of the next. The output layer's input is the full layer, LSTM2 or LSTM1, depending on the
    // version.
    return check_weight(_inputs[kWxLstm0], _in0, 4 * _cell0, "wx_ifoc_lstm0 is [in0, 4 cell0]") &&
           check_weight(_inputs[kWrLstm0], _proj0, 4 * _cell0,
                        "wr_ifoc_lstm0 is [proj0, 4 cell0]") &&
           check_weight(_inputs[kWyLstm0], _cell0, _proj0, "wy_lstm0 is [cell0, proj0]") &&
           check_weight(_inputs[kWs], _proj0, _s_dim, "w_s is [proj0, s_dim]") &&
           check_weight(_inputs[L.w_attention], att_in, _att,
                        "w_attention is [its input, att_dim]") &&
           (L.version == 3
                ? check_weight(_inputs[L.w_f0], _in1, _full0, "w_full0 is [in_full0, full0_dim]")
                : check_weight(_inputs[L.wx1], _in1, 4 * _cell1,
                               "wx_cifo_lstm1 is [in1, 4 cell1]") &&
                      check_weight(_inputs[L.wr1], _proj1, 4 * _cell1,
                                   "wr_cifo_lstm1 is [proj1, 4 cell1]") &&
                      check_weight(_inputs[L.wy1], _cell1, _proj1, "wy_lstm1 is [cell1, proj1]")) &&
           (!has_lstm2() ||
            (check_weight(_inputs[L.wx2], _proj1, 4 * _cell2,
                          "wx_cifo_lstm2 is [proj1, 4 cell2]") &&
             check_weight(_inputs[L.wr2], _proj2, 4 * _cell2,
                          "wr_cifo_lstm2 is [proj2, 4 cell2]") &&
             check_weight(_inputs[L.wy2], _cell2, _proj2, "wy_lstm2 is [cell2, proj2]"))) &&
           check_weight(_inputs[L.w_full],
                        L.version == 3 ? _full0
                        : has_lstm2()  ? _proj2
                                       : _proj1,
                        _vocab, "w_full_softmax is [its input, vocab]");
  }

  const LasInputs L;
  // Points to the same object as _graph, set once in inner_init; the later phases use it without a
  // test.
  LasGraph* _las = nullptr;
  Tensor* _state = nullptr;
  int32_t _max_beam_size = LasGraph::kMaxBeams;
  // Used for the layer normalisations, both within the first LSTM and in norm_rows.
  float _epsilon = 1e-6f;
  int32_t _time_delay = 5;
  // Index 0 alone is used by versions with a single attention window.
  int32_t _peak_push_num[3] = {10000, 10000, 10000};
  int32_t _peak_pull_num[3] = {2, 2, 2};
  float _scalar = 1.0f;
  KestoActivationType _full_act0 = KestoActivationType::TANH;
  int32_t _full0 = 0;
  int32_t _subatt = 0;
  KestoActivationType _rec_act0 = KestoActivationType::TANH;
  KestoActivationType _rec_act1 = KestoActivationType::TANH;
  KestoActivationType _rec_act2 = KestoActivationType::TANH;
  bool _transposed = false;
  // 0 stands for a layer the version does not have, which makes its state and scratch vanish
  // without special cases.
  int32_t _cell0 = 0, _cell1 = 0, _cell2 = 0, _proj0 = 0, _proj1 = 0, _proj2 = 0;
  int32_t _att = 0, _emb = 0, _s_dim = 0, _enc = 0, _vocab = 0, _in0 = 0, _in1 = 0, _total = 0;
};

}  // namespace

// The number selects the input layout and the branches of the shared class; the config is not
// read, as the settings come from the attributes in inner_init.
Operator* create_las_decoder_op(const OperatorConfig&) { return new LasDecoderOp(1); }
Operator* create_las_decoder_v2_op(const OperatorConfig&) { return new LasDecoderOp(2); }
Operator* create_las_decoder_v5_op(const OperatorConfig&) { return new LasDecoderOp(5); }
Operator* create_las_decoder_v3_op(const OperatorConfig&) { return new LasDecoderOp(3); }
Operator* create_las_decoder_v4_op(const OperatorConfig&) { return new LasDecoderOp(4); }

}  // namespace zur_eredi::mobile
