/*
 * Checks the exact text of numbers and matrices, including thirds, negative values and large whole
 * numbers.
 */
#include "rezizodivi/model/number_text.h"

#include <gtest/gtest.h>

#include "platform/gfx/geom/sk_matrix.h"

namespace {

TEST(NumberTextTest, FloatsAreShortestAndWholeNumbersHaveNoPoint) {
  const std::pair<float, const char*> cases[] = {
      {1.0f, "1"}, {0.5f, "0.5"}, {2.5f, "2.5"}, {-3.0f, "-3"}, {0.1f, "0.1"}, {1.0f / 3, "0.33333334"},
      {100000.0f, "100000"}, {16777216.0f, "16777216"},
  };
  for (const auto& [v, text] : cases) EXPECT_EQ(model::floatText(v), text) << text;
}

TEST(NumberTextTest, MatrixTextIsInSvgOrder) {
  EXPECT_EQ(model::matrixText(SkMatrix::I()), "matrix(1 0 0 1 0 0)");
  // MakeAll takes the values row by row while the text goes column by column, so 0.25 is the
  // fourth argument but the second number written.
  SkMatrix m = SkMatrix::MakeAll(2, 0.5f, 10, 0.25f, 3, -7.5f, 0, 0, 1);
  // a=scaleX b=skewY c=skewX d=scaleY e=transX f=transY
  EXPECT_EQ(model::matrixText(m), "matrix(2 0.25 0.5 3 10 -7.5)");
}

}  // namespace
