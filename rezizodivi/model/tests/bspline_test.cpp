/*
 * Runs stroke positions through the spline functions and compares the results with values worked
 * out by hand. The trailing arguments are the streamline factor, the minimum distance and a flag
 * telling whether the stroke is finished. That flag decides how the list ends, so several cases
 * run the same input both ways. Later cases check control points, then compare the path with the
 * SVG text for one input.
 */
#include "rezizodivi/model/bspline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

std::vector<SkPoint> pathPoints(const SkPath& path) {
  std::vector<SkPoint> pts(size_t(path.countPoints()));
  path.getPoints(pts.data(), int(pts.size()));
  return pts;
}

// While drawing, the lone position is doubled, which gives a curve of no length. Finished, it
// stays single and leaves a bare move, hence one point and one verb.
TEST(BSplineTest, OnePositionWhileDrawingIsACurveOnTheSpot) {
  const SkPoint p{3, 4};
  EXPECT_EQ(bspline::streamlinePoints({p}, 0.5f, 1, false), (std::vector<SkPoint>{p, p}));
  EXPECT_EQ(bspline::getBSplineSVG({p}, 0.5f, 1, false), "M3 4C3 4,3 4,3 4");
  EXPECT_EQ(bspline::streamlinePoints({p}, 0.5f, 1, true), (std::vector<SkPoint>{p}));
  EXPECT_EQ(bspline::getBSplineSVG({p}, 0.5f, 1, true), "M3 4");
  SkPath lone = bspline::getBSpline({p}, 0.5f, 1, true);
  EXPECT_EQ(lone.countPoints(), 1);
  EXPECT_EQ(lone.countVerbs(), 1);
}

TEST(BSplineTest, EmptyInputGivesNothing) {
  EXPECT_TRUE(bspline::streamlinePoints({}, 0.5f, 1, true).empty());
  EXPECT_EQ(bspline::getBSplineSVG({}, 0.5f, 1, true), "");
  EXPECT_TRUE(bspline::getBSpline({}, 0.5f, 1, false).isEmpty());
}

TEST(BSplineTest, TwoPositionsFinishedGiveOneSegment) {
  const std::vector<SkPoint> pts{{0, 0}, {100, 0}};
  EXPECT_EQ(bspline::streamlinePoints(pts, 0.5f, 1, true), pts);
  // Two points have no inner neighbour to bend the curve, so the controls fall on the end points
  // and the segment is a straight line.
  auto segments = bspline::catmullRom2bezier(pts, 0.4f);
  ASSERT_EQ(segments.size(), 1u);
  EXPECT_EQ(segments[0].control1, pts[0]);
  EXPECT_EQ(segments[0].control2, pts[1]);
  EXPECT_EQ(segments[0].endPoint, pts[1]);
  EXPECT_EQ(bspline::getBSplineSVG(pts, 0.5f, 1, true), "M0 0C0 0,100 0,100 0");
}

TEST(BSplineTest, UnfinishedStrokeEndsAtTheNewestPosition) {
  // streamline 0.5: t = 0.575, so the interpolated point is at 57.5.
  auto pts = bspline::streamlinePoints({{0, 0}, {100, 0}}, 0.5f, 1, false);
  ASSERT_EQ(pts.size(), 3u);
  EXPECT_FLOAT_EQ(pts[1].fX, 57.5f);
  EXPECT_EQ(pts[2], (SkPoint{100, 0}));
  EXPECT_EQ(bspline::catmullRom2bezier(pts, 0.4f).size(), 2u);
}

TEST(BSplineTest, PositionsCloserThanTheMinimumAreDropped) {
  // streamline 0 keeps each position as it is; minDistance 5.
  const std::vector<SkPoint> pts{{0, 0}, {1, 0}, {2, 0}, {10, 0}, {11, 0}};
  // With a minimum of 5, the points at 1 and 2 are too close to 0 and go, while 10 is kept. The
  // last point, 11, is only 1 away from 10 but survives because a finished stroke must end where
  // the pen was lifted.
  EXPECT_EQ(bspline::streamlinePoints(pts, 0, 5, true), (std::vector<SkPoint>{{0, 0}, {10, 0}, {11, 0}}));
  // Unfinished, the newest position ends the list even when it repeats the last kept one.
  EXPECT_EQ(bspline::streamlinePoints({{0, 0}, {10, 0}}, 0, 5, false),
            (std::vector<SkPoint>{{0, 0}, {10, 0}, {10, 0}}));
  EXPECT_EQ(bspline::streamlinePoints({{0, 0}, {10, 0}}, 0, 5, true), (std::vector<SkPoint>{{0, 0}, {10, 0}}));
}

TEST(BSplineTest, ControlPointsFollowTheNeighbours) {
  // Middle point (10, 0) between (0, 0) and (20, 10): d1 = 10, d2 = sqrt(200), tangent (8, 4).
  auto c = bspline::smoothBezier({{0, 0}, {10, 0}, {20, 10}}, 0.4f, false);
  // Open chain: one control for each end point and two for the middle point, 1 + 2 + 1 = 4. The
  // end controls lie on the end points.
  ASSERT_EQ(c.size(), 4u);
  EXPECT_EQ(c[0], (SkPoint{0, 0}));
  // The shares split the tangent by neighbour distance: d1 is about 0.414 and d2 about 0.586. The
  // controls land near (6.69, -1.66) and (14.69, 2.34), so the longer side gets the longer handle.
  const float d1 = 10 / (10 + std::sqrt(200.0f)), d2 = std::sqrt(200.0f) / (10 + std::sqrt(200.0f));
  EXPECT_FLOAT_EQ(c[1].fX, 10 - 8 * d1);
  EXPECT_FLOAT_EQ(c[1].fY, -4 * d1);
  EXPECT_FLOAT_EQ(c[2].fX, 10 + 8 * d2);
  EXPECT_FLOAT_EQ(c[2].fY, 4 * d2);
  EXPECT_EQ(c[3], (SkPoint{20, 10}));
  // A closed chain gives every point two control points.
  EXPECT_EQ(bspline::smoothBezier({{0, 0}, {10, 0}, {20, 10}}, 0.4f, true).size(), 6u);
  // Neighbours on the point itself leave the controls on it.
  auto same = bspline::smoothBezier({{5, 5}, {5, 5}, {5, 5}}, 0.4f, false);
  EXPECT_EQ(same[1], (SkPoint{5, 5}));
  EXPECT_EQ(same[2], (SkPoint{5, 5}));
}

TEST(BSplineTest, PathAndTextDescribeTheSameCurves) {
  const std::vector<SkPoint> input{{0, 0}, {10, 0}, {20, 10}, {30, 10}};
  SkPath path = bspline::getBSpline(input, 0, 1, true);
  auto pts = pathPoints(path);
  // One move point plus three cubics of three points makes 10, so indices 3 and 9 are the ends of
  // the first and last curves.
  ASSERT_EQ(pts.size(), 1u + 3 * 3);
  EXPECT_EQ(pts[0], (SkPoint{0, 0}));
  EXPECT_EQ(pts[3], (SkPoint{10, 0}));
  EXPECT_EQ(pts[9], (SkPoint{30, 10}));
  std::string svg = bspline::getBSplineSVG(input, 0, 1, true);
  EXPECT_EQ(svg.rfind("M0 0C0 0,", 0), 0u) << svg;
  EXPECT_TRUE(svg.ends_with(",30 10,30 10")) << svg;
  EXPECT_EQ(std::count(svg.begin(), svg.end(), 'C'), 3) << svg;
}

}  // namespace
