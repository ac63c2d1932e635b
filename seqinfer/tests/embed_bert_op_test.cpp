// BERT input embeddings against the reference: word, segment and position
// rows with fractional ids, the six-input form on segment 0, the second form
// with its activation; the refused ids, sequences and models.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "op_model.h"
#include "vectors.h"

namespace seqinfer_test {
namespace {

OpModel bert_model(const NamedCase& c) {
  const bool v2 = c.name == "v2_tanh";
  const bool six = c.name == "six";
  const int32_t D = c.i("D");
  OpModel m{v2 ? "embed_bert_v2" : "embed_bert", {OpInput::Fed("ids")}};
  if (!v2 && !six) m.inputs.push_back(OpInput::Fed("segments"));
  m.inputs.push_back(OpInput::Const("w0", {c.i("V0"), D}, c.f("w0")));
  m.inputs.push_back(OpInput::Const("w1", {c.i("V1"), D}, c.f("w1")));
  if (!v2) m.inputs.push_back(OpInput::Const("w2", {c.i("V2"), D}, c.f("w2")));
  m.inputs.push_back(OpInput::Const("s", {D}, c.f("s")));
  m.inputs.push_back(OpInput::Const("b", {D}, c.f("b")));
  m.attrs = {AttrSpec::Float("epsilon", static_cast<float>(c.d("eps")))};
  if (v2) m.activation = 3;  // tanh
  return m;
}

std::vector<Fed> bert_inputs(const NamedCase& c, std::vector<float> ids) {
  const auto n = static_cast<int32_t>(ids.size());
  std::vector<Fed> fed = {{std::move(ids), {n, 1}}};
  if (c.name == "seven") {
    std::vector<float> seg = c.f("seg");
    seg.resize(n, 0.0f);
    fed.push_back({seg, {n, 1}});
  }
  return fed;
}

TEST(EmbedBertOpTest, BothFormsMatchTheReference) {
  for (const auto& c : layer_cases("embed_bert")) {
    OpGraph g(bert_model(c));
    ASSERT_NE(g.graph, nullptr) << c.name;
    ASSERT_TRUE(g.run(bert_inputs(c, c.f("ids")))) << c.name;
    EXPECT_EQ(g.dims(), (std::vector<int32_t>{c.i("N"), c.i("D")})) << c.name;
    expect_all_near(g.y(), c.a.at("y"), c.name);
    // Ids of three dimensions, one a row, are the same ids.
    std::vector<Fed> three = bert_inputs(c, c.f("ids"));
    for (Fed& f : three) f.dims.push_back(1);
    OpGraph g3(bert_model(c));
    ASSERT_TRUE(g3.run(three)) << c.name;
    expect_all_near(g3.y(), c.a.at("y"), c.name + " with ids of three dimensions");
  }
}

// Seven inputs or more are the form with segment ids: a further input is
// left alone.
TEST(EmbedBertOpTest, AFurtherInputIsLeftAlone) {
  const NamedCase c = layer_case("embed_bert", "seven");
  OpModel m = bert_model(c);
  m.inputs.push_back(OpInput::Const("more", {3}, {7.0f, 8.0f, 9.0f}));
  OpGraph g(m);
  ASSERT_NE(g.graph, nullptr);
  ASSERT_TRUE(g.run(bert_inputs(c, c.f("ids"))));
  expect_all_near(g.y(), c.a.at("y"), "eight inputs");
}

TEST(EmbedBertOpTest, RefusedIdsAndSequences) {
  const NamedCase seven = layer_case("embed_bert", "seven");
  const NamedCase v2 = layer_case("embed_bert", "v2_tanh");
  struct Call {
    const NamedCase* c;
    std::vector<float> ids;
    const char* report;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const Call& call : std::vector<Call>{
           {&seven, {0, -1, 2}, "index0 < weight0.size(0) was not true."},
           {&seven, {0, 6}, "index0 < weight0.size(0) was not true."},
           {&seven, {nan}, "index0 < weight0.size(0) was not true."},
           {&seven, {0, 1, 2, 3, 4, 5, 0}, "index2 < weight2.size(0) was not true."},
           {&v2, {0, 5}, "kesto_embedding(input0, w0, output) was not true."},
           {&v2, {0, 1, 2, 3, 4}, "kesto_embedding(input1, w1, output1) was not true."}})
    expect_fed_refused(bert_model(*call.c), bert_inputs(*call.c, call.ids), call.report);
  // A segment id of the table's row count; ids and segments of unequal rows.
  expect_fed_refused(bert_model(seven), {{{0, 1}, {2, 1}}, {{0, 2}, {2, 1}}},
                     "index1 < weight1.size(0) was not true.");
  expect_fed_refused(bert_model(seven), {{{0, 1}, {2, 1}}, {{0}, {1, 1}}},
                     "x0->size(0) == x1->size(0) was not true.");
  expect_fed_refused(bert_model(v2), {{{0, 1}, {1, 2}}}, "x0->size(1) == 1 was not true.");
  // The second form looks up every id of the 2-D view: two a row would
  // write past the output's rows.
  expect_fed_refused(bert_model(v2), {{{0, 1}, {1, 1, 2}}},
                     "x0->view_rows() == N && x0->view_cols() == 1 was not true.");
}

// 8-bit rows with their scales, and the float table they stand for: the
// word table with one scale per vocabulary entry, the position table with
// one per column.
// The second form looks its rows up through the shared embedding kernel,
// which converts 8-bit tables: the result is the float tables' result.
TEST(EmbedBertOpTest, TheSecondFormTakesInt8Tables) {
  const NamedCase v2 = layer_case("embed_bert", "v2_tanh");
  const int32_t D = v2.i("D");
  const auto [from_bytes, from_floats] = int8_and_float_models(
      bert_model(v2),
      {{1, int8_table("w0", v2.i("V0"), D, true)}, {2, int8_table("w1", v2.i("V1"), D, false)}});
  OpGraph a(from_bytes), b(from_floats);
  ASSERT_NE(a.graph, nullptr);
  ASSERT_NE(b.graph, nullptr);
  ASSERT_TRUE(a.run(bert_inputs(v2, v2.f("ids"))));
  ASSERT_TRUE(b.run(bert_inputs(v2, v2.f("ids"))));
  const std::vector<float> ya = a.y(), yb = b.y();
  ASSERT_EQ(ya.size(), yb.size());
  ASSERT_FALSE(ya.empty());
  for (size_t k = 0; k < ya.size(); ++k) EXPECT_NEAR(ya[k], yb[k], 1e-6) << k;
  // The first form's tables stay float rows.
  const NamedCase c7 = layer_case("embed_bert", "seven");
  OpModel seven = bert_model(c7);
  seven.inputs[2] = int8_table("w0", c7.i("V0"), c7.i("D"), true).bytes;
  expect_fed_refused(seven, {}, "bert_tables_are_rows(*this) was not true.");
}

TEST(EmbedBertOpTest, RefusedModels) {
  const NamedCase seven = layer_case("embed_bert", "seven");
  const NamedCase v2 = layer_case("embed_bert", "v2_tanh");
  const auto with = [](const NamedCase& c, const std::function<void(OpModel&)>& edit) {
    OpModel m = bert_model(c);
    edit(m);
    return m;
  };
  for (float eps : {0.0f, 1.0f}) {
    expect_fed_refused(
        with(seven, [&](OpModel& m) { m.attrs = {AttrSpec::Float("epsilon", eps)}; }), {},
        "_epsilon > 0 && _epsilon < 1 was not true.");
    expect_fed_refused(with(v2, [&](OpModel& m) { m.attrs = {AttrSpec::Float("epsilon", eps)}; }),
                       {}, "_epsilon > 0 && _epsilon < 1 was not true.");
  }
  expect_fed_refused(with(seven,
                          [](OpModel& m) {
                            m.inputs.pop_back();
                            m.inputs.pop_back();
                          }),
                     {}, "input_num >= 6u was not true.");
  expect_fed_refused(with(v2, [](OpModel& m) { m.inputs.push_back(m.inputs.back()); }), {},
                     "input_num == 5 was not true.");
  // Tables of another width than the word table's; gains of another length.
  expect_fed_refused(
      with(seven,
           [&](OpModel& m) {
             m.inputs[4] = OpInput::Const("w2", {2, 10}, std::vector<float>(20, 1.0f));
           }),
      {}, "w2->size(1) == output_dim was not true.");
  // The model's own width checks report before the tables' kind is looked at.
  expect_fed_refused_exactly(
      with(seven,
           [&](OpModel& m) {
             m.inputs[2] = int8_table("w0", seven.i("V0"), seven.i("D"), true).bytes;
             m.inputs[4] = OpInput::Const("w2", {2, 10}, std::vector<float>(20, 1.0f));
           }),
      {}, "w2->size(1) == output_dim was not true.");
  expect_fed_refused(with(v2,
                          [&](OpModel& m) {
                            m.inputs[3] = OpInput::Const("s", {3}, std::vector<float>(3, 1.0f));
                          }),
                     {}, "scale.size() == output_dim was not true.");
  // The first form takes no activation; an integer table is no float row.
  expect_fed_refused(with(seven, [](OpModel& m) { m.activation = 2; }), bert_inputs(seven, {0, 1}),
                     "_activation == KestoActivationType::NO_ACTIVATION_TYPE was not true.");
  expect_fed_refused(with(seven, [](OpModel& m) { m.inputs[2].data_type = 2; }), {},
                     "bert_tables_are_rows(*this) was not true.");
}

}  // namespace
}  // namespace seqinfer_test
