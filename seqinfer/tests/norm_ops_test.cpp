// Batch and layer normalisation in one-operator models: float64 references,
// rows that normalise to their bias, the activation, and every refusal.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "op_model.h"
#include "report_capture.h"
#include "vectors.h"

namespace {

using namespace seqinfer_test;

std::vector<int32_t> dims_of(const NamedCase& c) {
  std::vector<int32_t> d;
  for (double v : c.a.at("dims")) d.push_back(static_cast<int32_t>(v));
  return d;
}

OpModel layer_norm_model(const std::vector<float>& s, const std::vector<float>& b,
                         std::vector<AttrSpec> attrs = {}) {
  OpModel m{"layer_norm",
            {OpInput::Fed("x"), OpInput::Const("s", {static_cast<int32_t>(s.size())}, s),
             OpInput::Const("b", {static_cast<int32_t>(b.size())}, b)}};
  m.attrs = std::move(attrs);
  return m;
}

TEST(NormOpsTest, BatchNormMatchesReference) {
  const auto c = named_cases("batch_norm").at(0);
  const int T = c.i("T"), F = c.i("F");
  OpModel m{"batch_norm",
            {OpInput::Fed("x"), OpInput::Const("gamma", {1, F}, c.f("gamma")),
             OpInput::Const("beta", {F}, c.f("beta"))}};
  OpGraph g(m);
  ASSERT_TRUE(g.run({{c.f("x"), {T, F}}}));
  EXPECT_EQ(g.dims(), (std::vector<int32_t>{T, F}));
  const auto y = g.y();
  ASSERT_EQ(y.size(), c.a.at("y").size());
  // One rounding of the product and one of the sum.
  for (size_t k = 0; k < y.size(); ++k) EXPECT_TRUE(near(y[k], c.a.at("y")[k], 1, 0)) << k;
}

TEST(NormOpsTest, LayerNormMatchesReference) {
  for (const auto& c : named_cases("layer_norm_op")) {
    const auto dims = dims_of(c);
    OpGraph g(layer_norm_model(c.f("s"), c.f("b"),
                               {AttrSpec::Float("epsilon", static_cast<float>(c.d("epsilon")))}));
    ASSERT_NE(g.graph, nullptr) << c.name;
    ASSERT_TRUE(g.run({{c.f("x"), dims}})) << c.name;
    EXPECT_EQ(g.dims(), dims);
    const auto y = g.y();
    ASSERT_EQ(y.size(), c.a.at("y").size());
    for (size_t k = 0; k < y.size(); ++k)
      EXPECT_TRUE(near(y[k], c.a.at("y")[k], 64, 2e-5)) << c.name << " " << k;
  }
}

// Only the first value of the scale and the bias per column is read: longer
// ones give the reference of their first values.
TEST(NormOpsTest, LayerNormReadsTheFirstValuesOfLongerScales) {
  for (const auto& c : named_cases("layer_norm_op")) {
    std::vector<float> s = c.f("s"), b = c.f("b");
    s.insert(s.end(), {7.0f, -7.0f});
    b.insert(b.end(), {9.0f, -9.0f});
    OpGraph g(layer_norm_model(s, b,
                               {AttrSpec::Float("epsilon", static_cast<float>(c.d("epsilon")))}));
    ASSERT_NE(g.graph, nullptr) << c.name;
    ASSERT_TRUE(g.run({{c.f("x"), dims_of(c)}})) << c.name;
    const auto y = g.y();
    ASSERT_EQ(y.size(), c.a.at("y").size());
    for (size_t k = 0; k < y.size(); ++k)
      EXPECT_TRUE(near(y[k], c.a.at("y")[k], 64, 2e-5)) << c.name << " " << k;
  }
}

// One feature, or equal values: the difference from the mean is 0 and the
// row becomes its bias, then the activation (3 is tanh in the file).
TEST(NormOpsTest, FlatRowsBecomeTheBias) {
  OpGraph one(layer_norm_model({2.0f}, {-0.75f}));
  ASSERT_TRUE(one.run({{{3.0f, -8.0f, 1e6f}, {3, 1}}}));
  EXPECT_EQ(one.y(), (std::vector<float>{-0.75f, -0.75f, -0.75f}));
  OpModel tanh_flat = layer_norm_model({1.0f, 2.0f, 3.0f}, {0.5f, -1.0f, 0.0f});
  tanh_flat.activation = 3;
  OpGraph flat(tanh_flat);
  ASSERT_TRUE(flat.run({{{4.0f, 4.0f, 4.0f}, {1, 3}}}));
  EXPECT_EQ(flat.y(), (std::vector<float>{std::tanh(0.5f), std::tanh(-1.0f), 0.0f}));
}

TEST(NormOpsTest, RefusedModelsAndInputs) {
  const std::vector<float> three = {1.0f, 1.0f, 1.0f};
  const OpModel ln = layer_norm_model(three, three);
  OpModel ln_two = ln;
  ln_two.inputs.pop_back();
  const OpModel bn{"batch_norm",
                   {OpInput::Fed("x"), OpInput::Const("gamma", {3}, three),
                    OpInput::Const("beta", {3}, three)}};
  OpModel bn_two = bn;
  bn_two.inputs.pop_back();
  OpModel bn_beta = bn;
  bn_beta.inputs[2] = OpInput::Const("beta", {2}, {1.0f, 1.0f});
  struct Case {
    OpModel m;
    std::vector<int32_t> x_dims;
    const char* report;
  } cases[] = {
      {bn_two, {}, "_inputs.size() == 3u"},
      {bn, {2, 3, 1}, "x->ndim() == 2"},
      {bn, {2, 4}, "gamma->size() == x->size(1)"},
      {bn_beta, {2, 3}, "beta->size() == y->size(1)"},
      {ln_two, {}, "input_num == 3u"},
      {layer_norm_model(three, three, {AttrSpec::Float("epsilon", 1.0f)}), {},
       "_epsilon > 0 && _epsilon < 1"},
      {layer_norm_model(three, three, {AttrSpec::Float("epsilon", 0.0f)}), {},
       "_epsilon > 0 && _epsilon < 1"},
      {layer_norm_model(three, three, {AttrSpec::Float("epsilon", std::nanf(""))}), {},
       "_epsilon > 0 && _epsilon < 1"},
      {layer_norm_model(three, {1.0f, 1.0f}), {}, "s->size() == b->size()"},
      // Fewer scale values than columns would be read past.
      {ln, {2, 4}, "s->size() >= F && b->size() >= F"},
  };
  for (const auto& k : cases) expect_refused(k.m, k.x_dims, k.report);
  // The refused batch norm has already given its output the input's shape.
  ReportCapture log;
  OpGraph g(bn);
  EXPECT_FALSE(g.run({{std::vector<float>(6, 1.0f), {2, 3, 1}}}));
  EXPECT_EQ(g.dims(), (std::vector<int32_t>{2, 3, 1}));
}

}  // namespace
