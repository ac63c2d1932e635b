#include "seqinfer/graph/rpc_graph.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "engine_fixture.h"
#include "report_capture.h"
#include "stand_in_decoders.h"

namespace seqinfer_test {
namespace {

using zur_eredi::mobile::Graph;
using zur_eredi::mobile::kesto_update_state;
using zur_eredi::mobile::make_matrix;
using zur_eredi::mobile::Model;
using zur_eredi::mobile::RpcGraph;

// The tests fill this by position, so the order of the fields matters: {3, 6, 0} means a beam of
// 3, 6 steps and no blocks. An empty max_beam leaves the attribute out of the model.
struct OcrOptions {
  std::optional<int32_t> max_beam = 3;
  int32_t max_step = 6;
  int32_t num_blocks = 1;
  bool split = false;
  int32_t state_width = 2;
};

// x [T, 2] -> scale -> e (the model's output) -> ocr_decoder -> scores (, split)
std::vector<uint8_t> ocr_model(const OcrOptions& s) {
  ModelWriter w;
  w.add_empty_buffer();
  w.add_empty_buffer();
  w.add_empty_buffer();
  w.add_empty_buffer();
  const int x = w.add_tensor("x", {1, 2}, 1, 0);
  const int e = w.add_tensor("e", {1, 2}, 1, 1);
  const int scores = w.add_tensor("scores", {1, 3}, 1, 2);
  const int split = w.add_tensor("split", {1, 1}, 1, 3);
  // The encoder only doubles its input, which keeps the expected values easy to follow: x {1, 2}
  // gives e {2, 4}.
  w.add_operator("enc", "scale", {x}, {e}, 0, {AttrSpec::Float("scalar", 2.0f)});
  std::vector<AttrSpec> attrs = {AttrSpec::Int("num_blocks", s.num_blocks),
                                 AttrSpec::Int("state_width", s.state_width)};
  // The split tensor is declared either way. Without this attribute a step that asks for two
  // outputs is refused, as RefusedStepsChangeNothing checks.
  if (s.split) attrs.push_back(AttrSpec::Int("is_split_line", 1));
  w.add_operator("dec", "ocr_decoder", {e}, {scores, split}, 0, attrs);
  if (s.max_beam) w.add_model_attribute(AttrSpec::Int("ocr_max_beam_size", *s.max_beam));
  w.add_model_attribute(AttrSpec::Int("ocr_max_step", s.max_step));
  w.set_inputs({x});
  // The model's own output is e. Scores and split come out through decode, not through the encoder
  // run.
  w.set_outputs({e});
  return w.build();
}

struct OcrGraph {
  explicit OcrGraph(const OcrOptions& s) {
    register_stand_in_decoders();
    Loaded l = load_both(ocr_model(s));
    EXPECT_EQ(l.memory_rc, 0);
    model = std::move(l.from_memory);
    if (!model) return;
    EXPECT_EQ(model->graph_type, 6);
    std::unique_ptr<Graph> g = std::make_unique<RpcGraph>();
    ok = RpcGraph::create_rpc_graph(*model, false, 0, g);
    // A refused creation must leave the pointer null, so the flag and the pointer have to tell the
    // same story.
    EXPECT_EQ(ok, g != nullptr);
    graph.reset(static_cast<RpcGraph*>(g.release()));
  }
  bool encode(const std::vector<float>& x) {
    // The flat vector is read as rows of two: four floats make an input of {2, 2}.
    return run_with(graph.get(), "x", x, {static_cast<int32_t>(x.size() / 2), 2});
  }
  // One step; refs are the previous step's out refs picked by `parents`.
  bool step(const std::vector<int32_t>& labels, const std::vector<int32_t>& parents,
            int outputs = 1) {
    const int32_t b = static_cast<int32_t>(labels.size());
    std::vector<void*> in(b, nullptr);
    // The references are picked before `refs` is cleared for the new step. With empty `parents`
    // they stay null, which the first step accepts and later steps refuse.
    for (size_t i = 0; i < parents.size(); ++i) in[i] = refs[parents[i]];
    refs.assign(b, nullptr);
    // Three scores for each hypothesis, preset to -1 to mark values the step did not write.
    scores.assign(b * 3, -1);
    split.assign(b, -1);
    float* outs[] = {scores.data(), split.data()};
    return graph->decode(labels.data(), in.data(), refs.data(), outputs, outs, b);
  }
  // Returns a copy, so a snapshot taken before a step keeps its values while the decoder changes
  // the tensor.
  std::vector<float> state(int k) const {
    const auto& t = *graph->_decoder->_states[k];
    return std::vector<float>(t.data<const float>(), t.data<const float>() + t.size());
  }

  ModelPtr model;
  std::unique_ptr<RpcGraph> graph;
  bool ok = false;
  std::vector<void*> refs;
  std::vector<float> scores, split;
};

// The engine builds `ocr_decoder`; these tests drive the graph with the
// stand-in, whose scores follow from labels and states alone.
class RpcGraphTest : public ::testing::Test {
 private:
  // A member of the fixture, so it is in place before the test body builds a graph and stays until
  // the graphs in that body are gone.
  ScopedStandIn stand_in_{"ocr_decoder"};
};

TEST_F(RpcGraphTest, CreationChecksLimitsAndBlocks) {
  struct Case {
    const char* name;
    OcrOptions opts;
    const char* report;  // null: created
  };
  // In the expected reports the number after "rpc_graph:" runs straight into the message, so
  // "rpc_graph:290 <" is 29 followed by "0 <".
  const Case cases[] = {
      {"no max beam", {std::nullopt}, "rpc_graph:290 < max_beam_size < 50"},
      {"max beam 0", {0}, "rpc_graph:290 < max_beam_size < 50"},
      {"max beam 79", {79}, nullptr},
      {"max beam 80", {80}, "rpc_graph:290 < max_beam_size < 50"},
      {"no blocks", {3, 6, 0}, "rpc_graph:69num_blocks must > 0"},
      {"negative blocks", {3, 6, -2}, "num_blocks must > 0"},
  };
  for (const Case& c : cases) {
    ReportCapture log;
    OcrGraph g(c.opts);
    EXPECT_EQ(g.ok, c.report == nullptr) << c.name;
    if (c.report) {
      EXPECT_TRUE(log.contains(c.report)) << c.name << ": " << log.all();
      // The limits are reported under their own message and not as an operator that could not be
      // created.
      EXPECT_FALSE(log.contains("create operator failed")) << c.name;
    } else {
      EXPECT_EQ(g.graph->_max_beam_size, *c.opts.max_beam) << c.name;
      // One block gives one key cache and two decoder states.
      EXPECT_EQ(g.graph->_key_caches.size(), 1u) << c.name;
      EXPECT_EQ(g.graph->_decoder->_states.size(), 2u) << c.name;
    }
  }
}

TEST_F(RpcGraphTest, UpdateStateMovesHistoryBlocks) {
  // Two history rows of three blocks of width 2, a third row that stays.
  std::vector<float> s = {0, 1, 10, 11, 20, 21,  //
                          2, 3, 12, 13, 22, 23,  //
                          4, 5, 14, 15, 24, 25};
  // Blocks cannot simply be copied within a row: with parents {1, 1, 0}, slot 0 is overwritten by
  // old block 1 before slot 2 asks for old block 0. The scratch matrix has the size of the states.
  std::vector<float> scratch(s.size());
  const int32_t parents[] = {1, 1, 0};
  // The last three arguments are the beam, the blocks in a row and the history rows to rearrange.
  // The result is the width of a block, 6 / 3 = 2. Row 0 goes from {0, 1, 10, 11, 20, 21} to {10,
  // 11, 10, 11, 0, 1}.
  EXPECT_EQ(kesto_update_state(make_matrix(s.data(), 3, 6), make_matrix(scratch.data(), 3, 6),
                               parents, 3, 3, 2),
            2);
  EXPECT_EQ(s, (std::vector<float>{10, 11, 10, 11, 0, 1,  //
                                   12, 13, 12, 13, 2, 3,  //
                                   4, 5, 14, 15, 24, 25}));
  // Fewer hypotheses than blocks: the blocks keep the width of one state,
  // and the blocks past the beam stay.
  std::vector<float> t = {0, 1, 10, 11, 20, 21, 30, 31};
  std::vector<float> scratch2(t.size());
  const int32_t two[] = {1, 0};
  // The width comes from the four blocks in the row, 8 / 4 = 2, and not from the beam of two,
  // which would give 4.
  EXPECT_EQ(kesto_update_state(make_matrix(t.data(), 1, 8), make_matrix(scratch2.data(), 1, 8), two,
                               2, 4, 1),
            2);
  EXPECT_EQ(t, (std::vector<float>{10, 11, 0, 1, 20, 21, 30, 31}));
}

// Every history row of both states has its blocks rearranged to (old 1, old
// 1, old 0); the new row is the decoder's, from the rearranged row before.
void expect_rearranged(int32_t max_beam) {
  ReportCapture log;
  OcrOptions opts;
  opts.max_beam = max_beam;
  OcrGraph g(opts);
  ASSERT_TRUE(g.ok) << log.all();
  ASSERT_TRUE(g.encode({1, 2, 3, 4}));
  ASSERT_TRUE(g.step({0, 0, 0}, {}));
  // The first step's references name slots 0, 1, 2.
  for (int j = 0; j < 3; ++j) EXPECT_EQ(*static_cast<int32_t*>(g.refs[j]), j);
  // Each hypothesis continues itself, so this step adds a second history row without moving a
  // block.
  ASSERT_TRUE(g.step({1, 2, 3}, {0, 1, 2}));
  const int32_t w = 2, cols = max_beam * w;
  // Taken before the step under test, since that step rearranges the same tensors in place.
  std::vector<std::vector<float>> before = {g.state(0), g.state(1)};
  ASSERT_TRUE(g.step({4, 5, 6}, {1, 1, 0})) << log.all();
  EXPECT_EQ(g.graph->_step, 3);
  const int parents[] = {1, 1, 0};
  const int labels[] = {4, 5, 6};
  for (int k = 0; k < 2; ++k) {
    const std::vector<float> after = g.state(k);
    for (int r = 0; r < 2; ++r)
      for (int j = 0; j < max_beam; ++j)
        for (int e = 0; e < w; ++e) {
          // Slots of the beam take their parent's block and slots past it keep their own: slot 2
          // reads block 0, while with a maximum of 5, slot 3 reads block 3.
          const int src = j < 3 ? parents[j] : j;
          EXPECT_EQ(after[r * cols + j * w + e], before[k][r * cols + src * w + e])
              << "state " << k << " row " << r << " block " << j;
        }
    for (int j = 0; j < 3; ++j)
      for (int e = 0; e < w; ++e) {
        // The third step writes row 2 from row 1, after the rearrangement. Slot 2 has parent 0, so
        // its second float builds on before[k][cols + 1].
        const float want =
            ocr_stand_in_value(before[k][cols + parents[j] * w + e], labels[j], k, e, 0);
        EXPECT_FLOAT_EQ(after[2 * cols + j * w + e], want);
      }
  }
}

TEST_F(RpcGraphTest, ParentsRearrangeEveryHistoryRow) {
  expect_rearranged(3);
  // Three hypotheses in rows of five blocks, which leaves two blocks that must stay as they were.
  expect_rearranged(5);
}

TEST_F(RpcGraphTest, ScoresFollowLabelsAndStates) {
  OcrOptions opts;
  opts.split = true;
  OcrGraph g(opts);
  ASSERT_TRUE(g.ok);
  ASSERT_TRUE(g.encode({1, 2}));  // e = {2, 4}: each block's cache sums to 6
  g.graph->_tag = 1;
  ASSERT_TRUE(g.step({2, 0}, {}, 2));
  for (int j = 0; j < 2; ++j) {
    const int label = j == 0 ? 2 : 0;
    float sum = 0;
    // A score is the sum over both states and their two floats, plus the index l. A wrong state
    // value for one hypothesis therefore shifts its three scores alike.
    for (int k = 0; k < 2; ++k)
      for (int e = 0; e < 2; ++e) sum += ocr_stand_in_value(6, label, k, e, 1);
    for (int l = 0; l < 3; ++l) EXPECT_FLOAT_EQ(g.scores[j * 3 + l], sum + l) << j;
    EXPECT_FLOAT_EQ(g.split[j], static_cast<float>(label));
  }
}

TEST_F(RpcGraphTest, RefusedStepsChangeNothing) {
  struct Case {
    const char* name;
    std::vector<int32_t> labels;
    std::vector<int32_t> parents;
    int outputs;
    const char* report;
  };
  const Case cases[] = {
      {"beam above max",
       {0, 0, 0, 0},
       {0, 1, 0, 1},
       1,
       "rpc_graph:109beam_size must <= max_beam_size 4 vs 3"},
      {"no hypothesis", {}, {}, 1, "beam >= 1 was not true."},
      {"three outputs", {0, 0}, {0, 1}, 3, "rpc_graph:111output_num == 1 || output_num == 2"},
      {"split without split output",
       {0, 0},
       {0, 1},
       2,
       "rpc_graph:146copy_from_tensor(output[1], _output_split, _output_split->_shape) was not "
       "true."},
  };
  for (const Case& c : cases) {
    ReportCapture log;
    // A fresh graph with one good step for each case, so a step count of 1 afterwards means the
    // refused call added nothing.
    OcrGraph g(OcrOptions{});
    ASSERT_TRUE(g.encode({1, 2}));
    ASSERT_TRUE(g.step({0, 0}, {}));
    const auto before = g.state(0);
    EXPECT_FALSE(g.step(c.labels, c.parents, c.outputs)) << c.name;
    EXPECT_TRUE(log.contains(c.report)) << c.name << ": " << log.all();
    // The case with two outputs is refused while the split output is copied, so it is not held to
    // an unchanged step and state.
    if (c.outputs != 2) {
      EXPECT_EQ(g.graph->_step, 1) << c.name;
      EXPECT_EQ(g.state(0), before) << c.name;
    }
  }
}

TEST_F(RpcGraphTest, ReferencesMustNameABlockOfTheStateRows) {
  ReportCapture log;
  OcrGraph g(OcrOptions{});
  ASSERT_TRUE(g.encode({1, 2}));
  ASSERT_TRUE(g.step({0, 0}, {}));
  const auto before = g.state(0);
  void* out[2];
  float scores[6];
  float* outs[] = {scores};
  const int32_t labels[] = {0, 0};
  // Rows hold three blocks: a reference past them, or before them, is refused.
  int32_t past = 3, negative = -1;
  for (int32_t* bad : {&past, &negative}) {
    // decode is called directly because step can only pass on references the graph handed out. A
    // reference is read as a pointer to an int32 block number, so a local variable can serve as
    // one.
    void* in[] = {g.refs[0], bad};
    EXPECT_FALSE(g.graph->decode(labels, in, out, 1, outs, 2));
    EXPECT_TRUE(
        log.contains("_prev_beams[i] >= 0 && _prev_beams[i] < _max_beam_size was not true."));
    // A null reference is accepted at the first step, when there is no history to continue, but
    // not here.
    void* missing[] = {g.refs[0], nullptr};
    EXPECT_FALSE(g.graph->decode(labels, missing, out, 1, outs, 2));
    EXPECT_TRUE(log.contains("in_refs[i] != nullptr was not true."));
  }
  EXPECT_EQ(g.graph->_step, 1);
  EXPECT_EQ(g.state(0), before);
  // Block 2 belongs to no hypothesis of the last step, but it is in the row:
  // the second hypothesis continues it.
  int32_t unused_block = 2;
  void* in[] = {g.refs[0], &unused_block};
  ASSERT_TRUE(g.graph->decode(labels, in, out, 1, outs, 2)) << log.all();
  EXPECT_EQ(g.graph->_step, 2);
  const auto after = g.state(0);
  // Slot 0 keeps block 0, slot 1 takes old block 2, which is floats 4 and 5, and block 2 lies past
  // the beam of two and stays.
  EXPECT_EQ(std::vector<float>(after.begin(), after.begin() + 6),
            (std::vector<float>{before[0], before[1], before[4], before[5], before[4], before[5]}));
}

TEST_F(RpcGraphTest, StateRowsWiderThanTheirBlocksAreReorderedByBlock) {
  OcrGraph g(OcrOptions{});
  ASSERT_TRUE(g.encode({1, 2}));
  ASSERT_TRUE(g.step({0, 0}, {}));
  // Rows of 7 floats hold three blocks of 2 and one float past them.
  for (auto* s : g.graph->_decoder->_states) {
    // Six rows for the six steps, seven floats each. The buffer is sized in bytes, so it grows to
    // 4 * 6 * 7 = 168.
    s->_shape = zur_eredi::mobile::Shape{6, 7};
    ASSERT_TRUE(s->_buffer->resize(4 * 6 * 7));
    // Only the first row is filled, as one step has been taken and that is the row the next step
    // rearranges.
    for (int i = 0; i < 7; ++i) s->data<float>()[i] = static_cast<float>(i);
  }
  int32_t two = 2, one = 1;
  void* in[] = {&two, &one};
  void* out[2];
  float scores[6];
  float* outs[] = {scores};
  const int32_t labels[] = {0, 0};
  ASSERT_TRUE(g.graph->decode(labels, in, out, 1, outs, 2));
  const auto row = g.state(0);
  // Parents {2, 1}: slot 0 takes old block 2, {4, 5}, and slot 1 keeps {2, 3}. Block 2 is past the
  // beam, and the seventh float, 6, belongs to no block, so both stay.
  EXPECT_EQ(std::vector<float>(row.begin(), row.begin() + 7),
            (std::vector<float>{4, 5, 2, 3, 4, 5, 6}));
}

TEST_F(RpcGraphTest, MaxStepEndsTheInputAndClearStateStartsAgain) {
  ReportCapture log;
  OcrOptions opts;
  opts.max_step = 2;
  OcrGraph g(opts);
  ASSERT_TRUE(g.encode({1, 2}));
  // The counter runs on across graphs and tests, so only its growth from here is compared.
  const int fills = ocr_stand_in_cache_fills();
  ASSERT_TRUE(g.step({0}, {}));
  ASSERT_TRUE(g.step({1}, {0}));
  // Two steps but one fill: the caches are computed at an input's first step and reused after it.
  EXPECT_EQ(ocr_stand_in_cache_fills(), fills + 1);
  // With max_step 2, steps 0 and 1 are allowed. The third call finds the count at 2 and is
  // refused.
  EXPECT_FALSE(g.step({1}, {0}));
  EXPECT_TRUE(log.contains("step must < max_step 2 vs 2")) << log.all();
  g.graph->clear_state();
  EXPECT_EQ(g.graph->_step, 0);
  for (float v : g.state(0)) EXPECT_EQ(v, 0.0f);
  // A new input: the caches follow the new encoder output.
  ASSERT_TRUE(g.encode({5, 5}));
  ASSERT_TRUE(g.step({0}, {}));
  EXPECT_EQ(ocr_stand_in_cache_fills(), fills + 2);
  // The first float of the new encoder output, 5 * 2 = 10. Caches kept from the earlier input
  // would still hold that input's values.
  EXPECT_FLOAT_EQ(g.graph->_key_caches[0]->data<float>()[0], 10.0f);
}

}  // namespace
}  // namespace seqinfer_test
