/*
 * Takes graphs through creation, setting inputs by name, running, and clearing, storing and
 * loading recurrent states. A small model is written in memory, loaded and made into a graph;
 * operators defined here are then attached where a test needs a state or a failure on demand. The
 * tests also read and change the graph's tensors, shapes and counters directly, which reaches
 * situations the model alone would not give. Refusals show as a false or null result, mostly
 * together with a report, and the capture of reports is set up before the call that fails.
 */
#include "seqinfer/graph/graph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "report_capture.h"

namespace {

using namespace zur_eredi::mobile;
using namespace seqinfer_test;

// x -> relu -> h -> tanh -> y, all on activation buffers.
ModelWriter two_step_model(std::vector<AttrSpec> model_attrs = {}) {
  // Tensor ids follow the order of adding, so x, h and y are 0, 1 and 2. The tests rely on these
  // numbers, both to read tensors and to add further operators on y.
  ModelWriter w;
  const int x = w.add_tensor("x", {1, 4}, 1, 0);
  const int h = w.add_tensor("h", {1, 4}, 1, 1);
  const int y = w.add_tensor("y", {1, 4}, 1, 2);
  for (int i = 0; i < 3; ++i) w.add_empty_buffer();
  w.add_operator("first", "activation", {x}, {h}, 0, {AttrSpec::Str("type", "relu")});
  w.add_operator("second", "activation", {h}, {y}, 0, {AttrSpec::Str("type", "tanh")});
  w.set_inputs({x});
  w.set_outputs({y});
  for (auto& a : model_attrs) w.add_model_attribute(a);
  return w;
}

// Both ways of loading must succeed, though only the model loaded from memory is handed on. The
// checks are EXPECT because gtest's ASSERT macros return without a value and cannot be used in a
// function that returns one.
ModelPtr load(const ModelWriter& w) {
  Loaded l = load_both(w.build());
  EXPECT_EQ(l.file_rc, 0);
  EXPECT_EQ(l.memory_rc, 0);
  return std::move(l.from_memory);
}

// Registers states the way recurrent operators do, from its inner_init.
class StateOp : public Operator {
 public:
  StateOp(Shape shape, KestoDataType type, bool fill) : shape_(shape), type_(type), fill_(fill) {}
  // The state is registered during init, so it is in the graph as soon as attach returns. The fill
  // flag decides the first values: the model's init_state if true, 0 if false.
  bool inner_init() override { return add_state(shape_, fill_, type_); }
  bool resize() override { return true; }
  bool run() override {
    ++runs;
    return true;
  }
  int runs = 0;

 private:
  Shape shape_;
  KestoDataType type_;
  bool fill_;
};

// Returns a preset result and counts its calls, which shows how far a run got through the operator
// list.
class ScriptedOp : public Operator {
 public:
  explicit ScriptedOp(bool ok) : ok_(ok) {}
  bool resize() override { return true; }
  bool run() override {
    ++runs;
    return ok_;
  }
  int runs = 0;

 private:
  bool ok_;
};

// Initialises an operator against the graph and appends it, so it runs after those already there.
// The graph takes ownership; the returned pointer stays valid while the operator is in the list,
// since moving the unique_ptr does not move the object. A failed init marks the test as failed,
// but the operator is still appended.
template <typename Op, typename... Args>
Op* attach(Graph* g, Args&&... args) {
  auto op = std::make_unique<Op>(std::forward<Args>(args)...);
  OperatorConfig config;
  config.name = "test";
  EXPECT_TRUE(op->init(g, config));
  Op* raw = op.get();
  g->_operators.push_back(std::move(op));
  return raw;
}

TEST(GraphTest, RunsOperatorsInModelOrder) {
  ModelPtr m = load(two_step_model());
  auto g = make_graph(*m);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->_rnn_batch, 1);
  EXPECT_EQ(g->_operators.size(), 2u);
  ASSERT_TRUE(run_with(g.get(), "x", {-1, 0.5f, 2, -3}, {1, 4}));
  auto y = tensor_values(*g, 2);
  // Relu turns -1 into 0 and tanh keeps 0, so this value is compared exactly.
  EXPECT_EQ(y[0], 0.0f);
  EXPECT_NEAR(y[1], std::tanh(0.5f), 1e-6f);
  EXPECT_NEAR(y[2], std::tanh(2.0f), 1e-6f);
  EXPECT_EQ(g->_run_count, 1u);
  // A stream call with an input tensor of another shape.
  std::vector<float> big = {1, 2, 3, 4, 5, 6, 7, 8};
  // The 32 is the size in bytes of eight floats. The model declares {1, 4}, so the run has to
  // resize h and y to the two rows it is given.
  Tensor in(std::make_shared<Buffer>(big.data(), 32), Shape{2, 4}, KestoDataType::FLOAT32);
  ASSERT_TRUE(g->run(KestoStreamPos::START, {&in}));
  EXPECT_EQ(g->_stream_pos, KestoStreamPos::START);
  EXPECT_EQ(g->_stream_run_count, 1u);
  EXPECT_EQ(g->_tensors[2]->size(), 8);
  EXPECT_NEAR(tensor_values(*g, 2)[7], std::tanh(8.0f), 1e-6f);
}

TEST(GraphTest, CreationChecksModelAttributesAndOperators) {
  ReportCapture log;
  ModelPtr zero_batch = load(two_step_model({AttrSpec::Int("batch", 0)}));
  EXPECT_EQ(make_graph(*zero_batch), nullptr);
  EXPECT_TRUE(log.contains("get rnn_batch error"));

  ModelWriter w = two_step_model();
  // Three alphas do not fit the 8 bits, so init fails. Two reports are expected: the cause, and
  // the name of the operator it stopped.
  w.add_operator("third", "activation", {2}, {2}, 0,
                 {AttrSpec::Int("in_quant_bit", 8), AttrSpec::Floats("in_quant_alpha", {1, 2, 3})});
  ModelPtr bad_quant = load(w);
  EXPECT_EQ(make_graph(*bad_quant), nullptr);
  EXPECT_TRUE(log.contains("in_quant_alpha size 3 not match in_quant_bit 8"));
  EXPECT_TRUE(log.contains("op third init failed"));

  ModelWriter u = two_step_model();
  u.add_operator("later", "no_such_op", {2}, {2});
  ModelPtr unbuilt = load(u);
  EXPECT_EQ(make_graph(*unbuilt), nullptr);
  EXPECT_TRUE(log.contains("can't find op no_such_op"));
  EXPECT_TRUE(log.contains("create operator failed"));
}

TEST(GraphTest, RepeatedTensorNameMapsToTheFirst) {
  ModelWriter w = two_step_model();
  // This second x becomes tensor 3. The name must still lead to tensor 0, the one the first
  // operator reads, or fed data would never reach it.
  w.add_tensor("x", {1, 4}, 1, 0);
  ModelPtr m = load(w);
  auto g = make_graph(*m);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->_tensor_ids.at("x"), 0);
}

TEST(GraphTest, SetInputDataChecksRanksDimsAndNames) {
  ModelPtr m = load(two_step_model());
  auto g = make_graph(*m);
  ASSERT_NE(g, nullptr);
  ReportCapture log;
  std::vector<float> x(4, 1.0f);
  // The six extents multiply to 4, the number of values given, so the rank alone is at fault.
  EXPECT_FALSE(run_with(g.get(), "x", x, {1, 1, 1, 1, 1, 4}));
  EXPECT_TRUE(log.contains("valid input_shape dim"));
  EXPECT_FALSE(run_with(g.get(), "x", x, {0, 4}));
  EXPECT_TRUE(log.contains("valid input_shape_data"));
  // An unknown name is refused without a report, so the number of reports is compared before and
  // after.
  const size_t before = log.reports().size();
  EXPECT_FALSE(run_with(g.get(), "nope", x, {1, 4}));
  EXPECT_EQ(log.reports().size(), before);
  EXPECT_EQ(g->_run_count, 0u);
}

TEST(GraphTest, InputsPastTheModelsAreSetByName) {
  ModelPtr m = load(two_step_model());
  auto g = make_graph(*m);
  ASSERT_NE(g, nullptr);
  const std::vector<float> x = {-1, 2, -3, 4}, h = {5, 6};
  const char* names[] = {"x", "h"};
  const void* datas[] = {x.data(), h.data()};
  // The shapes lie end to end in dims and are cut apart by ranks: two extents each, {1, 4} for x
  // and {1, 2} for h.
  const int32_t types[] = {0, 0}, ranks[] = {2, 2}, dims[] = {1, 4, 1, 2};
  ASSERT_TRUE(g->set_input_data(2, names, datas, types, ranks, dims));
  // Beyond the model's inputs there is no context: the shape is the caller's.
  EXPECT_EQ(g->_tensors[1]->_shape, (Shape{1, 2}));
  EXPECT_EQ(g->_tensors[1]->data<const float>()[1], 6.0f);
  EXPECT_EQ(g->_tensors[0]->data<const float>()[3], 4.0f);
  // A name given twice keeps the later shape, and the earlier block no
  // longer fits it; with the model's context rows as well.
  m->input_configs[0].context = 3;
  auto c = make_graph(*m);
  ASSERT_NE(c, nullptr);
  ReportCapture log;
  const std::vector<float> big(16, 1.0f);
  const char* twice[] = {"x", "x"};
  const void* blocks[] = {big.data(), x.data()};
  // The first x is {4, 4} and the second {1, 4}. Once the later shape has been set, the first
  // block's shape no longer equals the tensor's, and the call is refused.
  const int32_t twice_dims[] = {4, 4, 1, 4};
  EXPECT_FALSE(c->set_input_data(2, twice, blocks, types, ranks, twice_dims));
  EXPECT_TRUE(log.contains("shape == tensor->_shape was not true.")) << log.all();
}

TEST(GraphTest, ContextFramesEnlargeTheInputButOnlyTheCallersRowsAreCopied) {
  ModelPtr m = load(two_step_model());
  // With a context of 5 the two rows fed below become six. Of the 18 values the first 6 are the
  // caller's and the other 12 must be 0.
  m->input_configs[0].context = 5;
  auto g = make_graph(*m);
  ASSERT_NE(g, nullptr);
  std::vector<float> x(2 * 3);
  for (int i = 0; i < 6; ++i) x[i] = static_cast<float>(i + 1);
  ASSERT_TRUE(run_with(g.get(), "x", x, {2, 3}));
  const Tensor& in = *g->_tensors[0];
  EXPECT_EQ(in.size(0), 6);
  EXPECT_EQ(in.size(1), 3);
  const float* d = in.data<const float>();
  for (int i = 0; i < 6; ++i) EXPECT_EQ(d[i], x[i]);
  for (int i = 6; i < 18; ++i) EXPECT_EQ(d[i], 0.0f) << i;
  ReportCapture log;
  EXPECT_FALSE(run_with(g.get(), "x", std::vector<float>(8), {2, 2, 2}));
  EXPECT_TRUE(log.contains("input_dim == 2"));
}

TEST(GraphTest, StatesClearStoreLoadAndGoOutAndBackIn) {
  ModelPtr m = load(two_step_model({AttrSpec::Int("init_state", 2)}));
  auto g = make_graph(*m);
  ASSERT_NE(g, nullptr);
  // Loading before anything was stored fails, while storing a graph without states succeeds and
  // does not hinder a later store with three.
  EXPECT_FALSE(g->load_state());
  EXPECT_TRUE(g->store_state());
  attach<StateOp>(g.get(), Shape{2, 3}, KestoDataType::FLOAT32, true);
  attach<StateOp>(g.get(), Shape{4}, KestoDataType::FLOAT32, false);
  // A state with no elements is allowed and adds nothing to the total, which stays 6 + 4 = 10
  // values.
  attach<StateOp>(g.get(), Shape{0, 3}, KestoDataType::FLOAT32, true);
  ASSERT_EQ(g->_state_tensors.size(), 3u);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(g->_state_tensors[0]->data<float>()[i], 2.0f);
  EXPECT_EQ(g->_state_tensors[1]->data<float>()[3], 0.0f);

  std::vector<float> block(10);
  for (int i = 0; i < 10; ++i) block[i] = static_cast<float>(i) * 0.5f;
  // The block holds the states in the order they were registered, so the second starts at index 6,
  // with the value 6 * 0.5 = 3.
  ASSERT_TRUE(g->load_state_from_extern(block.data(), 10));
  EXPECT_EQ(g->_state_tensors[1]->data<float>()[0], 3.0f);
  ASSERT_TRUE(g->store_state());
  g->clear_state();
  // Clearing sets init_state in this state too, although it was registered without fill and began
  // at 0.
  EXPECT_EQ(g->_state_tensors[1]->data<float>()[0], 2.0f);
  ASSERT_TRUE(g->load_state());
  std::vector<float> out(10, -1.0f);
  ASSERT_TRUE(g->store_state_to_extern(out.data(), 10));
  EXPECT_EQ(out, block);

  ReportCapture log;
  std::vector<float> untouched(10, -1.0f);
  // The count is checked before anything is written, so a block of the wrong size keeps its -1
  // values.
  EXPECT_FALSE(g->store_state_to_extern(untouched.data(), 9));
  EXPECT_TRUE(log.contains("state_dim not match size of states"));
  for (float v : untouched) EXPECT_EQ(v, -1.0f);
  EXPECT_FALSE(g->load_state_from_extern(block.data(), 11));
}

TEST(GraphTest, ReportsNameTheGraphSourceAndItsLines) {
  ModelPtr m = load(two_step_model());
  auto g = make_graph(*m);
  ASSERT_NE(g, nullptr);
  attach<StateOp>(g.get(), Shape{2, 3}, KestoDataType::FLOAT32, false);
  ModelPtr zero_batch = load(two_step_model({AttrSpec::Int("batch", 0)}));
  ModelWriter u = two_step_model();
  u.add_operator("later", "no_such_op", {2}, {2});
  ModelPtr unbuilt = load(u);
  ModelWriter q = two_step_model();
  q.add_operator("third", "activation", {2}, {2}, 0,
                 {AttrSpec::Int("in_quant_bit", 8), AttrSpec::Floats("in_quant_alpha", {1, 2, 3})});
  ModelPtr bad_quant = load(q);
  ModelPtr context = load(two_step_model());
  context->input_configs[0].context = 5;
  auto gc = make_graph(*context);
  ASSERT_NE(gc, nullptr);
  std::vector<float> x(8, 1.0f), block(6);
  // The number after "graph:" is part of the expected text, so a report that gives another one
  // fails here. The calls capture by reference and run while the graphs, models and vectors above
  // are still alive. The attached state has six values, which makes 5 and 7 wrong counts on either
  // side.
  const struct {
    const char* name;
    std::function<void()> call;
    const char* text;
  } cases[] = {
      {"rank",
       [&] {
         run_with(g.get(), "x", x, {1, 1, 1, 1, 1, 4});
       },
       "graph:28valid input_shape dim\n"},
      {"dimension",
       [&] {
         run_with(g.get(), "x", x, {0, 4});
       },
       "graph:31valid input_shape_data\n"},
      {"context rank",
       [&] {
         run_with(gc.get(), "x", x, {2, 2, 2});
       },
       "graph:38input_dim == 2 was not true.\n"},
      {"batch", [&] { make_graph(*zero_batch); }, "graph:150get rnn_batch error\n"},
      {"operator", [&] { make_graph(*unbuilt); }, "graph:234create operator failed\n"},
      {"init", [&] { make_graph(*bad_quant); }, "graph:239op third init failed\n"},
      {"store out", [&] { g->store_state_to_extern(block.data(), 5); },
       "graph:360state_dim not match size of states\n"},
      {"load in", [&] { g->load_state_from_extern(block.data(), 7); },
       "graph:374state_dim not match size of states\n"},
  };
  for (const auto& c : cases) {
    // A new capture for each case keeps an earlier report from satisfying a later check.
    ReportCapture log;
    c.call();
    EXPECT_TRUE(log.contains(std::string("[FATAL] kesto_score ") + c.text))
        << c.name << ": " << log.all();
  }
}

TEST(GraphTest, SnapshotLoadsIntoAStateOfTheSameCount) {
  ModelPtr m = load(two_step_model());
  auto g = make_graph(*m);
  ASSERT_NE(g, nullptr);
  attach<StateOp>(g.get(), Shape{6}, KestoDataType::FLOAT32, false);
  attach<StateOp>(g.get(), Shape{2}, KestoDataType::FLOAT32, false);
  Tensor& s = *g->_state_tensors[0];
  Tensor& t = *g->_state_tensors[1];
  for (int i = 0; i < 6; ++i) s.data<float>()[i] = static_cast<float>(i);
  t.data<float>()[0] = 7.0f;
  ASSERT_TRUE(g->store_state());
  // One row of six, and two rows of three: six values either way.
  for (const Shape& shape : {Shape{1, 6}, Shape{2, 3}}) {
    s._shape = shape;
    // The values are wiped first, so that finding 0 to 5 again proves the load wrote them.
    std::fill(s.data<float>(), s.data<float>() + 6, 0.0f);
    ASSERT_TRUE(g->load_state());
    for (int i = 0; i < 6; ++i) EXPECT_EQ(s.data<float>()[i], static_cast<float>(i));
  }
  // A state of another count ends the load; the states before it are back.
  s.data<float>()[0] = -1.0f;
  // The snapshot holds two values for t, which now has room for one. States load in order, so s
  // has its 0 back before the load stops at t: a failed load can leave the graph partly restored.
  t._shape = Shape{1};
  EXPECT_FALSE(g->load_state());
  EXPECT_EQ(s.data<float>()[0], 0.0f);
  t._shape = Shape{2};

  // A later snapshot takes each stored count of values from a state's start:
  // a state grown past it is stored, one shrunk below it is not.
  ASSERT_TRUE(s._buffer->resize(4 * 8));
  s._shape = Shape{8};
  for (int i = 0; i < 8; ++i) s.data<float>()[i] = static_cast<float>(10 + i);
  ASSERT_TRUE(g->store_state());
  const float* stored = g->_stored_states[0]->data<const float>();
  EXPECT_EQ(std::vector<float>(stored, stored + 6), (std::vector<float>{10, 11, 12, 13, 14, 15}));
  // Five values are fewer than the six the snapshot takes. The shape of t was put back above, so s
  // alone causes the refusal.
  s._shape = Shape{5};
  EXPECT_FALSE(g->store_state());
}

TEST(GraphTest, ClearStateUsesEachStatesElementSize) {
  ModelPtr m = load(two_step_model());
  auto g = make_graph(*m);
  ASSERT_NE(g, nullptr);
  attach<StateOp>(g.get(), Shape{3}, KestoDataType::INT8, false);
  attach<StateOp>(g.get(), Shape{2}, KestoDataType::COMPLEX64, false);
  // Three INT8 elements take 3 bytes and two COMPLEX64 elements 2 * 8 = 16, which are read below
  // as four floats. The pattern leaves no byte at 0, so a clear that covers too few bytes shows
  // up.
  std::memset(g->_state_tensors[0]->ptr(), 0x7f, 3);
  std::memset(g->_state_tensors[1]->ptr(), 0x7f, 16);
  g->clear_state();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(g->_state_tensors[0]->data<int8_t>()[i], 0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(g->_state_tensors[1]->data<float>()[i], 0.0f);
  ASSERT_TRUE(g->store_state());
  EXPECT_EQ(g->_stored_states[1]->_buffer->size(), 16u);
  EXPECT_EQ(g->_stored_states[0]->_dtype, KestoDataType::INT8);
  ASSERT_TRUE(g->load_state());
  ReportCapture log;
  // The block is null, so the refusal has to come before any write to it.
  EXPECT_FALSE(g->store_state_to_extern(nullptr, 7));
}

TEST(GraphTest, AFailingOperatorStopsTheRun) {
  ModelPtr m = load(two_step_model());
  auto g = make_graph(*m);
  ASSERT_NE(g, nullptr);
  // The model's own operators go first, so the run consists of the three scripted ones.
  g->_operators.clear();
  auto* first = attach<ScriptedOp>(g.get(), true);
  auto* second = attach<ScriptedOp>(g.get(), false);
  auto* third = attach<ScriptedOp>(g.get(), true);
  ASSERT_TRUE(run_with(g.get(), "x", {1, 2, 3, 4}, {1, 4}) == false);
  EXPECT_EQ(first->runs, 1);
  EXPECT_EQ(second->runs, 1);
  EXPECT_EQ(third->runs, 0);
  // A run that stops at a failing operator is not counted.
  EXPECT_EQ(g->_run_count, 0u);
}

TEST(GraphTest, FreedTemporaryMemoryIsNotReadByTheNextRun) {
  ModelPtr m = load(two_step_model());
  auto g = make_graph(*m);
  ASSERT_NE(g, nullptr);
  ASSERT_TRUE(run_with(g.get(), "x", {1, 2, 3, 4}, {1, 4}));
  uint64_t used = 0;
  g->get_memory_usage(&used);
  // Three tensors of four floats take 16 bytes each, 48 in all.
  EXPECT_EQ(used, 3u * 16u);
  g->free_temporary_memory();
  g->get_memory_usage(&used);
  EXPECT_EQ(used, 0u);
  ReportCapture log;
  // Without new input this run would need the x that was just freed, so it must be refused.
  // Setting x again below makes the graph usable once more.
  EXPECT_FALSE(g->run());
  EXPECT_TRUE(log.contains("input x is not set"));
  EXPECT_EQ(g->_run_count, 1u);
  ASSERT_TRUE(run_with(g.get(), "x", {1, 2, 3, 4}, {1, 4}));
  EXPECT_EQ(g->_run_count, 2u);
}

}  // namespace
