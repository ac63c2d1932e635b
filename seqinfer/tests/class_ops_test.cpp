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
  // The layer's own shape checks report before the element types are looked at.
  OpModel int_bias = m;
  int_bias.inputs[4] = OpInput{"b", {4}, std::vector<uint8_t>(16, 0), 2};
  expect_fed_refused_exactly(int_bias, {{{1, 2, 3, 4, 5, 6}, {3, 2}}, {{1, 3}, {2}}, {{3, 3}, {2}}},
                             "x->size(0) == st->size() was not true.");
}

TEST(ClassFullOpTest, WeightsAndBiasWiderThanTheOutputLeaveTheRestUnread) {
  // w [2, 5] and a bias of 5: column 4 lies beyond out_dim 4 and is not read.
  OpModel m{"class_full",
            {OpInput::Fed("x"), OpInput::Fed("st"), OpInput::Fed("ed"),
             OpInput::Const("w", {2, 5}, {1, 2, 3, 4, 100, 5, 6, 7, 8, 100}),
             OpInput::Const("b", {5}, {0.5f, 0.25f, -1, 2, 100})},
            {AttrSpec::Int("out_dim", 4)}};
  ReportCapture log;
  OpGraph g(m);
  ASSERT_NE(g.graph, nullptr) << log.all();
  // Frame 0 takes columns [0, 4), frame 1 columns [2, 4).
  ASSERT_TRUE(g.run({{{1, 2, 3, 4}, {2, 2}}, {{0, 2}, {2}}, {{4, 4}, {2}}})) << log.all();
  EXPECT_EQ(g.dims(), (std::vector<int32_t>{2, 4}));
  const auto y = g.y();
  ASSERT_EQ(y.size(), 8u);
  const float want[] = {1 + 2 * 5 + 0.5f, 2 + 2 * 6 + 0.25f, 3 + 2 * 7 - 1, 4 + 2 * 8 + 2};
  for (int j = 0; j < 4; ++j) EXPECT_FLOAT_EQ(y[j], want[j]) << j;
  EXPECT_FLOAT_EQ(y[6], 3 * 3 + 4 * 7 - 1);
  EXPECT_FLOAT_EQ(y[7], 3 * 4 + 4 * 8 + 2);
  // A weight narrower than the output would be read past its rows.
  OpModel narrow = m;
  narrow.inputs[3] = OpInput::Const("w", {2, 3}, {1, 2, 3, 5, 6, 7});
  expect_fed_refused(narrow, {}, "w is a FLOAT32 [D, out_dim] constant");
  OpModel short_bias = m;
  short_bias.inputs[4] = OpInput::Const("b", {3}, {0.5f, 0.25f, -1});
  expect_fed_refused(short_bias, {}, "_inputs[4]->size() >= _out_dim");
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
  // Class scores of three dimensions: the softmax runs over every row of
  // their 2-D view, and frame t reads row t.
  ReportCapture log3;
  OpGraph g3(m);
  std::vector<float> x0_3d = x0;
  x0_3d.insert(x0_3d.end(), {4, 4, 4, 0, 0, 0});
  ASSERT_TRUE(g3.run({{x0_3d, {2, 2, 3}},
                      {x1, {2, 5}},
                      {{1, 0}, {2}},
                      {{4, 5}, {2}},
                      {{2, 3}, {2}},
                      {{2, 0}, {2}}}))
      << log3.all();
  const auto y3 = g3.y();
  ASSERT_EQ(y3.size(), 2u);
  EXPECT_NEAR(y3[0], softmax({0.1, 0.7, -0.3})[2] * softmax({0.2, 0.4, -0.1})[1], 1e-6);
  EXPECT_NEAR(y3[1], softmax({1, 2, 3})[0] * softmax({1, 1, 1, 1, 1})[3], 1e-6);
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
  // Only the chosen class's boundaries are read: a fourth one and an
  // out-of-range end of class 2 leave the result as it was.
  OpModel extra = m;
  extra.inputs[2] = OpInput{"ends", {4}, {4, 0, 0, 0, 9, 0, 0, 0, 99, 0, 0, 0, 7, 0, 0, 0}, 2};
  ReportCapture log;
  OpGraph ge(extra);
  ASSERT_NE(ge.graph, nullptr) << log.all();
  ASSERT_TRUE(ge.run({{{0, 1, 0, 1, 3, 3}, {2, 3}}, {words, {2, 16}}})) << log.all();
  EXPECT_EQ(ge.y(1), w);
  // The same boundary on the chosen class is refused.
  OpModel bad = m;
  bad.inputs[2] = OpInput{"ends", {3}, {4, 0, 0, 0, 99, 0, 0, 0, 15, 0, 0, 0}, 2};
  expect_fed_refused(bad, {{{0, 1, 0, 1, 3, 3}, {2, 3}}, {words, {2, 16}}},
                     "-1 <= end[k] < V was not true.");
  // Fewer boundaries than classes are refused before anything is read.
  OpModel few = m;
  few.inputs[2] = OpInput{"ends", {2}, {4, 0, 0, 0, 9, 0, 0, 0}, 2};
  expect_fed_refused(few, {{{0, 1, 0, 1, 3, 3}, {2, 3}}, {words, {2, 16}}}, "ends->size() >=");
  OpModel act = m;
  act.activation = 1;
  expect_fed_refused(act, {}, "_activation == KestoActivationType::NO_ACTIVATION_TYPE");
  // Each layer reports from its own source.
  expect_fed_refused(act, {}, "class_softmax_out_two_op:");
}

}  // namespace
}  // namespace seqinfer_test
