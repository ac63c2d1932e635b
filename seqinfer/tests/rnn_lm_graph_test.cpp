/*
 * Builds small language models in memory, runs them through RnnLmGraph and compares scores and
 * histories with stored references or with values that can be worked out by hand. A model goes
 * from ModelWriter through load_both to create_gru_lm_graph, and Beam then supplies one history
 * pointer per hypothesis to the run calls. The graph keeps its batch, height, frame count and
 * state tensors between calls, so tests that make several calls depend on their order. Refused
 * calls are recognised by the text ReportCapture collects. The last test puts a copying operator
 * in place of "gru_tf" to choose the state's shape and type itself.
 */
#include "seqinfer/graph/rnn_lm_graph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine_fixture.h"
#include "report_capture.h"
#include "seqinfer/core/operator.h"
#include "vectors.h"

namespace seqinfer_test {
namespace {

using zur_eredi::mobile::Graph;
using zur_eredi::mobile::RnnLmGraph;
using zur_eredi::mobile::Shape;

// Filled on the first call and shared afterwards. If no case is called "weights" it falls back to
// an empty NamedCase, so a missing case shows up later, when lm_model looks up its sizes and
// arrays.
const NamedCase& weights() {
  static const NamedCase w = [] {
    for (const auto& c : named_cases("rnn_lm"))
      if (c.name == "weights") return c;
    return NamedCase{};
  }();
  return w;
}

// label [B, 1] -> gru_tf -> g -> lstm_tf_combine -> y; histories (gru h,
// lstm h, lstm c).
std::vector<uint8_t> lm_model(int label_width = 1) {
  const NamedCase& c = weights();
  const int H1 = c.i("H1"), H2 = c.i("H2");
  ModelWriter w;
  // The order of this list fixes the buffer numbers used below: wx to b take 0 to 5, and the three
  // empty buffers, 6 to 8, are for label, g and y. Inserting a name shifts the rest.
  for (const char* k : {"wx", "wh", "bx", "bh", "w", "b"}) w.add_inline_buffer(float_bytes(c.f(k)));
  for (int i = 0; i < 3; ++i) w.add_empty_buffer();
  const int x = w.add_tensor("label", {1, label_width}, 1, 6);
  const int wx = w.add_tensor("wx", {1, 3 * H1}, 1, 0);
  const int wh = w.add_tensor("wh", {H1, 3 * H1}, 1, 1);
  const int bx = w.add_tensor("bx", {3 * H1}, 1, 2);
  const int bh = w.add_tensor("bh", {H1}, 1, 3);
  // The LSTM weight takes the GRU output and its own output side by side, hence H1 + H2 rows. With
  // H1 5 and H2 4 the tensor is 9 by 16.
  const int lw = w.add_tensor("w", {H1 + H2, 4 * H2}, 1, 4);
  const int lb = w.add_tensor("b", {4 * H2}, 1, 5);
  const int g = w.add_tensor("g", {1, H1}, 1, 7);
  const int y = w.add_tensor("y", {1, H2}, 1, 8);
  w.add_operator("gru", "gru_tf", {x, wx, wh, bx, bh}, {g});
  w.add_operator("lstm", "lstm_tf_combine", {g, lw, lb}, {y}, 0,
                 {AttrSpec::Float("zoneout_cell", static_cast<float>(c.d("zoneout_cell"))),
                  AttrSpec::Float("zoneout_outputs", static_cast<float>(c.d("zoneout_outputs")))});
  w.add_model_attribute(AttrSpec::Str("model_type", "rnnlm"));
  w.set_inputs({x});
  w.set_outputs({y});
  return w.build();
}

// Loads the model and builds its graph. The model is declared before the graph, so it is destroyed
// after it. When loading fails the constructor returns early with a null graph, which is why the
// tests assert on `graph` before using it.
struct Lm {
  explicit Lm(int label_width = 1) {
    Loaded l = load_both(lm_model(label_width));
    model = std::move(l.from_memory);
    if (!model) return;
    EXPECT_EQ(model->graph_type, 5);
    std::unique_ptr<Graph> g = std::make_unique<RnnLmGraph>();
    EXPECT_TRUE(RnnLmGraph::create_gru_lm_graph(*model, false, 0, g));
    // The factory works on a unique_ptr to the base class, so ownership is released and taken up
    // again under the derived type. A null pointer passes through the cast as null.
    graph.reset(static_cast<RnnLmGraph*>(g.release()));
  }
  ModelPtr model;
  std::unique_ptr<RnnLmGraph> graph;
};

// Per-hypothesis pointers into stacked rows.
struct Beam {
  // The input rows are copied first, so the pointers refer to this object's own storage and a
  // temporary may be passed as `hin`. Row j starts at j * n: with n 13 the second hypothesis
  // begins at float 13. Outputs start at -7, so a value the graph leaves unwritten stands out in
  // the comparison.
  Beam(const std::vector<float>& hin, int B, int n) : in(hin), out(B * n, -7) {
    for (int j = 0; j < B; ++j) {
      in_p.push_back(in.data() + j * n);
      out_p.push_back(out.data() + j * n);
    }
  }
  std::vector<float> in, out;
  std::vector<const float*> in_p;
  std::vector<float*> out_p;
};

// Case arrays are read as floats, while run takes int32 labels.
std::vector<int32_t> ints(const std::vector<float>& v) { return {v.begin(), v.end()}; }

TEST(RnnLmGraphTest, StackedBeamsMatchFloat64) {
  Lm lm;
  ASSERT_NE(lm.graph, nullptr);
  // One hypothesis's history is its states laid end to end: GRU h of 5, then LSTM h and c of 4
  // each, 13 floats in all.
  const int n = 5 + 2 * 4;
  EXPECT_EQ(lm.graph->history_size(), n);
  int calls = 0;
  for (const auto& c : named_cases("rnn_lm")) {
    if (c.name == "weights") continue;
    const int B = c.i("B");
    Beam beam(c.f("hin"), B, n);
    std::vector<float> y(B * 4, -7);
    const auto labels = ints(c.f("labels"));
    ASSERT_TRUE(lm.graph->run(labels.data(), beam.in_p.data(), beam.out_p.data(), y.data(), B))
        << c.name;
    expect_all_near(y, c.a.at("y"), c.name + " y ");
    expect_all_near(beam.out, c.a.at("hout"), c.name + " history ");
    // The same graph serves each case in turn with no clear_state between them, so batch, height
    // and the state's first dimension have to follow the B of the latest call.
    EXPECT_EQ(lm.graph->_last_batch, B);
    EXPECT_EQ(lm.graph->_lm_height, B);
    EXPECT_EQ(lm.graph->_state_tensors[0]->shape(), (Shape{B, 5}));
    ++calls;
  }
  // Guards against a loop that passes because it found nothing to run: five cases are expected
  // besides "weights".
  EXPECT_EQ(calls, 5);
  // A step adds one frame however many hypotheses it carries, so five runs leave 5, not the sum of
  // the beam sizes.
  EXPECT_EQ(lm.graph->_cur_frames, 5);
}

TEST(RnnLmGraphTest, PerHypothesisOutputsAndFailedStepsStayConsistent) {
  Lm lm;
  ASSERT_NE(lm.graph, nullptr);
  const int n = 13;
  const auto all = named_cases("rnn_lm");
  const NamedCase* beam2 = nullptr;
  for (const auto& c : all)
    if (c.name == "beam2") beam2 = &c;
  ASSERT_NE(beam2, nullptr);
  // A step that fails after its histories went in still leaves the tensors
  // and the beam count agreeing.
  {
    ReportCapture log;
    std::vector<float> h(3 * n, 0.5f);
    Beam beam(h, 3, n);
    float y[12];
    // The histories are valid and the labels are null, so the call gets as far as taking in three
    // histories before it fails. The next run, with a beam of 2, must recover from that state.
    EXPECT_FALSE(lm.graph->run(nullptr, beam.in_p.data(), beam.out_p.data(), y, 3));
    EXPECT_TRUE(log.contains("labels != nullptr was not true."));
    EXPECT_EQ(lm.graph->_last_batch, 3);
    EXPECT_EQ(lm.graph->_state_tensors[0]->size(0), 3);
  }
  Beam beam(beam2->f("hin"), 2, n);
  std::vector<float> y0(4, -7), y1(4, -7);
  // Passing an array of pointers picks the form of run that writes each hypothesis's scores to its
  // own buffer. The two buffers are joined below, since the reference is stacked.
  float* outs[] = {y0.data(), y1.data()};
  const auto labels = ints(beam2->f("labels"));
  ASSERT_TRUE(lm.graph->run(labels.data(), beam.in_p.data(), beam.out_p.data(), outs, 2));
  std::vector<float> both = y0;
  both.insert(both.end(), y1.begin(), y1.end());
  expect_all_near(both, beam2->a.at("y"), "split y ");
  expect_all_near(beam.out, beam2->a.at("hout"), "history ");
}

TEST(RnnLmGraphTest, HeightRunsOnlyOnAFreshGraph) {
  ReportCapture log;
  Lm lm;
  ASSERT_NE(lm.graph, nullptr);
  std::vector<float> h(13, 0.0f);
  Beam one(h, 1, 13);
  const int32_t labels[] = {1, 2, 3};
  std::vector<float> y(12);
  ASSERT_TRUE(lm.graph->run(labels, one.in_p.data(), one.out_p.data(), y.data(), 1));
  // Several labels for one history are accepted only while no frame has been run. The single step
  // above has moved _cur_frames to 1, so this call is refused until clear_state sets it back.
  EXPECT_FALSE(
      lm.graph->run_with_height(labels, one.in_p.data(), one.out_p.data(), y.data(), 1, 3));
  EXPECT_TRUE(log.contains("_cur_frames == 0 was not true."));
  lm.graph->clear_state();
  ASSERT_TRUE(lm.graph->run_with_height(labels, one.in_p.data(), one.out_p.data(), y.data(), 1, 3));
  // Here the height counts as frames: one call with a beam of 1 and a height of 3 advances by 3.
  EXPECT_EQ(lm.graph->_cur_frames, 3);
  // Three labels through one history equal three single steps.
  Lm single;
  Beam step(h, 1, 13);
  std::vector<float> ys(4);
  for (int t = 0; t < 3; ++t) {
    ASSERT_TRUE(single.graph->run(&labels[t], step.in_p.data(), step.out_p.data(), ys.data(), 1));
    // Feeds the new history into the next step. Both vectors have 13 floats, so the assignment
    // reuses the storage that in_p points to.
    step.in = step.out;
    // The three-label call stacks its scores by step, four to a row: step 2, score 1 is y[9].
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(ys[k], y[t * 4 + k], 1e-5) << t;
  }
  // Histories are compared exactly, whereas the scores above are allowed a difference of 1e-5.
  EXPECT_EQ(one.out, step.out);
}

TEST(RnnLmGraphTest, ClearStateAndSnapshotsAndMultiInputs) {
  ReportCapture log;
  Lm lm;
  ASSERT_NE(lm.graph, nullptr);
  // A beam of four with nonzero histories, so that clear_state has both a larger batch and old
  // values to remove.
  std::vector<float> h(4 * 13, 1.0f);
  Beam four(h, 4, 13);
  const int32_t labels[] = {1, 2, 3, 4};
  std::vector<float> y(16);
  ASSERT_TRUE(lm.graph->run(labels, four.in_p.data(), four.out_p.data(), y.data(), 4));
  EXPECT_FALSE(lm.graph->store_state());
  EXPECT_TRUE(log.reported_by("rnn_lm_graph", "GruLm not support store_state")) << log.all();
  EXPECT_FALSE(lm.graph->load_state());
  EXPECT_TRUE(log.reported_by("rnn_lm_graph", "GruLm not support load_state")) << log.all();
  lm.graph->clear_state();
  EXPECT_EQ(lm.graph->_last_batch, 1);
  for (const auto& s : lm.graph->_state_tensors) {
    EXPECT_EQ(s->size(0), 1);
    for (int64_t k = 0; k < s->size(); ++k) EXPECT_EQ(s->data<float>()[k], 0.0f);
  }
  // run_multi: the input count is checked after the histories went in.
  Beam two(std::vector<float>(26, 0.0f), 2, 13);
  const int32_t ranks[] = {2, 2};
  // The dimensions of the inputs lie one after another, and `ranks` tells where each ends: {2, 1}
  // for the first input and {2, 1} for the second.
  const int32_t dims[] = {2, 1, 2, 1};
  const int32_t* inputs[] = {labels, labels};
  float* outs[] = {y.data()};
  EXPECT_FALSE(
      lm.graph->run_multi(2, ranks, dims, inputs, two.in_p.data(), two.out_p.data(), 1, outs, 2));
  EXPECT_TRUE(log.contains("(int)_model->inputs.size() == input_num was not true."));
  // The beam count was 1 after clear_state. Reading 2 here shows that the refused call had already
  // taken in its two histories.
  EXPECT_EQ(lm.graph->_last_batch, 2);
  ASSERT_TRUE(
      lm.graph->run_multi(1, ranks, dims, inputs, two.in_p.data(), two.out_p.data(), 1, outs, 2));
  EXPECT_EQ(lm.graph->_lm_height, 2);
  EXPECT_FALSE(
      lm.graph->run_multi(1, ranks, dims, inputs, two.in_p.data(), two.out_p.data(), 2, outs, 2));
  EXPECT_TRUE(log.contains("(int)_model->outputs.size() == output_num was not true."));
  // A failed output copy fails the call.
  float* missing[] = {nullptr};
  EXPECT_FALSE(lm.graph->run_multi(1, ranks, dims, inputs, two.in_p.data(), two.out_p.data(), 1,
                                   missing, 2));
}

TEST(RnnLmGraphTest, LabelInputMustBeOneWide) {
  ReportCapture log;
  // A label two wide still gives a graph; the width is checked when a step runs.
  Lm lm(2);
  ASSERT_NE(lm.graph, nullptr);
  Beam one(std::vector<float>(13, 0.0f), 1, 13);
  const int32_t labels[] = {1};
  float y[4];
  EXPECT_FALSE(lm.graph->run(labels, one.in_p.data(), one.out_p.data(), y, 1));
  EXPECT_TRUE(log.contains("in->size(1) == 1 was not true."));
}

// Stands in for a recurrent layer: registers one state of the shape and
// type the test sets, and copies its input through.
Shape g_state_shape;
zur_eredi::mobile::KestoDataType g_state_type = zur_eredi::mobile::KestoDataType::FLOAT32;

class OneStateOp : public zur_eredi::mobile::Operator {
 public:
  // The globals are read when the operator is initialised, so a test must set them before it
  // creates the graph. Changing them later does not touch a state already registered.
  bool inner_init() override { return add_state(g_state_shape, false, g_state_type); }
  bool resize() override {
    _outputs[0]->_shape = _inputs[0]->_shape;
    // Buffers are sized in bytes, four for each float.
    return _outputs[0]->_buffer->resize(4 * _inputs[0]->size());
  }
  bool run() override {
    std::copy(_inputs[0]->data<float>(), _inputs[0]->data<float>() + _inputs[0]->size(),
              _outputs[0]->data<float>());
    return true;
  }
};
zur_eredi::mobile::Operator* make_one_state(const zur_eredi::mobile::OperatorConfig&) {
  return new OneStateOp;
}

// Returns null when creation is refused, so a test can check for refusal. The graph must not
// outlive `model`.
std::unique_ptr<RnnLmGraph> one_state_graph(const ModelPtr& model) {
  std::unique_ptr<Graph> g = std::make_unique<RnnLmGraph>();
  if (!RnnLmGraph::create_gru_lm_graph(*model, false, 0, g)) return nullptr;
  return std::unique_ptr<RnnLmGraph>(static_cast<RnnLmGraph*>(g.release()));
}

TEST(RnnLmGraphTest, StatesAndLabelsOfAnyRankRun) {
  zur_eredi::mobile::ScopedOperatorFactory factory("gru_tf", make_one_state);
  ModelWriter w;
  w.add_empty_buffer();
  w.add_empty_buffer();
  // A label input of three dimensions, its second being the one label.
  const int x = w.add_tensor("label", {1, 1, 1}, 1, 0);
  const int y = w.add_tensor("y", {1, 1}, 1, 1);
  w.add_operator("s", "gru_tf", {x}, {y});
  w.add_model_attribute(AttrSpec::Str("model_type", "rnnlm"));
  w.set_inputs({x});
  w.set_outputs({y});
  Loaded l = load_both(w.build());
  ASSERT_NE(l.from_memory, nullptr);
  // A state of three dimensions: one row of two values a hypothesis.
  g_state_shape = Shape{1, 2, 3};
  g_state_type = zur_eredi::mobile::KestoDataType::FLOAT32;
  auto lm = one_state_graph(l.from_memory);
  ASSERT_NE(lm, nullptr);
  Beam two({1, 2, 3, 4}, 2, 2);
  const int32_t labels[] = {7, 9};
  float scores[2] = {-1, -1};
  ASSERT_TRUE(lm->run(labels, two.in_p.data(), two.out_p.data(), scores, 2));
  // The operator only copies its input, so the scores are the labels as the graph stored them:
  // integers 7 and 9 turned into floats.
  EXPECT_EQ(scores[0], 7.0f);
  EXPECT_EQ(scores[1], 9.0f);
  // Two hypotheses by the second dimension of the registered {1, 2, 3}; the trailing 3 does not
  // count towards a history's width.
  EXPECT_EQ(lm->_state_tensors[0]->_shape, (Shape{2, 2}));
  // OneStateOp leaves its state alone, so the histories that went in come out unchanged, row by
  // row.
  EXPECT_EQ(two.out, (std::vector<float>{1, 2, 3, 4}));
  // Histories are copied as floats: a state of bytes is refused.
  ReportCapture log;
  // Set before the graph is created, because the refusal happens during creation and not at the
  // first run.
  g_state_type = zur_eredi::mobile::KestoDataType::INT8;
  EXPECT_EQ(one_state_graph(l.from_memory), nullptr);
  EXPECT_TRUE(log.contains("state is float32 was not true.")) << log.all();
  // The variable outlives this test, so its default is put back for whatever runs next.
  g_state_type = zur_eredi::mobile::KestoDataType::FLOAT32;
}

}  // namespace
}  // namespace seqinfer_test
