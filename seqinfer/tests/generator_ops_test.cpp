// The generators and embeddings in one-operator models: ranges, one-hot
// rows, table look-ups and the position codes against float64; refusals.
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

OpModel one(const std::string& type, std::vector<AttrSpec> attrs) {
  return {type, {OpInput::Fed("x")}, std::move(attrs)};
}

// The inputs are the ids, the table and, on request, the bias, in that order, so the bias sits at
// index 2. The bias adds 0.5 to a looked-up row: id 1 gives 10.5, 11.5, 12.5 and 13.5.
OpModel embed_model(bool bias) {
  // Row v of the (3, 4) table holds 10·v + column.
  std::vector<float> w;
  for (int v = 0; v < 3; ++v)
    for (int c = 0; c < 4; ++c) w.push_back(static_cast<float>(10 * v + c));
  OpModel m{"embed", {OpInput::Fed("ids"), OpInput::Const("w", {3, 4}, w)}};
  if (bias) m.inputs.push_back(OpInput::Const("b", {4}, {0.5f, 0.5f, 0.5f, 0.5f}));
  return m;
}

// The expected values can be worked out by hand. Arange repeats 2, 3, 4 for the three rows of its
// input and leaves its end, 5, out. Linspace includes its end, so five steps from 0 to 1 lie 1 / 4
// apart, while a single step gives the start, -2. The one-hot fields are 3 and 5 wide, so a row
// has 8 columns and field 1 starts at column 3: classes 2 and 4 set columns 2 and 7. Class 2.9 is
// cut to 2.
TEST(GeneratorOpsTest, RangesOneHotAndLookUps) {
  struct Case {
    const char* name;
    OpModel m;
    Fed x;
    std::vector<int32_t> dims;
    std::vector<float> y;
  } cases[] = {
      {"arange",
       one("arange", {A::Int("start", 2), A::Int("end", 5)}),
       {{0, 0, 0}, {3}},
       {3, 3},
       {2, 3, 4, 2, 3, 4, 2, 3, 4}},
      {"linspace",
       one("linspace", {A::Float("end", 1), A::Int("steps", 5)}),
       {{0}, {1}},
       {5},
       {0, 0.25f, 0.5f, 0.75f, 1}},
      {"linspace one step",
       one("linspace", {A::Float("start", -2), A::Float("end", 1), A::Int("steps", 1)}),
       {{0}, {1}},
       {1},
       {-2}},
      {"onehot",
       one("onehot_splice", {A::Ints("range", {3, 5})}),
       {{2, 4, 2.9f, 0}, {2, 2}},
       {2, 8},
       {0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 0, 0}},
      {"embed", embed_model(false), {{0, 2}, {1, 2}}, {1, 8}, {0, 1, 2, 3, 20, 21, 22, 23}},
      {"embed with bias",
       embed_model(true),
       {{1, 2}, {2, 1}},
       {2, 4},
       {10.5f, 11.5f, 12.5f, 13.5f, 20.5f, 21.5f, 22.5f, 23.5f}},
  };
  for (const auto& c : cases) {
    OpGraph g(c.m);
    ASSERT_NE(g.graph, nullptr) << c.name;
    ASSERT_TRUE(g.run({c.x})) << c.name;
    EXPECT_EQ(g.dims(), c.dims) << c.name;
    // Exact comparison works because the expected values, such as 0.25 and 10.5, have exact float
    // forms.
    EXPECT_EQ(g.y(), c.y) << c.name;
  }
}

// A bias fed at run time is read for a table row's width, as the constant
// one is, whatever it holds beyond.
TEST(GeneratorOpsTest, ALongerFedBiasAddsItsFirstValues) {
  // Index 2 is the bias. The ids are fed as a column of shape {2, 1}, since a biased model refuses
  // a row of two ids.
  expect_longer_fed_bias_reads_its_first(embed_model(true), 2, {{{1, 2}, {2, 1}}});
}

TEST(GeneratorOpsTest, PositionCodesMatchReference) {
  const auto all = named_cases("pos_embedding");
  // A fixed count keeps the loop from passing when cases are gone from the reference data.
  ASSERT_EQ(all.size(), 5u);
  for (const auto& c : all) {
    const char* type = c.i("version") == 1 ? "version1" : "version4";
    OpGraph g(one("pos_embedding",
                  {A::Str("embedding_type", type), A::Int("start_pos", c.i("start_pos"))}));
    const int R = c.i("R"), D = c.i("D");
    // The output is stale before the run: an odd last column must come out 0.
    ASSERT_TRUE(g.run({{std::vector<float>(R * D, 7.0f), {R, D}}})) << c.name;
    // The second run on the same graph finds the first run's codes in the output and must still
    // match the reference.
    ASSERT_TRUE(g.run({{std::vector<float>(R * D, 7.0f), {R, D}}})) << c.name;
    const auto y = g.y();
    ASSERT_EQ(y.size(), c.a.at("y").size());
    for (size_t k = 0; k < y.size(); ++k)
      EXPECT_TRUE(near(y[k], c.a.at("y")[k], 64, 2e-5)) << c.name << " " << k;
  }
  // Position 0 is the last row: sines 0, cosines 1.
  OpGraph g(one("pos_embedding", {}));
  // With three rows of four values the last row starts at index 8, with its two sines before its
  // two cosines.
  ASSERT_TRUE(g.run({{std::vector<float>(12, 0.0f), {3, 4}}}));
  const auto y = g.y();
  EXPECT_EQ(std::vector<float>(y.begin() + 8, y.end()), (std::vector<float>{0, 0, 1, 1}));
}

// Where several checks could refuse a model, the expected report fixes their order. The ranges {0}
// and {-2, 1} add up to 0 and -1 and stop at the check of the total, while {3, 0} adds up to 3 and
// gets as far as the check of the single field.
TEST(GeneratorOpsTest, RefusedModelsAndInputs) {
  OpModel onehot_act = one("onehot_splice", {A::Ints("range", {3})});
  onehot_act.activation = 3;
  struct Case {
    OpModel m;
    Fed x;
    std::string report;
  } cases[] = {
      {one("arange", {A::Int("start", -1), A::Int("end", 2)}), {}, "_start >= 0 was not true."},
      {one("arange", {A::Int("start", 2), A::Int("end", 2)}), {}, "_end > _start was not true."},
      {one("linspace", {}), {}, "_steps > 0 was not true."},
      {one("onehot_splice", {}), {}, "_range.size() > 0u was not true."},
      {onehot_act, {}, "_activation == KestoActivationType::NO_ACTIVATION_TYPE was not true."},
      {one("onehot_splice", {A::Ints("range", {3, 0})}), {}, "r > 0 was not true."},
      {one("onehot_splice", {A::Ints("range", {0})}), {}, "_out_dim > 0 was not true."},
      {one("onehot_splice", {A::Ints("range", {-2, 1})}), {}, "_out_dim > 0 was not true."},
      {one("onehot_splice", {A::Ints("range", {3})}),
       {{1, 1}, {1, 2}},
       "x->size(1) <= static_cast<int32_t>(_range.size()) was not true."},
      {one("onehot_splice", {A::Ints("range", {3})}),
       {{1, 1}, {1, 1, 2}},
       "x->ndim() == 2 was not true."},
      {one("onehot_splice", {A::Ints("range", {3, 2})}),
       {{1, 2}, {1, 2}},
       "class 2.000000 of field 1 outside [0, 2)"},
      {one("onehot_splice", {A::Ints("range", {3})}),
       {{-1}, {1, 1}},
       "class -1.000000 of field 0 outside [0, 3)"},
      {one("onehot_splice", {A::Ints("range", {3})}),
       {{std::nanf("")}, {1, 1}},
       "of field 0 outside"},
      {{"embed", {OpInput::Fed("ids")}}, {}, "input_num == 2u || input_num == 3u was not true."},
      {embed_model(false), {{3}, {1, 1}}, "kesto_embedding(input, w, output) was not true."},
      {embed_model(false), {{0, -1}, {1, 2}}, "kesto_embedding(input, w, output) was not true."},
      {embed_model(true),
       {{0, 1}, {1, 2}},
       "x->size(1) == 1 && _inputs[2]->size() >= w->size(1) was not true."},
      // The bias count is the model's own check: it reports before the
      // table's rank is looked at.
      {[] {
         // A bias of 3 values does not fit the table's width of 4, and the table has rank 3 as
         // well, so the report shows which check ran first.
         OpModel m = embed_model(true);
         m.inputs[1] = OpInput::Const("w", {3, 4, 1}, std::vector<float>(12, 1.0f));
         m.inputs[2] = OpInput::Const("b", {3}, {0.5f, 0.5f, 0.5f});
         return m;
       }(),
       {},
       "w->size(1) == b->size() was not true."},
      {one("pos_embedding", {A::Str("embedding_type", "version2")}),
       {},
       "_embedding_type == \"version1\" || _embedding_type == \"version4\" was not true."},
      {one("pos_embedding", {}), {{1, 2, 3}, {3, 1}}, "_inputs[0]->view_cols() >= 2 was not true."},
      // Fields of 2^32 classes in all, whose offsets would pass int32.
      {one("onehot_splice", {A::Ints("range", {INT32_MAX, INT32_MAX, 2})}),
       {},
       "sum <= INT32_MAX was not true."},
      // 2^20 ids of 2^12 values each: 2^32 columns, which int32 would wrap
      // to none.
      {[] {
         OpModel m = embed_model(false);
         m.inputs[1] = OpInput::Const("w", {3, 1 << 12}, std::vector<float>(3 << 12, 1.0f));
         return m;
       }(),
       {std::vector<float>(1 << 20, 0.0f), {1, 1 << 20}},
       "cols <= INT32_MAX was not true."},
  };
  // A case without values passes an empty list of inputs, not a list holding one empty input.
  for (const auto& k : cases)
    expect_fed_refused(k.m, k.x.values.empty() ? std::vector<Fed>{} : std::vector<Fed>{k.x},
                       k.report);
  // A failed look-up leaves no row of the earlier ids behind.
  ReportCapture log;
  OpGraph g(embed_model(false));
  // This run fills the output with 10 to 13 and 20 to 23. In the next one id 1 is valid but id 5
  // is past the table's three rows, and all eight values must come out 0, those of the valid id
  // too.
  ASSERT_TRUE(g.run({{{1, 2}, {1, 2}}}));
  EXPECT_FALSE(g.run({{{1, 5}, {1, 2}}}));
  EXPECT_EQ(g.y(), std::vector<float>(8, 0.0f));
}

}  // namespace
