/*
 * Checks a punctuation graph that caches encoder frames and then decodes blocks of labels against
 * them. punc_model builds a small model with one encoder operator and one decoder operator; Pg
 * loads it, creates the graph and plays the caller's part. Where decoding should succeed, chunk
 * runs first to fill the cache. The counters live in the graph, but Pg advances some of them
 * itself after each decoded block, so the tests read the graph's fields directly.
 */
#include "seqinfer/graph/punc_transformer_graph.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine_fixture.h"
#include "report_capture.h"
#include "stand_in_decoders.h"

namespace seqinfer_test {
namespace {

using zur_eredi::mobile::Graph;
using zur_eredi::mobile::PuncTransformerGraph;

// x [T, 2] -> scale -> e (cached); labels [n, 1] -> punc decoder -> p.
std::vector<uint8_t> punc_model(bool third_input) {
  ModelWriter w;
  for (int i = 0; i < 5; ++i) w.add_empty_buffer();
  const int x = w.add_tensor("x", {1, 2}, 1, 0);
  const int e = w.add_tensor("e", {1, 2}, 1, 1);
  const int labels = w.add_tensor("labels", {1, 1}, 1, 2);
  const int p = w.add_tensor("p", {1, 1}, 1, 3);
  w.add_operator("enc", "scale", {x}, {e}, 0, {AttrSpec::Float("scalar", 1.0f)});
  w.add_operator("punc", "punc_transformer_decoder", {labels}, {p});
  // The 1 picks the second operator, punc, for the decoder sub-graph, which leaves enc as the one
  // ordinary operator.
  w.add_subgraph("decoder", "punc_transformer_decoder", {1});
  std::vector<int32_t> inputs = {x, labels};
  if (third_input) inputs.push_back(w.add_tensor("z", {1, 1}, 1, 4));
  w.set_inputs(inputs);
  w.set_outputs({p});
  return w.build();
}

struct Pg {
  // Declared first, so it is in place before the constructor body loads the model. Destruction
  // runs in reverse: graph, then model, then this.
  ScopedStandIn punc_stand_in{"punc_transformer_decoder"};
  explicit Pg(int subgraphs = 1, bool third_input = false) {
    register_stand_in_decoders();
    Loaded l = load_both(punc_model(third_input));
    model = std::move(l.from_memory);
    if (!model) return;
    // The loader refuses a second sub-graph; one added afterwards reaches
    // the graph's own check.
    if (subgraphs == 2) model->subgraphs.push_back(zur_eredi::mobile::SubGraphConfig{});
    std::unique_ptr<Graph> g = std::make_unique<PuncTransformerGraph>();
    ok = PuncTransformerGraph::create_punc_transformer_graph(*model, false, 0, g);
    // g goes in non-null, so after a refusal this holds only if the factory cleared the pointer.
    EXPECT_EQ(ok, g != nullptr);
    graph.reset(static_cast<PuncTransformerGraph*>(g.release()));
  }
  bool chunk(const std::vector<float>& x) {
    // The encoder's run wants every model input set, the labels too.
    const float label = 0;
    const char* names[] = {"x", "labels"};
    const void* datas[] = {x.data(), &label};
    const int32_t types[] = {0, 0}, ranks[] = {2, 2};
    // The dims of both inputs lie end to end, two for each: six values of x give {3, 2, 1, 1}.
    const int32_t dims[] = {static_cast<int32_t>(x.size() / 2), 2, 1, 1};
    // The && chain fixes the order: the position is the frame count before this chunk, and a
    // failed run is not cached.
    return graph->set_input_data(2, names, datas, types, ranks, dims) &&
           graph->set_encoder_operators_cur_frames(graph->_stream_frames) && graph->run() &&
           graph->cache_encoder_output();
  }
  // As the punctuation entry point drives it.
  bool decode(const std::vector<float>& labels, std::vector<float>* out) {
    const int32_t n = static_cast<int32_t>(labels.size());
    out->assign(n, -1);
    // The position is the count decoded before this block, so it is set before the counter grows.
    // A failure returns with the counters below untouched.
    if (!graph->set_decoder_operators_cur_frames(graph->_decoded_frames) ||
        !graph->punc_decode(labels.data(), n, 1, out->data()))
      return false;
    graph->_decoded_frames += n;
    for (float l : labels)
      if (graph->_punc_labels.count(static_cast<int32_t>(l))) ++graph->_punc_count;
    graph->_encoder_frames = graph->_stream_frames;
    return true;
  }

  ModelPtr model;
  std::unique_ptr<PuncTransformerGraph> graph;
  bool ok = false;
};

TEST(PuncTransformerGraphTest, DecodesBlocksOverTheCache) {
  Pg g;
  ASSERT_TRUE(g.ok);
  EXPECT_EQ(g.model->graph_type, 3);
  EXPECT_EQ(g.graph->_decoder_ops.size(), 1u);
  EXPECT_EQ(g.graph->_operators.size(), 1u);
  ASSERT_TRUE(g.chunk({1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(g.graph->_stream_frames, 3);
  std::vector<float> out;
  ASSERT_TRUE(g.decode({0, 2, 7}, &out));
  // This block adds 3 to each label: 0, 2 and 7 give 3, 5 and 10. The next block, without a new
  // chunk, adds 4 to label 1.
  EXPECT_EQ(out, (std::vector<float>{3, 5, 10}));
  EXPECT_EQ(g.graph->_punc_count, 1);
  ASSERT_TRUE(g.decode({1}, &out));
  EXPECT_EQ(out, (std::vector<float>{1 + 1 + 3}));
  EXPECT_EQ(g.graph->_decoded_frames, 4);
}

TEST(PuncTransformerGraphTest, StoreAndLoadRewindTheCounters) {
  Pg g;
  ASSERT_TRUE(g.ok);
  ASSERT_TRUE(g.chunk({1, 2}));
  std::vector<float> out;
  ASSERT_TRUE(g.decode({1}, &out));
  ASSERT_TRUE(g.graph->store_state());
  ASSERT_TRUE(g.chunk({1, 2, 3, 4}));
  ASSERT_TRUE(g.decode({2, 3}, &out));
  ASSERT_TRUE(g.decode({4}, &out));
  // The counters have moved on to 3 stream frames and 4 decoded frames, so the ones expected below
  // must come from the stored state.
  ASSERT_TRUE(g.graph->load_state());
  EXPECT_EQ(g.graph->_stream_frames, 1);
  EXPECT_EQ(g.graph->_decoded_frames, 1);
  EXPECT_EQ(g.graph->_encoder_frames, 1);
  EXPECT_EQ(g.graph->_punc_count, 1);
}

TEST(PuncTransformerGraphTest, RefusedModelsAndBlocks) {
  {
    ReportCapture log;
    Pg g(2);
    EXPECT_FALSE(g.ok);
    EXPECT_EQ(g.graph, nullptr);
    EXPECT_TRUE(log.reported_by("punc_transformer_graph", "new PuncTransformerGraph wrong"))
        << log.all();
  }
  {
    ReportCapture log;
    // The third input passes creation and is refused only once a block is decoded.
    Pg g(1, true);
    ASSERT_TRUE(g.ok);
    std::vector<float> out;
    EXPECT_FALSE(g.decode({1}, &out));
    EXPECT_TRUE(log.contains("wrong punc_transformer model"));
  }
  {
    ReportCapture log;
    Pg g;
    ASSERT_TRUE(g.ok);
    float out[1];
    // Labels that are not there are refused rather than decoded stale.
    EXPECT_FALSE(g.graph->punc_decode(nullptr, 1, 1, out));
    // The pointer is non-null here, so the zero count alone has to cause the refusal.
    EXPECT_FALSE(g.graph->punc_decode(out, 0, 1, out));
    EXPECT_TRUE(log.contains("count >= 1 && width >= 1 was not true."));
    EXPECT_EQ(g.graph->_decode_run_count, 0u);
  }
  {
    // The cache steps it shares with the translation graph report as this graph.
    ReportCapture log;
    Pg g;
    ASSERT_TRUE(g.ok);
    // Starting at the limit makes a single further frame too many, without feeding hundreds of
    // them.
    g.graph->_stream_frames = g.graph->_max_stream_frames;
    EXPECT_FALSE(g.chunk({1, 2}));
    EXPECT_TRUE(log.reported_by("punc_transformer_graph", "more than 512")) << log.all();
  }
}

}  // namespace
}  // namespace seqinfer_test
