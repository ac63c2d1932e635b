// The class-factored output layers: the full layer over each frame's class
// columns, the target probability from class and word softmaxes, and the
// two outputs whose last frame keeps only its best class's words.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "op_model.h"

namespace seqinfer_test {
namespace {

std::vector<double> softmax(const std::vector<double>& v) {
  double m = -1e300, s = 0;
  for (double x : v) m = std::max(m, x);
  std::vector<double> out;
  for (double x : v) out.push_back(std::exp(x - m)), s += out.back();
  for (double& x : out) x /= s;
  return out;
}

TEST(ClassFullOpTest, ComputesOnlyEachFramesClassColumns) {
  // x [2, 2]; w [2, 4] as stored; frame 0 class columns [1, 3), frame 1 [3, 3).
  OpModel m{"class_full",
            {OpInput::Fed("x"), OpInput::Fed("st"), OpInput::Fed("ed"),
             OpInput::Const("w", {2, 4}, {1, 2, 3, 4, 5, 6, 7, 8}),
             OpInput::Const("b", {4}, {0.5f, 0.25f, -1, 2})},
            {AttrSpec::Int("out_dim", 4)}};
  OpGraph g(m);
  ASSERT_TRUE(g.run({{{1, 2, 3, 4}, {2, 2}}, {{1, 3}, {2}}, {{3, 3}, {2}}}));
  const auto y = g.y();
  ASSERT_EQ(y.size(), 8u);
  EXPECT_FLOAT_EQ(y[1], 1 * 2 + 2 * 6 + 0.25f);
  EXPECT_FLOAT_EQ(y[2], 1 * 3 + 2 * 7 - 1);
  // Indices outside the row are refused before anything is written.
  ReportCapture log;
  EXPECT_FALSE(g.run({{{1, 2, 3, 4}, {2, 2}}, {{1, 3}, {2}}, {{5, 3}, {2}}}));
  EXPECT_TRUE(log.contains("class_full_op:")) << log.all();
  EXPECT_TRUE(log.contains("0 <= ed[t] <= out_dim")) << log.all();
  // Three frames against two class ranges.
  expect_fed_refused_exactly(m, {{{1, 2, 3, 4, 5, 6}, {3, 2}}, {{1, 3}, {2}}, {{3, 3}, {2}}},
                             "x->size(0) == st->size() was not true.");
}

TEST(ClassSoftmaxOpTest, TargetsTakeClassTimesWordProbability) {
  // Two frames, 3 classes, 5 words. Frame 0: class 1, words [1, 4), target 2.
  // Frame 1: no class target, so 0.
  const std::vector<float> x0 = {0.1f, 0.7f, -0.3f, 1, 2, 3};
  const std::vector<float> x1 = {5, 0.2f, 0.4f, -0.1f, 9, 1, 1, 1, 1, 1};
  OpModel m{"class_softmax",
            {OpInput::Fed("x0"), OpInput::Fed("x1"), OpInput::Fed("st"), OpInput::Fed("ed"),
             OpInput::Fed("map"), OpInput::Fed("cls")}};
  OpGraph g(m);
  ASSERT_TRUE(g.run(
      {{x0, {2, 3}}, {x1, {2, 5}}, {{1, 0}, {2}}, {{4, 5}, {2}}, {{2, 3}, {2}}, {{1, -1}, {2}}}));
  const double p = softmax({0.1, 0.7, -0.3})[1] * softmax({0.2, 0.4, -0.1})[1];
  const auto y = g.y();
  ASSERT_EQ(y.size(), 2u);
  EXPECT_NEAR(y[0], p, 1e-6);
  EXPECT_EQ(y[1], 0.0f);
  ReportCapture log;
  EXPECT_FALSE(g.run(
      {{x0, {2, 3}}, {x1, {2, 5}}, {{1, 0}, {2}}, {{4, 5}, {2}}, {{2, 3}, {2}}, {{3, 0}, {2}}}));
  EXPECT_TRUE(log.contains("-1 <= class_vec[t] < C")) << log.all();
  expect_fed_refused_exactly(m,
                     {{x0, {2, 3}},
                      {x1, {2, 5}},
                      {{1, 0, 0}, {3}},
                      {{4, 5, 5}, {3}},
                      {{2, 3, 3}, {3}},
                      {{1, -1, 0}, {3}}},
                     "x0->size(0) == st->size() was not true.");
}

TEST(ClassSoftmaxOutTwoOpTest, TheLastFrameKeepsItsBestClassWords) {
  // Class ends (4, 9, 15); the last frame's scores (1, 3, 3) choose class 1:
  // columns 5 to 9 of its word row are normalised, the rest stay 0.
  std::vector<float> words(2 * 16);
  for (size_t k = 0; k < words.size(); ++k) words[k] = 0.1f * static_cast<float>(k % 7);
  OpModel m{"class_softmax_out_two",
            {OpInput::Fed("x0"), OpInput::Fed("x1"),
             OpInput{"ends", {3}, {4, 0, 0, 0, 9, 0, 0, 0, 15, 0, 0, 0}, 2}}};
  m.outputs = 2;
  OpGraph g(m);
  ASSERT_NE(g.graph, nullptr);
  ASSERT_TRUE(g.run({{{0, 1, 0, 1, 3, 3}, {2, 3}}, {words, {2, 16}}}));
  const auto probs = g.y(0), w = g.y(1);
  EXPECT_NEAR(probs[4], softmax({1, 3, 3})[1], 1e-6);
  std::vector<double> first(words.begin(), words.begin() + 16);
  const auto row0 = softmax(first);
  for (int j = 0; j < 16; ++j) EXPECT_NEAR(w[j], row0[j], 1e-6) << j;
  const auto tail = softmax(std::vector<double>(words.begin() + 16 + 5, words.begin() + 16 + 10));
  for (int j = 0; j < 16; ++j)
    EXPECT_NEAR(w[16 + j], j >= 5 && j <= 9 ? tail[j - 5] : 0.0, 1e-6) << j;
  OpModel act = m;
  act.activation = 1;
  expect_fed_refused(act, {}, "_activation == KestoActivationType::NO_ACTIVATION_TYPE");
  // Each layer reports from its own source.
  expect_fed_refused(act, {}, "class_softmax_out_two_op:");
}

}  // namespace
}  // namespace seqinfer_test
