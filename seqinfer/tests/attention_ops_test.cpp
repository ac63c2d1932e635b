// The five attention layers in one-operator models: float64 references,
// the self-attention input left as it was over repeated runs, every refused
// model and input with its report.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "op_model.h"
#include "report_capture.h"
#include "vectors.h"

namespace {

using namespace seqinfer_test;

// Reference arrays are read as doubles, shapes included, so each extent is narrowed back to an
// integer here.
std::vector<int32_t> dims_of(const NamedCase& c, const std::string& key) {
  std::vector<int32_t> d;
  for (double v : c.a.at(key)) d.push_back(static_cast<int32_t>(v));
  return d;
}

// Only version 3 takes a third input and the head attributes. The order of the attributes matters
// to RefusedInputs, which replaces hidden_dim by its position, 2.
OpModel attention_model(const NamedCase& c) {
  const int v = c.i("version");
  OpModel m{"attention", {OpInput::Fed("x0"), OpInput::Fed("x1")}};
  m.attrs = {AttrSpec::Str("version", "v" + std::to_string(v))};
  if (v == 3) {
    m.inputs.push_back(OpInput::Fed("x2"));
    m.attrs.push_back(AttrSpec::Int("num_heads", c.i("num_heads")));
    m.attrs.push_back(AttrSpec::Int("hidden_dim", c.i("hidden_dim")));
  }
  return m;
}

// Values and shapes are listed in the order in which attention_model declares its inputs, so the
// two functions must change together.
std::vector<Fed> attention_fed(const NamedCase& c) {
  std::vector<Fed> fed = {{c.f("x0"), dims_of(c, "x0_dims")}, {c.f("x1"), dims_of(c, "x1_dims")}};
  if (c.i("version") == 3) fed.push_back({c.f("x2"), dims_of(c, "x2_dims")});
  return fed;
}

TEST(AttentionOpsTest, AttentionVersionsMatchReference) {
  const auto all = named_cases("attention");
  // A fixed count keeps the loop from passing over an empty or shortened set of cases.
  ASSERT_EQ(all.size(), 4u);
  for (const auto& c : all) {
    OpGraph g(attention_model(c));
    ASSERT_NE(g.graph, nullptr) << c.name;
    // Twice: the second run meets the scratch and output the first left.
    for (int run = 0; run < 2; ++run) {
      ASSERT_TRUE(g.run(attention_fed(c))) << c.name;
      expect_all_near(g.y(), c.a.at("y"), c.name);
    }
  }
}

// w1 is a_dim x W and w2 is r_dim x a_dim, so the sequence width meets w1 first and the attention
// size links the two weights. With outputs at 2 the model also returns the scores, one row of T
// for each of the r rows in y. Other tests replace the weights by position: input 1 is w1 and
// input 2 is w2.
OpModel pooling_model(const NamedCase& c, int outputs) {
  OpModel m{"attention_pooling",
            {OpInput::Fed("x"), OpInput::Const("w1", {c.i("a_dim"), c.i("W")}, c.f("w1")),
             OpInput::Const("w2", {c.i("r_dim"), c.i("a_dim")}, c.f("w2"))}};
  m.attrs = {AttrSpec::Int("a_dim", c.i("a_dim")), AttrSpec::Int("r_dim", c.i("r_dim"))};
  m.outputs = outputs;
  return m;
}

TEST(AttentionOpsTest, AttentionPoolingMatchesReference) {
  for (const auto& c : named_cases("attention_pooling")) {
    const int B = c.i("B"), T = c.i("T"), W = c.i("W"), r = c.i("r_dim");
    // A batch of one is fed as plain T x W and larger batches as B x 1 x T x W; the outputs have
    // four dimensions in both forms.
    const std::vector<int32_t> x_dims =
        B == 1 ? std::vector<int32_t>{T, W} : std::vector<int32_t>{B, 1, T, W};
    OpGraph both(pooling_model(c, 2));
    ASSERT_TRUE(both.run({{c.f("x"), x_dims}})) << c.name;
    EXPECT_EQ(both.dims(0), (std::vector<int32_t>{B, 1, r, W}));
    EXPECT_EQ(both.dims(1), (std::vector<int32_t>{B, 1, r, T}));
    expect_all_near(both.y(0), c.a.at("y"), c.name + " y");
    expect_all_near(both.y(1), c.a.at("a"), c.name + " a");
    OpGraph one(pooling_model(c, 1));
    ASSERT_TRUE(one.run({{c.f("x"), x_dims}})) << c.name;
    // Asking for the scores must not alter the pooled rows, so this comparison is exact, without a
    // tolerance.
    EXPECT_EQ(one.y(0), both.y(0)) << c.name;
    // Only a batch of one can be written without a batch dimension, so the three-dimensional form
    // is tried for that alone.
    if (B != 1) continue;
    // Other ranks than 4 are T rows of W from their first two dimensions.
    OpGraph three(pooling_model(c, 1));
    ASSERT_TRUE(three.run({{c.f("x"), {T, W, 1}}})) << c.name;
    expect_all_near(three.y(0), c.a.at("y"), c.name + " 3-D");
  }
}

// "v1" and "v2" ignore a third input, which may then be of any kind.
TEST(AttentionOpsTest, AnUnreadThirdInputMayBeOfAnyKind) {
  for (const auto& c : named_cases("attention")) {
    if (c.i("version") == 3) continue;
    OpModel m = attention_model(c);
    // The extra input is declared but never given values: attention_fed still supplies only two
    // entries for these versions.
    OpInput bytes = OpInput::Unset("unread", {3});
    bytes.data_type = 3;
    m.inputs.push_back(bytes);
    OpGraph g(m);
    ASSERT_NE(g.graph, nullptr) << c.name;
    ASSERT_TRUE(g.run(attention_fed(c))) << c.name;
    expect_all_near(g.y(), c.a.at("y"), c.name);
  }
}

// The pooling's weights go to the product: INT8 ones with one scale per
// stored row give the float weights' result within the 8-bit quantisation
// of the sequence and the scores. One scale per column would scale the
// results by the wrong factors and is refused.
TEST(AttentionOpsTest, PoolingTakesRowScaledInt8Weights) {
  for (const auto& c : named_cases("attention_pooling")) {
    const int B = c.i("B"), T = c.i("T"), W = c.i("W"), a = c.i("a_dim"), r = c.i("r_dim");
    const std::vector<int32_t> x_dims =
        B == 1 ? std::vector<int32_t>{T, W} : std::vector<int32_t>{B, 1, T, W};
    // Both models come from one pair of tables, so the float model carries the same weights as the
    // INT8 one and the comparison below leaves out any difference between the tables and the
    // reference weights.
    const auto [from_bytes, from_floats] = int8_and_float_models(
        pooling_model(c, 2),
        {{1, int8_table("w1", a, W, true)}, {2, int8_table("w2", r, a, true)}});
    OpGraph q(from_bytes), f(from_floats);
    ASSERT_NE(q.graph, nullptr) << c.name;
    ASSERT_NE(f.graph, nullptr) << c.name;
    ASSERT_TRUE(q.run({{c.f("x"), x_dims}})) << c.name;
    ASSERT_TRUE(f.run({{c.f("x"), x_dims}})) << c.name;
    for (int o = 0; o < 2; ++o) {
      const std::vector<float> yq = q.y(o), yf = f.y(o);
      ASSERT_EQ(yq.size(), yf.size()) << c.name;
      float top = 0;
      // The largest magnitude in the float result sets the scale of the tolerance, 3 percent of
      // it, because the error of 8-bit values follows the range and not each single value. A
      // result of all zeros would leave no tolerance and nothing worth comparing, hence the check
      // that it is positive.
      for (float v : yf) top = std::max(top, std::fabs(v));
      ASSERT_GT(top, 0.0f) << c.name;
      for (size_t k = 0; k < yq.size(); ++k) EXPECT_NEAR(yq[k], yf[k], 0.03f * top) << c.name << k;
    }
    // One weight at a time gets a scale per column while the other stays float, so each weight's
    // own check has to refuse it.
    for (int layer : {1, 2}) {
      OpModel cols = pooling_model(c, 1);
      cols.inputs[layer] =
          layer == 1 ? int8_table("w1", a, W, false).bytes : int8_table("w2", r, a, false).bytes;
      expect_refused(cols, {}, "an INT8 weight has one scale per row");
    }
  }
}

// own_heads chooses where the head count is stored, on the operator or on the model; the other
// place stays empty. The inputs are x, wa, w and b in that order, and later tests replace them by
// position.
OpModel mh_pooling_model(const NamedCase& c, bool own_heads) {
  const int D = c.i("heads") * c.i("d"), O = c.i("O");
  OpModel m{"multihead_attention_pooling",
            {OpInput::Fed("x"), OpInput::Const("wa", {c.i("d"), 1}, c.f("wa")),
             OpInput::Const("w", {D, O}, c.f("w")), OpInput::Const("b", {O}, c.f("b"))}};
  if (own_heads)
    m.attrs = {AttrSpec::Int("num_heads", c.i("heads"))};
  else
    m.model_attrs = {AttrSpec::Int("num_heads", c.i("heads"))};
  return m;
}

// A bias fed at run time is read for its first values, one an output, as a
// constant's is.
TEST(AttentionOpsTest, MultiheadPoolingsLongerFedBiasReadsItsFirstValues) {
  const auto c = named_cases("multihead_attention_pooling").at(0);
  // Input 3 is the bias b.
  expect_longer_fed_bias_reads_its_first(mh_pooling_model(c, true), 3,
                                         {{c.f("x"), {c.i("T"), c.i("heads") * c.i("d")}}});
}

TEST(AttentionOpsTest, MultiheadPoolingTakesItsOwnOrTheModelsHeads) {
  const auto c = named_cases("multihead_attention_pooling").at(0);
  for (bool own : {true, false}) {
    OpGraph g(mh_pooling_model(c, own));
    ASSERT_NE(g.graph, nullptr) << own;
    ASSERT_TRUE(g.run({{c.f("x"), {c.i("T"), c.i("heads") * c.i("d")}}}));
    // The T rows are pooled into a single row of O values.
    EXPECT_EQ(g.dims(), (std::vector<int32_t>{1, c.i("O")}));
    expect_all_near(g.y(), c.a.at("y"), "pooled");
  }
  // Of three dimensions the first two give the T rows of D.
  OpGraph three(mh_pooling_model(c, true));
  ASSERT_TRUE(three.run({{c.f("x"), {c.i("T"), c.i("heads") * c.i("d"), 1}}}));
  expect_all_near(three.y(), c.a.at("y"), "pooled 3-D");
}

OpModel self_attention_model(const NamedCase& c) {
  OpModel m{"multihead_self_attention", {OpInput::Fed("x")}};
  m.attrs = {AttrSpec::Int("num_heads", c.i("heads"))};
  return m;
}

// Both forms; a second run on the same input gives the same rows, since
// the queries are scaled into scratch, not in the input.
TEST(AttentionOpsTest, SelfAttentionLeavesItsInputAlone) {
  // B of 0 in a case marks the two-dimensional form, where one row holds three parts of width W
  // side by side. Otherwise the three parts are stacked along a leading dimension of 3.
  for (const auto& c : named_cases("multihead_self_attention")) {
    const int B = c.i("B"), T = c.i("T"), W = c.i("W");
    const std::vector<int32_t> x_dims =
        B == 0 ? std::vector<int32_t>{T, 3 * W} : std::vector<int32_t>{3, B, T, W};
    OpGraph g(self_attention_model(c));
    ASSERT_TRUE(g.run({{c.f("x"), x_dims}})) << c.name;
    expect_all_near(g.y(), c.a.at("y"), c.name);
    const auto first = g.y();
    // Runs the graph directly, without feeding x again, so any change the first run made to the
    // input would show in the second result.
    ASSERT_TRUE(g.graph->run());
    EXPECT_EQ(g.y(), first) << c.name;
    // Reads the input tensor back after both runs and compares it exactly with the values that
    // were fed.
    const float* in = g.input(0).data<const float>();
    EXPECT_EQ(std::vector<float>(in, in + g.input(0).size()), c.f("x")) << c.name;
  }
}

// wk is nk times as wide as wq, and both have D rows to match the input's width. The output keeps
// the T rows and has the width dq.
OpModel sdpa_model(const NamedCase& c) {
  return {"scaled_dot_product_attention",
          {OpInput::Fed("x"), OpInput::Const("wq", {c.i("D"), c.i("dq")}, c.f("wq")),
           OpInput::Const("wk", {c.i("D"), c.i("nk") * c.i("dq")}, c.f("wk"))}};
}

TEST(AttentionOpsTest, ScaledDotProductMatchesReference) {
  for (const auto& c : named_cases("scaled_dot_product_attention")) {
    OpGraph g(sdpa_model(c));
    ASSERT_TRUE(g.run({{c.f("x"), {c.i("T"), c.i("D")}}})) << c.name;
    EXPECT_EQ(g.dims(), (std::vector<int32_t>{c.i("T"), c.i("dq")}));
    expect_all_near(g.y(), c.a.at("y"), c.name);
  }
}

// Replaces the whole attribute list, so a case must name each attribute it still needs. The model
// is taken by value, which leaves the caller's copy as it was for the next case.
OpModel with_attrs(OpModel m, std::vector<AttrSpec> attrs) {
  m.attrs = std::move(attrs);
  return m;
}

// These models are refused while being built, before any input is fed. Each case expects the text
// of the condition that failed, so rewording a condition in an operator means changing it here
// too.
TEST(AttentionOpsTest, RefusedModels) {
  const OpModel two{"attention", {OpInput::Fed("a"), OpInput::Fed("b")}};
  const auto pool = named_cases("attention_pooling").at(0);  // a 4, r 3, W 6
  const auto mh = named_cases("multihead_attention_pooling").at(0);
  const auto sd = named_cases("scaled_dot_product_attention").at(0);  // D 5, dq 3, nk 3
  OpModel mh_none = mh_pooling_model(mh, true);
  // The model-wide attributes are empty as well, since the heads were put on the operator, so no
  // head count is left anywhere.
  mh_none.attrs.clear();
  OpModel mh_wide = mh_pooling_model(mh, true);
  // Keeps the 4 rows that the head check needs and widens only the columns, from 1 to 2.
  mh_wide.inputs[1] = OpInput::Const("wa", {4, 2}, std::vector<float>(8, 0.1f));
  OpModel mh_bias = mh_pooling_model(mh, true);
  mh_bias.inputs[3] = OpInput::Const("b", {4}, std::vector<float>(4, 0.1f));
  OpModel pool_w2 = pooling_model(pool, 1);
  // Three rows still match r, so the column count is what fails: 5 against a of 4.
  pool_w2.inputs[2] = OpInput::Const("w2", {3, 5}, std::vector<float>(15, 0.1f));
  OpModel sd_rows = sdpa_model(sd);
  // Nine columns are still a multiple of dq, 3, so only the row count is wrong: 4 against D of 5.
  sd_rows.inputs[2] = OpInput::Const("wk", {4, 9}, std::vector<float>(36, 0.1f));
  OpModel sd_cols = sdpa_model(sd);
  // Here the 5 rows match D and the columns fail, as 8 % 3 is 2.
  sd_cols.inputs[2] = OpInput::Const("wk", {5, 8}, std::vector<float>(40, 0.1f));
  const OpModel self{"multihead_self_attention", {OpInput::Fed("x")}};
  // The version must match exactly, including the case of its letter.
  const char* versions[] = {"v4", "V1", ""};
  for (const char* v : versions)
    expect_refused(with_attrs(two, {AttrSpec::Str("version", v)}), {},
                   "_version == \"v1\" || _version == \"v2\" || _version == \"v3\"");
  // Several cases depend on the order of the checks. Version 3 without num_heads must fail on
  // _num_heads > 0 first, as the next condition takes a remainder by it; with 3 heads and a hidden
  // size of 4 that remainder is 1. For the multihead pooling, 2 heads of 4 rows make 8, not the 12
  // rows of w.
  struct Case {
    OpModel m;
    const char* report;
  } cases[] = {
      {{"attention", {OpInput::Fed("a")}}, "_inputs.size() == 2u || _inputs.size() == 3u"},
      {with_attrs(two, {AttrSpec::Str("version", "v3"), AttrSpec::Int("num_heads", 2),
                        AttrSpec::Int("hidden_dim", 4)}),
       "_inputs.size() == 3u"},
      {with_attrs({"attention", {OpInput::Fed("a"), OpInput::Fed("b"), OpInput::Fed("c")}},
                  {AttrSpec::Str("version", "v3"), AttrSpec::Int("hidden_dim", 4)}),
       "_num_heads > 0"},
      {with_attrs({"attention", {OpInput::Fed("a"), OpInput::Fed("b"), OpInput::Fed("c")}},
                  {AttrSpec::Str("version", "v3"), AttrSpec::Int("num_heads", 3),
                   AttrSpec::Int("hidden_dim", 4)}),
       "_hidden_dim > 0 && _hidden_dim % _num_heads == 0"},
      {with_attrs(pooling_model(pool, 1), {AttrSpec::Int("r_dim", 3)}), "_a_dim > 0"},
      {with_attrs(pooling_model(pool, 1), {AttrSpec::Int("a_dim", 4)}), "_r_dim > 0"},
      {with_attrs(pooling_model(pool, 1), {AttrSpec::Int("a_dim", 5), AttrSpec::Int("r_dim", 3)}),
       "w1->size(0) == _a_dim"},
      {with_attrs(pooling_model(pool, 1), {AttrSpec::Int("a_dim", 4), AttrSpec::Int("r_dim", 2)}),
       "w2->size(0) == _r_dim"},
      {pool_w2, "w2->size(1) == _a_dim"},
      {mh_none, "_num_heads > 0"},
      {mh_wide, "_w_attention->raw_width() == 1"},
      {mh_bias, "_w->raw_width() == _bias.size()"},
      {with_attrs(mh_pooling_model(mh, true), {AttrSpec::Int("num_heads", 2)}),
       "_w_attention->raw_height() * _num_heads == _w->raw_height()"},
      {self, "_num_heads > 0"},
      {sd_rows, "_w_q->raw_height() == _w_k->raw_height()"},
      {sd_cols, "_w_k->raw_width() % _w_q->raw_width() == 0"},
  };
  for (const auto& k : cases) expect_refused(k.m, {}, k.report);
  // A weight of a kind that cannot be re-laid names the weight that failed.
  for (int input : {1, 2}) {
    OpModel m = mh_pooling_model(mh, true);
    // Only the kind of one weight changes; its shape and values stay as they were, so the shape
    // checks have no reason to refuse it.
    m.inputs[input].data_type = 2;
    expect_refused(m, {}, input == 1 ? "transpose_tensor(_w_attention)" : "transpose_tensor(_w)");
  }
}

// Here the models are valid and the graph can be built; the shapes of the fed values are what gets
// refused, at run time.
TEST(AttentionOpsTest, RefusedInputs) {
  const auto v1 = named_cases("attention").at(0);
  const auto v3 = named_cases("attention").at(2);  // Q 4x8, K 6x8, V 6x8, hidden 8
  const auto pool = named_cases("attention_pooling").at(1);
  const auto mh = named_cases("multihead_attention_pooling").at(0);  // D 12
  const auto sd = named_cases("scaled_dot_product_attention").at(0);
  const std::vector<float> z(400, 0.25f);
  // Gives the first n of 400 equal values. Each n below is the product of the dimensions next to
  // it, and it must not exceed 400.
  auto vals = [&](int n) { return std::vector<float>(z.begin(), z.begin() + n); };
  OpModel v3_wide = attention_model(v3);
  // Position 2 is hidden_dim in attention_model's list. Ten is more than the 8 columns of the keys
  // and values, yet it must stay a multiple of the head count, or the model would already be
  // refused when built.
  v3_wide.attrs[2] = AttrSpec::Int("hidden_dim", 10);
  OpModel self = {"multihead_self_attention", {OpInput::Fed("x")}, {AttrSpec::Int("num_heads", 2)}};
  // The cases are chosen to pass the checks before the one they name. For the multihead pooling
  // with 3 heads, a width of 10 fails the division, while 15 divides evenly and then fails against
  // the 12 rows of w. For self-attention, 10 is not a multiple of 3, a four-dimensional input must
  // start with 3, and three dimensions fit neither form, which is why that report reads "false".
  struct Case {
    OpModel m;
    std::vector<Fed> fed;
    std::string report;
  } cases[] = {
      {attention_model(v1),
       {{vals(6), {2, 3}}, {vals(16), {4, 4}}},
       "in1(2 3), in2(4 4) not match"},
      {attention_model(named_cases("attention").at(1)),
       {{vals(6), {2, 3}}, {vals(8), {2, 4}}},
       "in1(2 3), in2(2 4) not match"},
      {attention_model(v1),
       {{vals(12), {2, 2, 3}}, {vals(12), {3, 4}}},
       "in0->ndim() == 2 && in1->ndim() == 2 was not true."},
      {attention_model(v3),
       {{vals(32), {4, 8}}, {vals(48), {6, 8}}, {vals(40), {5, 8}}},
       "v->ndim() == 2 && v->size(0) == b0 was not true."},
      {attention_model(v3),
       {{vals(32), {4, 8}}, {vals(48), {6, 8}}, {vals(36), {6, 6}}},
       "_hidden_dim <= a1 && _hidden_dim <= v->size(1) was not true."},
      {v3_wide,
       {{vals(32), {4, 8}}, {vals(48), {6, 8}}, {vals(48), {6, 8}}},
       "_hidden_dim <= a1 && _hidden_dim <= v->size(1) was not true."},
      {pooling_model(pool, 1), {{vals(40), {2, 2, 2, 5}}}, "channel == 1 was not true."},
      {pooling_model(pool, 1), {{vals(24), {4, 6}}}, "w1->size(1) == width was not true."},
      // Three dimensions are T rows of W from the first two: 4 is not 6.
      {pooling_model(pool, 1), {{vals(20), {1, 4, 5}}}, "w1->size(1) == width was not true."},
      {mh_pooling_model(mh, true),
       {{vals(20), {2, 10}}},
       "x->size(1) % _num_heads == 0 was not true."},
      {mh_pooling_model(mh, true),
       {{vals(30), {2, 15}}},
       "x->size(1) == _w->raw_height() was not true."},
      {self, {{vals(20), {2, 10}}}, "input_width % 3 == 0 was not true."},
      {self, {{vals(24), {2, 2, 2, 3}}}, "x->size(0) == 3 was not true."},
      {self, {{vals(18), {1, 3, 6}}}, "false was not true."},
      {sdpa_model(sd), {{vals(12), {3, 4}}}, "input.size(1) == _w_q->raw_height() was not true."},
  };
  for (const auto& k : cases) expect_fed_refused(k.m, k.fed, k.report);
}

}  // namespace
