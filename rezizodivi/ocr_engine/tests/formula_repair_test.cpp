// The repair of recognised formula tokens and the shared feature normalisation.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "rezizodivi/ocr_engine/formula_detecter.h"

namespace {

using ocr_engine::FormulaDetecter;

// Plain tokens: 1, 2, 3 stand for "a", "b", "c".
constexpr int a = 1, b = 2, c = 3;

// Each row pairs a token sequence with the sequence deal_res must return for it. 73 opens a group
// and 74 closes it, so a repair either supplies the missing partner or drops the stray token.
TEST(FormulaRepairTest, TokenSequences) {
  struct Case {
    std::string name;
    std::vector<int> in;
    std::vector<int> out;
  };
  // In the last row several repairs meet: 66 is dropped at the start, 78 is dropped because no 77
  // precedes it, and the group opened by 73 gets its 74 at the end, which leaves 85, 73, a, 74.
  const std::vector<Case> cases = {
      {"balanced", {73, a, 74}, {73, a, 74}},
      {"an unclosed group", {73, a}, {73, a, 74}},
      {"two unopened groups", {a, 74, b, 74}, {73, a, 74, 73, b, 74}},
      {"a second open inside", {73, 73, a, 74}, {73, 74, 73, a, 74}},
      {"a close before its open", {74, a, 73}, {a}},
      {"a lone 85 at the end", {85}, {85, 73, 74, 73, 74}},
      {"85 with its groups", {85, 73, a, 74, 73, b, 74}, {85, 73, a, 74, 73, b, 74}},
      {"86 before 75", {86, 75, a}, {86, 75, a}},
      {"86 alone", {a, 86, b}, {a, 86, 73, 74, b}},
      {"122 takes a group", {122, a}, {122, 73, 74, a}},
      {"a 78 without 77", {a, 78, b}, {a, b}},
      {"a 77 without 78", {a, 77, b}, {a, b}},
      {"the last of two 77s is dropped", {77, a, 77, b, 78}, {77, a, b, 78}},
      {"brackets of each pair", {79, a, 82, 83}, {a}},
      {"66 at both ends", {66, a, b, 66}, {a, b}},
      {"66 inside takes a group", {a, 66, b}, {a, 66, 73, 74, b}},
      {"67 at the start", {67, 73, a, 74}, {73, a, 74}},
      {"145 and 147 without 146", {145, a, 147, b}, {145, a, 147, b, 146}},
      {"145 alone", {145, a, b}, {a, b}},
      {"146 and 147 without 145", {a, 147, b, 146}, {145, a, 147, b, 146}},
      {"146 alone", {a, b, 146}, {a, b}},
      // 85 before a group is left to it, even with only one group after it.
      {"everything at once", {66, 85, 73, a, 78}, {85, 73, a, 74}},
  };
  FormulaDetecter f;
  for (const auto& t : cases) {
    SCOPED_TRACE(t.name);
    // The leftover 99 shows that deal_res replaces what the vector held; appending would leave 99
    // in front.
    std::vector<int> result = {99};
    EXPECT_EQ(f.deal_res(t.in, result), 0);
    EXPECT_EQ(result, t.out);
  }
  // An empty input returns 0 as well but leaves the output as it was, so a 0 alone does not mean
  // that the result was written.
  std::vector<int> untouched = {5, 6};
  EXPECT_EQ(f.deal_res({}, untouched), 0);
  EXPECT_EQ(untouched, std::vector<int>({5, 6}));
  std::vector<int> emptied = {5};
  f.deal_res({66}, emptied);
  EXPECT_TRUE(emptied.empty()) << "a lone 66 is dropped at the start";
  // The first 77 and 78 match; the second 78 has no opener left and the last 77 never closes, so
  // both go, while c is kept.
  EXPECT_EQ(f.pair_ch({c, 77, 78, 78, 77}, 77, 78), std::vector<int>({c, 77, 78}));
}

TEST(FeatureNormalizationTest, EachKindOfStepIsStandardisedOnItsOwn) {
  // Two segment steps and one pen-up step of 8 values.
  std::vector<float> v = {
      1, 2, 3, 4, 5, 0.5f, 0.25f, 1,  //
      6, 7, 8, 9, 10, 0.5f, 0.25f, 1,  //
      4, -2, 7, 0, 0, 1, 1, 0,         //
  };
  const std::vector<float> before = v;
  ASSERT_EQ(ocr_engine::feature_normalization(v.data(), 3, 8), 0);
  // Segment values 1..10: mean 5.5, deviation sqrt(8.25).
  const float sd = std::sqrt(8.25f);
  // Both segment steps share one mean and deviation taken over their ten values, dividing by the
  // count and not by the count less one. For example, the value 1 becomes -4.5 / 2.872, about
  // -1.567.
  for (int k = 0; k < 5; ++k) {
    EXPECT_NEAR(v[size_t(k)], (before[size_t(k)] - 5.5f) / sd, 1e-5) << k;
    EXPECT_NEAR(v[size_t(8 + k)], (before[size_t(8 + k)] - 5.5f) / sd, 1e-5) << k;
  }
  // Pen-up values 4, -2, 7: mean 3, deviation sqrt(14).
  EXPECT_NEAR(v[16], 1 / std::sqrt(14.0f), 1e-5);
  // The distances from the mean are 1, -5 and 4; their squares sum to 42, and 42 / 3 gives 14.
  EXPECT_NEAR(v[17], -5 / std::sqrt(14.0f), 1e-5);
  EXPECT_NEAR(v[18], 4 / std::sqrt(14.0f), 1e-5);
  // Only indices 0 to 4 of a segment step and 0 to 2 of a pen-up step are scaled. The rest must
  // stay bit for bit the same, hence the exact comparison.
  for (const size_t i : {5u, 6u, 7u, 13u, 14u, 15u, 19u, 20u, 21u, 22u, 23u}) EXPECT_EQ(v[i], before[i]) << i;

  // All segment values equal: they become 0 (the deviation counts as 1); no pen-up step.
  std::vector<float> equal = {3, 3, 3, 3, 3, 1, 1, 1, 3, 3, 3, 3, 3, 1, 1, 1};
  ocr_engine::feature_normalization(equal.data(), 2, 8);
  // Without the substitute deviation this would be 0 / 0, which is NaN.
  for (int k = 0; k < 5; ++k) EXPECT_EQ(equal[size_t(k)], 0.0f);
  EXPECT_EQ(equal[5], 1.0f);
  // Nothing to do.
  std::vector<float> same = before;
  ocr_engine::feature_normalization(same.data(), 0, 8);
  EXPECT_EQ(same, before);
}

}  // namespace
