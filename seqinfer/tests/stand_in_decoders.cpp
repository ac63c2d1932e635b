/*
 * Simple arithmetic takes the place of decoder networks here, so the scores of a step follow from
 * labels, cached encoder rows and a small recurrent state. An operator reads its settings once in
 * inner_init, sizes its outputs in resize for the current beam or input, and in run exchanges data
 * with the driver through members of the graph object. State carries over between runs, either in
 * tensors registered with the graph or in the operator itself, so results depend on the order of
 * steps. The table near the end ties operator keys to factories, and both the scoped override and
 * the bulk registration draw on it.
 */
#include "stand_in_decoders.h"

#include <atomic>
#include <cstring>
#include <vector>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/core/operator.h"
#include "seqinfer/graph/las_graph.h"
#include "seqinfer/graph/punc_transformer_graph.h"
#include "seqinfer/graph/rpc_graph.h"
#include "seqinfer/graph/tacotron_graph.h"
#include "seqinfer/graph/transformer_graph.h"

namespace seqinfer_test {
namespace {

using namespace zur_eredi::mobile;

// Shared by all instances in the process and not reset in this code, so a test has to compare the
// value before and after the action it measures.
std::atomic<int> g_cache_fills{0};
std::atomic<int> g_optimizations{0};

// Sets shape and type first, then asks for four bytes per float: Shape{3, 2} needs 24 bytes. The
// count is widened so the product is formed in 64 bits. A failed allocation comes back as false,
// which the resize methods pass on.
bool shape_output(Tensor* t, Shape s) {
  t->_shape = s;
  t->_dtype = KestoDataType::FLOAT32;
  return t->_buffer->resize(4 * static_cast<uint64_t>(s.count()));
}

// Keeps its history in the registered states, one row per step. Row t is computed from row t - 1
// at the same hypothesis offset, so steps must run in order from 0. It does not reorder hypotheses
// itself.
class OcrStandIn : public Operator {
 public:
  // Changes no weights; the counter is the only effect, which lets a test see that the call took
  // place.
  bool optimizatize() override {
    g_optimizations++;
    return true;
  }
  bool inner_init() override {
    g_ = dynamic_cast<RpcGraph*>(_graph);
    KESTO_CHECK(g_ != nullptr, false);
    blocks_ = _attributes->get_single_attribute<int32_t>("num_blocks", 0);
    split_ = _attributes->get_single_attribute("is_split_line", false);
    width_ = _attributes->get_single_attribute<int32_t>("state_width", 2);
    labels_ = _attributes->get_single_attribute<int32_t>("num_labels", 3);
    // A row holds the hypotheses side by side, hypothesis j starting at column j * width_. With a
    // maximum beam of 4 and width 2 a row has 8 columns, and hypothesis 3 uses columns 6 and 7.
    // Sizing by the maxima leaves room for every step and beam within them.
    for (int32_t b = 0; b < 2 * blocks_; ++b)
      if (!add_state(Shape{g_->_max_step, g_->_max_beam_size * width_}, false,
                     KestoDataType::FLOAT32))
        return false;
    return true;
  }
  // Outputs follow the current beam, not the maximum. The second output is required only when
  // is_split_line is set.
  bool resize() override {
    KESTO_CHECK(!_outputs.empty(), false);
    if (!shape_output(_outputs[0], Shape{g_->_beam_size, labels_})) return false;
    if (split_) {
      KESTO_CHECK(_outputs.size() >= 2, false);
      if (!shape_output(_outputs[1], Shape{g_->_beam_size, 1})) return false;
    }
    return true;
  }
  bool run() override {
    const int32_t t = g_->_step;
    const Tensor& enc = *_inputs[0];
    if (t == 0) {
      // A decode step called before any encode has no encoder output to cache.
      KESTO_CHECK(enc.ptr() != nullptr && enc._buffer->size() >= 4 * static_cast<uint64_t>(enc.size()),
                  false);
      // Comes after the check, so a refused first step is not counted.
      g_cache_fills++;
      for (int32_t b = 0; b < blocks_; ++b) {
        Tensor& k = *g_->_key_caches[b];
        Tensor& v = *g_->_value_caches[b];
        // Both caches take the encoder's shape. Doubling the values makes a mix-up of key and
        // value visible in a comparison.
        k._shape = v._shape = enc._shape;
        if (!k._buffer->resize(4 * enc.size()) || !v._buffer->resize(4 * enc.size())) return false;
        for (int64_t i = 0; i < enc.size(); ++i) {
          k.data<float>()[i] = enc.data<float>()[i];
          v.data<float>()[i] = 2 * enc.data<float>()[i];
        }
      }
    }
    float* scores = _outputs[0]->data<float>();
    for (int32_t j = 0; j < g_->_beam_size; ++j) {
      float sum = 0;
      for (size_t k = 0; k < _states.size(); ++k) {
        // States come in pairs per block, so k / 2 finds the block: states 0 and 1 read cache 0,
        // states 2 and 3 read cache 1.
        const Tensor& cache = *g_->_key_caches[k / 2];
        float cache_sum = 0;
        for (int64_t i = 0; i < cache.size(); ++i) cache_sum += cache.data<float>()[i];
        float* row = _states[k]->view<float>().row(t) + j * width_;
        // Step 0 has no earlier row; the null pointer makes the sum of the key cache take the
        // place of the previous element.
        const float* prev = t > 0 ? _states[k]->view<float>().row(t - 1) + j * width_ : nullptr;
        for (int32_t e = 0; e < width_; ++e) {
          row[e] = ocr_stand_in_value(prev ? prev[e] : cache_sum, g_->_labels[j],
                                      static_cast<int>(k), e, g_->_tag);
          sum += row[e];
        }
      }
      // Scores rise by one per label, so a sum of 5 with three labels gives 5, 6, 7 and the last
      // label is the best of its hypothesis.
      for (int32_t l = 0; l < labels_; ++l) scores[j * labels_ + l] = sum + l;
      if (split_) _outputs[1]->data<float>()[j] = static_cast<float>(g_->_labels[j] + t);
    }
    return true;
  }

 private:
  RpcGraph* g_ = nullptr;
  int32_t blocks_ = 0, width_ = 2, labels_ = 3;
  bool split_ = false;
};

Operator* create_ocr_stand_in(const OperatorConfig&) { return new OcrStandIn; }

// One class serves two sets of keys: all_features_ decides whether V4 and V5 are accepted besides
// V1. The state tensor belongs to the graph, and state_ only borrows it.
class LasStandIn : public Operator {
 public:
  explicit LasStandIn(bool all_features) : all_features_(all_features) {}
  bool inner_init() override {
    g_ = dynamic_cast<LasGraph*>(_graph);
    KESTO_CHECK(g_ != nullptr, false);
    width_ = _attributes->get_single_attribute<int32_t>("state_width", 2);
    labels_ = _attributes->get_single_attribute<int32_t>("num_labels", 3);
    auto state = std::make_unique<Tensor>(std::make_shared<Buffer>(), Shape{4, width_},
                                          KestoDataType::FLOAT32);
    // Four rows of width_ floats at four bytes each make 16 * width_ bytes. They are zeroed
    // because the first step already reads them as the old state.
    if (!state->_buffer->resize(16 * width_)) return false;
    state->_buffer->zero();
    // Taken before the move, which leaves the local pointer empty.
    state_ = state.get();
    g_->_decoder_states.push_back(std::move(state));
    g_->_inner_feat_dim_vec[LasGraph::V1] = width_;
    if (all_features_) {
      g_->_inner_feat_dim_vec[LasGraph::V4] = 1;
      g_->_inner_feat_dim_vec[LasGraph::V5] = 2;
    }
    // Reads the table just filled, so the widths above must be set first.
    g_->_inner_feat_dim = g_->_inner_feat_dim_vec[g_->_feat_type];
    return true;
  }
  bool resize() override {
    const int32_t t = g_->_feat_type;
    // Tested here as well as relied on in run, since the feature type is read afresh from the
    // graph and decides what run writes.
    if (t != LasGraph::V1 && !(all_features_ && (t == LasGraph::V4 || t == LasGraph::V5))) {
      KESTO_REPORT("%s was not true.",
                   all_features_ ? "feat_type in (V1, V4, V5)" : "feat_type == V1");
      return false;
    }
    return shape_output(_outputs[0], Shape{g_->_beam_size, labels_});
  }
  bool run() override {
    const int32_t beam = g_->_beam_size;
    // Rows are reordered from a copy. With refs {1, 0}, copying in place would overwrite row 0
    // before row 1 had taken its value.
    std::vector<float> old(state_->data<float>(), state_->data<float>() + 4 * width_);
    if (g_->_decode_step > 0) {
      for (int32_t i = 0; i < beam; ++i) {
        const int64_t r = g_->_state_refs[i].ref;
        KESTO_CHECK(r >= 0 && r < 4, false);
        std::memcpy(state_->data<float>() + i * width_, old.data() + r * width_, 4 * width_);
      }
      // The update below reads from old, so the copy must be renewed to hold the reordered rows.
      old.assign(state_->data<float>(), state_->data<float>() + 4 * width_);
    }
    const Tensor& cache = *g_->_encoder_cache;
    const int32_t cw = cache.size(1);
    int32_t peak = 0;
    // The strict comparison keeps the earliest frame on a tie: first columns 1, 3, 3 give peak 1.
    // With no cached frames the peak stays 0 and the cache sum 0.
    for (int32_t f = 1; f < g_->_cur_frames; ++f)
      if (cache.data<float>()[f * cw] > cache.data<float>()[peak * cw]) peak = f;
    float cache_sum = 0;
    if (g_->_cur_frames > 0)
      for (int32_t e = 0; e < cw; ++e) cache_sum += cache.data<float>()[peak * cw + e];
    float* scores = _outputs[0]->data<float>();
    float* feat = g_->_inner_feat->data<float>();
    for (int32_t i = 0; i < beam; ++i) {
      float* row = state_->data<float>() + i * width_;
      float sum = 0;
      for (int32_t e = 0; e < width_; ++e) {
        row[e] = las_stand_in_state(old[i * width_ + e], g_->_labels[i], e);
        sum += row[e];
      }
      for (int32_t l = 0; l < labels_; ++l) scores[i * labels_ + l] = sum + cache_sum + l;
      g_->_attention_peaks.push_back(peak);
      // Feature rows are spaced by the graph's feature width, not by width_: for V5 hypothesis 3
      // starts at element 6.
      float* f = feat + i * g_->_inner_feat_dim;
      if (g_->_feat_type == LasGraph::V1) std::memcpy(f, row, 4 * width_);
      if (g_->_feat_type == LasGraph::V4) f[0] = sum;
      if (g_->_feat_type == LasGraph::V5) f[0] = sum, f[1] = static_cast<float>(g_->_labels[i]);
      // Row i now belongs to hypothesis i, so the next step continues it in place unless the refs
      // are changed in between.
      g_->_state_refs[i].ref = i;
    }
    return true;
  }

 private:
  LasGraph* g_ = nullptr;
  Tensor* state_ = nullptr;
  int32_t width_ = 2, labels_ = 3;
  bool all_features_;
};

Operator* create_las_stand_in(const OperatorConfig&) { return new LasStandIn(true); }
Operator* create_las_v2_stand_in(const OperatorConfig&) { return new LasStandIn(false); }

// The cast happens in run and may give null. Outside a LasGraph the peaks are still counted, but
// no positions or labels are stored.
class CtcPeakStandIn : public Operator {
 public:
  bool inner_init() override { return true; }
  bool resize() override { return shape_output(_outputs[0], Shape{1, 1}); }
  bool run() override {
    auto* g = dynamic_cast<LasGraph*>(_graph);
    const Tensor& x = *_inputs[0];
    const int64_t rows = x.view_rows();
    const int32_t cols = x.view_cols();
    int32_t n = 0;
    if (g) {
      g->_chunk_peak_positions.clear();
      g->_chunk_peak_labels.clear();
    }
    for (int64_t r = 0; r < rows; ++r) {
      const float* row = x.data<float>() + r * cols;
      // The threshold is strict, so exactly 0.5 is no peak.
      if (row[0] <= 0.5f) continue;
      ++n;
      if (!g) continue;
      // Positions count from the start of the stream, not the chunk: with 10 frames already held,
      // row 2 is stored as 12.
      g->_chunk_peak_positions.push_back(g->_cur_frames + static_cast<int32_t>(r));
      g->_chunk_peak_labels.push_back(cols > 1 ? static_cast<int32_t>(row[1]) : 0);
    }
    _outputs[0]->data<float>()[0] = static_cast<float>(n);
    return true;
  }
};

Operator* create_ctc_peak_stand_in(const OperatorConfig&) { return new CtcPeakStandIn; }

// Holds its state in the object rather than in a graph tensor. Step 0 does not reset it; it
// continues from what state_ holds, zeros in a new operator.
class TransformerStandIn : public Operator {
 public:
  bool inner_init() override {
    g_ = dynamic_cast<TransformerGraph*>(_graph);
    KESTO_CHECK(g_ != nullptr, false);
    return true;
  }
  bool resize() override {
    // state_ has room for three hypotheses of two values, and a larger beam would run past it.
    KESTO_CHECK(g_->_beam_size <= 3, false);
    return shape_output(_outputs[0], Shape{g_->_beam_size, 3});
  }
  bool run() override {
    float old[6];
    std::memcpy(old, state_, sizeof(old));
    // Gathers from state_, which is still unchanged here, into old. With slots {2, 0}, rows 0 and
    // 1 of old come from rows 2 and 0.
    if (g_->_decode_step > 0)
      for (int32_t i = 0; i < g_->_beam_size; ++i)
        for (int e = 0; e < 2; ++e) old[i * 2 + e] = state_[g_->_state_slots[i] * 2 + e];
    float memory = 0;
    const Tensor& cache = *g_->_encoder_cache;
    for (int32_t f = 0; f < g_->_stream_frames; ++f)
      memory += cache.data<float>()[f * cache.size(1)];
    float* scores = _outputs[0]->data<float>();
    for (int32_t i = 0; i < g_->_beam_size; ++i) {
      float sum = 0;
      for (int e = 0; e < 2; ++e) {
        state_[i * 2 + e] = las_stand_in_state(old[i * 2 + e], g_->_labels[i], e);
        sum += state_[i * 2 + e];
      }
      for (int l = 0; l < 3; ++l) scores[i * 3 + l] = sum + memory + l;
    }
    return true;
  }
  float state_[6] = {};

 private:
  TransformerGraph* g_ = nullptr;
};

Operator* create_transformer_stand_in(const OperatorConfig&) { return new TransformerStandIn; }

class PuncStandIn : public Operator {
 public:
  bool inner_init() override {
    g_ = dynamic_cast<PuncTransformerGraph*>(_graph);
    KESTO_CHECK(g_ != nullptr, false);
    return true;
  }
  bool resize() override {
    return shape_output(_outputs[0], Shape{static_cast<int32_t>(_inputs[0]->view_rows()), 1});
  }
  bool run() override {
    const Tensor& x = *_inputs[0];
    // An input value 4 with a punctuation count of 2 and 3 stream frames gives 9.
    for (int64_t r = 0; r < x.view_rows(); ++r)
      _outputs[0]->data<float>()[r] = x.data<float>()[r * x.view_cols()] + g_->_punc_count +
                                      static_cast<float>(g_->_stream_frames);
    return true;
  }

 private:
  PuncTransformerGraph* g_ = nullptr;
};

Operator* create_punc_stand_in(const OperatorConfig&) { return new PuncStandIn; }

// stream_ selects the packed state and the graph members written with it; two_stops_ selects which
// stop member is written and matters only when streaming.
class TacotronStandIn : public Operator {
 public:
  TacotronStandIn(bool stream, bool two_stops) : stream_(stream), two_stops_(two_stops) {}
  bool inner_init() override {
    g_ = dynamic_cast<TacotronGraph*>(_graph);
    KESTO_CHECK(g_ != nullptr, false);
    if (_attributes->get_single_attribute<int32_t>("no_state", 0) == 1) return true;
    if (!stream_) {
      return add_state(Shape{1, 2}, false, KestoDataType::FLOAT32) &&
             add_state(Shape{1, 2}, false, KestoDataType::FLOAT32);
    }
    const int32_t n = _attributes->get_single_attribute<int32_t>("state_size", 4);
    g_->_decoder_state_size = n;
    g_->_lstm_state_offset = 1;
    g_->_lstm_state_dim = 2;
    return add_state(Shape{1, n}, false, KestoDataType::FLOAT32);
  }
  bool resize() override { return shape_output(_outputs[0], Shape{1, 2}); }
  bool run() override {
    float* y = _outputs[0]->data<float>();
    // Without streaming this is the second of the two states, and the first is left alone.
    Tensor& s = *_states.back();
    if (!stream_) {
      for (int k = 0; k < 2; ++k) y[k] = s.data<float>()[k] += 1;
      return true;
    }
    const Array<2, float>& in0 = g_->_input0_view;
    // A member, not a local, because the graph's alignment view points into it after run returns.
    // The assignment may move the storage, so the view is made anew below.
    weights_.assign(in0.rows(), 0);
    for (int64_t f = 0; f < in0.rows(); ++f)
      weights_[f] =
          g_->_alignment_input ? g_->_alignment_input[f] : in0.row(f)[0] * (1 - g_->_dropout_rate);
    g_->_alignment = make_matrix(weights_.data(), 1, static_cast<int32_t>(weights_.size()));
    float sum = 0;
    // Each element is raised before it is added. From a zero state of four values the first step
    // gives 1, 1.1, 1.2, 1.3 and a sum of 4.6.
    for (int64_t k = 0; k < s.size(); ++k) sum += s.data<float>()[k] += 1 + 0.1f * k;
    for (float w : weights_) sum += w;
    if (two_stops_) {
      g_->_stop_values = {s.data<float>()[0], -s.data<float>()[0]};
    } else {
      g_->_stop_value = s.data<float>()[0];
    }
    y[0] = sum;
    y[1] = static_cast<float>(g_->_input1_view.rows());
    return true;
  }

 private:
  TacotronGraph* g_ = nullptr;
  bool stream_, two_stops_;
  std::vector<float> weights_;
};

Operator* create_tacotron_stream_stand_in(const OperatorConfig&) {
  return new TacotronStandIn(true, false);
}
Operator* create_tacotron_two_stops_stand_in(const OperatorConfig&) {
  return new TacotronStandIn(true, true);
}
Operator* create_tacotron_stand_in(const OperatorConfig&) {
  return new TacotronStandIn(false, false);
}

}  // namespace

// For prev 6, label 2, state 1, element 1 and tag 0 the value is 3 + 3 + 0.1 = 6.1.
float ocr_stand_in_value(float prev, int label, int state, int element, int tag) {
  return prev * 0.5f + static_cast<float>(label + state + tag) + 0.1f * element;
}

int ocr_stand_in_cache_fills() { return g_cache_fills.load(); }

int ocr_stand_in_optimizations() { return g_optimizations.load(); }

// Gives null for another kind of operator. The pointer refers to the live state, so it changes
// with later runs and ends with the operator.
const float* transformer_stand_in_state(const Operator* op) {
  const auto* t = dynamic_cast<const TransformerStandIn*>(op);
  return t ? t->state_ : nullptr;
}

float las_stand_in_state(float old, int label, int element) {
  return old * 0.5f + static_cast<float>(label) + 0.1f * element;
}

namespace {

struct StandIn {
  const char* key;
  OperatorFactory factory;
};

const StandIn kStandIns[] = {
    {"ocr_decoder", create_ocr_stand_in},
    {"las_decoder", create_las_stand_in},
    {"las_decoder_v2", create_las_v2_stand_in},
    {"las_decoder_v3", create_las_v2_stand_in},
    {"las_decoder_v4", create_las_v2_stand_in},
    {"las_decoder_v5", create_las_v2_stand_in},
    {"align_ctc_peak", create_ctc_peak_stand_in},
    {"transformer_decoder", create_transformer_stand_in},
    {"transformer_decoder_v2_stream", create_transformer_stand_in},
    {"transformer_decoder_v3", create_transformer_stand_in},
    {"punc_transformer_decoder", create_punc_stand_in},
    {"punc_transformer_decoder_v2", create_punc_stand_in},
    {"tacotron_decoder_stream", create_tacotron_stream_stand_in},
    {"tacotron_decoder_tf_stream", create_tacotron_stream_stand_in},
    {"tacotron_decoder_v4_stream", create_tacotron_stream_stand_in},
    {"tacotron_decoder_v5_stream", create_tacotron_stream_stand_in},
    {"tacotron_decoder_v3_stream", create_tacotron_two_stops_stand_in},
    {"tacotron_decoder", create_tacotron_stand_in},
    {"tacotron_decoder_v1", create_tacotron_stand_in},
    {"tacotron_decoder_v2", create_tacotron_stand_in},
    {"tacotron_decoder_v3", create_tacotron_stand_in},
};

}  // namespace

// Compares the text of the keys, not their addresses. A key outside the table gives null.
OperatorFactory stand_in_factory(const char* key) {
  for (const auto& s : kStandIns)
    if (std::strcmp(s.key, key) == 0) return s.factory;
  return nullptr;
}

ScopedStandIn::ScopedStandIn(const char* key) : scope_(key, stand_in_factory(key)) {}

void register_stand_in_decoders() {
  // Keys the engine builds refuse this; tests take a ScopedStandIn for them.
  for (const auto& s : kStandIns) set_operator_factory(s.key, s.factory);
}

}  // namespace seqinfer_test
