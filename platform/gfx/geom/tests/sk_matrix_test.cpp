/*
 * Checks matrices against values that can be worked out by hand: fitting one rectangle into
 * another, inversion, scale factors, type masks and the order of composition. The matrix elements
 * are compared row by row, with the translations at indices 2 and 5. A final test covers
 * normalizing points, including the zero and infinite vectors.
 */
#include "platform/gfx/geom/sk_matrix.h"

#include <gtest/gtest.h>

namespace {

// Compares with a tolerance and names the case and element, so that one failing entry in a table
// can be found.
void expectMatrix(const SkMatrix& m, std::initializer_list<float> nine, const char* what) {
  int i = 0;
  for (float v : nine) {
    EXPECT_NEAR(m[i], v, 1e-5) << what << " element " << i;
    ++i;
  }
}

TEST(SkMatrixTest, RectToRect) {
  struct Case {
    const char* name;
    SkRect src, dst;
    SkMatrix::ScaleToFit fit;
    bool ok;
    std::initializer_list<float> expected;
  } cases[] = {
      {"fill", {0, 0, 10, 20}, {5, 5, 25, 15}, SkMatrix::kFill_ScaleToFit, true, {2, 0, 5, 0, 0.5f, 5, 0, 0, 1}},
      // Uniform scale 0.5 (the smaller), centred horizontally: 20 wide target, 5 wide image.
      {"center", {0, 0, 10, 20}, {5, 5, 25, 15}, SkMatrix::kCenter_ScaleToFit, true,
       {0.5f, 0, 12.5f, 0, 0.5f, 5, 0, 0, 1}},
      {"start", {0, 0, 10, 20}, {5, 5, 25, 15}, SkMatrix::kStart_ScaleToFit, true,
       {0.5f, 0, 5, 0, 0.5f, 5, 0, 0, 1}},
      {"end", {0, 0, 10, 20}, {5, 5, 25, 15}, SkMatrix::kEnd_ScaleToFit, true,
       {0.5f, 0, 20, 0, 0.5f, 5, 0, 0, 1}},
      {"center tall", {10, 10, 20, 20}, {0, 0, 10, 40}, SkMatrix::kCenter_ScaleToFit, true,
       {1, 0, -10, 0, 1, 5, 0, 0, 1}},
      {"empty source", {0, 0, 0, 10}, {0, 0, 10, 10}, SkMatrix::kFill_ScaleToFit, false,
       {1, 0, 0, 0, 1, 0, 0, 0, 1}},
      {"empty target", {0, 0, 10, 10}, {0, 0, 0, 10}, SkMatrix::kFill_ScaleToFit, true,
       {0, 0, 0, 0, 0, 0, 0, 0, 1}},
  };
  for (const auto& c : cases) {
    // Starts from a translation so that leftovers would show: setRectToRect must replace the whole
    // matrix, and must reset it to identity when the source is empty.
    SkMatrix m = SkMatrix::Translate(3, 3);
    EXPECT_EQ(m.setRectToRect(c.src, c.dst, c.fit), c.ok) << c.name;
    expectMatrix(m, c.expected, c.name);
  }
}

TEST(SkMatrixTest, InvertsByHand) {
  // [2 1 3; 0 4 5]: inverse is [0.5 -0.125 -0.875; 0 0.25 -1.25].
  SkMatrix m = SkMatrix::MakeAll(2, 1, 3, 0, 4, 5, 0, 0, 1);
  SkMatrix inv;
  ASSERT_TRUE(m.invert(&inv));
  expectMatrix(inv, {0.5f, -0.125f, -0.875f, 0, 0.25f, -1.25f, 0, 0, 1}, "inverse");
  // (7, -2) maps to (14 - 2 + 3, -8 + 5) = (15, -3), and the inverse must bring it back.
  SkPoint p = inv.mapXY(m.mapXY(7, -2).fX, m.mapXY(7, -2).fY);
  EXPECT_NEAR(p.fX, 7, 1e-4);
  EXPECT_NEAR(p.fY, -2, 1e-4);

  SkMatrix singular = SkMatrix::Scale(0, 2);
  // A recognisable value, to show that a failed invert does not write to its output.
  SkMatrix untouched = SkMatrix::Translate(1, 1);
  EXPECT_FALSE(singular.invert(&untouched));
  EXPECT_EQ(untouched, SkMatrix::Translate(1, 1));
}

TEST(SkMatrixTest, ScalesAndTypes) {
  EXPECT_FLOAT_EQ(SkMatrix::Scale(3, 0.5f).getMinScale(), 0.5f);
  EXPECT_FLOAT_EQ(SkMatrix::Scale(3, 0.5f).getMaxScale(), 3);
  SkMatrix r = SkMatrix::RotateDeg(30);
  r.postScale(2, 2);
  // Rotation does not change lengths, so the uniform scale of 2 is all that remains.
  EXPECT_NEAR(r.getMinScale(), 2, 1e-5);
  // A shear [1 1; 0 1] stretches by the golden ratio and its inverse.
  EXPECT_NEAR(SkMatrix::Skew(1, 0).getMinScale(), 0.618034, 1e-5);
  // With a perspective term there is no single scale for the whole plane, and -1 reports that.
  EXPECT_EQ(SkMatrix::MakeAll(1, 0, 0, 0, 1, 0, 0.1f, 0, 1).getMinScale(), -1);

  EXPECT_EQ(SkMatrix::I().getType(), SkMatrix::kIdentity_Mask);
  EXPECT_EQ(SkMatrix::Translate(1, 0).getType(), SkMatrix::kTranslate_Mask);
  EXPECT_EQ(SkMatrix::Scale(2, 2).getType(), SkMatrix::kScale_Mask);
  // Masks out one bit, since a rotation may set other type bits as well.
  EXPECT_TRUE(SkMatrix::RotateDeg(45).getType() & SkMatrix::kAffine_Mask);
  EXPECT_TRUE(SkMatrix::RotateDeg(90).rectStaysRect());
  EXPECT_FALSE(SkMatrix::RotateDeg(45).rectStaysRect());
}

TEST(SkMatrixTest, PostOperationsApplyLast) {
  SkMatrix m = SkMatrix::Scale(2, 2);
  m.postTranslate(10, 0);  // scale, then move
  // (1, 1) scales to (2, 2) and moves to (12, 2); the opposite order would give an x of 22.
  SkPoint p = m.mapXY(1, 1);
  EXPECT_FLOAT_EQ(p.fX, 12);
  EXPECT_FLOAT_EQ(p.fY, 2);
  m.postRotate(90);  // then a quarter turn: (x, y) -> (-y, x)
  p = m.mapXY(1, 1);
  EXPECT_NEAR(p.fX, -2, 1e-5);
  EXPECT_NEAR(p.fY, 12, 1e-5);
  SkMatrix about = SkMatrix::RotateDeg(90, {10, 10});
  // The point lies 10 to the right of the pivot (10, 10), so a quarter turn puts it 10 below, at
  // (10, 20).
  p = about.mapXY(20, 10);
  EXPECT_NEAR(p.fX, 10, 1e-5);
  EXPECT_NEAR(p.fY, 20, 1e-5);

  SkVector v = SkMatrix::Translate(5, 5).mapVector(1, 2);
  EXPECT_EQ(v, (SkVector{1, 2})) << "vectors ignore translation";
  // The expected radius is the geometric mean of the two axis scales: the square root of 4 times
  // 1.
  EXPECT_FLOAT_EQ(SkMatrix::Scale(4, 1).mapRadius(1), 2);
  // The corners map by (x, y) -> (-y, x), so x runs from -20 to 0 and y from 0 to 10.
  SkRect r = SkMatrix::RotateDeg(90).mapRect(SkRect::MakeLTRB(0, 0, 10, 20));
  EXPECT_NEAR(r.fLeft, -20, 1e-5);
  EXPECT_NEAR(r.fRight, 0, 1e-5);
  EXPECT_NEAR(r.fBottom, 10, 1e-5);
}

TEST(SkPointTest, NormalizeOfZeroFails) {
  SkPoint zero{0, 0};
  EXPECT_FALSE(zero.normalize());
  EXPECT_EQ(zero, (SkPoint{0, 0}));
  SkPoint v{3, 4};
  EXPECT_TRUE(v.normalize());
  EXPECT_FLOAT_EQ(v.fX, 0.6f);
  EXPECT_FLOAT_EQ(v.fY, 0.8f);
  // The length is infinite, so no finite scale could make it 1.
  SkPoint inf{INFINITY, 1};
  EXPECT_FALSE(inf.normalize());
}

}  // namespace
