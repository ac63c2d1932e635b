/*
 * Checks how pen positions become a filled shape, with most expectations worked out by hand.
 * Positions first go through getStrokePoints, which thins and smooths them and adds pressure,
 * direction and running length. getStrokeOutlinePoints then walks along one side and back along
 * the other with an end piece at each turn, and getStrokePathSVG writes the result as path text.
 * The same options have to go to the first two steps, since both depend on the size. The last bool
 * of each says whether the stroke is finished, which changes how its end is treated.
 */
#include "rezizodivi/model/stroke_outline.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using perfect::StrokeOptions;

// Switches off tapers and round caps so that outlines have exact coordinates. With thinning 0,
// pressure has no effect and the radius is half the size.
StrokeOptions flatEnds(float size, float thinning, float streamline) {
  StrokeOptions o;
  o.size = size;
  o.thinning = thinning;
  o.streamline = streamline;
  o.start.taper = o.end.taper = 0;
  o.start.cap = o.end.cap = false;
  return o;
}

float distance(SkPoint a, SkPoint b) { return SkPoint::Distance(a, b); }

// At 0.5 the quadratic gives 1 - 0.5^2 = 0.75 and the cubic 1 - 0.5^3 = 0.875. The last check
// shows that the end taper uses the cubic by default.
TEST(StrokeOutlineTest, EasingsHaveTheirProfiles) {
  EXPECT_EQ(perfect::linear(0.3f), 0.3f);
  EXPECT_FLOAT_EQ(perfect::easeOutQuad(0.5f), 0.75f);
  EXPECT_FLOAT_EQ(perfect::easeOutCubic(0.5f), 0.875f);
  StrokeOptions o;
  EXPECT_EQ(o.size, 1.0f);
  EXPECT_EQ(o.thinning, 0.72f);
  EXPECT_EQ(o.start.taper, 1.0f);
  EXPECT_FALSE(o.start.cap);
  EXPECT_FLOAT_EQ(o.end.easing(0.5f), 0.875f);
}

// A lone point gets a partner at (+1,+1), so that there is a direction. While the stroke is open,
// smoothing takes the partner only 0.575 of the way, to 10.575; once finished it lands exactly on
// (11,21).
TEST(StrokeOutlineTest, OnePointBecomesTwoStrokePoints) {
  const SkPoint p{10, 20};
  auto open = perfect::getStrokePoints({p}, {}, StrokeOptions(), false);
  ASSERT_EQ(open.size(), 2u);
  EXPECT_EQ(open[0].point, p);
  EXPECT_EQ(open[0].pressure, 0.25f);
  EXPECT_FLOAT_EQ(open[1].point.fX, 10.575f);
  EXPECT_FLOAT_EQ(open[1].point.fY, 20.575f);
  EXPECT_EQ(open[1].pressure, 0.5f);
  EXPECT_EQ(open[0].direction, open[1].direction);  // the first takes the second's direction
  auto done = perfect::getStrokePoints({p}, {}, StrokeOptions(), true);
  ASSERT_EQ(done.size(), 2u);
  EXPECT_EQ(done[1].point, (SkPoint{11, 21}));
}

TEST(StrokeOutlineTest, TwoPointsAreSplitIntoQuarterSteps) {
  // Without streamlining every working point is kept once the minimum length is passed.
  auto pts = perfect::getStrokePoints({{0, 0}, {10, 0}}, {}, flatEnds(2, 0, 0), true);
  ASSERT_EQ(pts.size(), 5u);
  const float xs[] = {0, 2.5f, 5, 7.5f, 10};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(pts[i].point, (SkPoint{xs[i], 0})) << i;
    EXPECT_EQ(pts[i].totalDistance, xs[i]) << i;
    // Directions point from a point back to the one before it, so a stroke to the right has -1.
    EXPECT_EQ(pts[i].direction, (SkPoint{-1, 0})) << i;
  }
}

TEST(StrokeOutlineTest, PointsWithinTheMinimumLengthAreSkippedButCounted) {
  // size 4: the candidates at 2.5 are dropped, yet their length counts towards the minimum.
  auto pts = perfect::getStrokePoints({{0, 0}, {2.5f, 0}, {5, 0}, {7.5f, 0}}, {}, flatEnds(4, 0, 0), false);
  ASSERT_EQ(pts.size(), 3u);
  EXPECT_EQ(pts[1].point, (SkPoint{5, 0}));
  EXPECT_EQ(pts[1].distance, 5);
  // 2.5 of the skipped candidate plus 5 to the kept one, both measured from the start.
  EXPECT_EQ(pts[1].totalDistance, 7.5f);
  // With the minimum passed, a step of only 2.5 is enough to be kept: 7.5 + 2.5 = 10.
  EXPECT_EQ(pts[2].totalDistance, 10);
}

TEST(StrokeOutlineTest, PressuresCountOnlyWhenThereIsOneForEachPosition) {
  const std::vector<SkPoint> positions{{0, 0}, {5, 0}, {10, 0}, {15, 0}};
  auto own = perfect::getStrokePoints(positions, {0.9f, 0.8f, 0.7f, 0.6f}, flatEnds(1, 0, 0), true);
  ASSERT_EQ(own.size(), 4u);
  EXPECT_EQ(own[0].pressure, 0.9f);
  EXPECT_EQ(own[3].pressure, 0.6f);
  // Two pressures for four positions: the whole list is dropped, not used for the first two. The
  // defaults are 0.25 for the first point and 0.5 for the next.
  auto ignored = perfect::getStrokePoints(positions, {0.9f, 0.8f}, flatEnds(1, 0, 0), true);
  EXPECT_EQ(ignored[0].pressure, 0.25f);
  EXPECT_EQ(ignored[1].pressure, 0.5f);
}

// Repeated positions are skipped, which leaves one point without a direction. An open stroke then
// yields just that point twice, and a finished one a ring of 13 points. Its radius comes from size
// 1, thinning 0.72 and pressure 0.25: 0.5 - 0.72 * (0.5 - 0.25) = 0.32.
TEST(StrokeOutlineTest, IdenticalPointsGiveOnePointAndADotWhenFinished) {
  const SkPoint p{3, 4};
  const StrokeOptions o;
  auto pts = perfect::getStrokePoints({p, p, p}, {}, o, false);
  ASSERT_EQ(pts.size(), 1u);
  EXPECT_EQ(pts[0].direction, (SkPoint{0, 0}));
  auto open = perfect::getStrokeOutlinePoints(pts, o, false);
  EXPECT_EQ(open, (std::vector<SkPoint>{p, p}));
  auto dot = perfect::getStrokeOutlinePoints(pts, o, true);
  ASSERT_EQ(dot.size(), 13u);
  for (const auto& q : dot) EXPECT_NEAR(distance(q, p), 0.32f, 1e-5f);
}

TEST(StrokeOutlineTest, ZeroSizeGivesNothing) {
  StrokeOptions o;
  o.size = 0;
  auto pts = perfect::getStrokePoints({{0, 0}, {10, 10}}, {}, o, true);
  EXPECT_TRUE(perfect::getStrokeOutlinePoints(pts, o, true).empty());
  EXPECT_EQ(perfect::getStrokePathSVG({}), "");
  EXPECT_TRUE(perfect::getStrokePoints({}, {}, o, true).empty());
}

TEST(StrokeOutlineTest, FlatEndedStrokeOutlineIsExact) {
  const auto o = flatEnds(2, 0, 0);
  auto outline = perfect::getStrokeOutlinePoints(perfect::getStrokePoints({{0, 0}, {10, 0}}, {}, o, true), o, true);
  // Left side, flat end, right side backwards, flat start; the point at 7.5 lies within the
  // end noise and is left out.
  const std::vector<SkPoint> expected{{0, -1},  {2.5f, -1}, {5, -1},     {10, -1},     {10, -1},   {10, -0.99f},
                                      {10, 0.99f}, {10, 1}, {10, 1},     {5, 1},       {2.5f, 1},  {0, 1},
                                      {0, 1},   {0, 1.02f}, {0, -1.02f}, {0, -1}};
  EXPECT_EQ(outline, expected);
  // Each outline point is the control point of a curve that ends halfway to the next: 2.5 and 5
  // give "Q2.5 -1,3.75 -1". The last point is paired with the first, which closes the shape.
  EXPECT_EQ(perfect::getStrokePathSVG(outline),
            "M0 -1Q0 -1,1.25 -1Q2.5 -1,3.75 -1Q5 -1,7.5 -1Q10 -1,10 -1Q10 -1,10 -0.995Q10 -0.99,10 0"
            "Q10 0.99,10 0.995Q10 1,10 1Q10 1,7.5 1Q5 1,3.75 1Q2.5 1,1.25 1Q0 1,0 1Q0 1,0 1.01"
            "Q0 1.02,0 0Q0 -1.02,0 -1.01Q0 -1,0 -1Z");
}

TEST(StrokeOutlineTest, RoundEndsSweepAroundTheEndPoints) {
  auto o = flatEnds(2, 0, 0);
  o.start.cap = o.end.cap = true;
  auto outline = perfect::getStrokeOutlinePoints(perfect::getStrokePoints({{0, 0}, {10, 0}}, {}, o, true), o, true);
  // 4 left, 28 around the end, 4 right, 13 around the start.
  ASSERT_EQ(outline.size(), 4u + 28 + 4 + 13);
  // Indexes follow the order of the outline: 4 to 31 are the end cap, 32 to 35 the right side, and
  // from 36 on the start cap.
  for (size_t i = 4; i < 32; ++i) EXPECT_NEAR(distance(outline[i], {10, 0}), 1, 1e-5f) << i;
  for (size_t i = 36; i < outline.size(); ++i) EXPECT_NEAR(distance(outline[i], {0, 0}), 1, 1e-5f) << i;
  // The end cap bulges past the end point, the start cap before the start.
  float maxX = -1e9f, minX = 1e9f;
  for (const auto& p : outline) maxX = std::max(maxX, p.fX), minX = std::min(minX, p.fX);
  EXPECT_GT(maxX, 10.9f);
  EXPECT_LT(minX, -0.9f);
}

TEST(StrokeOutlineTest, TaperedEndsNarrowButNeverBelowTheMinimumRadius) {
  StrokeOptions o;
  o.size = 4;
  o.thinning = 0;
  o.streamline = 0;
  std::vector<SkPoint> line;
  for (int x = 0; x <= 40; x += 2) line.push_back({float(x), 0});
  auto outline = perfect::getStrokeOutlinePoints(perfect::getStrokePoints(line, {}, o, true), o, true);
  ASSERT_FALSE(outline.empty());
  // The first left point lies on the stroke start, where the start taper gives radius 0.01.
  EXPECT_NEAR(outline[0].fY, -0.01f, 1e-6f);
  // In the middle the full radius 2 is reached.
  bool full = false;
  for (const auto& p : outline) full = full || std::fabs(std::fabs(p.fY) - 2) < 1e-5f;
  EXPECT_TRUE(full);
  for (const auto& p : outline) EXPECT_LE(std::fabs(p.fY), 2 + 1e-5f);
}

// The stroke points are built by hand, so that the direction flips exactly at (10,0) without
// smoothing. Half of size 1 puts the turn at a distance of 0.5 from that corner, and two half
// turns give the 28 points or more.
TEST(StrokeOutlineTest, ReversalInsertsAHalfTurnOnEachSide) {
  auto o = flatEnds(1, 0, 0);
  const std::vector<perfect::StrokePoint> pts{{{0, 0}, 0.5f, {-1, 0}, 0, 0},
                                              {{10, 0}, 0.5f, {-1, 0}, 10, 10},
                                              {{5, 0}, 0.5f, {1, 0}, 5, 15},
                                              {{0, 0}, 0.5f, {1, 0}, 5, 20}};
  auto outline = perfect::getStrokeOutlinePoints(pts, o, true);
  int aroundCorner = 0;
  for (const auto& p : outline)
    if (std::fabs(distance(p, {10, 0}) - 0.5f) < 1e-5f) ++aroundCorner;
  EXPECT_GE(aroundCorner, 28);
}

// The whole stroke is only 2 long, so the points before the last fall under the noise limits near
// the ends and are left out.
TEST(StrokeOutlineTest, ShortStrokeKeepsOnlyItsLastPointBetweenTheCaps) {
  auto o = flatEnds(1, 0, 0);
  auto pts = perfect::getStrokePoints({{0, 0}, {1, 0}, {2, 0}}, {}, o, true);
  ASSERT_EQ(pts.size(), 3u);
  auto outline = perfect::getStrokeOutlinePoints(pts, o, true);
  // One point on each side plus two flat caps of four.
  EXPECT_EQ(outline.size(), 1u + 4 + 1 + 4);
}

// A single point is its own neighbour, so the midpoint is the point itself. With two points, both
// curves end at the same midpoint (1,2), because the second wraps round to the first.
TEST(StrokeOutlineTest, OnePointPathIsAMoveAndAClosingCurve) {
  EXPECT_EQ(perfect::getStrokePathSVG({{1.5f, 2}}), "M1.5 2Q1.5 2,1.5 2Z");
  EXPECT_EQ(perfect::getStrokePathSVG({{0, 0}, {2, 4}}), "M0 0Q0 0,1 2Q2 4,1 2Z");
}

}  // namespace
