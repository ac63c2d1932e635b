#include "seqinfer/graph/transformer_graph.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_fixture.h"
#include "report_capture.h"
#include "stand_in_decoders.h"

namespace seqinfer_test {
namespace {

using zur_eredi::mobile::Buffer;
using zur_eredi::mobile::Graph;
using zur_eredi::mobile::KestoDataType;
using zur_eredi::mobile::Shape;
using zur_eredi::mobile::Tensor;
using zur_eredi::mobile::TransformerGraph;

// x [T, 2] -> scale -> e (cached) -> decoder(s) -> scores. Decoders other
// than the first type are listed in the model's sub-graph.
std::vector<uint8_t> transformer_model(const std::vector<std::string>& decoders) {
  ModelWriter w;
  for (int i = 0; i < 3; ++i) w.add_empty_buffer();
  const int x = w.add_tensor("x", {1, 2}, 1, 0);
  // The declared width of this tensor, 2, becomes the width of the encoder cache, whatever width a
  // later input has.
  const int e = w.add_tensor("e", {1, 2}, 1, 1);
  const int scores = w.add_tensor("scores", {1, 3}, 1, 2);
  // Scaling by 1 makes the encoder output equal its input, so the tests can predict the cached
  // values from what they feed.
  w.add_operator("enc", "scale", {x}, {e}, 0, {AttrSpec::Float("scalar", 1.0f)});
  std::vector<int32_t> listed;
  for (size_t i = 0; i < decoders.size(); ++i) {
    w.add_operator("dec" + std::to_string(i), decoders[i], {e}, {scores});
    // The encoder is operator 0, so decoder i is operator i + 1. For {"transformer_decoder",
    // "transformer_decoder_v3"} the list is {2}.
    if (decoders[i] != "transformer_decoder") listed.push_back(static_cast<int32_t>(i + 1));
  }
  if (!listed.empty()) w.add_subgraph("decoder", "transformer", listed);
  w.set_inputs({x});
  w.set_outputs({e});
  return w.build();
}

// Holds a loaded model and its graph, with helpers for one chunk and one step. Tests check ok
// first, because graph stays null when the model does not load.
struct Tg {
  // The stand-in's scores follow from the labels and cached rows alone.
  ScopedStandIn transformer_stand_in{"transformer_decoder"};
  ScopedStandIn transformer_v3_stand_in{"transformer_decoder_v3"};
  explicit Tg(const std::vector<std::string>& decoders = {"transformer_decoder"}) {
    register_stand_in_decoders();
    Loaded l = load_both(transformer_model(decoders));
    EXPECT_EQ(l.memory_rc, 0);
    model = std::move(l.from_memory);
    if (!model) return;
    EXPECT_EQ(model->graph_type, 2);
    std::unique_ptr<Graph> g = std::make_unique<TransformerGraph>();
    ok = TransformerGraph::create_transformer_graph(*model, false, 0, g);
    // The graph was passed as a base pointer, so ownership moves back to the typed one here, also
    // when creation failed. The cast holds because the object was made as a TransformerGraph
    // above.
    graph.reset(static_cast<TransformerGraph*>(g.release()));
  }
  // Sets one float input, with the rank taken from the number of dims. The dims are separate from
  // the data so that tests can pass shapes that must be refused.
  bool set(const std::vector<float>& x, std::vector<int32_t> dims, const char* name = "x") {
    const char* names[] = {name};
    const void* datas[] = {x.data()};
    const int32_t types[] = {0};
    const int32_t ranks[] = {static_cast<int32_t>(dims.size())};
    return graph->set_input_data(1, names, datas, types, ranks, dims.data());
  }
  // The order matters: the operators are told how many frames are already cached before the run,
  // and the output is cached only after it. A failure at one stage skips the rest, so a refused
  // chunk does not reach the cache. Rows are two wide, so 24 values are 12 frames.
  bool chunk(const std::vector<float>& x) {
    return set(x, {static_cast<int32_t>(x.size() / 2), 2}) &&
           graph->set_encoder_operators_cur_frames(graph->_stream_frames) && graph->run() &&
           graph->cache_encoder_output();
  }
  // Missing references are filled with null. The references arrive by value, so a test may pass
  // entries of refs even though refs is cleared here before the call. Scores start at -1, three
  // per label.
  bool step(const std::vector<int32_t>& labels, std::vector<void*> in) {
    const int32_t n = static_cast<int32_t>(labels.size());
    in.resize(n, nullptr);
    refs.assign(n, nullptr);
    scores.assign(n * 3, -1);
    return graph->decode(labels.data(), in.data(), refs.data(), scores.data(), n);
  }
  static const float* state_of(const zur_eredi::mobile::Operator* op) {
    return transformer_stand_in_state(op);
  }

  ModelPtr model;
  std::unique_ptr<TransformerGraph> graph;
  bool ok = false;
  std::vector<void*> refs;
  std::vector<float> scores;
};

TEST(TransformerGraphTest, CacheTakesChunksUpTo512Frames) {
  ReportCapture log;
  Tg g;
  ASSERT_TRUE(g.ok) << log.all();
  // Setting the count by hand spares feeding 500 frames and leaves room for 12 more: 13 would make
  // 513 and must be refused whole, while 12 fill the cache exactly.
  g.graph->_stream_frames = 500;
  std::vector<float> x13(26, 1.0f), x12(24);
  for (size_t i = 0; i < x12.size(); ++i) x12[i] = static_cast<float>(i);
  EXPECT_FALSE(g.chunk(x13));
  EXPECT_TRUE(log.reported_by("transformer_graph", "more than 512")) << log.all();
  EXPECT_EQ(g.graph->_stream_frames, 500);
  ASSERT_TRUE(g.chunk(x12));
  EXPECT_EQ(g.graph->_stream_frames, 512);
  const float* cache = g.graph->_encoder_cache->data<float>();
  // Frame 500 starts at value 500 * 2 = 1000 and twelve frames end at 1024. Value 999, the last of
  // frame 499, must still be zero, which shows that nothing was written ahead of the start.
  EXPECT_EQ(std::vector<float>(cache + 1000, cache + 1024), x12);
  EXPECT_EQ(cache[999], 0.0f);
}

TEST(TransformerGraphTest, RowsWiderThanTheCacheFillItsWidth) {
  Tg g;
  ASSERT_TRUE(g.ok);
  // Three values a row against a cache two wide: the first two are cached.
  ASSERT_TRUE(g.set({1, 2, 3, 4, 5, 6}, {2, 3}));
  ASSERT_TRUE(g.graph->run());
  ASSERT_TRUE(g.graph->cache_encoder_output());
  // The output is read in steps of three and the cache written in steps of two: rows {1, 2, 3} and
  // {4, 5, 6} become 1, 2, 4, 5. Copying four values in one run would give 1, 2, 3, 4.
  const float* cache = g.graph->_encoder_cache->data<float>();
  EXPECT_EQ(std::vector<float>(cache, cache + 4), (std::vector<float>{1, 2, 4, 5}));
  EXPECT_EQ(g.graph->_stream_frames, 2);
  // A narrower row has no values for the cache's second column.
  ReportCapture log;
  ASSERT_TRUE(g.set({7}, {1, 1}));
  ASSERT_TRUE(g.graph->run());
  EXPECT_FALSE(g.graph->cache_encoder_output());
  EXPECT_TRUE(log.contains("cols >= width was not true.")) << log.all();
  EXPECT_EQ(g.graph->_stream_frames, 2);
}

TEST(TransformerGraphTest, AnEncoderDeclaredWithoutWidthHasAnEmptyCache) {
  register_stand_in_decoders();
  ScopedStandIn stand_in{"transformer_decoder"};
  ModelWriter w;
  for (int i = 0; i < 3; ++i) w.add_empty_buffer();
  const int x = w.add_tensor("x", {1, 2}, 1, 0);
  // Only the declared width is 0. The run below still gives this tensor rows of two values, so the
  // cache must go by its own width.
  const int e = w.add_tensor("e", {1, 0}, 1, 1);
  const int scores = w.add_tensor("scores", {1, 3}, 1, 2);
  w.add_operator("enc", "scale", {x}, {e}, 0, {AttrSpec::Float("scalar", 1.0f)});
  w.add_operator("dec", "transformer_decoder", {e}, {scores});
  w.set_inputs({x});
  w.set_outputs({e});
  Loaded l = load_both(w.build());
  ASSERT_NE(l.from_memory, nullptr);
  std::unique_ptr<Graph> g = std::make_unique<TransformerGraph>();
  ReportCapture log;
  ASSERT_TRUE(TransformerGraph::create_transformer_graph(*l.from_memory, false, 0, g)) << log.all();
  auto* t = static_cast<TransformerGraph*>(g.get());
  EXPECT_EQ(t->_encoder_cache->shape(), (Shape{512, 0}));
  // Rows are counted, with no values to cache.
  const float x2[] = {1, 2};
  const char* names[] = {"x"};
  const void* datas[] = {x2};
  const int32_t types[] = {0}, ranks[] = {2}, dims[] = {1, 2};
  ASSERT_TRUE(t->set_input_data(1, names, datas, types, ranks, dims));
  ASSERT_TRUE(t->run());
  ASSERT_TRUE(t->cache_encoder_output()) << log.all();
  EXPECT_EQ(t->_stream_frames, 1);
}

TEST(TransformerGraphTest, StepsReadSlotsBeforeOverwritingThem) {
  Tg g;
  ASSERT_TRUE(g.ok);
  ASSERT_TRUE(g.chunk({1, 9, 2, 9}));  // column 0 of the cache sums to 3
  // The first step reads no reference.
  int32_t bogus = 77;
  // 77 is no valid slot and would be refused in a later step, so success here shows that the first
  // step ignores its references.
  ASSERT_TRUE(g.step({1, 2, 3}, {&bogus, &bogus, &bogus}));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(g.refs[i], &g.graph->_state_slots[i]);
    EXPECT_EQ(g.graph->_state_slots[i], i);
    // Label i + 1 starts from a zero state. The 3 added below is the sum of the cache's column 0,
    // so the score also shows that the decoder saw the cached rows.
    const float sum = las_stand_in_state(0, i + 1, 0) + las_stand_in_state(0, i + 1, 1);
    EXPECT_FLOAT_EQ(g.scores[i * 3 + 2], sum + 3 + 2);
  }
  // The states are copied, two values for each of three slots, because the next step overwrites
  // them.
  const std::vector<float> s0(Tg::state_of(g.graph->_decoder.get()),
                              Tg::state_of(g.graph->_decoder.get()) + 6);
  // All three continue slot 0, through references into the slots themselves.
  ASSERT_TRUE(g.step({4, 5, 6}, {g.refs[0], g.refs[0], g.refs[0]}));
  // Every new state must derive from slot 0's old one. If label 4's result replaced slot 0 first,
  // labels 5 and 6 would continue from it instead of from s0[0].
  const float* s1 = Tg::state_of(g.graph->_decoder.get());
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(s1[i * 2], las_stand_in_state(s0[0], 4 + i, 0)) << i;
  EXPECT_EQ(g.graph->_decode_step, 2);
  EXPECT_EQ(g.graph->_encoder_frames, 2);
}

TEST(TransformerGraphTest, TheLastDecoderWinsAndNoneOnlyEncodes) {
  {
    Tg g({"transformer_decoder", "transformer_decoder_v3"});
    ASSERT_TRUE(g.ok);
    // The second decoder replaces the first, and neither is left among the operators: the one that
    // remains is the encoder, so running a chunk does not decode.
    EXPECT_EQ(g.graph->_decoder->name(), "dec1");
    EXPECT_EQ(g.graph->_operators.size(), 1u);
  }
  {
    ReportCapture log;
    Tg g({"transformer_decoder_v3"});
    ASSERT_TRUE(g.ok);
    // Dropping the decoder by hand leaves a graph that can still encode and cache, while a step is
    // refused with a report.
    g.graph->_decoder.reset();
    ASSERT_TRUE(g.chunk({1, 2}));
    EXPECT_FALSE(g.step({1}, {}));
    EXPECT_TRUE(log.contains("_decoder != nullptr && _decoder_output != nullptr was not true."));
  }
}

TEST(TransformerGraphTest, RefusedStepsLeaveTheCounters) {
  ReportCapture log;
  Tg g;
  ASSERT_TRUE(g.ok);
  ASSERT_TRUE(g.chunk({1, 2}));
  // One step must succeed first, since references are read only from the second step on. It also
  // gives the later checks a step count of 1 and a slot 1 to compare with.
  ASSERT_TRUE(g.step({1, 2}, {}));
  // Slots are numbered 0 to 2, so 3 is the first value out of range.
  int32_t outside = 3;
  struct Case {
    std::vector<int32_t> labels;
    std::vector<void*> in;
    const char* report;
  };
  const Case cases[] = {
      {{1, 1, 1, 1}, {}, "n >= 1 && n <= kMaxBeams was not true."},
      {{1}, {nullptr}, "in_refs[i] != nullptr was not true."},
      {{1}, {&outside}, "staged[i] >= 0 && staged[i] < kMaxBeams was not true."},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(g.step(c.labels, c.in)) << c.report;
    EXPECT_TRUE(log.contains(c.report)) << log.all();
    EXPECT_EQ(g.graph->_decode_step, 1);
    // The slots must be as the accepted step left them: a reference is checked in a staged copy
    // before any slot changes.
    EXPECT_EQ(g.graph->_state_slots[1], 1);
  }
}

TEST(TransformerGraphTest, InputShapesAndContext) {
  ReportCapture log;
  Tg g;
  ASSERT_TRUE(g.ok);
  EXPECT_FALSE(g.set({1, 2}, {1, 2}, "nope"));
  // An unknown input name fails without a report, unlike the shape errors that follow.
  EXPECT_TRUE(log.reports().empty());
  EXPECT_FALSE(g.set({1}, {1, 1, 1, 1, 1, 1}));
  EXPECT_TRUE(log.contains("valid input_shape dim"));
  EXPECT_FALSE(g.set({}, {0, 2}));
  EXPECT_TRUE(log.contains("valid input_shape_data"));
  // A context of 3 adds two rows to the input tensor: 10 frames give 10 + 3 - 1 = 12. With it
  // still set, the same 20 values shaped {10, 1, 2} are refused, as the input must then have two
  // dimensions.
  g.model->input_configs[0].context = 3;
  std::vector<float> x(10 * 2, 1.0f);
  ASSERT_TRUE(g.set(x, {10, 2}));
  EXPECT_EQ(g.graph->_tensors[0]->shape(), (Shape{12, 2}));
  EXPECT_FALSE(g.set(x, {10, 1, 2}));
  EXPECT_TRUE(log.contains("input_dim == 2 was not true."));
}

TEST(TransformerGraphTest, ClearStateResetsStatesAndCounters) {
  // A nonzero initial value is tried too, because clearing to plain zeros would pass with 0 alone.
  for (float init : {0.0f, 0.5f}) {
    Tg g;
    ASSERT_TRUE(g.ok);
    auto s =
        std::make_unique<Tensor>(std::make_shared<Buffer>(8), Shape{1, 2}, KestoDataType::FLOAT32);
    // 7 differs from both initial values, so the tensor can pass only if clear_state writes it.
    s->data<float>()[0] = s->data<float>()[1] = 7;
    g.graph->_state_tensors.push_back(std::move(s));
    ASSERT_TRUE(g.chunk({1, 2}));
    ASSERT_TRUE(g.step({1}, {}));
    g.graph->_init_state = init;
    g.graph->clear_state();
    const float* v = g.graph->_state_tensors[0]->data<float>();
    EXPECT_EQ(v[0], init);
    EXPECT_EQ(v[1], init);
    EXPECT_EQ(g.graph->_decode_step, 0);
    EXPECT_EQ(g.graph->_encoder_frames, 0);
    EXPECT_EQ(g.graph->_stream_frames, 1);  // the cache stays
  }
}

}  // namespace
}  // namespace seqinfer_test
