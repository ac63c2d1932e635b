// Style-token attention against the computation written out in double
// precision (two heads, each its own columns of the query and the keys);
// a zero gain gives the mean token; refused sizes and score vectors.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "op_model.h"
#include "report_capture.h"

namespace seqinfer_test {
namespace {

struct Weights {
  int32_t Dq = 3, N = 4, E = 5, A = 6, H = 2;
  int32_t Aq = 6;  // the query width; the keys are A wide
  std::vector<float> tokens, wq, wk, bq, bk, v, g, be;
};

std::vector<float> wave(size_t n, float a, float b) {
  std::vector<float> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = a * std::sin(b * float(i + 1) + 0.3f);
  return v;
}

Weights weights(float gain, int32_t Aq = 6) {
  Weights w;
  w.Aq = Aq;
  const int32_t h = w.A / w.H;
  w.tokens = wave(w.N * w.E, 1.2f, 0.9f);
  w.wq = wave(w.Dq * w.Aq, 0.8f, 1.7f);
  w.wk = wave(w.E * w.A, 0.7f, 2.3f);
  w.bq = wave(w.Aq, 0.2f, 0.5f);
  w.bk = wave(w.A, 0.3f, 1.1f);
  w.v = wave(h, 1.0f, 0.8f);
  w.g = {gain};
  w.be = wave(h, 0.4f, 1.9f);
  return w;
}

OpModel gst_model(const Weights& w, int32_t heads) {
  const int32_t h = w.A / w.H;
  OpModel m{
      "gst_attention",
      {OpInput::Fed("x"), OpInput::Const("tokens", {w.N, w.E}, w.tokens),
       OpInput::Const("wq", {w.Dq, w.Aq}, w.wq), OpInput::Const("wk", {w.E, w.A}, w.wk),
       OpInput::Const("bias_q", {int32_t(w.bq.size())}, w.bq),
       OpInput::Const("bias_k", {w.A}, w.bk),
       OpInput::Const("weight_v", {int32_t(w.v.size())}, w.v), OpInput::Const("weight_g", {1}, w.g),
       OpInput::Const("bias_e", {int32_t(w.be.size())}, w.be)}};
  (void)h;
  m.attrs = {AttrSpec::Int("head_num", heads)};
  return m;
}

std::vector<double> reference(const Weights& w, const std::vector<float>& x) {
  const int32_t h = w.A / w.H;
  std::vector<double> q(w.Aq), K(w.N * w.A), T(w.N * w.E), y(w.H * w.E, 0.0);
  for (int32_t a = 0; a < w.Aq; ++a) {
    q[a] = w.bq[a];
    for (int32_t d = 0; d < w.Dq; ++d) q[a] += double{x[d]} * w.wq[d * w.Aq + a];
  }
  for (size_t i = 0; i < T.size(); ++i) T[i] = std::tanh(double{w.tokens[i]});
  for (int32_t t = 0; t < w.N; ++t)
    for (int32_t a = 0; a < w.A; ++a) {
      K[t * w.A + a] = w.bk[a];
      for (int32_t e = 0; e < w.E; ++e) K[t * w.A + a] += T[t * w.E + e] * w.wk[e * w.A + a];
    }
  double norm = 0.0;
  for (float v : w.v) norm += double{v} * v;
  norm = std::sqrt(norm);
  for (int32_t i = 0; i < w.H; ++i) {
    std::vector<double> s(w.N);
    double top = -1e300, sum = 0.0;
    for (int32_t t = 0; t < w.N; ++t) {
      s[t] = 0.0;
      for (int32_t j = 0; j < h; ++j)
        s[t] += std::tanh(K[t * w.A + i * h + j] + q[i * (w.Aq / w.H) + j] + w.be[j]) *
                (w.g[0] * w.v[j] / norm);
      top = std::max(top, s[t]);
    }
    for (double& v : s) sum += v = std::exp(v - top);
    for (int32_t t = 0; t < w.N; ++t)
      for (int32_t e = 0; e < w.E; ++e) y[i * w.E + e] += s[t] / sum * T[t * w.E + e];
  }
  return y;
}

TEST(GstAttentionOpTest, HeadsMixTheTokensByTheirScores) {
  const std::vector<float> x = {0.5f, -1.0f, 0.25f};
  for (float gain : {1.7f, 0.0f}) {
    const Weights w = weights(gain);
    OpGraph g(gst_model(w, w.H));
    ASSERT_NE(g.graph, nullptr);
    ASSERT_TRUE(g.run({{x, {1, w.Dq}}}));
    EXPECT_EQ(g.dims(), (std::vector<int32_t>{1, w.H * w.E}));
    // A further output is left alone: the style goes to output 0 as before.
    OpModel two = gst_model(w, w.H);
    two.outputs = 2;
    OpGraph g2(two);
    ASSERT_NE(g2.graph, nullptr);
    ASSERT_TRUE(g2.run({{x, {1, w.Dq}}}));
    EXPECT_EQ(g2.y(), g.y());
    const std::vector<double> want = reference(w, x);
    const std::vector<float> got = g.y();
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
      EXPECT_NEAR(got[i], want[i], 2e-5) << "gain " << gain << " at " << i;
    if (gain != 0.0f) continue;
    // No gain: every token weighs 1/N, each head the mean tanh token.
    for (int32_t e = 0; e < w.E; ++e) {
      double mean = 0.0;
      for (int32_t t = 0; t < w.N; ++t) mean += std::tanh(double{w.tokens[t * w.E + e]}) / w.N;
      EXPECT_NEAR(got[e], mean, 1e-6);
      EXPECT_NEAR(got[w.E + e], mean, 1e-6);
    }
  }
}

// The query is the product of x's matrix view: a reference vector [1, D_q, 1]
// is D_q rows of one value, of which the query's one row takes the first, as
// the vector (x_0, 0, ..., 0) would.
TEST(GstAttentionOpTest, AReferenceOfHigherRankIsMultipliedAsItsMatrixView) {
  const Weights w = weights(1.7f);
  const std::vector<float> x = {0.5f, -1.0f, 0.25f};
  OpGraph g(gst_model(w, w.H));
  ASSERT_NE(g.graph, nullptr);
  ASSERT_TRUE(g.run({{x, {1, w.Dq, 1}}}));
  EXPECT_EQ(g.dims(), (std::vector<int32_t>{1, w.H * w.E}));
  std::vector<float> first(x.size(), 0.0f);
  first[0] = x[0];
  const std::vector<double> want = reference(w, first);
  const std::vector<float> got = g.y();
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 2e-5) << i;
}

TEST(GstAttentionOpTest, AWiderQueryGivesEachHeadItsSliceFromItsOwnOffset) {
  // A_q 8, A_k 6, two heads: head 1 adds q[4..6] (from 1 x A_q / H), not q[3..5].
  const std::vector<float> x = {0.5f, -1.0f, 0.25f};
  const Weights w = weights(1.3f, 8);
  OpGraph g(gst_model(w, w.H));
  ASSERT_NE(g.graph, nullptr);
  ASSERT_TRUE(g.run({{x, {1, w.Dq}}}));
  const std::vector<double> want = reference(w, x);
  const std::vector<float> got = g.y();
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 2e-5) << i;
  // A query narrower than the keys would have the last head read past it.
  expect_refused(gst_model(weights(1.3f, 4), 2), {}, "A_q >= A_k");
}

// A score vector of zeros has no length: the scores are not a number, which
// the softmax's floor at -64 turns into equal weights, so each head gives
// the mean tanh token. Inputs past the ninth are not read.
TEST(GstAttentionOpTest, AZeroScoreVectorWeighsEveryTokenAlike) {
  const std::vector<float> x = {0.5f, -1.0f, 0.25f};
  Weights w = weights(1.0f);
  w.v.assign(w.v.size(), 0.0f);
  OpModel m = gst_model(w, 2);
  m.inputs.push_back(OpInput::Const("unread", {2}, {1.0f, 2.0f}));
  OpGraph g(m);
  ASSERT_NE(g.graph, nullptr);
  ASSERT_TRUE(g.run({{x, {1, w.Dq}}}));
  const std::vector<float> y = g.y();
  ASSERT_EQ(y.size(), size_t(w.H * w.E));
  for (int32_t e = 0; e < w.E; ++e) {
    double mean = 0.0;
    for (int32_t t = 0; t < w.N; ++t) mean += std::tanh(double{w.tokens[t * w.E + e]}) / w.N;
    EXPECT_NEAR(y[e], mean, 1e-6);
    EXPECT_NEAR(y[w.E + e], mean, 1e-6);
  }
}

// The model's own checks report before the sizes the heads rest on.
TEST(GstAttentionOpTest, TheModelsOwnChecksComeFirst) {
  const Weights w = weights(1.0f);
  OpModel m = gst_model(w, 0);
  m.inputs[2].dims = {w.Dq, w.Aq, 1};  // a query projection of rank 3
  ReportCapture log;
  OpGraph g(m);
  EXPECT_EQ(g.graph, nullptr);
  EXPECT_TRUE(log.reported("_head_num >= 1 was not true.")) << log.all();
  EXPECT_FALSE(log.contains("matrices")) << log.all();
}

TEST(GstAttentionOpTest, RefusedSizesAndScoreVectors) {
  const Weights w = weights(1.0f);
  struct Case {
    std::string report;
    Weights w;
    int32_t heads;
  } cases[] = {
      {"_head_num >= 1", w, 0},
      {"wq->raw_width() % _head_num == 0", w, 4},
      {"wq->raw_width() == bias_q.size()",
       [&] {
         Weights k = w;
         k.bq.pop_back();
         return k;
       }(),
       2},
      {"weight_v.size() >= h",
       [&] {
         Weights k = w;
         k.v.pop_back();
         return k;
       }(),
       2},
      {"bias_e.size() >= h",
       [&] {
         Weights k = w;
         k.be.pop_back();
         return k;
       }(),
       2},
  };
  for (const Case& k : cases) expect_refused(gst_model(k.w, k.heads), {}, k.report);
  OpModel eight = gst_model(w, 2);
  eight.inputs.pop_back();
  expect_refused(eight, {}, "input_num >= 9u");
  OpModel none = gst_model(w, 2);
  none.outputs = 0;
  expect_refused(none, {}, "!_outputs.empty()");
  // The heads are checked before the output.
  OpModel no_heads = gst_model(w, 0);
  no_heads.outputs = 0;
  expect_refused(no_heads, {}, "_head_num >= 1");
  expect_refused(gst_model(w, 2), {2, w.Dq}, "x->size(0) == 1");
  expect_refused(gst_model(w, 2), {1, w.Dq + 1}, "x->size(1) == wq->raw_height()");
}

}  // namespace
}  // namespace seqinfer_test
