// The feed-3D recurrent layer in a one-operator model against a
// double-precision loop of its definition; calls carry the hidden state;
// refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "op_model.h"
#include "report_capture.h"

namespace {

using namespace seqinfer_test;

constexpr int kDin = 3, kJ = 4, kQ = 5, kV = 2;

std::vector<float> wave(int n, float f, float a) {
  std::vector<float> v(n);
  for (int i = 0; i < n; ++i) v[i] = a * std::sin(f * static_cast<float>(i) + 0.3f);
  return v;
}

struct Weights {
  std::vector<float> w1 = wave(kDin * 3 * kJ, 0.7f, 0.6f), b2 = wave(3 * kJ, 1.3f, 0.2f),
                     u = wave(kJ * 3 * kJ, 0.9f, 0.5f), w8 = wave(kJ * kQ, 0.4f, 0.8f),
                     b9 = wave(kQ, 2.1f, 0.3f), w10 = wave(kQ * kV, 1.7f, 0.7f),
                     b11 = wave(kV, 0.5f, 0.4f);
};

OpModel model(const Weights& w, int inputs = 12) {
  OpModel m{"feed3d_rnn",
            {OpInput::Fed("x"), OpInput::Const("w1", {kDin, 3 * kJ}, w.w1),
             OpInput::Const("b2", {3 * kJ}, w.b2), OpInput::Const("u", {kJ, 3 * kJ}, w.u)}};
  for (int i = 4; i < 8; ++i) m.inputs.push_back(OpInput::Const("n" + std::to_string(i), {1}, {0}));
  m.inputs.push_back(OpInput::Const("w8", {kJ, kQ}, w.w8));
  m.inputs.push_back(OpInput::Const("b9", {kQ}, w.b9));
  m.inputs.push_back(OpInput::Const("w10", {kQ, kV}, w.w10));
  m.inputs.push_back(OpInput::Const("b11", {kV}, w.b11));
  m.inputs.resize(inputs);
  return m;
}

// Rows of x (T × Din) from h = 0: reset, update, candidate; relu block.
std::vector<double> reference(const Weights& w, const std::vector<float>& x, int T) {
  std::vector<double> h(kJ, 0.0), y;
  auto sig = [](double v) { return 1.0 / (1.0 + std::exp(-v)); };
  for (int t = 0; t < T; ++t) {
    std::vector<double> p(3 * kJ), g(2 * kJ, 0.0), c(kJ, 0.0), s(kJ), hn(kJ);
    for (int j = 0; j < 3 * kJ; ++j) {
      p[j] = w.b2[j];
      for (int k = 0; k < kDin; ++k) p[j] += x[t * kDin + k] * w.w1[k * 3 * kJ + j];
    }
    for (int j = 0; j < 2 * kJ; ++j)
      for (int k = 0; k < kJ; ++k) g[j] += h[k] * w.u[k * 3 * kJ + j];
    for (int m = 0; m < kJ; ++m) s[m] = h[m] * sig(p[m] + g[m]);
    for (int j = 0; j < kJ; ++j)
      for (int k = 0; k < kJ; ++k) c[j] += s[k] * w.u[k * 3 * kJ + 2 * kJ + j];
    for (int m = 0; m < kJ; ++m) {
      const double um = sig(p[kJ + m] + g[kJ + m]);
      hn[m] = um * h[m] + (1 - um) * std::tanh(p[2 * kJ + m] + c[m]);
    }
    h = hn;
    std::vector<double> hid(kQ);
    for (int q = 0; q < kQ; ++q) {
      hid[q] = w.b9[q];
      for (int k = 0; k < kJ; ++k) hid[q] += h[k] * w.w8[k * kQ + q];
      hid[q] = std::max(0.0, hid[q]);
    }
    for (int v = 0; v < kV; ++v) {
      double o = w.b11[v];
      for (int q = 0; q < kQ; ++q) o += hid[q] * w.w10[q * kV + v];
      y.push_back(o);
    }
  }
  return y;
}

// Three rows of x through `m` give the reference rows of the weights `w`.
void expect_reference_rows(const OpModel& m, const Weights& w) {
  const int T = 3;
  const auto x = wave(T * kDin, 0.45f, 1.2f);
  const auto want = reference(w, x, T);
  ReportCapture log;
  OpGraph g(m);
  ASSERT_NE(g.graph, nullptr) << log.all();
  ASSERT_TRUE(g.run({{x, {T, kDin}}})) << log.all();
  EXPECT_EQ(g.dims(), (std::vector<int32_t>{T, kV}));
  const auto y = g.y();
  ASSERT_EQ(y.size(), want.size());
  for (size_t k = 0; k < y.size(); ++k) EXPECT_NEAR(y[k], want[k], 1e-5) << k;
}

TEST(Feed3dRnnOpTest, MatchesReferenceAndCarriesTheState) {
  const Weights w;
  const int T = 6;
  const auto x = wave(T * kDin, 0.45f, 1.2f);
  const auto want = reference(w, x, T);
  OpGraph whole(model(w));
  ASSERT_NE(whole.graph, nullptr);
  ASSERT_TRUE(whole.run({{x, {T, kDin}}}));
  EXPECT_EQ(whole.dims(), (std::vector<int32_t>{T, kV}));
  const auto y = whole.y();
  ASSERT_EQ(y.size(), want.size());
  for (size_t k = 0; k < y.size(); ++k) EXPECT_NEAR(y[k], want[k], 1e-5) << k;
  // Two calls of three rows give the same rows.
  OpGraph split(model(w));
  ASSERT_TRUE(split.run({{std::vector<float>(x.begin(), x.begin() + 3 * kDin), {3, kDin}}}));
  auto got = split.y();
  ASSERT_TRUE(split.run({{std::vector<float>(x.begin() + 3 * kDin, x.end()), {3, kDin}}}));
  const auto rest = split.y();
  got.insert(got.end(), rest.begin(), rest.end());
  for (size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], y[k], 1e-6) << k;
}

// The hidden layers read their biases for their own widths: values past
// them are left alone.
TEST(Feed3dRnnOpTest, LongerHiddenBiasesKeepTheResult) {
  const Weights w;
  OpModel m = model(w);
  std::vector<float> b2 = w.b2, b9 = w.b9;
  b2.push_back(100);
  b9.insert(b9.end(), {100, -100});
  m.inputs[2] = OpInput::Const("b2", {static_cast<int32_t>(b2.size())}, b2);
  m.inputs[9] = OpInput::Const("b9", {static_cast<int32_t>(b9.size())}, b9);
  expect_reference_rows(m, w);
}

// The biases, x and y are taken as floats whatever their 4-byte kind; the
// recurrent weights of such a kind go as far as their re-layout, which
// turns round only floats and bytes. Bytes would be read past their end.
TEST(Feed3dRnnOpTest, FourByteKindsAreTakenAsFloats) {
  const Weights w;
  OpModel m = model(w);
  for (int i : {2, 9, 11}) m.inputs[i].data_type = 2;  // INT32_LIKE
  m.output_type = 2;
  expect_reference_rows(m, w);

  OpModel int_u = model(w);
  int_u.inputs[3].data_type = 2;
  ReportCapture relaid;
  OpGraph no_relayout(int_u);
  EXPECT_EQ(no_relayout.graph, nullptr);
  EXPECT_TRUE(relaid.contains("optimizatize failed")) << relaid.all();
  EXPECT_FALSE(relaid.contains("holds_floats")) << relaid.all();

  OpModel byte_u = model(w);
  byte_u.inputs[3] = OpInput{"u", {kJ, 3 * kJ}, std::vector<uint8_t>(kJ * 3 * kJ, 1), 4};
  ReportCapture narrow;
  OpGraph bytes(byte_u);
  EXPECT_EQ(bytes.graph, nullptr);
  EXPECT_TRUE(narrow.contains("holds_floats")) << narrow.all();
}

// The output is as wide as the last bias: a second feed-forward weight with
// a column to spare gives the same rows.
TEST(Feed3dRnnOpTest, TheLastBiasSetsTheOutputWidth) {
  const Weights w;
  OpModel m = model(w);
  std::vector<float> w10;
  for (int q = 0; q < kQ; ++q) {
    for (int v = 0; v < kV; ++v) w10.push_back(w.w10[q * kV + v]);
    w10.push_back(50.0f);
  }
  m.inputs[10] = OpInput::Const("w10", {kQ, kV + 1}, w10);
  expect_reference_rows(m, w);
  // One value more than the weight's columns would be read past them.
  OpModel wide = model(w);
  wide.inputs[11] = OpInput::Const("b11", {kV + 1}, {0.1f, 0.2f, 0.3f});
  expect_refused(wide, {}, "_inputs[11]->size() <= out_units(_inputs[10])");
}

TEST(Feed3dRnnOpTest, RefusedModelsAndInputs) {
  const Weights w;
  OpModel act = model(w);
  act.activation = 3;
  OpModel short_bias = model(w);
  short_bias.inputs[9] =
      OpInput::Const("b9", {kQ - 1}, std::vector<float>(w.b9.begin(), w.b9.end() - 1));
  expect_refused(model(w, 11), {}, "input_num == 12u");
  expect_refused(act, {}, "_activation == KestoActivationType::NO_ACTIVATION_TYPE");
  expect_refused(short_bias, {},
                 "in_units(_inputs[8]) == J && _inputs[9]->size() >= out_units(_inputs[8])");
  expect_refused(model(w), {2, kDin + 1}, "x->view_cols() == in_units(_inputs[1])");
}

}  // namespace
