// The language model's attention layer against the reference: three tokens
// at once, each seeing the stream up to itself, then one more after them;
// both layouts; two streams side by side in the language-model graph, each
// seeing only its own tokens; the refused models and calls.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kesto_instance.h"
#include "op_model.h"
#include "report_capture.h"
#include "seqinfer/graph/rnn_lm_graph.h"
#include "vectors.h"

namespace seqinfer_test {
namespace {

using zur_eredi::mobile::Graph;
using zur_eredi::mobile::RnnLmGraph;

// Numbering starts at 1 because input 0 of the operator is the fed x. Once layer_model has put x
// in front, case input i is m.inputs[i], and the tests below that replace a constant by position
// count on this.
std::vector<OpInput> weights(const NamedCase& c) {
  std::vector<OpInput> w;
  for (int i = 1; i <= c.i("inputs"); ++i)
    w.push_back(OpInput::Const("w" + std::to_string(i), c.ints("in" + std::to_string(i) + "_dims"),
                               c.f("in" + std::to_string(i))));
  return w;
}

// The order matters to RefusedModelsAndCalls, which replaces attributes by position: 0 is the
// version, 1 the number of heads, 2 the activation.
std::vector<AttrSpec> attrs(const NamedCase& c) {
  return {AttrSpec::Str("version", c.i("v1") ? "v1" : "v2"), AttrSpec::Int("num_heads", c.i("heads")),
          AttrSpec::Str("ff_act_type", c.i("gelu") ? "gelu" : "sigmoid")};
}

OpModel layer_model(const NamedCase& c) {
  OpModel m{"rnnlm_decoder", {OpInput::Fed("x")}};
  for (auto& w : weights(c)) m.inputs.push_back(std::move(w));
  m.attrs = attrs(c);
  return m;
}

// Rows `from` ... `from + n - 1` of a stream: its tokens' table rows.
std::vector<float> embedded(const NamedCase& c, const char* stream, int from, int n) {
  const std::vector<int32_t> tokens = c.ints(std::string("tokens_") + stream);
  const std::vector<float> table = c.f("table");
  const int32_t d = c.i("d");
  std::vector<float> x;
  // Looks each token up by copying its d floats from the table: with d 6, token 2 copies table[12]
  // to table[17]. The layer can then be fed without an embed operator.
  for (int t = from; t < from + n; ++t)
    x.insert(x.end(), table.begin() + tokens[t] * d, table.begin() + (tokens[t] + 1) * d);
  return x;
}

// v2_heads3's three heads leave two of the 8 attention units to no head:
// their context is zero.
TEST(RnnlmDecoderOpTest, TokensSeeTheirStreamUpToThemselves) {
  for (const char* name : {"v1_sigmoid", "v2_gelu", "v2_heads3"}) {
    const NamedCase c = layer_case("rnnlm_decoder", name);
    OpGraph g(layer_model(c));
    ASSERT_NE(g.graph, nullptr) << name;
    const int32_t d = c.i("d");
    const std::vector<float> y = c.f("y_a");
    // Driven outside the language-model graph, the operator has to be told how many tokens come
    // before its input. Zero starts a new stream.
    ASSERT_TRUE(g.graph->_operators[0]->set_cur_frames(0));
    ASSERT_TRUE(g.run({{embedded(c, "a", 0, 3), {3, d}}})) << name;
    expect_layer_near(g.y(), rows_of(y, d, 0, 3), std::string(name) + " three at once");
    // Three tokens are now in the stream. The fourth is fed alone and held to row 3 of the same
    // reference, so this run has to continue from what the first one left in the operator.
    ASSERT_TRUE(g.graph->_operators[0]->set_cur_frames(3));
    ASSERT_TRUE(g.run({{embedded(c, "a", 3, 1), {1, d}}})) << name;
    expect_layer_near(g.y(), rows_of(y, d, 3, 1), std::string(name) + " one more");
  }
}

// label [B, 1] -> embed -> rnnlm_decoder -> y, in the language-model graph.
struct LmModel {
  // Buffer numbers follow the order of the calls: 0 is the table, then the weights, then the three
  // empty ones. A v2 layer has 13 inputs including x, so 12 weights take 1 to 12, `kept` is 13,
  // and label, x and y get 13, 14 and 15.
  explicit LmModel(const NamedCase& c) {
    const int32_t d = c.i("d");
    ModelWriter w;
    const std::vector<OpInput> ws = weights(c);
    w.add_inline_buffer(float_bytes(c.f("table")));
    for (const auto& in : ws) w.add_inline_buffer(in.bytes);
    const int32_t kept = 1 + static_cast<int32_t>(ws.size());
    for (int i = 0; i < 3; ++i) w.add_empty_buffer();
    const int label = w.add_tensor("label", {1, 1}, 1, kept);
    const int table = w.add_tensor("table", {c.i("vocab"), d}, 1, 0);
    const int x = w.add_tensor("x", {1, d}, 1, kept + 1);
    const int y = w.add_tensor("y", {1, d}, 1, kept + 2);
    std::vector<int32_t> inputs = {x};
    // Weight i sits in buffer i + 1, after the table. Pushing in case order behind x gives the
    // operator the same input order as layer_model does.
    for (size_t i = 0; i < ws.size(); ++i)
      inputs.push_back(w.add_tensor(ws[i].name, ws[i].dims, 1, static_cast<int32_t>(i + 1)));
    w.add_operator("embed", "embed", {label, table}, {x});
    w.add_operator("layer", "rnnlm_decoder", inputs, {y}, 0, attrs(c));
    w.add_model_attribute(AttrSpec::Str("model_type", "rnnlm"));
    w.set_inputs({label});
    w.set_outputs({y});
    bytes = w.build();
    Loaded l = load_both(bytes);
    EXPECT_EQ(l.memory_rc, 0);
    model = std::move(l.from_memory);
    // Leaves `graph` null, which the test asserts on before its first step.
    if (!model) return;
    std::unique_ptr<Graph> g = std::make_unique<RnnLmGraph>();
    EXPECT_TRUE(RnnLmGraph::create_gru_lm_graph(*model, false, 0, g));
    graph.reset(static_cast<RnnLmGraph*>(g.release()));
  }
  // Kept after loading because the test opens the same bytes a second time through the function
  // interface.
  std::vector<uint8_t> bytes;
  ModelPtr model;
  std::unique_ptr<RnnLmGraph> graph;
};

TEST(RnnlmDecoderOpTest, TwoStreamsSideBySideKeepTheirOwnHistories) {
  const NamedCase c = layer_case("rnnlm_decoder", "v2_gelu");
  LmModel lm(c);
  ASSERT_NE(lm.graph, nullptr);
  // The same model through the function interface.
  KestoInstance api(lm.bytes);
  ASSERT_NE(api.handle, nullptr);
  const int32_t d = c.i("d");
  const int64_t n = lm.graph->history_size();
  // A history holds two caches of 512 rows, U floats to a row. A U of 6 would make it 6144 floats
  // per stream.
  EXPECT_EQ(n, 2 * 512 * c.i("U"));
  int32_t dim = 0;
  // Callers of the function interface size their history buffers by this number, so it must agree
  // with the graph's own.
  ASSERT_EQ(zur_eredi::kesto_rnnlm_get_state_dim(api.handle, &dim), zur_eredi::KESTO_SUCCESS);
  EXPECT_EQ(dim, n);
  const std::vector<int32_t> a = c.ints("tokens_a"), b = c.ints("tokens_b");
  const std::vector<float> ya = c.f("y_a"), yb = c.f("y_b");
  for (bool through_api : {false, true}) {
    const std::string how = through_api ? "kesto_rnnlm_inference " : "graph ";
    // Each pass begins with zero histories, and lm.graph and api.handle are separate, so the steps
    // of the first pass do not carry into the second.
    std::vector<std::vector<float>> history(2, std::vector<float>(n, 0.0f));
    for (int t = 0; t < 4; ++t) {
      // The new histories go to buffers of their own, so the inputs stay intact during the step.
      // The pointers are rebuilt in each round because the move below replaces the buffers behind
      // them.
      std::vector<std::vector<float>> next(2, std::vector<float>(n));
      const float* in[2] = {history[0].data(), history[1].data()};
      float* out[2] = {next[0].data(), next[1].data()};
      // Row 0 carries stream a and row 1 stream b. At step t both rows of y are compared with row
      // t of their own reference, so a history mixed up between rows would show.
      const int32_t labels[2] = {a[t], b[t]};
      std::vector<float> y(2 * d);
      if (through_api)
        ASSERT_EQ(zur_eredi::kesto_rnnlm_inference(api.handle, in, labels, out, y.data(), 2),
                  zur_eredi::KESTO_SUCCESS) << t;
      else
        ASSERT_TRUE(lm.graph->run(labels, in, out, y.data(), 2)) << t;
      expect_layer_near(rows_of(y, d, 0, 1), rows_of(ya, d, t, 1), how + "stream a " + std::to_string(t));
      expect_layer_near(rows_of(y, d, 1, 1), rows_of(yb, d, t, 1), how + "stream b " + std::to_string(t));
      history = std::move(next);
    }
  }
}

// The first norm reads d gains and offsets: longer ones are read for their
// first d values.
TEST(RnnlmDecoderOpTest, TheFirstNormReadsItsFirstGainsAndOffsets) {
  const NamedCase c = layer_case("rnnlm_decoder", "v1_sigmoid");
  OpModel m = layer_model(c);
  // Inputs 5 and 6 are the gains and offsets of the first norm. The result is held to the
  // unchanged y_a, so the added values must have no effect.
  for (int i : {5, 6}) m.inputs[i] = longer_const(c, i);
  OpGraph g(m);
  ASSERT_NE(g.graph, nullptr);
  const int32_t d = c.i("d");
  ASSERT_TRUE(g.graph->_operators[0]->set_cur_frames(0));
  ASSERT_TRUE(g.run({{embedded(c, "a", 0, 3), {3, d}}}));
  expect_layer_near(g.y(), rows_of(c.f("y_a"), d, 0, 3), "longer first norm");
}

TEST(RnnlmDecoderOpTest, RefusedModelsAndCalls) {
  const NamedCase c = layer_case("rnnlm_decoder", "v1_sigmoid");  // d 6, U 6, F 10
  // Each edit works on a fresh copy of an accepted model, so a refusal comes from that edit and
  // not from an earlier case.
  const auto with = [&](const std::function<void(OpModel&)>& edit) {
    OpModel m = layer_model(c);
    edit(m);
    return m;
  };
  // The dimensions and the number of values are given separately and have to agree, as in {8, 6}
  // with 48.
  const auto floats = [](std::vector<int32_t> d, size_t count) {
    return OpInput::Const("w", std::move(d), std::vector<float>(count, 0.1f));
  };
  // One change per case, with the condition expected in the report. Version v1 takes 15 inputs and
  // v2 takes 13, so changing either the version or the count alone is refused. The flat {36} has
  // as many values as a 6 by 6 matrix but a single dimension, and {8, 6} has 8 feed-forward rows
  // where F is 10.
  struct Case {
    const char* name;
    OpModel m;
    const char* report;
  } cases[] = {
      {"v3", with([](OpModel& m) { m.attrs[0] = AttrSpec::Str("version", "v3"); }),
       "_version == \"v1\" || _version == \"v2\""},
      {"v1 with 13 inputs", with([](OpModel& m) { m.inputs.resize(13); }), "input_num == 15"},
      {"v2 with 15 inputs", with([](OpModel& m) { m.attrs[0] = AttrSpec::Str("version", "v2"); }),
       "input_num == 13"},
      {"no heads", with([](OpModel& m) { m.attrs[1] = AttrSpec::Int("num_heads", 0); }),
       "_num_heads > 0"},
      {"relu", with([](OpModel& m) { m.attrs[2] = AttrSpec::Str("ff_act_type", "relu"); }),
       "ff_act_str == \"sigmoid\" || ff_act_str == \"gelu\""},
      {"self bias", with([&](OpModel& m) { m.inputs[2] = floats({17}, 17); }),
       "w_self->raw_width() == bias_self.size()"},
      {"a flat output projection", with([&](OpModel& m) { m.inputs[3] = floats({36}, 36); }),
       "w_linear->raw_width() == bias_linear.size()"},
      {"third norm", with([&](OpModel& m) { m.inputs[13] = floats({5}, 5); }),
       "scale2.size() == bias2.size()"},
      {"feed-forward rows", with([&](OpModel& m) { m.inputs[9] = floats({8, 6}, 48); }),
       "w_ff1 is [F, d]"},
  };
  for (const Case& k : cases) expect_fed_refused(k.m, {}, k.report);
  // A stream's 512 positions are all its caches hold.
  ReportCapture log;
  OpGraph g(layer_model(c));
  ASSERT_NE(g.graph, nullptr);
  // Three more tokens would need 510 + 3 = 513 positions. Starting from 509 would be the last
  // place where three still fit.
  ASSERT_TRUE(g.graph->_operators[0]->set_cur_frames(510));
  EXPECT_FALSE(g.run({{embedded(c, "a", 0, 3), {3, 6}}}));
  EXPECT_TRUE(log.contains("int64_t{_cur_frames} + a <= kCacheRows")) << log.all();
  // The position is still 510 and two rows end exactly at 512, so the caches have room. What is
  // refused is the width, 4 where the first norm has 6 gains.
  EXPECT_FALSE(g.run({{std::vector<float>(8, 0.1f), {2, 4}}}));
  EXPECT_TRUE(log.contains("x->size(1) == scale1.size()")) << log.all();
}

}  // namespace
}  // namespace seqinfer_test
