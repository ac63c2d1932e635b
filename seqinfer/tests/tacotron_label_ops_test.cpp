// The label operator decides plain or encoded labels by the first value's
// sign alone; the switch copies the input its selector names and refuses
// any other selector without touching its output; the label's mode drives a
// switch in one graph.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "model_writer.h"
#include "op_model.h"
#include "report_capture.h"

namespace seqinfer_test {
namespace {

// NaN differs from itself, so expected values that hold it go through expect_same_floats.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Output 0 takes the labels and output 1 the mode.
OpModel label_model() {
  OpModel m{"tacotron_label", {OpInput::Fed("x")}};
  m.outputs = 2;
  return m;
}

// The selector comes first, then the input copied for 0 and the input copied for 1.
OpModel switch_model() { return OpModel{"tacotron_switch", {OpInput::Fed("s"), OpInput::Fed("a"), OpInput::Fed("b")}}; }

// A NaN matches any NaN; other values are compared with ==, for which -0 and 0 are the same. A
// wrong size ends only this helper, before got is read past its end, and the calling test goes on.
void expect_same_floats(const std::vector<float>& got, const std::vector<float>& want, const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t k = 0; k < got.size(); ++k) {
    if (std::isnan(want[k]))
      EXPECT_TRUE(std::isnan(got[k])) << what << " " << k;
    else
      EXPECT_EQ(got[k], want[k]) << what << " " << k;
  }
}

// An encoded label v stands for -1 - v, so -1, -3, -2 give 0, 2, 1, and a later 4 gives -5. The
// cases fit one question, whether the first value is >= 0: -0 passes it and is plain, while NaN
// fails it and is encoded.
TEST(TacotronLabelOpTest, TheFirstSignDecidesForTheWholeColumn) {
  const struct {
    std::vector<float> x, y;
    float mode;
  } cases[] = {
      {{2, 0, 5}, {2, 0, 5}, 0},
      {{-1, -3, -2}, {0, 2, 1}, 1},
      {{-1, 4}, {0, -5}, 1},       // a later non-negative value is decoded too
      {{0, -4}, {0, -4}, 0},       // a later negative value passes
      {{-0.0f, -2}, {-0.0f, -2}, 0},
      {{kNaN, 1}, {kNaN, -2}, 1},  // no sign to read: encoded
      {{-7}, {6}, 1},
  };
  // One graph serves columns of 3, 2 and 1 values in turn, so the outputs must be resized on each
  // run.
  OpGraph g(label_model());
  ASSERT_NE(g.graph, nullptr);
  for (const auto& c : cases) {
    const int32_t n = static_cast<int32_t>(c.x.size());
    const std::string what = "first " + std::to_string(c.x[0]);
    ASSERT_TRUE(g.run({{c.x, {n, 1}}})) << what;
    EXPECT_EQ(g.dims(0), (std::vector<int32_t>{n, 1})) << what;
    expect_same_floats(g.y(0), c.y, what);
    // The mode is a single value however long the column is, the form in which a switch takes its
    // selector.
    EXPECT_EQ(g.dims(1), (std::vector<int32_t>{1, 1})) << what;
    EXPECT_EQ(g.y(1), std::vector<float>{c.mode}) << what;
  }
}

// A column of a further dimension of extent 1 is the same column; one of
// extent 0 holds no first label to read the mode from.
TEST(TacotronLabelOpTest, AColumnOfHigherRankIsTheSameColumn) {
  OpGraph g(label_model());
  ASSERT_NE(g.graph, nullptr);
  ASSERT_TRUE(g.run({{{-1, -3, -2}, {3, 1, 1}}}));
  EXPECT_EQ(g.dims(0), (std::vector<int32_t>{3, 1, 1}));
  EXPECT_EQ(g.y(0), (std::vector<float>{0, 2, 1}));
  EXPECT_EQ(g.y(1), std::vector<float>{1});
  ReportCapture log;
  // The shape is written straight into the input tensor so that the operator's own check meets it.
  // Dimension 1 is still 1, so only the check for an empty column can refuse it.
  g.graph->_tensors[0]->_shape = zur_eredi::mobile::Shape{1, 1, 0};
  EXPECT_FALSE(g.graph->run());
  EXPECT_TRUE(log.contains("x->size() >= 1 was not true.")) << log.all();
}

TEST(TacotronSwitchOpTest, TheSelectorTruncatedPicksAnInputOrFails) {
  // The two inputs differ in every value, so a copy of the wrong one cannot pass.
  const std::vector<float> a = {1, 2, 3, 4, 5, 6}, b = {-1, -2, -3, -4, -5, -6};
  OpGraph g(switch_model());
  ASSERT_NE(g.graph, nullptr);
  const auto run = [&](float s) { return g.run({{{s}, {1, 1}}, {a, {2, 3}}, {b, {2, 3}}}); };
  // Truncation goes towards zero: 0.99 and -0.5 both select input 0, and 1.7 selects input 1.
  // Rounding would send 0.99 to the wrong input.
  for (const auto& [s, want] : {std::pair{0.0f, a}, {0.99f, a}, {-0.5f, a}, {1.0f, b}, {1.7f, b}}) {
    ASSERT_TRUE(run(s)) << s;
    EXPECT_EQ(g.dims(), (std::vector<int32_t>{2, 3})) << s;
    EXPECT_EQ(g.y(), want) << s;
  }
  // NaN and ±1e10 have no 32-bit integer value, and C++ leaves such a conversion undefined, so
  // they need a refusal that does not hang on what a cast yields. The loop above ended with 1.7,
  // which is why the output still holds b.
  for (const float s : {2.0f, -1.0f, kNaN, 1e10f, -1e10f}) {
    ReportCapture log;
    EXPECT_FALSE(run(s)) << s;
    EXPECT_TRUE(log.contains("which == 0 || which == 1 was not true.")) << s << log.all();
    EXPECT_EQ(g.y(), b) << s;  // the last copy stays
  }
}

TEST(TacotronLabelOpTest, RefusedModelsAndInputs) {
  OpModel two_inputs = label_model();
  two_inputs.inputs.push_back(OpInput::Fed("z"));
  OpModel one_output = label_model();
  one_output.outputs = 1;
  OpModel activated = label_model();
  activated.activation = 1;
  OpModel byte_labels = label_model();
  byte_labels.output_type = 3;
  OpModel switch_two = switch_model();
  switch_two.inputs.pop_back();
  OpModel switch_two_out = switch_model();
  switch_two_out.outputs = 2;
  OpModel switch_activated = switch_model();
  switch_activated.activation = 2;
  const struct {
    // A reference, so the models are named locals that outlive the table.
    const OpModel& m;
    const char* report;
  } loads[] = {
      {two_inputs, "_inputs.size() == 1u"},
      {one_output, "_outputs.size() == 2u"},
      {activated, "_activation == KestoActivationType::NO_ACTIVATION_TYPE"},
      {byte_labels, "holds_floats({_inputs[0], _outputs[0], _outputs[1]})"},
      {switch_two, "_inputs.size() == 3u"},
      {switch_two_out, "_outputs.size() == 1u"},
      {switch_activated, "_activation == KestoActivationType::NO_ACTIVATION_TYPE"},
  };
  // These are refused for the model itself, so no input is fed.
  for (const auto& l : loads) expect_fed_refused(l.m, {}, l.report);
  // Two columns are refused, and so is a plain vector: it has no dimension 1 whose extent could be
  // 1.
  expect_fed_refused(label_model(), {{std::vector<float>(6, -1.0f), {3, 2}}}, "x->size(1) == 1 was not true.");
  expect_fed_refused(label_model(), {{std::vector<float>(3, -1.0f), {3}}}, "x->size(1) == 1 was not true.");
  const std::vector<float> six(6, 1.0f);
  // The shapes of a and b disagree here as well, yet the selector's report is the one expected, so
  // its check comes first.
  expect_fed_refused(switch_model(), {{{0, 0}, {1, 2}}, {six, {2, 3}}, {six, {3, 2}}}, "x0->size() == 1 was not true.");
  expect_fed_refused(switch_model(), {{{0}, {1, 1}}, {six, {2, 3}}, {six, {3, 2}}},
                     "x1->shape() == x2->shape() was not true.");
  // Both inputs hold six values, but an equal count is not enough: the shapes must agree in rank
  // too.
  expect_fed_refused(switch_model(), {{{0}, {1, 1}}, {six, {6}}, {six, {1, 6}}},
                     "x1->shape() == x2->shape() was not true.");
}

// labels -> mode -> switch(mode, plain, encoded): the graph takes the plain
// branch for plain labels and the other for encoded ones.
TEST(TacotronLabelOpTest, TheModeDrivesASwitch) {
  ModelWriter w;
  for (int i = 0; i < 5; ++i) w.add_empty_buffer();
  const int x = w.add_tensor("x", {1, 1}, 1, 0), labels = w.add_tensor("labels", {1, 1}, 1, 1);
  const int mode = w.add_tensor("mode", {1, 1}, 1, 2), other = w.add_tensor("other", {1, 1}, 1, 3);
  const int y = w.add_tensor("y", {1, 1}, 1, 4);
  // The label operator is added before the switch that reads its two outputs.
  w.add_operator("label", "tacotron_label", {x}, {labels, mode}, 0, {});
  w.add_operator("switch", "tacotron_switch", {mode, labels, other}, {y}, 0, {});
  w.set_inputs({x, other});
  w.set_outputs({y});
  Loaded l = load_both(w.build());
  ASSERT_EQ(l.memory_rc, 0);
  auto g = make_graph(*l.from_memory);
  ASSERT_NE(g, nullptr);
  const std::vector<float> flagged = {-10, -20, -30};
  // The encoded labels -2, -3, -4 would decode to 1, 2, 3, so getting the values of "other" proves
  // that the mode chose the second branch.
  for (const auto& [labels_in, want] :
       {std::pair{std::vector<float>{4, 5, 6}, std::vector<float>{4, 5, 6}}, {{-2, -3, -4}, flagged}}) {
    const char* names[] = {"x", "other"};
    const void* datas[] = {labels_in.data(), flagged.data()};
    // The dimensions of all inputs lie in one flat array, cut up by the ranks: the first two
    // belong to x and the last two to "other".
    const int32_t types[] = {1, 1}, ranks[] = {2, 2}, dims[] = {3, 1, 3, 1};
    ASSERT_TRUE(g->set_input_data(2, names, datas, types, ranks, dims) && g->run());
    EXPECT_EQ(tensor_values(*g, y), want) << labels_in[0];
  }
}

}  // namespace
}  // namespace seqinfer_test
