// The simple recurrent layer and the SRU in one-operator models: float64
// references (bias, a wide input, the initial state), calls that continue
// the state, the gate extremes, and every refused model and input.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "op_model.h"
#include "report_capture.h"
#include "seqinfer/mobile/operators/recurrent_ops.h"
#include "vectors.h"

namespace {

using namespace seqinfer_test;

OpModel rnn_model(const NamedCase& c) {
  const int H = c.i("H");
  OpModel m{"rnn", {OpInput::Fed("x"), OpInput::Const("w", {H, H}, c.f("w"))}};
  if (c.i("with_b")) m.inputs.push_back(OpInput::Const("b", {H}, c.f("b")));
  m.model_attrs = {AttrSpec::Int("init_state", c.i("init_state"))};
  return m;
}

OpModel sru_model(int K, int batch = 1) {
  OpModel m{"sru", {OpInput::Fed("x")}};
  m.attrs = {AttrSpec::Int("output_dim", K)};
  m.model_attrs = {AttrSpec::Int("batch", batch)};
  return m;
}

TEST(SimpleRnnOpsTest, RnnMatchesReference) {
  const auto all = named_cases("rnn");
  ASSERT_EQ(all.size(), 2u);
  for (const auto& c : all) {
    OpGraph g(rnn_model(c));
    ASSERT_NE(g.graph, nullptr) << c.name;
    // The state starts at the graph's initial value, before any run.
    for (float v : g.state(0)) EXPECT_EQ(v, static_cast<float>(c.i("init_state"))) << c.name;
    ASSERT_TRUE(g.run({{c.f("x"), {c.i("N"), c.i("D")}}})) << c.name;
    EXPECT_EQ(g.dims(), (std::vector<int32_t>{c.i("N"), c.i("H")}));
    expect_all_near(g.y(), c.a.at("y"), c.name + " y");
    expect_all_near(g.state(0), c.a.at("h"), c.name + " h");
  }
}

// Calls row by row continue one recurrence; clearing the state goes back to
// the initial value, so the first row comes out again.
TEST(SimpleRnnOpsTest, RnnCarriesAndClearsItsState) {
  const auto c = named_cases("rnn").at(1);
  const int D = c.i("D"), H = c.i("H"), N = c.i("N");
  const auto x = c.f("x");
  OpGraph g(rnn_model(c));
  std::vector<float> rows;
  for (int t = 0; t < N; ++t) {
    ASSERT_TRUE(g.run({{std::vector<float>(x.begin() + t * D, x.begin() + (t + 1) * D), {1, D}}}));
    const auto y = g.y();
    rows.insert(rows.end(), y.begin(), y.end());
  }
  expect_all_near(rows, c.a.at("y"), "split");
  g.graph->clear_state();
  ASSERT_TRUE(g.run({{std::vector<float>(x.begin(), x.begin() + D), {1, D}}}));
  EXPECT_EQ(g.y(), std::vector<float>(rows.begin(), rows.begin() + H));
}

TEST(SimpleRnnOpsTest, RnnActivationFollowsTheState) {
  auto c = named_cases("rnn").at(0);
  OpModel m = rnn_model(c);
  m.activation = 3;  // tanh in the file's numbering; the state keeps the sigmoid
  OpGraph g(m);
  ASSERT_TRUE(g.run({{c.f("x"), {c.i("N"), c.i("D")}}}));
  const auto y = g.y();
  for (size_t k = 0; k < y.size(); ++k)
    EXPECT_TRUE(near(y[k], std::tanh(c.a.at("y")[k]), 64, 2e-5)) << k;
  expect_all_near(g.state(0), c.a.at("h"), "h");
}

TEST(SimpleRnnOpsTest, SruMatchesReference) {
  const auto all = named_cases("sru");
  ASSERT_EQ(all.size(), 2u);
  for (const auto& c : all) {
    const int K = c.i("K"), N = c.i("N");
    OpGraph whole(sru_model(K));
    ASSERT_TRUE(whole.run({{c.f("x"), {N, 4 * K}}})) << c.name;
    EXPECT_EQ(whole.dims(), (std::vector<int32_t>{N, K}));
    expect_all_near(whole.y(), c.a.at("y"), c.name + " y");
    expect_all_near(whole.state(0), c.a.at("c"), c.name + " c");
    // Two calls carry the cell across.
    const auto x = c.f("x");
    OpGraph split(sru_model(K));
    ASSERT_TRUE(split.run({{std::vector<float>(x.begin(), x.begin() + 2 * 4 * K), {2, 4 * K}}}));
    auto y = split.y();
    ASSERT_TRUE(split.run({{std::vector<float>(x.begin() + 2 * 4 * K, x.end()), {N - 2, 4 * K}}}));
    const auto rest = split.y();
    y.insert(y.end(), rest.begin(), rest.end());
    EXPECT_EQ(y, whole.y()) << c.name;
  }
}

// Saturated gates: forget 1 keeps the cell, forget 0 takes x̃; reset 0 gives
// the highway block, reset 1 gives tanh(c).
TEST(SimpleRnnOpsTest, SruGateExtremes) {
  const int K = 5;
  struct Case {
    float forget, reset;
  } cases[] = {{40.0f, -40.0f}, {-40.0f, 40.0f}, {40.0f, 40.0f}, {-40.0f, -40.0f}};
  for (const auto& k : cases) {
    OpGraph g(sru_model(K));
    std::vector<float> first(4 * K), second(4 * K);
    for (int u = 0; u < K; ++u) {
      first[u] = 0.3f + 0.1f * u;  // x̃
      first[K + u] = -40.0f;       // forget 0: c = x̃
      first[2 * K + u] = -0.7f;    // highway
      first[3 * K + u] = k.reset;
      second[u] = -0.9f;
      second[K + u] = k.forget;
      second[2 * K + u] = 0.25f * u;
      second[3 * K + u] = k.reset;
    }
    ASSERT_TRUE(g.run({{first, {1, 4 * K}}}));
    ASSERT_TRUE(g.run({{second, {1, 4 * K}}}));
    const auto y = g.y(), c = g.state(0);
    for (int u = 0; u < K; ++u) {
      const float want_c = k.forget > 0 ? 0.3f + 0.1f * u : -0.9f;
      EXPECT_NEAR(c[u], want_c, 1e-6) << u;
      const float want_y = k.reset > 0 ? std::tanh(want_c) : 0.25f * u;
      EXPECT_NEAR(y[u], want_y, 2e-6) << u;
    }
  }
}

// The graph refuses empty inputs, so no rows reach the kernel only directly.
TEST(SimpleRnnOpsTest, SruUnitWithoutRowsTouchesNothing) {
  using zur_eredi::mobile::make_matrix;
  std::vector<float> x(8, 0.5f), c = {1.0f, 2.0f}, out = {7.0f, 8.0f};
  const auto in = make_matrix<const float>(x.data(), 1, 2, 8);
  zur_eredi::mobile::kesto_sru_unit(in, in, in, in, make_matrix(c.data(), 1, 2),
                                    make_matrix(out.data(), 1, 2), 0);
  EXPECT_EQ(c, (std::vector<float>{1.0f, 2.0f}));
  EXPECT_EQ(out, (std::vector<float>{7.0f, 8.0f}));
}

// A weight of rank 3 is re-laid as its two-dimensional view (rows: all
// dimensions but the last) and read as that view: (2, 2, 3) holds a state of
// 2 (its second dimension), gives 2 outputs (its first), and each step's
// product reads the first 2 values of the first 2 rows of the re-laid
// 3-column view.
TEST(SimpleRnnOpsTest, RankThreeWeightIsReadAsItsView) {
  const std::vector<float> w = {0.5f, -0.25f, 0.75f, 0.125f, 1.0f, -0.5f,
                                0.25f, 0.375f, -0.75f, 0.625f, -1.0f, 0.875f};
  OpModel m{"rnn", {OpInput::Fed("x"), OpInput::Const("w", {2, 2, 3}, w)}};
  OpGraph g(m);
  ASSERT_NE(g.graph, nullptr);
  const std::vector<float> x = {0.1f, -0.2f, 0.3f, 0.4f, -0.5f, 0.6f};
  ASSERT_TRUE(g.run({{x, {3, 2}}}));
  EXPECT_EQ(g.dims(), (std::vector<int32_t>{3, 2}));
  // The 4 x 3 view transposed in place is 3 rows of 4; read back at the
  // view's stride of 3, row j column k is the transposed value at j * 3 + k.
  std::vector<double> relaid(12);
  for (int p = 0; p < 3; ++p)
    for (int q = 0; q < 4; ++q) relaid[p * 4 + q] = w[q * 3 + p];
  std::vector<double> h = {0.0, 0.0}, want;
  for (int t = 0; t < 3; ++t) {
    std::vector<double> row(2);
    for (int j = 0; j < 2; ++j) {
      double sum = x[t * 2 + j];
      for (int k = 0; k < 2; ++k) sum += h[k] * relaid[j * 3 + k];
      row[j] = 1.0 / (1.0 + std::exp(-sum));
    }
    h = row;
    want.insert(want.end(), row.begin(), row.end());
  }
  expect_all_near(g.y(), want, "rank 3");
}

// Only the tensors each step reads have their kind checked: an INT8 input
// beyond them loads. "rnn" reads its bias only when it has exactly three
// inputs, so with a fourth it runs as without one; "sru" reads input 0 only.
TEST(SimpleRnnOpsTest, InputsTheStepsDoNotReadMayBeOfAnyKind) {
  const auto with_b = named_cases("rnn").at(0);
  OpModel plain = rnn_model(with_b);
  plain.inputs.pop_back();
  OpGraph want(plain);
  ASSERT_NE(want.graph, nullptr);
  ASSERT_TRUE(want.run({{with_b.f("x"), {with_b.i("N"), with_b.i("D")}}}));
  OpModel four = rnn_model(with_b);
  four.inputs.push_back(OpInput::Unset("unread", {2}));
  four.inputs.back().data_type = 3;
  OpGraph rnn(four);
  ASSERT_NE(rnn.graph, nullptr);
  ASSERT_TRUE(rnn.run({{with_b.f("x"), {with_b.i("N"), with_b.i("D")}}}));
  EXPECT_EQ(rnn.y(), want.y());
  const auto c = named_cases("sru").at(0);
  const int K = c.i("K"), N = c.i("N");
  OpModel sru = sru_model(K);
  sru.inputs.push_back(OpInput::Unset("unread", {2}));
  sru.inputs.back().data_type = 3;
  OpGraph g(sru);
  ASSERT_NE(g.graph, nullptr);
  ASSERT_TRUE(g.run({{c.f("x"), {N, 4 * K}}}));
  expect_all_near(g.y(), c.a.at("y"), "sru y");
}

TEST(SimpleRnnOpsTest, RefusedModelsAndInputs) {
  const auto c = named_cases("rnn").at(0);  // D 7, H 5, with a bias
  const OpModel rnn = rnn_model(c);
  OpModel wide_b = rnn;
  wide_b.inputs[2] = OpInput::Const("b", {6}, std::vector<float>(6, 0.1f));
  OpModel batch2 = rnn;
  batch2.model_attrs.push_back(AttrSpec::Int("batch", 2));
  OpModel oblong = rnn;
  oblong.inputs[1] = OpInput::Const("w", {4, 5}, std::vector<float>(20, 0.1f));
  OpModel sru_zero = sru_model(0);
  struct Case {
    OpModel m;
    std::vector<int32_t> x_dims;
    const char* report;
  } cases[] = {
      {wide_b, {}, "w_width == b->size()"},
      {batch2, {}, "_rnn_batch == 1"},
      // The product reads 4 rows of the re-laid weight, each as long as the
      // state of 5.
      {oblong, {2, 7}, "view_holds(w, H, _states[0]->size(1))"},
      {rnn, {3, 4}, "x->size(1) >= H"},
      {sru_zero, {}, "_output_dim > 0"},
      {sru_model(3, 2), {}, "rnn_batch == 1"},
      {sru_model(3), {2, 13}, "x->size(1) % _output_dim == 0"},
      {sru_model(3), {2, 24}, "x->size(1) / _output_dim == 4"},
      // Of three dimensions the first two count: 3 columns are one unit of 3.
      {sru_model(3), {2, 3, 12}, "x->size(1) / _output_dim == 4"},
  };
  for (const auto& k : cases) expect_refused(k.m, k.x_dims, k.report);
}

}  // namespace
