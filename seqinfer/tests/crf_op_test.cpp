// Viterbi label decoding against an exhaustive search over every sequence,
// its tie rules, the domain suppression of the four-input form, scores no
// finite sum reaches; the threshold adjustment of language-model scores;
// the refused models and calls.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "op_model.h"
#include "seqinfer/mobile/operators/label_ops.h"

namespace seqinfer_test {
namespace {

OpInput ints(const char* name, const std::vector<int32_t>& v) {
  OpInput in{name, {static_cast<int32_t>(v.size())}};
  in.bytes.resize(4 * v.size());
  std::memcpy(in.bytes.data(), v.data(), in.bytes.size());
  in.data_type = 2;
  return in;
}

OpModel crf_model(int L, const std::vector<float>& w) {
  return OpModel{"crf", {OpInput::Fed("x"), OpInput::Const("w", {L, L}, w)}};
}

OpModel domain_model(int L, const std::vector<float>& w, const std::vector<int32_t>& s) {
  return OpModel{
      "crf",
      {OpInput::Fed("x0"), OpInput::Fed("x1"), OpInput::Const("w", {L, L}, w), ints("s", s)}};
}

// The best sequence by trying all of them; w[i][j] scores i -> j; the
// first sequence in counting order wins ties.
std::vector<float> exhaustive(const std::vector<float>& x, const std::vector<float>& w, int T,
                              int L) {
  std::vector<int> seq(T, 0), best;
  double top = -1e300;
  for (;;) {
    double s = x[seq[0]];
    for (int t = 1; t < T; ++t) s += w[seq[t - 1] * L + seq[t]] + x[t * L + seq[t]];
    if (s > top + 1e-9) {
      top = s;
      best = seq;
    }
    int k = T - 1;
    while (k >= 0 && ++seq[k] == L) seq[k--] = 0;
    if (k < 0) break;
  }
  return std::vector<float>(best.begin(), best.end());
}

TEST(CrfOpTest, DecodesTheBestSequence) {
  const int T = 5, L = 3;
  std::vector<float> x(T * L), w(L * L);
  for (int k = 0; k < T * L; ++k) x[k] = std::sin(1.3f * static_cast<float>(k)) * 2;
  for (int k = 0; k < L * L; ++k) w[k] = std::cos(0.9f * static_cast<float>(k)) * 1.5f;
  OpGraph g(crf_model(L, w));
  ASSERT_NE(g.graph, nullptr);
  ASSERT_TRUE(g.run({{x, {T, L}}}));
  EXPECT_EQ(g.dims(), (std::vector<int32_t>{T, 1}));
  EXPECT_EQ(g.y(), exhaustive(x, w, T, L));
  // Zero transitions: each position's best label; one position alone:
  // the first of equal maxima.
  OpGraph flat(crf_model(L, std::vector<float>(L * L, 0.0f)));
  ASSERT_TRUE(flat.run({{{0, 2, 1, 5, 3, 5}, {2, 3}}}));
  EXPECT_EQ(flat.y(), (std::vector<float>{1, 0}));
  ASSERT_TRUE(flat.run({{{4, 4, 1}, {1, 3}}}));
  EXPECT_EQ(flat.y(), (std::vector<float>{0}));
}

TEST(CrfOpTest, EqualSumsKeepTheSmallerPreviousLabel) {
  const float lowest = std::numeric_limits<float>::lowest();
  std::vector<float> x = {1, 1, 0, 0}, w(4, 0.0f), scores(4), labels(2);
  std::vector<int32_t> back(4);
  const auto m = [](float* p, int r, int c) { return zur_eredi::mobile::make_matrix(p, r, c); };
  zur_eredi::mobile::CrfOp::kesto_crf(m(x.data(), 2, 2), m(w.data(), 2, 2), m(scores.data(), 2, 2),
                                      zur_eredi::mobile::make_matrix(back.data(), 2, 2),
                                      m(labels.data(), 2, 1));
  EXPECT_EQ(back[2], 0);
  EXPECT_EQ(back[3], 0);
  // A label that nothing finite reaches still points at a label.
  x = {lowest, std::nanf(""), 0, 0};
  zur_eredi::mobile::CrfOp::kesto_crf(m(x.data(), 2, 2), m(w.data(), 2, 2), m(scores.data(), 2, 2),
                                      zur_eredi::mobile::make_matrix(back.data(), 2, 2),
                                      m(labels.data(), 2, 1));
  EXPECT_EQ(back[2], 0);
  EXPECT_EQ(back[3], 0);
  EXPECT_GE(labels[0], 0.0f);
  EXPECT_LT(labels[0], 2.0f);
}

TEST(CrfOpTest, TheBestDomainSuppressesTheOtherLabels) {
  const int L = 9;
  OpGraph g(domain_model(L, std::vector<float>(L * L, 0.0f), {2, 4, 6, 9}));
  ASSERT_NE(g.graph, nullptr);
  // Labels 8 and then 3 score best, but only 0, 1, 4 and 5 are allowed.
  const std::vector<float> x = {0, 1, 2, 3, 4, 5, 6, 7, 9,  //
                                0, 1, 2, 9, 3, 2, 6, 7, 8};
  ASSERT_TRUE(g.run({{x, {2, L}}, {{0.1f, 0.7f, 0.7f}, {1, 3}}}));
  EXPECT_EQ(g.y(), (std::vector<float>{5, 4}));
  const std::vector<float> x0 = tensor_values(*g.graph, 0);
  for (int m = 0; m < L; ++m) {
    const bool kept = m < 2 || m == 4 || m == 5;
    EXPECT_EQ(x0[m] == -100000.0f, !kept) << m;
  }
  // Boundaries from L on suppress nothing.
  OpGraph none(domain_model(L, std::vector<float>(L * L, 0.0f), {9, 9, 9, 9}));
  ASSERT_TRUE(none.run({{x, {2, L}}, {{0.1f, 0.7f, 0.7f}, {1, 3}}}));
  EXPECT_EQ(none.y(), (std::vector<float>{8, 3}));
}

TEST(CrfOpTest, RefusedModelsAndCalls) {
  const std::vector<float> w(9, 0.0f);
  OpModel three = crf_model(3, w);
  three.inputs.push_back(OpInput::Fed("z"));
  expect_fed_refused(three, {}, "_inputs.size() == 4u || _inputs.size() == 2u");
  expect_fed_refused(
      OpModel{"crf", {OpInput::Fed("x"), OpInput::Const("w", {2, 3}, std::vector<float>(6, 0))}},
      {}, "w->size(0) == w->size(1)");
  expect_fed_refused(crf_model(3, w), {{std::vector<float>(8, 0.1f), {2, 4}}},
                     "x->size(1) == w->size(1)");
  // One row of labels has no second dimension to match w.
  expect_fed_refused_exactly(crf_model(3, w), {{std::vector<float>(3, 0.1f), {3}}},
                             "x->size(1) == w->size(1) was not true.");
  // Rows of the view narrower than w would be decoded against w's labels.
  expect_fed_refused_exactly(crf_model(3, w), {{std::vector<float>(6, 0.1f), {1, 3, 2}}},
                             "x->view_cols() == w->size(1) was not true.");
  const OpModel domains = domain_model(3, w, {0, 1, 3});
  expect_fed_refused_exactly(
      domains, {{std::vector<float>(6, 0.1f), {2, 3}}, {std::vector<float>(6, 0.1f), {2, 3}}},
      "x1->size(0) == 1u was not true.");
  expect_fed_refused(domains,
                     {{std::vector<float>(6, 0.1f), {2, 3}}, {std::vector<float>(3, 0.1f), {1, 3}}},
                     "x1->size() + 1 == s->size()");
  const float lowest = std::numeric_limits<float>::lowest();
  expect_fed_refused(domains, {{std::vector<float>(6, 0.1f), {2, 3}}, {{lowest, lowest}, {1, 2}}},
                     "domain_label >= 0");
  // Scores an earlier layer declares, never set: 1431655766 x 3 rows of 3
  // labels are 2^32 + 2 rows, which int32 would wrap to 2 labels.
  OpModel tall = crf_model(3, w);
  tall.inputs[0] = OpInput::Unset("x", {1431655766, 3, 3});
  expect_unfed_run_refused(tall, "T <= INT32_MAX was not true.");
}

OpModel poi_model(int V, int x1_width, std::vector<AttrSpec> attrs) {
  OpModel m{"poi_lm_threshold_combine", {OpInput{"x0", {1, V}}, OpInput{"x1", {1, x1_width}}}};
  m.attrs = {AttrSpec::Float("threshold", 0.3f), AttrSpec::Float("higher_alpha", 2.0f),
             AttrSpec::Float("lower_alpha", 0.5f)};
  for (const AttrSpec& a : attrs) {
    bool replaced = false;
    for (AttrSpec& b : m.attrs)
      if (b.name == a.name) {
        b = a;
        replaced = true;
      }
    if (!replaced) m.attrs.push_back(a);
  }
  return m;
}

TEST(PoiLmThresholdCombineOpTest, FactorsFollowTheThreshold) {
  // Row 0 compares 0.6 (< 0.7: factor 2), row 1 compares 0.9 (0.5).
  OpGraph mul(poi_model(6, 2,
                        {AttrSpec::Str("op_type", "mul"), AttrSpec::Int("start_index", 5),
                         AttrSpec::Int("end_index", 5)}));
  ASSERT_NE(mul.graph, nullptr);
  const std::vector<float> x0 = {1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 6};
  ASSERT_TRUE(mul.run({{x0, {2, 6}}, {{0.6f, 0.4f, 0.9f, 0.1f}, {2, 2}}}));
  EXPECT_EQ(mul.y(), (std::vector<float>{1, 2, 3, 4, 5, 12, 1, 2, 3, 4, 5, 3}));
  // Every column; NaN takes the lower factor; an activation applies.
  OpModel all =
      poi_model(3, 2, {AttrSpec::Str("op_type", "add"), AttrSpec::Int("start_index", -1)});
  all.activation = 2;  // relu in the model's codes
  OpGraph add(all);
  ASSERT_NE(add.graph, nullptr);
  ASSERT_TRUE(add.run({{{-5, 1, 2, -5, 1, 2}, {2, 3}}, {{0.1f, 0, std::nanf(""), 0}, {2, 2}}}));
  EXPECT_EQ(add.y(), (std::vector<float>{0, 3, 4, 0, 1.5f, 2.5f}));
  // One factor per element of the range; no activation in this mode.
  OpModel v2 = poi_model(5, 3,
                         {AttrSpec::Str("op_type", "minus"), AttrSpec::Int("start_index", 1),
                          AttrSpec::Int("end_index", 3), AttrSpec::Str("mode_type", "version2")});
  v2.activation = 2;
  OpGraph minus(v2);
  ASSERT_NE(minus.graph, nullptr);
  ASSERT_TRUE(minus.run({{{0, 0, 0, 0, 0}, {1, 5}}, {{0.1f, 0.9f, 0.1f}, {1, 3}}}));
  EXPECT_EQ(minus.y(), (std::vector<float>{0, -2, -0.5f, -2, 0}));
}

TEST(PoiLmThresholdCombineOpTest, RefusedModelsAndCalls) {
  expect_fed_refused(poi_model(6, 2, {}), {},
                     "_op_type == \"add\" || _op_type == \"minus\" || _op_type == \"mul\" || "
                     "_op_type == \"div\"");
  expect_fed_refused(
      poi_model(6, 2, {AttrSpec::Str("op_type", "div"), AttrSpec::Float("lower_alpha", 0.0f)}), {},
      "fabs(_higher_alpha) && fabs(_lower_alpha) > 0");
  expect_fed_refused(poi_model(6, 2,
                               {AttrSpec::Str("op_type", "mul"), AttrSpec::Int("start_index", 2),
                                AttrSpec::Int("end_index", 6)}),
                     {}, "_index_end >= 0 && _index_end < _inputs[0]->size(1)");
  expect_fed_refused(
      poi_model(6, 4,
                {AttrSpec::Str("op_type", "mul"), AttrSpec::Int("start_index", 1),
                 AttrSpec::Int("end_index", 3), AttrSpec::Str("mode_type", "version2")}),
      {}, "_inputs[1]->size(1) == _index_end - _index_start + 1");
  // Scores narrower than the range, and rows that do not pair up.
  const OpModel m = poi_model(6, 2,
                              {AttrSpec::Str("op_type", "mul"), AttrSpec::Int("start_index", 2),
                               AttrSpec::Int("end_index", 5)});
  expect_fed_refused(m, {{std::vector<float>(4, 1.0f), {1, 4}}, {{0.1f, 0.2f}, {1, 2}}},
                     "_index_end < x0->size(1)");
  expect_fed_refused(m, {{std::vector<float>(6, 1.0f), {1, 6}}, {{0.1f, 0.2f, 0.1f, 0.2f}, {2, 2}}},
                     "x0->size(0) == x1->size(0)");
}

}  // namespace
}  // namespace seqinfer_test
