/*
 * Checks contour measurement on a path with an open polyline, a lone move and a circle, taking the
 * contours in order from one iterator, and then checks forced closing.
 */
#include "platform/gfx/geom/sk_contour_measure.h"

#include <gtest/gtest.h>

namespace {

TEST(SkContourMeasureTest, LengthsPositionsAndSegments) {
  SkPath p;
  p.moveTo(0, 0).lineTo(3, 4).lineTo(3, 10);  // 5 + 6
  p.moveTo(100, 100);                          // lone move: no contour
  p.addCircle(0, 0, 10);
  SkContourMeasureIter iter(p, false);
  auto first = iter.next();
  ASSERT_TRUE(first);
  EXPECT_FLOAT_EQ(first->length(), 11);
  EXPECT_FALSE(first->isClosed());
  SkPoint pos;
  SkVector tan;
  // The first line uses 5 of the 8 units; the other 3 go down the vertical line from (3, 4) to (3,
  // 7).
  ASSERT_TRUE(first->getPosTan(8, &pos, &tan));
  EXPECT_NEAR(pos.fX, 3, 1e-5);
  EXPECT_NEAR(pos.fY, 7, 1e-5);
  EXPECT_NEAR(tan.fY, 1, 1e-5);
  ASSERT_TRUE(first->getPosTan(-5, &pos, nullptr));
  EXPECT_EQ(pos, (SkPoint{0, 0})) << "clamped to the start";
  SkPath seg;
  ASSERT_TRUE(first->getSegment(2.5f, 8, &seg, true));
  // 2.5 is half of the first line, hence its midpoint.
  EXPECT_EQ(seg.getPoint(0), (SkPoint{1.5f, 2}));
  SkPoint last;
  seg.getLastPt(&last);
  EXPECT_NEAR(last.fY, 7, 1e-5);
  EXPECT_FALSE(first->getSegment(5, 5, &seg, true));

  auto circle = iter.next();
  ASSERT_TRUE(circle);
  EXPECT_TRUE(circle->isClosed());
  EXPECT_NEAR(circle->length(), 2 * 3.14159265 * 10, 0.05);
  // The lone move must not appear as a contour.
  EXPECT_FALSE(iter.next());

  SkContourMeasureIter closed(SkPath::Line({0, 0}, {10, 0}), true);
  EXPECT_FLOAT_EQ(closed.next()->length(), 20) << "forced closed goes back to the start";
}

}  // namespace
