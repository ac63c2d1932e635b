#include "seqinfer/graph/tacotron_graph.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_fixture.h"
#include "report_capture.h"
#include "stand_in_decoders.h"

namespace seqinfer_test {
namespace {

using zur_eredi::mobile::Graph;
using zur_eredi::mobile::Shape;
using zur_eredi::mobile::SubGraphConfig;
using zur_eredi::mobile::TacotronGraph;

struct TacoOptions {
  std::string decoder = "tacotron_decoder_stream";
  // The width the model declares for e0. With 4 the cache of input 0 is [1000, 4] from creation;
  // with 0 it starts empty and takes its width from the first encoder output.
  int32_t declared_width0 = 4;
  // Sets the decoder's attribute and also wires e2 as its third input, since the two belong
  // together.
  bool fixed_length = false;
  std::vector<AttrSpec> attrs;
  // Lists operator 2, a scale, beside the decoder, which creation must refuse.
  bool two_listed = false;
};

// x [T, 4] -> scale 1, 2, 3 -> e0, e1, e2; (e0, e1[, e2]) -> decoder -> y.
std::vector<uint8_t> tacotron_model(const TacoOptions& s) {
  ModelWriter w;
  for (int i = 0; i < 5; ++i) w.add_empty_buffer();
  const int x = w.add_tensor("x", {1, 4}, 1, 0);
  const int e0 = w.add_tensor("e0", {1, s.declared_width0}, 1, 1);
  const int e1 = w.add_tensor("e1", {1, 4}, 1, 2);
  const int e2 = w.add_tensor("e2", {1, 4}, 1, 3);
  const int y = w.add_tensor("y", {1, 2}, 1, 4);
  w.add_operator("enc0", "scale", {x}, {e0}, 0, {AttrSpec::Float("scalar", 1.0f)});
  w.add_operator("enc1", "scale", {x}, {e1}, 0, {AttrSpec::Float("scalar", 2.0f)});
  w.add_operator("enc2", "scale", {x}, {e2}, 0, {AttrSpec::Float("scalar", 3.0f)});
  std::vector<AttrSpec> attrs = s.attrs;
  if (s.fixed_length) attrs.push_back(AttrSpec::Int("is_fixed_length", 1));
  std::vector<int32_t> ins = {e0, e1};
  if (s.fixed_length) ins.push_back(e2);
  w.add_operator("dec", s.decoder, ins, {y}, 0, attrs);
  // Operators are numbered in the order they were added, so 3 is the decoder, after the scales 0
  // to 2. Adding an operator before it would shift this index.
  std::vector<int32_t> listed = {3};
  if (s.two_listed) listed.push_back(2);
  w.add_subgraph("decoder", "tacotron_decoder", listed);
  w.set_inputs({x});
  w.set_outputs({y});
  return w.build();
}

struct Taco {
  ScopedStandIn tacotron_stand_in{"tacotron_decoder"};
  ScopedStandIn stream_stand_in{"tacotron_decoder_stream"};
  ScopedStandIn v3_stand_in{"tacotron_decoder_v3"};
  ScopedStandIn v3_stream_stand_in{"tacotron_decoder_v3_stream"};
  explicit Taco(const TacoOptions& s = {}, bool second_subgraph = false) {
    register_stand_in_decoders();
    Loaded l = load_both(tacotron_model(s));
    model = std::move(l.from_memory);
    // A model that fails to load leaves ok false and the graph null, so a test must check ok
    // before it touches the graph.
    if (!model) return;
    EXPECT_EQ(model->graph_type, 4);
    // Added after loading, so the refusal comes from the graph's creation and not from the loader.
    if (second_subgraph) model->subgraphs.push_back(SubGraphConfig{});
    std::unique_ptr<Graph> g = std::make_unique<TacotronGraph>();
    ok = TacotronGraph::create_tacotron_graph(*model, false, 0, g);
    // g goes in holding a graph, so a refused creation has to reset it and not merely return
    // false.
    EXPECT_EQ(ok, g != nullptr);
    graph.reset(static_cast<TacotronGraph*>(g.release()));
  }
  // With a width of 4, x at row r and column c is (4r + c) % 7: row 1, column 3 gives 7 % 7 = 0.
  // The caches are filled only if the run succeeded, and a failure of either gives false.
  bool encode(int32_t rows, int32_t width = 4) {
    std::vector<float> x(static_cast<size_t>(rows) * width);
    for (size_t i = 0; i < x.size(); ++i) x[i] = static_cast<float>(i % 7);
    return run_with(graph.get(), "x", x, {rows, width}) && graph->cache_encoder_output();
  }
  ModelPtr model;
  std::unique_ptr<TacotronGraph> graph;
  bool ok = false;
};

TEST(TacotronGraphTest, CreationNeedsOneListedDecoderWithState) {
  const struct {
    const char* name;
    TacoOptions opts;
    bool second_subgraph;
    const char* report;
  } cases[] = {
      {"two sub-graphs", {}, true, "new TacotronGraph wrong"},
      {"two listed",
       {"tacotron_decoder_stream", 4, false, {}, true},
       false,
       "new TacotronGraph wrong"},
  };
  for (const auto& c : cases) {
    ReportCapture log;
    Taco t(c.opts, c.second_subgraph);
    EXPECT_FALSE(t.ok) << c.name;
    EXPECT_EQ(t.graph, nullptr) << c.name;
    EXPECT_TRUE(log.contains(c.report)) << c.name << ": " << log.all();
    EXPECT_TRUE(log.contains("[FATAL] kesto_score tacotron_graph:")) << c.name << ": " << log.all();
  }
  // A decoder without a state is created and encodes; only a step, which
  // carries the state, is refused.
  {
    ReportCapture log;
    Taco stateless({"tacotron_decoder_stream", 4, false, {AttrSpec::Int("no_state", 1)}});
    ASSERT_TRUE(stateless.ok) << log.all();
    ASSERT_TRUE(stateless.encode(2));
    std::vector<float> state(16), out(16), stop(4), y(8);
    EXPECT_FALSE(stateless.graph->tacotron_decode(state.data(), nullptr, out.data(), nullptr,
                                                  stop.data(), y.data()));
    EXPECT_TRUE(log.contains("!_state_tensors.empty() was not true.")) << log.all();
  }
  Taco plain;
  ASSERT_TRUE(plain.ok);
  EXPECT_EQ(plain.graph->_is_fixed_length, 0);
  // Without is_fixed_length the decoder has two inputs, and no third cache is made.
  EXPECT_EQ(plain.graph->_input2_cache, nullptr);
  EXPECT_EQ(plain.graph->_input0_cache->shape(), (Shape{1000, 4}));
  // The model has four operators; the listed decoder is not among the three that the graph keeps
  // here.
  EXPECT_EQ(plain.graph->_operators.size(), 3u);
}

TEST(TacotronGraphTest, CachesTakeTheLatestEncoderOutput) {
  TacoOptions s;
  s.declared_width0 = 0;
  s.attrs = {AttrSpec::Int("state_size", 1024)};
  Taco t(s);
  ASSERT_TRUE(t.ok);
  EXPECT_EQ(t.graph->_input0_cache->size(), 0);
  ASSERT_TRUE(t.encode(50));
  EXPECT_EQ(t.graph->_input0_cache->shape(), (Shape{1000, 4}));
  EXPECT_EQ(t.graph->_input0_view.rows(), 50);
  // The 50 rows of this utterance, the 1024 of state_size and 4 more. The first term follows the
  // encoder output, so the size is known only after an encode.
  EXPECT_EQ(t.graph->_state_dim, 50 + 1024 + 4);
  // Input 1 is twice the features; a shorter utterance overwrites from row 0.
  EXPECT_FLOAT_EQ(t.graph->_input1_view.row(49)[3], 2.0f * ((49 * 4 + 3) % 7));
  // The view shrinks to the new 3 rows, so none of the 50 older ones can be read through it. Row
  // 2, column 0 is x's value 8, and 2 * (8 % 7) = 2.
  ASSERT_TRUE(t.encode(3));
  EXPECT_EQ(t.graph->_input1_view.rows(), 3);
  EXPECT_FLOAT_EQ(t.graph->_input1_view.row(2)[0], 2.0f * (8 % 7));
}

TEST(TacotronGraphTest, OversizedOrReshapedEncoderOutputIsRefused) {
  ReportCapture log;
  Taco t;
  ASSERT_TRUE(t.ok);
  EXPECT_FALSE(t.encode(1001));
  EXPECT_TRUE(log.contains("encoder output of 1001 rows exceeds the cache of 1000")) << log.all();
  // Exactly 1000 rows still fit, and the refused encode before it has not spoiled the graph for
  // the next one.
  EXPECT_TRUE(t.encode(1000));
  // The cache's width was fixed at 4 when the graph was created, so an output 6 wide has no place
  // in it.
  EXPECT_FALSE(t.encode(5, 6));
  EXPECT_TRUE(log.contains("cols == width was not true."));
}

TEST(TacotronGraphTest, StepsCarryTheCallersState) {
  Taco t;
  ASSERT_TRUE(t.ok);
  ASSERT_TRUE(t.encode(3));  // column 0 of input 0: 0, 4, 1
  EXPECT_EQ(t.graph->_lstm_state_offset, 1);
  EXPECT_EQ(t.graph->_lstm_state_dim, 2);
  std::vector<float> state = {1, 2, 3, 4}, out_state(4), weights(3), stop(2, -9), y(2);
  t.graph->_dropout_rate = 0.5f;
  ASSERT_TRUE(t.graph->tacotron_decode(state.data(), nullptr, out_state.data(), weights.data(),
                                       stop.data(), y.data()));
  // The four values grow by 1, 1.1, 1.2 and 1.3, a different step for each, so swapped or shifted
  // parts of the state would show.
  EXPECT_EQ(out_state, (std::vector<float>{2, 3.1f, 4.2f, 5.3f}));
  EXPECT_EQ(weights, (std::vector<float>{0, 2, 0.5f}));
  EXPECT_EQ(stop, (std::vector<float>{2, -9}));  // one stop value
  // The sum of the new state plus 2.5, which is also the sum of the weights 0 + 2 + 0.5.
  EXPECT_FLOAT_EQ(y[0], 2 + 3.1f + 4.2f + 5.3f + 2.5f);
  EXPECT_FLOAT_EQ(y[1], 3);
  // The caller's weights replace the decoder's own.
  const std::vector<float> given = {0.25f, 0.5f, 0.25f};
  // The buffers change places: the state the first step gave goes in, and the old input buffer
  // takes the next one. Its first value has gone from 1 to 2 to 3.
  ASSERT_TRUE(t.graph->tacotron_decode(out_state.data(), given.data(), state.data(), weights.data(),
                                       stop.data(), y.data()));
  EXPECT_EQ(weights, given);
  EXPECT_FLOAT_EQ(state[0], 3);
}

TEST(TacotronGraphTest, OtherDecoderKinds) {
  {
    TacoOptions s;
    s.decoder = "tacotron_decoder";
    Taco t(s);
    ASSERT_TRUE(t.ok);
    ASSERT_TRUE(t.encode(2));
    EXPECT_EQ(t.graph->_state_tensors.size(), 2u);
    std::vector<float> state = {5, 6}, out_state(2), stop(1, -9), y(2);
    ASSERT_TRUE(t.graph->tacotron_decode(state.data(), nullptr, out_state.data(), nullptr,
                                         stop.data(), y.data()));
    EXPECT_EQ(out_state, (std::vector<float>{6, 7}));
    // The buffer started at -9, so the 0 was written by the step and not left over.
    EXPECT_EQ(stop[0], 0.0f);
    // Two rows, no state_size attribute and again 4.
    EXPECT_EQ(t.graph->_state_dim, 2 + 0 + 4);
  }
  {
    TacoOptions s;
    s.decoder = "tacotron_decoder_v3_stream";
    s.fixed_length = true;
    Taco t(s);
    ASSERT_TRUE(t.ok);
    ASSERT_TRUE(t.encode(2));
    EXPECT_EQ(t.graph->_input2_view.rows(), 2);
    // Input 2 is three times x, and row 1, column 0 of x is 4, so 12 can only come from the third
    // scale.
    EXPECT_FLOAT_EQ(t.graph->_input2_view.row(1)[0], 3.0f * 4);
    std::vector<float> state(4), out_state(4), weights(2), stop(2), y(2);
    ASSERT_TRUE(t.graph->tacotron_decode(state.data(), nullptr, out_state.data(), weights.data(),
                                         stop.data(), y.data()));
    // This decoder gives two stop values where the plain stream one gave one, so the caller's
    // buffer needs room for both.
    EXPECT_EQ(stop, (std::vector<float>{1, -1}));
  }
}

}  // namespace
}  // namespace seqinfer_test
