/*
 * Checks boolean operations between two paths and the simplifying of one path under its fill rule.
 * Each result is judged by its net area and by points that must lie inside or outside it. Unusable
 * input makes the operation return false.
 */
#include "platform/gfx/geom/sk_path_ops.h"

#include <gtest/gtest.h>

#include "platform/gfx/geom/tests/path_area.h"

namespace {

TEST(SkPathOpsTest, AreasOfTwoOverlappingSquares) {
  // Two 10x10 squares overlapping in a 5x10 strip.
  SkPath a = SkPath::Rect({0, 0, 10, 10});
  SkPath b = SkPath::Rect({5, 0, 15, 10});
  // Each area follows from the two squares of 100 and the overlap of 50: the union is 100 + 100 -
  // 50, the exclusive or 200 - 2 * 50.
  struct Case {
    SkPathOp op;
    double area;
    SkPoint inside, outside;
  } cases[] = {
      {kUnion_SkPathOp, 150, {12, 5}, {16, 5}},
      {kIntersect_SkPathOp, 50, {7, 5}, {2, 5}},
      {kDifference_SkPathOp, 50, {2, 5}, {7, 5}},
      {kReverseDifference_SkPathOp, 50, {12, 5}, {2, 5}},
      {kXOR_SkPathOp, 100, {2, 5}, {7, 5}},
  };
  for (const auto& c : cases) {
    SkPath r;
    ASSERT_TRUE(Op(a, b, c.op, &r)) << c.op;
    EXPECT_NEAR(gfxtest::netArea(r), c.area, 1e-2) << c.op;
    EXPECT_TRUE(r.contains(c.inside.fX, c.inside.fY)) << c.op;
    EXPECT_FALSE(r.contains(c.outside.fX, c.outside.fY)) << c.op;
  }
}

TEST(SkPathOpsTest, CurvesFillRulesAndBadInput) {
  SkPath circle = SkPath::Circle(0, 0, 10);
  SkPath r;
  ASSERT_TRUE(Op(circle, SkPath::Rect({0, -20, 20, 20}), kIntersect_SkPathOp, &r));
  EXPECT_NEAR(gfxtest::netArea(r), 3.14159265 * 100 / 2, 0.5) << "half a circle";

  SkPath ring;
  ring.addRect({0, 0, 30, 30});
  ring.addRect({10, 10, 20, 20});
  ring.setFillType(SkPathFillType::kEvenOdd);
  ASSERT_TRUE(Simplify(ring, &r));
  EXPECT_NEAR(gfxtest::netArea(r), 800, 1e-2);
  EXPECT_FALSE(r.contains(15, 15));
  // Both squares run the same way, so the middle has winding 2 and is filled: 30 * 30 instead of
  // 900 - 100.
  ring.setFillType(SkPathFillType::kWinding);
  ASSERT_TRUE(Simplify(ring, &r));
  EXPECT_NEAR(gfxtest::netArea(r), 900, 1e-2);

  SkPath keep = SkPath::Rect({0, 0, 1, 1});
  SkPath bad;
  bad.moveTo(0, 0).lineTo(INFINITY, 0).lineTo(0, 1);
  // A failed operation leaves the result path as it was.
  EXPECT_FALSE(Op(bad, circle, kUnion_SkPathOp, &keep));
  EXPECT_EQ(keep, SkPath::Rect({0, 0, 1, 1}));
  // Finite coordinates can also be refused when they are this large.
  SkPath huge = SkPath::Rect({0, 0, 1e30f, 1});
  EXPECT_FALSE(Op(huge, circle, kUnion_SkPathOp, &keep));
  ASSERT_TRUE(Op(SkPath(), SkPath(), kUnion_SkPathOp, &r));
  EXPECT_TRUE(r.isEmpty());
}

}  // namespace
