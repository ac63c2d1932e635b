// The position encoding in one-operator models: the three variants against
// float64, positions from the current frame count, unit durations, and
// every refusal.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "op_model.h"
#include "report_capture.h"
#include "vectors.h"

namespace {

using namespace seqinfer_test;
using A = AttrSpec;

OpModel normed(const std::string& type, const NamedCase& c, bool layer_norm = true) {
  const int D = c.i("D");
  OpModel m{"pos_encoding",
            {OpInput::Fed("x"), OpInput::Const("s", {D}, c.f("s")), OpInput::Const("b", {D}, c.f("b"))},
            {A::Str("encoding_type", type), A::Int("has_layer_norm", layer_norm)}};
  return m;
}

TEST(PosEncodingOpTest, VariantsMatchReference) {
  const auto all = named_cases("pos_encoding");
  ASSERT_EQ(all.size(), 4u);
  for (const auto& c : all) {
    const int R = c.i("R"), D = c.i("D");
    if (c.i("variant") == 0) {
      OpGraph g({"pos_encoding", {OpInput::Fed("x")},
                 {A::Int("out_dim", D), A::Int("col_mode", c.i("col_mode"))}});
      ASSERT_TRUE(g.run({{std::vector<float>(R, 0.0f), {R, 1}}})) << c.name;
      EXPECT_EQ(g.dims(), (std::vector<int32_t>{R, D}));
      expect_all_near(g.y(), c.a.at("y"), c.name);
    } else {
      // has_layer_norm does not switch off scorelib's normalisation.
      OpGraph g(normed(c.i("variant") == 1 ? "scorelib" : "tf", c, c.i("variant") == 2));
      ASSERT_NE(g.graph, nullptr) << c.name;
      if (c.i("variant") == 1) ASSERT_TRUE(g.graph->_operators[0]->set_cur_frames(c.i("cur")));
      ASSERT_TRUE(g.run({{c.f("x"), {R, D}}})) << c.name;
      expect_all_near(g.y(), c.a.at("y"), c.name);
    }
  }
  // Column-parity row 0 is 0 1 0 1.
  OpGraph g({"pos_encoding", {OpInput::Fed("x")}, {A::Int("out_dim", 4)}});
  ASSERT_TRUE(g.run({{{0, 0}, {2, 1}}}));
  const auto y = g.y();
  EXPECT_EQ(std::vector<float>(y.begin(), y.begin() + 4), (std::vector<float>{0, 1, 0, 1}));
}

// The layer norms read a scale and a shift for each feature, from their
// start: longer ones give the same rows.
TEST(PosEncodingOpTest, LongerScaleAndShiftKeepTheRows) {
  for (const auto& c : named_cases("pos_encoding")) {
    if (c.i("variant") == 0) continue;
    const int R = c.i("R"), D = c.i("D");
    OpModel m = normed(c.i("variant") == 1 ? "scorelib" : "tf", c, c.i("variant") == 2);
    std::vector<float> s = c.f("s"), b = c.f("b");
    s.push_back(7.0f);
    b.push_back(-7.0f);
    m.inputs[1] = OpInput::Const("s", {D + 1}, s);
    m.inputs[2] = OpInput::Const("b", {D + 1}, b);
    ReportCapture log;
    OpGraph g(m);
    ASSERT_NE(g.graph, nullptr) << c.name << log.all();
    if (c.i("variant") == 1) ASSERT_TRUE(g.graph->_operators[0]->set_cur_frames(c.i("cur")));
    ASSERT_TRUE(g.run({{c.f("x"), {R, D}}})) << c.name << log.all();
    expect_all_near(g.y(), c.a.at("y"), c.name);
  }
}

// Durations 2.4, 0.4, 1.6 give 2, 0 and 2 frames: 0.5 1 0.5 1 in the new
// column; a learned table gives row c + r.
TEST(PosEncodingOpTest, DurationsAndLearnedTable) {
  OpModel v1{"pos_encoding", {OpInput::Fed("x"), OpInput::Fed("d")},
             {A::Str("encoding_type", "version1"), A::Int("has_layer_norm", 0),
              A::Int("version1_duration_times", 1), A::Int("version1_duration_dim", 1)}};
  OpGraph g(v1);
  ASSERT_TRUE(g.run({{{1, 2, 3, 4, 5, 6, 7, 8}, {4, 2}}, {{9, 2.4f, 9, 0.4f, 9, 1.6f}, {3, 2}}}));
  EXPECT_EQ(g.dims(), (std::vector<int32_t>{4, 3}));
  EXPECT_EQ(g.y(), (std::vector<float>{1, 2, 0.5f, 3, 4, 1, 5, 6, 0.5f, 7, 8, 1}));
  {
    ReportCapture log;
    EXPECT_FALSE(g.run({{std::vector<float>(10, 1), {5, 2}}, {{9, 2.4f, 9, 0.4f, 9, 1.6f}, {3, 2}}}));
    EXPECT_TRUE(log.contains("total_length == x->size(0) was not true."));
    EXPECT_FALSE(g.run({{std::vector<float>(2, 1), {1, 2}}, {{9, 2.0f, 9, -1.0f}, {2, 2}}}));
    EXPECT_TRUE(log.contains("frames >= 0 && frames <= static_cast<float>(INT32_MAX) was not true."));
  }
  // Table row v holds v in every column; scale 1 and shift 0 leave the
  // normalised x + row.
  std::vector<float> table;
  for (int v = 0; v < 4; ++v)
    for (int c = 0; c < 2; ++c) table.push_back(static_cast<float>(v * (c + 1)));
  OpModel learned{"pos_encoding",
                  {OpInput::Fed("x"), OpInput::Const("s", {2}, {1, 1}), OpInput::Const("b", {2}, {0, 0}),
                   OpInput::Const("w", {4, 2}, table)}};
  OpGraph t(learned);
  ASSERT_TRUE(t.graph->_operators[0]->set_cur_frames(2));
  ASSERT_TRUE(t.run({{{0, 0, 0, 0}, {2, 2}}}));
  // Rows (2, 4) and (3, 6) normalise to (−1, 1).
  const auto y = t.y();
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(y[k], k % 2 ? 1.0 : -1.0, 1e-5) << k;
  ReportCapture log;
  ASSERT_TRUE(t.graph->_operators[0]->set_cur_frames(3));
  EXPECT_FALSE(t.run({{{0, 0, 0, 0}, {2, 2}}}));
  EXPECT_TRUE(log.contains("kesto_embedding(make_matrix<const float>(positions, rows, 1), _inputs[3], p) was not true."));
}

// The durations are read by their chosen column whatever their rank, and x
// by its first two extents: of three dimensions with a last of 1 they give
// the matrices' result. Durations of one dimension have no column; the
// output was sized before they are refused.
TEST(PosEncodingOpTest, DurationsOfAnyRankAreReadByTheirColumn) {
  const OpModel v1{"pos_encoding",
                   {OpInput::Fed("x"), OpInput::Fed("d")},
                   {A::Str("encoding_type", "version1"), A::Int("has_layer_norm", 0),
                    A::Int("version1_duration_times", 1), A::Int("version1_duration_dim", 1)}};
  const std::vector<float> x = {1, 2, 3, 4, 5, 6, 7, 8}, d = {9, 2.4f, 9, 0.4f, 9, 1.6f};
  const std::vector<float> want = {1, 2, 0.5f, 3, 4, 1, 5, 6, 0.5f, 7, 8, 1};
  const struct {
    std::vector<int32_t> x_dims, d_dims;
  } shapes[] = {{{4, 2}, {3, 2, 1}}, {{4, 2, 1}, {3, 2}}, {{4, 2, 1}, {3, 2, 1}}};
  for (const auto& s : shapes) {
    OpGraph g(v1);
    ASSERT_NE(g.graph, nullptr);
    ReportCapture log;
    ASSERT_TRUE(g.run({{x, s.x_dims}, {d, s.d_dims}})) << log.all();
    EXPECT_EQ(g.dims(), (std::vector<int32_t>{4, 3}));
    EXPECT_EQ(g.y(), want);
  }
  OpGraph g(v1);
  ASSERT_NE(g.graph, nullptr);
  ReportCapture log;
  EXPECT_FALSE(g.run({{x, {4, 2}}, {d, {6}}}));
  EXPECT_TRUE(log.contains(
      "_version1_duration_dim >= 0 && _version1_duration_dim < _inputs[1]->size(1) was not true."))
      << log.all();
  EXPECT_EQ(g.dims(), (std::vector<int32_t>{4, 3}));
}

// Each form reads as floats only what it uses: the one-input code only x's
// shape, so x may be of any kind; the learned table goes to the look-up,
// which takes an INT8 table with either scale layout; an input past the
// table is not read.
TEST(PosEncodingOpTest, OnlyWhatAFormReadsIsTakenAsFloats) {
  OpModel bytes_x{"pos_encoding", {OpInput::Fed("x")}, {A::Int("out_dim", 4)}};
  bytes_x.inputs[0].data_type = 3;
  OpGraph code(bytes_x);
  ASSERT_NE(code.graph, nullptr);
  ASSERT_TRUE(code.run({{{0, 0}, {2, 1}}}));
  const auto y = code.y();
  ASSERT_EQ(y.size(), 8u);
  EXPECT_EQ(std::vector<float>(y.begin(), y.begin() + 4), (std::vector<float>{0, 1, 0, 1}));

  const auto learned = [](const OpInput& w) {
    return OpModel{"pos_encoding",
                   {OpInput::Fed("x"), OpInput::Const("s", {4}, {1, 1, 1, 1}),
                    OpInput::Const("b", {4}, {0, 0, 0, 0}), w}};
  };
  const auto rows_of_table = [&](const OpModel& m) {
    ReportCapture log;
    OpGraph g(m);
    EXPECT_NE(g.graph, nullptr) << log.all();
    if (!g.graph) return std::vector<float>{};
    EXPECT_TRUE(g.graph->_operators[0]->set_cur_frames(1));
    EXPECT_TRUE(g.run({{{0.5f, -0.5f, 0.25f, 0.75f, 0, 0.1f, -0.2f, 0.3f}, {2, 4}}})) << log.all();
    return g.y();
  };
  for (const bool per_row : {true, false}) {
    const Int8Table table = int8_table("w", 4, 4, per_row);
    const std::vector<float> want = rows_of_table(learned(table.floats));
    ASSERT_EQ(want.size(), 8u);
    expect_layer_near(rows_of_table(learned(table.bytes)), want,
                      per_row ? "row scales" : "column scales");
    OpModel fifth = learned(table.floats);
    OpInput unread = OpInput::Unset("unread", {3});
    unread.data_type = 3;
    fifth.inputs.push_back(unread);
    EXPECT_EQ(rows_of_table(fifth), want);
  }
}

// In a language model the rows are one block of steps per hypothesis: each
// block starts at the current frame count, as the rows of a single block do.
TEST(PosEncodingOpTest, LanguageModelRowsRestartForEveryHypothesis) {
  const OpModel plain{"pos_encoding",
                      {OpInput::Fed("x"), OpInput::Const("s", {2}, {1, 1}),
                       OpInput::Const("b", {2}, {0, 0})}};
  OpModel lm = plain;
  lm.model_attrs = {A::Str("model_type", "rnnlm")};
  OpGraph one(plain), two(lm);
  ASSERT_NE(one.graph, nullptr);
  ASSERT_NE(two.graph, nullptr);
  for (OpGraph* g : {&one, &two}) ASSERT_TRUE(g->graph->_operators[0]->set_cur_frames(5));
  two.graph->_lm_height = 2;
  ASSERT_TRUE(one.run({{std::vector<float>(6, 0.0f), {3, 2}}}));
  ASSERT_TRUE(two.run({{std::vector<float>(12, 0.0f), {6, 2}}}));
  const auto block = one.y();
  const auto y = two.y();
  ASSERT_EQ(y.size(), 12u);
  EXPECT_EQ(std::vector<float>(y.begin(), y.begin() + 6), block);
  EXPECT_EQ(std::vector<float>(y.begin() + 6, y.end()), block);
}

TEST(PosEncodingOpTest, RefusedModelsAndInputs) {
  const auto c = named_cases("pos_encoding").at(3);  // tf, D 6
  const OpModel one{"pos_encoding", {OpInput::Fed("x")}};
  auto one_with = [&](std::vector<AttrSpec> a) {
    OpModel m = one;
    m.attrs = std::move(a);
    return m;
  };
  OpModel two = {"pos_encoding", {OpInput::Fed("x"), OpInput::Fed("y")}};
  OpModel table_wide = normed("scorelib", c);
  table_wide.inputs.push_back(OpInput::Const("w", {2, 5}, std::vector<float>(10, 0)));
  // A table as wide as the scale, but wider than x: its rows would be written
  // past the code of x's width; with a fifth input its width is not checked
  // against the scale at all.
  OpModel table_past_x = normed("scorelib", c);
  table_past_x.inputs.push_back(OpInput::Const("w", {4, 6}, std::vector<float>(24, 0)));
  OpModel table_of_five = normed("scorelib", c);
  table_of_five.inputs.push_back(OpInput::Const("w", {4, 8}, std::vector<float>(32, 0)));
  table_of_five.inputs.push_back(OpInput::Const("extra", {1}, {0}));
  struct Case {
    OpModel m;
    std::vector<int32_t> x_dims;
    const char* report;
  } cases[] = {
      {one_with({A::Str("encoding_type", "rope")}), {},
       "_encoding_type == \"scorelib\" || _encoding_type == \"tf\" || _encoding_type == \"version1\""},
      {two, {}, "input_num >= 3u || input_num == 1u"},
      {one, {}, "_out_dim > 0"},
      {one_with({A::Int("out_dim", 4), A::Int("col_mode", -1)}), {}, "_col_mode == 0 || _col_mode == 1"},
      {one_with({A::Int("out_dim", 4), A::Int("col_mode", 2)}), {}, "_col_mode == 0 || _col_mode == 1"},
      {one_with({A::Int("out_dim", 3), A::Int("col_mode", 1)}), {}, "_col_mode == 0 || _out_dim >= 4"},
      {table_wide, {}, "w->raw_width() == s->size()"},
      {one_with({A::Str("encoding_type", "tf")}), {},
       "(input_num == 3u && _has_layer_norm) || (input_num == 1u && !_has_layer_norm)"},
      {normed("tf", c, false), {},
       "(input_num == 3u && _has_layer_norm) || (input_num == 1u && !_has_layer_norm)"},
      {one_with({A::Str("encoding_type", "tf"), A::Int("has_layer_norm", 0)}), {2, 3},
       "x->size(1) >= 4"},
      // Features past the scale's and the shift's values would be read past them.
      {normed("tf", c), {2, 7}, "_inputs[1]->size() >= x->size(1) && _inputs[2]->size() >= x->size(1)"},
      {normed("scorelib", c), {2, 7},
       "_inputs[1]->size() >= x->size(1) && _inputs[2]->size() >= x->size(1)"},
      {table_past_x, {2, 5}, "_inputs[3]->size(1) <= x->size(1)"},
      {table_of_five, {2, 6}, "_inputs[3]->size(1) <= x->size(1)"},
      {one_with({A::Str("encoding_type", "version1")}), {},
       "(input_num == 4u && _has_layer_norm) || (input_num == 2u && !_has_layer_norm)"},
      {{"pos_encoding", {OpInput::Fed("x"), OpInput::Fed("d")},
        {A::Str("encoding_type", "version1"), A::Int("has_layer_norm", 0)}},
       {},
       "_version1_duration_times >= 0"},
  };
  for (const auto& k : cases) expect_refused(k.m, k.x_dims, k.report);
  ReportCapture log;
  OpGraph g({"pos_encoding", {OpInput::Fed("x"), OpInput::Fed("d")},
             {A::Str("encoding_type", "version1"), A::Int("has_layer_norm", 0),
              A::Int("version1_duration_times", 1), A::Int("version1_duration_dim", 2)}});
  EXPECT_FALSE(g.run({{{1, 2}, {1, 2}}, {{1, 1}, {1, 2}}}));
  EXPECT_TRUE(log.contains(
      "_version1_duration_dim >= 0 && _version1_duration_dim < _inputs[1]->size(1) was not true."));
}

}  // namespace
