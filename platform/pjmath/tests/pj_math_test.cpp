#include "platform/pjmath/pj_math.h"

#include <gtest/gtest.h>

namespace {

TEST(PjMathStatTest, CountsExtremesLastAndRoundedMean) {
  pj_math_stat s;
  s.n = 99;
  pj_math_stat_init(&s);
  EXPECT_EQ(s.n, 0);
  pj_math_stat_update(&s, 5);
  EXPECT_EQ(s.min, 5) << "the first sample sets both extremes";
  EXPECT_EQ(s.max, 5);
  for (int v : {-3, 10, 2}) pj_math_stat_update(&s, v);
  EXPECT_EQ(s.n, 4);
  EXPECT_EQ(s.min, -3);
  EXPECT_EQ(s.max, 10);
  EXPECT_EQ(s.last, 2);
  EXPECT_FLOAT_EQ(s.fmean_, 3.5f);
  EXPECT_EQ(s.mean, 4) << "3.5 rounds up";
  // Deviations from 3.5: 1.5, -6.5, 6.5, -1.5.
  EXPECT_DOUBLE_EQ(s.m2_, 2.25 + 42.25 + 42.25 + 2.25);
}

TEST(PjMathStatTest, LargeSamplesDoNotOverflowTheMean) {
  pj_math_stat s;
  pj_math_stat_init(&s);
  for (int i = 0; i < 4; ++i) pj_math_stat_update(&s, INT32_MAX);
  EXPECT_EQ(s.max, INT32_MAX);
  EXPECT_FLOAT_EQ(s.fmean_, float(INT32_MAX));
  EXPECT_EQ(s.mean, INT32_MAX) << "held at int's end";
}

}  // namespace
