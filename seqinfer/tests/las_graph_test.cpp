#include "seqinfer/graph/las_graph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "report_capture.h"
#include "stand_in_decoders.h"

namespace seqinfer_test {
namespace {

using zur_eredi::mobile::Graph;
using zur_eredi::mobile::LasGraph;

struct LasOptions {
  std::vector<std::string> decoders = {"las_decoder"};
  bool with_sum = true;     // a running sum over a second input, for the snapshot
  bool prior_attr = false;  // mark the first add_bias as not the prior
  int32_t width = 2;
};

// x [T, w] -> scale -> e -> align_ctc_peak -> count
//                      e -> add_bias (twice) -> p1, p2
//                      (e, p2) -> decoder(s) -> scores
// s [T, 1] -> cusum -> c
std::vector<uint8_t> las_model(const LasOptions& s) {
  // Buffer 0 holds the bias constant, and the eight empty ones, 1 to 8, back the other tensors,
  // one each. A further tensor needs a further buffer here.
  ModelWriter w;
  w.add_inline_buffer(float_bytes(std::vector<float>(s.width, 0.25f)));
  for (int i = 0; i < 8; ++i) w.add_empty_buffer();
  // Tensors are numbered in the order they are added: x 0, e 1, count 2, bias 3, p1 4, p2 5,
  // scores 6. The tests look up `_tensors[1]` and `_tensors[5]`, so a tensor added in between
  // breaks them.
  const int x = w.add_tensor("x", {1, s.width}, 1, 1);
  const int e = w.add_tensor("e", {1, s.width}, 1, 2);
  const int count = w.add_tensor("count", {1, 1}, 1, 3);
  const int bias = w.add_tensor("bias", {s.width}, 1, 0);
  const int p1 = w.add_tensor("p1", {1, s.width}, 1, 4);
  const int p2 = w.add_tensor("p2", {1, s.width}, 1, 5);
  const int scores = w.add_tensor("scores", {1, 3}, 1, 6);
  w.add_operator("enc", "scale", {x}, {e}, 0, {AttrSpec::Float("scalar", 1.0f)});
  w.add_operator("peaks", "align_ctc_peak", {e}, {count});
  std::vector<AttrSpec> first;
  if (s.prior_attr) first.push_back(AttrSpec::Int("is_prior_layer", 0));
  w.add_operator("prior1", "add_bias", {e, bias}, {p1}, 0, first);
  w.add_operator("prior2", "add_bias", {e, bias}, {p2});
  // An empty list adds no decoder at all, which is the model that creation must refuse.
  for (size_t i = 0; i < s.decoders.size(); ++i)
    w.add_operator("dec" + std::to_string(i), s.decoders[i], {e, p2}, {scores});
  std::vector<int32_t> inputs = {x};
  if (s.with_sum) {
    const int sx = w.add_tensor("s", {1, 1}, 1, 7);
    const int c = w.add_tensor("c", {1, 1}, 1, 8);
    w.add_operator("sum", "cusum", {sx}, {c}, 0,
                   {AttrSpec::Int("left_context", 0), AttrSpec::Int("right_context", 0),
                    AttrSpec::Int("dim_context", 1)});
    inputs.push_back(sx);
  }
  w.set_inputs(inputs);
  w.set_outputs({count});
  return w.build();
}

struct Las {
  // The driver's contract is tested with the stand-ins; the built classes
  // have tests of their own.
  ScopedStandIn las_stand_in{"las_decoder"};
  ScopedStandIn peak_stand_in{"align_ctc_peak"};
  explicit Las(const LasOptions& s = {}) : opts(s) {
    register_stand_in_decoders();
    Loaded l = load_both(las_model(s));
    EXPECT_EQ(l.memory_rc, 0);
    model = std::move(l.from_memory);
    if (!model) return;
    // Creation takes the pointer by reference and is expected to leave it null on failure, which
    // is why `ok` and the pointer are compared. The downcast below is unchecked and rests on the
    // object having been made as a LasGraph here.
    std::unique_ptr<Graph> g = std::make_unique<LasGraph>();
    ok = LasGraph::create_las_graph(*model, false, 0, g);
    EXPECT_EQ(ok, g != nullptr);
    graph.reset(static_cast<LasGraph*>(g.release()));
  }
  // Runs one chunk of rows (w values each) and caches it.
  bool chunk(const std::vector<float>& rows) {
    // Six values at width 2 are three rows. The second input gets as many rows as the first, each
    // holding 1.
    const int32_t t = static_cast<int32_t>(rows.size() / opts.width);
    std::vector<float> sums(t, 1.0f);
    const char* names[] = {"x", "s"};
    const void* datas[] = {rows.data(), sums.data()};
    const int32_t types[] = {0, 0};
    const int32_t ranks[] = {2, 2};
    const int32_t dims[] = {t, opts.width, t, 1};
    graph->_stream_pos = zur_eredi::mobile::KestoStreamPos::MIDDLE;
    // The order matters: caching reads what the run has just written. A failure at any of the
    // three returns before the frame count moves.
    if (!graph->set_input_data(opts.with_sum ? 2 : 1, names, datas, types, ranks, dims) ||
        !graph->run() || !graph->cache_peak_and_encoder_output())
      return false;
    // Caching itself does not advance the count; it is the place where the next chunk is written,
    // so it may move only once this chunk is in.
    graph->_cur_frames += static_cast<int32_t>(graph->chunk_rows());
    return true;
  }
  // Parents are indexes into the records of the previous step, and there may not be more of them
  // than labels. Labels without a parent pass a null record, which only a first step accepts.
  bool step(const std::vector<int32_t>& labels, const std::vector<int32_t>& parents) {
    const int32_t b = static_cast<int32_t>(labels.size());
    std::vector<void*> in(b, nullptr);
    // The old records must be read before `refs` is cleared for the new ones. The fills of -1 and
    // -2 below make an output that was not written stand out.
    for (size_t i = 0; i < parents.size(); ++i) in[i] = refs[parents[i]];
    refs.assign(b, nullptr);
    scores.assign(b * 3, -1);
    peaks.assign(b, -2);
    return graph->decode(labels.data(), in.data(), refs.data(), scores.data(), peaks.data(), b);
  }
  // Copies the state, so a test can hold the values from before a step that overwrites them. At
  // width 2, hypothesis i has its values at 2i and 2i + 1.
  std::vector<float> state() const {
    const auto& t = *graph->_decoder_states[0];
    return std::vector<float>(t.data<const float>(), t.data<const float>() + t.size());
  }

  LasOptions opts;
  ModelPtr model;
  std::unique_ptr<LasGraph> graph;
  bool ok = false;
  std::vector<void*> refs;
  std::vector<float> scores;
  std::vector<int32_t> peaks;
};

TEST(LasGraphTest, CreationPicksPriorAndDecoder) {
  {
    Las g;
    ASSERT_TRUE(g.ok);
    // add_bias defaults to a prior layer, so the later one wins.
    EXPECT_EQ(g.graph->_prior, g.graph->_tensors[5]);
    EXPECT_EQ(g.graph->_encoder_cache->size(0), 2200);
    EXPECT_EQ(g.graph->_encoder_cache->size(1), 2);
    EXPECT_EQ(g.graph->_inner_feat->size(1), 2);  // V1 is the state width
    EXPECT_EQ(g.graph->_doa, -3.4028235e38f);
    // The five are scale, the peaks, the two add_bias and the running sum.
    EXPECT_EQ(g.graph->_operators.size(), 5u);  // the decoder is held apart
  }
  {
    ReportCapture log;
    LasOptions s;
    s.decoders = {};
    Las g(s);
    EXPECT_FALSE(g.ok);
    EXPECT_EQ(g.graph, nullptr);
    EXPECT_TRUE(log.contains("encoder out_dim less than 0")) << log.all();
  }
}

TEST(LasGraphTest, ChunksFillTheCacheAndPeakLists) {
  Las g;
  ASSERT_TRUE(g.ok);
  ASSERT_TRUE(g.chunk({0.1f, 0, 0.9f, 7, 0.2f, 0}));
  // Peak positions count from the start of the stream: the 0.8 row is row 0 of this chunk, and
  // three frames came before it, so its peak is at 3.
  ASSERT_TRUE(g.chunk({0.8f, 3, 0.3f, 0}));
  EXPECT_EQ(g.graph->_cur_frames, 5);
  EXPECT_EQ(g.graph->_peak_positions, (std::vector<int32_t>{1, 3}));
  EXPECT_EQ(g.graph->_peak_labels, (std::vector<int32_t>{7, 3}));
  const float* cache = g.graph->_encoder_cache->data<float>();
  EXPECT_EQ(std::vector<float>(cache, cache + 10),
            (std::vector<float>{0.1f, 0, 0.9f, 7, 0.2f, 0, 0.8f, 3, 0.3f, 0}));
}

TEST(LasGraphTest, AFullCacheRefusesTheChunk) {
  ReportCapture log;
  Las g;
  ASSERT_TRUE(g.ok);
  // Setting the count stands in for 2198 cached frames. Three more rows would make 2201 and are
  // refused whole, with neither a row nor a peak kept; two make exactly 2200 and fit.
  g.graph->_cur_frames = 2198;
  const std::vector<int32_t> peaks_before = g.graph->_peak_positions;
  EXPECT_FALSE(g.chunk({0.9f, 1, 0.9f, 1, 0.9f, 1}));
  EXPECT_TRUE(log.contains("encoder cache is full: 2198 cached + 3 rows > 2200")) << log.all();
  EXPECT_EQ(g.graph->_cur_frames, 2198);
  EXPECT_EQ(g.graph->_peak_positions, peaks_before);
  EXPECT_TRUE(g.chunk({0.1f, 0, 0.1f, 0}));  // two rows still fit
  EXPECT_EQ(g.graph->_cur_frames, 2200);
}

// The cache takes a chunk's values in order at its own width: a wider chunk
// gives its first rows x width values, a narrower one would be read past.
TEST(LasGraphTest, AWiderChunkFillsTheCacheAtItsWidth) {
  Las g;
  ASSERT_TRUE(g.ok);
  // The decoder's input 0 as an encoder of another width would leave it.
  zur_eredi::mobile::Tensor& e = *g.graph->_tensors[1];
  const auto cache_chunk = [&](const std::vector<float>& x, int32_t t, int32_t w) {
    // Writes the tensor's shape and bytes by hand instead of running the encoder; a float takes 4
    // bytes, so six values need 24.
    e._shape = zur_eredi::mobile::Shape{t, w};
    EXPECT_TRUE(e._buffer->resize(4 * x.size()));
    std::copy(x.begin(), x.end(), e.data<float>());
    return g.graph->cache_peak_and_encoder_output();
  };
  // Two rows at the cache's width of 2 take four values, so the second cached row is 3, 4 and not
  // the chunk's own second row, 4, 5, 6.
  ASSERT_TRUE(cache_chunk({1, 2, 3, 4, 5, 6}, 2, 3));
  const float* cache = g.graph->_encoder_cache->data<float>();
  EXPECT_EQ(std::vector<float>(cache, cache + 4), (std::vector<float>{1, 2, 3, 4}));
  ReportCapture log;
  // Two rows of one value offer 2 values where the cache would copy 4.
  EXPECT_FALSE(cache_chunk({7, 8}, 2, 1));
  EXPECT_TRUE(log.contains("in->view_cols() >= width was not true.")) << log.all();
}

TEST(LasGraphTest, DecodeStepsFollowTheChosenRecords) {
  Las g;
  ASSERT_TRUE(g.ok);
  ASSERT_TRUE(g.chunk({0.1f, 0, 0.9f, 7, 0.2f, 0}));
  // First step: records are not read; outputs name the first entries.
  std::vector<void*> garbage(3, reinterpret_cast<void*>(0x10));
  // These pointers cannot be followed, so the step succeeds only if a first step leaves its
  // records alone.
  g.refs = garbage;
  ASSERT_TRUE(g.step({1, 2, 3}, {0, 1, 2}));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(g.refs[i], &g.graph->_state_refs[i]);
  EXPECT_EQ(g.peaks, (std::vector<int32_t>{1, 1, 1}));
  std::vector<float> s0 = g.state();
  for (int i = 0; i < 3; ++i) {
    const float sum = las_stand_in_state(0, i + 1, 0) + las_stand_in_state(0, i + 1, 1);
    // The 0.9 and 7 are the two values of frame 1, the attended peak, so the score shows that the
    // cached row reached the decoder along with the new state.
    for (int l = 0; l < 3; ++l) EXPECT_FLOAT_EQ(g.scores[i * 3 + l], sum + 0.9f + 7 + l);
  }
  // Two hypotheses extend hypothesis 2, one extends 0.
  ASSERT_TRUE(g.step({4, 5, 6}, {2, 2, 0}));
  EXPECT_EQ(g.graph->_decode_step, 2);
  const int parents[] = {2, 2, 0};
  const std::vector<float> s1 = g.state();
  for (int i = 0; i < 3; ++i)
    for (int e = 0; e < 2; ++e)
      EXPECT_FLOAT_EQ(s1[i * 2 + e], las_stand_in_state(s0[parents[i] * 2 + e], 4 + i, e));
}

TEST(LasGraphTest, RepeatedRecordsStageBeforeWriting) {
  Las g;
  ASSERT_TRUE(g.ok);
  ASSERT_TRUE(g.chunk({0.9f, 1}));
  ASSERT_TRUE(g.step({0, 0}, {}));
  // The records are crossed: entry 0 names row 1 and entry 1 names row 0. Passing entry 1 first
  // gives the source rows 0, 1. Writing entry 0 before reading it for hypothesis 1 would turn that
  // second source from 1 into 0.
  g.graph->_state_refs[0].ref = 1;
  g.graph->_state_refs[1].ref = 0;
  // Entry 0 is read as a source after entry 0 would have been overwritten,
  // were the records not staged: both must see the old values (1, 0).
  void* in[] = {&g.graph->_state_refs[1], &g.graph->_state_refs[0]};
  void* out[2];
  float scores[6];
  int32_t peaks[2];
  const int32_t labels[] = {0, 0};
  const std::vector<float> before = g.state();
  ASSERT_TRUE(g.graph->decode(labels, in, out, scores, peaks, 2));
  const std::vector<float> after = g.state();
  // Hypothesis 0 continued row 0 (the old entry 1), hypothesis 1 row 1.
  EXPECT_FLOAT_EQ(after[0], las_stand_in_state(before[0], 0, 0));
  EXPECT_FLOAT_EQ(after[2], las_stand_in_state(before[2], 0, 0));
}

TEST(LasGraphTest, SnapshotHoldsDecodeAndCaching) {
  ReportCapture log;
  Las g;
  ASSERT_TRUE(g.ok);
  ASSERT_TRUE(g.chunk({0.9f, 1, 0.1f, 0}));
  ASSERT_TRUE(g.step({0}, {}));
  ASSERT_TRUE(g.graph->store_state());
  EXPECT_FALSE(g.graph->store_state());
  EXPECT_TRUE(log.contains("_is_store_states must be false"));
  // A refused step must stop before it copies its labels, or the 9 would show up here.
  const int32_t labels_before = g.graph->_labels[0];
  EXPECT_FALSE(g.step({9}, {0}));
  EXPECT_TRUE(log.contains("between store_states and load_states, you must not call decode func!"));
  EXPECT_EQ(g.graph->_decode_step, 1);
  EXPECT_EQ(g.graph->_labels[0], labels_before);
  // Chunks run but are not cached while the snapshot is held.
  ASSERT_TRUE(g.chunk({0.7f, 2}));
  // Two frames of two values are cached, so the held-back row would have begun at index 4.
  const float* cache = g.graph->_encoder_cache->data<float>();
  EXPECT_FLOAT_EQ(cache[4], 0.0f);
  // The count has gone from 2 to 3 in the helper and goes to 4 here; loading must bring back the 2
  // of the snapshot.
  g.graph->_cur_frames += 1;
  ASSERT_TRUE(g.graph->load_state());
  EXPECT_EQ(g.graph->_cur_frames, 2);
  EXPECT_FALSE(g.graph->load_state());
  EXPECT_TRUE(log.contains("_is_store_states must be true"));
  // clear_state keeps a held snapshot held, and decoding refused.
  ASSERT_TRUE(g.graph->store_state());
  g.graph->clear_state();
  EXPECT_TRUE(g.graph->_is_store_states);
  EXPECT_FALSE(g.step({0}, {}));
  // The snapshot was taken at 2 frames, yet loading gives 0: clearing reaches the stored count as
  // well, and only the hold itself survives it.
  ASSERT_TRUE(g.graph->load_state());
  EXPECT_EQ(g.graph->_cur_frames, 0);
}

TEST(LasGraphTest, LoadStateWithoutStatesKeepsTheSnapshot) {
  ReportCapture log;
  LasOptions s;
  s.with_sum = false;
  Las g(s);
  ASSERT_TRUE(g.ok);
  ASSERT_TRUE(g.graph->store_state());
  // The count of reports shows that this refusal is silent; callers have just the return value to
  // go by. The hold stays on, and with it the ban on decoding.
  const size_t reports = log.reports().size();
  EXPECT_FALSE(g.graph->load_state());
  EXPECT_EQ(log.reports().size(), reports);
  EXPECT_TRUE(g.graph->_is_store_states);
}

TEST(LasGraphTest, InnerFeatureSelection) {
  ReportCapture log;
  Las g;
  ASSERT_TRUE(g.ok);
  EXPECT_FALSE(g.graph->set_inner_feat_dim(LasGraph::V2));
  // The type is stored before its size is checked, so a refused choice still replaces the old one.
  // A valid type has to be chosen before the next step.
  EXPECT_EQ(g.graph->_feat_type, LasGraph::V2);
  EXPECT_TRUE(log.contains("0 != _inner_feat_dim_vec[feattype] was not true."));
  EXPECT_FALSE(g.graph->set_inner_feat_dim(static_cast<LasGraph::InnerFeatType>(6)));
  EXPECT_TRUE(
      log.contains("0 <= feattype && feattype <= _inner_feat_dim_vec.size() - 1 was not true."));
  ASSERT_TRUE(g.graph->set_inner_feat_dim(LasGraph::V5));
  EXPECT_EQ(g.graph->_inner_feat->size(0), 4);
  EXPECT_EQ(g.graph->_inner_feat->size(1), 2);
  ASSERT_TRUE(g.chunk({0.9f, 1}));
  ASSERT_TRUE(g.step({3}, {}));
  EXPECT_FLOAT_EQ(g.graph->_inner_feat->data<float>()[1], 3.0f);
  // A type the decoder does not export fails its resize.
  g.graph->_feat_type = LasGraph::V2;
  EXPECT_FALSE(g.step({3}, {0}));
  EXPECT_TRUE(log.contains("kesto_decode las_decoder resize error"));
}

TEST(LasGraphTest, BeamAndRecordsAreChecked) {
  ReportCapture log;
  Las g;
  ASSERT_TRUE(g.ok);
  ASSERT_TRUE(g.chunk({0.9f, 1}));
  // One above the largest beam and one below the smallest.
  EXPECT_FALSE(g.step({0, 0, 0, 0, 0}, {}));
  EXPECT_FALSE(g.step({}, {}));
  EXPECT_TRUE(log.contains("beam >= 1 && beam <= _max_beam_size was not true."));
  // Records are read from the second step on, so one step has to succeed before a null record can
  // be refused.
  ASSERT_TRUE(g.step({0}, {}));
  void* in[] = {nullptr};
  void* out[1];
  float scores[3];
  const int32_t labels[] = {0};
  EXPECT_FALSE(g.graph->decode(labels, in, out, scores, nullptr, 1));
  EXPECT_TRUE(log.contains("in_states[i] != nullptr was not true."));
  EXPECT_EQ(g.graph->_decode_step, 1);
}

TEST(LasGraphTest, AWorkspaceWithoutMemoryRefusesTheStep) {
  ReportCapture log;
  Las g;
  ASSERT_TRUE(g.ok);
  ASSERT_TRUE(g.chunk({0.9f, 1}));
  // A size no allocator can give: the commit leaves the workspace without memory.
  g.graph->_workspace = std::make_unique<zur_eredi::mobile::Buffer>(UINT64_MAX);
  EXPECT_FALSE(g.step({0}, {}));
  EXPECT_TRUE(log.reported("_workspace->ptr() != nullptr was not true.")) << log.all();
  EXPECT_EQ(g.graph->_decode_step, 0);
}

}  // namespace
}  // namespace seqinfer_test
