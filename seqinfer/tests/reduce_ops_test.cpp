// The three-source mean and the softmax in one-operator models: ids that
// count from 1, the single-precision third, both channel-mode paths against
// float64 sums, and every refusal.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "op_model.h"
#include "report_capture.h"

namespace {

using namespace seqinfer_test;

// Syllable rows hold 10·row + column, character rows 100·row + column.
OpModel mean_model(int syllable_width = 3, int character_width = 3) {
  // The tables differ in row count, 4 against 2, so an id can be valid for one and out of range
  // for the other.
  std::vector<float> syl, chr;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < syllable_width; ++c) syl.push_back(static_cast<float>(10 * r + c));
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < character_width; ++c) chr.push_back(static_cast<float>(100 * r + c));
  // The order matters to the tests that replace or drop inputs by position: the tables are inputs
  // 2 and 3, and p is last.
  return {"reduce_mean",
          {OpInput::Fed("i0"), OpInput::Fed("i1"), OpInput::Const("syl", {4, syllable_width}, syl),
           OpInput::Const("chr", {2, character_width}, chr), OpInput::Fed("p")}};
}

// Ids 1.0, 2.9 and 4 (the row count) pick rows 0, 1 and 3.
TEST(ReduceOpsTest, MeanOfThreeSources) {
  OpGraph g(mean_model());
  ASSERT_TRUE(g.run({{{1.0f, 2.9f, 4.0f}, {3, 1}}, {{1, 2, 2}, {3, 1}}, {std::vector<float>(9, 3), {3, 3}}}));
  std::vector<float> want;
  // The rows expected after truncating each id and subtracting 1: 2.9 becomes 2, then row 1.
  const int syl[] = {0, 1, 3}, chr[] = {0, 1, 1};
  for (int t = 0; t < 3; ++t)
    for (int c = 0; c < 3; ++c) {
      const float sum = (3.0f + static_cast<float>(10 * syl[t] + c)) +
                        static_cast<float>(100 * chr[t] + c);
      // Exact equality is expected, so this multiplies by the rounded third as the operator does.
      // For t = 2, c = 1 the sum is 3 + 31 + 101 = 135, giving about 45.
      want.push_back(sum * 0.33333334f);
    }
  EXPECT_EQ(g.y(), want);
  // Ones everywhere: 3 · 0.33333334 rounds to 1.
  OpModel ones = mean_model();
  ones.inputs[2] = OpInput::Const("syl", {1, 2}, {1, 1});
  ones.inputs[3] = OpInput::Const("chr", {1, 2}, {1, 1});
  OpGraph one(ones);
  ASSERT_TRUE(one.run({{{1}, {1, 1}}, {{1}, {1, 1}}, {{1, 1}, {1, 2}}}));
  EXPECT_EQ(one.y(), (std::vector<float>{1, 1}));
}

// Reference softmax in double over the C channels at one position s of item n. Values are laid out
// item, channel, position, so neighbouring channels lie hw apart. Subtracting the maximum first
// makes the largest term exp(0) = 1, so the sum is at least 1 and cannot overflow.
double channel_softmax(const std::vector<float>& x, int C, int hw, int n, int c, int s) {
  double m = -1e300, sum = 0;
  for (int k = 0; k < C; ++k) m = std::max(m, double(x[(n * C + k) * hw + s]));
  for (int k = 0; k < C; ++k) sum += std::exp(double(x[(n * C + k) * hw + s]) - m);
  return std::exp(double(x[(n * C + c) * hw + s]) - m) / sum;
}

TEST(ReduceOpsTest, SoftmaxRowsAndChannels) {
  OpGraph rows({"softmax", {OpInput::Fed("x")}});
  ASSERT_TRUE(rows.run({{{2.5f}, {1, 1}}}));
  EXPECT_EQ(rows.y(), (std::vector<float>{1.0f}));
  // 70 below the maximum: the row path raises the difference to −64.
  ASSERT_TRUE(rows.run({{{0.0f, -70.0f}, {1, 2}}}));
  // exp(-64) is about 1.6e-28 and exp(-70) about 4e-31, so this tolerance tells the raised
  // difference from the true one.
  EXPECT_NEAR(rows.y()[1], std::exp(-64.0), 1e-33);

  OpModel cm{"softmax", {OpInput::Fed("x")}, {AttrSpec::Int("channel_mode", 1)}};
  // The first shape has one position per channel, the second has four positions and two items,
  // which also tests the stride between items.
  for (const std::vector<int32_t>& dims : {std::vector<int32_t>{1, 3, 1, 1}, {2, 3, 2, 2}}) {
    const int N = dims[0], C = dims[1], hw = dims[2] * dims[3];
    std::vector<float> x(N * C * hw);
    // The values stay within -3 and 3, so differences stay below 6 in size and the limit of -64
    // plays no part.
    for (size_t i = 0; i < x.size(); ++i) x[i] = std::sin(1.3f * static_cast<float>(i)) * 3.0f;
    OpGraph g(cm);
    ASSERT_TRUE(g.run({{x, dims}}));
    const auto y = g.y();
    for (int n = 0; n < N; ++n)
      for (int c = 0; c < C; ++c)
        for (int s = 0; s < hw; ++s)
          EXPECT_NEAR(y[(n * C + c) * hw + s], channel_softmax(x, C, hw, n, c, s), 1e-6)
              << n << " " << c << " " << s;
  }
  // Over several positions the exponential is the C library's, unclamped.
  OpGraph g(cm);
  ASSERT_TRUE(g.run({{{0.0f, 0.0f, -70.0f, -70.0f}, {1, 2, 1, 2}}}));
  // Index 2 is channel 1 at position 0. A floor of -64 would make this result about 400 times
  // larger.
  EXPECT_FLOAT_EQ(g.y()[2], expf(-70.0f) / (1.0f + expf(-70.0f)));
}

TEST(ReduceOpsTest, RefusedModelsAndInputs) {
  OpModel four = mean_model();
  // Drops p, the last input, leaving four.
  four.inputs.pop_back();
  OpModel act = mean_model();
  act.activation = 3;
  struct Case {
    OpModel m;
    // One shape per fed input; an empty list feeds nothing, for models whose report does not
    // depend on a shape.
    std::vector<std::vector<int32_t>> dims;
    // Either empty or one list for each entry of dims, because the loop below indexes both with
    // the same i.
    std::vector<std::vector<float>> values;
    const char* report;
  } cases[] = {
      {four, {}, {}, "_inputs.size() == 5u"},
      {act, {}, {}, "_activation == KestoActivationType::NO_ACTIVATION_TYPE"},
      {mean_model(), {{2, 2}, {2, 1}, {2, 3}}, {}, "i0->size(1) == 1"},
      {mean_model(), {{2, 1}, {2, 2}, {2, 3}}, {}, "i1->size(1) == 1"},
      {mean_model(), {{2, 1}, {3, 1}, {2, 3}}, {}, "i0->size(0) == i1->size(0)"},
      {mean_model(), {{2, 1}, {2, 1}, {3, 3}}, {}, "i0->size(0) == p->size(0)"},
      {mean_model(), {{2}, {2, 1}, {2, 3}}, {},
       "i0->ndim() == 2 && i1->ndim() == 2 && p->ndim() == 2"},
      {mean_model(2, 3), {{2, 1}, {2, 1}, {2, 3}}, {},
       "syllable.view_cols() >= p->size(1) && character.view_cols() >= p->size(1)"},
      {mean_model(), {{1, 1}, {1, 1}, {1, 3}}, {{0}, {1}, {1, 1, 1}},
       "index_syllable < syllable.size(0)"},
      {mean_model(), {{1, 1}, {1, 1}, {1, 3}}, {{5}, {1}, {1, 1, 1}},
       "index_syllable < syllable.size(0)"},
      {mean_model(), {{1, 1}, {1, 1}, {1, 3}}, {{std::nanf("")}, {1}, {1, 1, 1}},
       "index_syllable < syllable.size(0)"},
      {mean_model(), {{1, 1}, {1, 1}, {1, 3}}, {{1}, {3}, {1, 1, 1}},
       "index_character < character.size(0)"},
      {mean_model(), {{1, 1}, {1, 1}, {1, 3}}, {{1}, {-1e10f}, {1, 1, 1}},
       "index_character < character.size(0)"},
      {{"softmax", {OpInput::Fed("a"), OpInput::Fed("b")}}, {}, {}, "_inputs.size() == 1u"},
      {{"softmax", {OpInput::Fed("x")}, {AttrSpec::Int("channel_mode", 1)}}, {{2, 3, 4}}, {},
       "x->ndim() == 4"},
  };
  for (const auto& k : cases) {
    std::vector<Fed> fed;
    for (size_t i = 0; i < k.dims.size(); ++i) {
      int n = 1;
      for (int32_t d : k.dims[i]) n *= d;
      // Ones are the default because id 1 is valid in both tables, so a shape case cannot fail on
      // its ids instead. The character id cases likewise keep syllable id 1, so the report must
      // come from the character check.
      fed.push_back({k.values.empty() ? std::vector<float>(n, 1.0f) : k.values[i], k.dims[i]});
    }
    expect_fed_refused(k.m, fed, std::string(k.report) + " was not true.");
  }
}

}  // namespace
