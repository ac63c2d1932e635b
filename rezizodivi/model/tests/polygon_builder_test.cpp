/*
 * Builds stars and regular polygons inside a dragged box and checks where their vertices land.
 * ConcavePolygon and ConvexPolygon take the two drag corners and a count and return text, which
 * parse() checks for its exact form and turns back into points. The two builders are tested
 * directly as well, since they give the figure around the origin before it is fitted to a box.
 */
#include "rezizodivi/model/polygon_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <sstream>

namespace {

// "x,y x,y ... " back into points; fails the test on any other shape of text.
std::vector<SkPoint> parse(const std::string& text) {
  // Every pair must have six decimals on both numbers and a blank after it, the last pair
  // included. Empty text fails here too.
  EXPECT_TRUE(std::regex_match(text, std::regex(R"(((-?\d+\.\d{6}),(-?\d+\.\d{6}) )+)"))) << text;
  std::vector<SkPoint> out;
  std::istringstream in(text);
  std::string pair;
  while (in >> pair) {
    size_t comma = pair.find(',');
    out.push_back({std::stof(pair.substr(0, comma)), std::stof(pair.substr(comma + 1))});
  }
  return out;
}

SkRect boundsOf(const std::vector<SkPoint>& pts) {
  // Needs at least one point. Starting from the first point, not from zero, keeps the origin out
  // of the bounds.
  float l = pts[0].fX, t = pts[0].fY, r = l, b = t;
  for (const auto& p : pts) l = std::min(l, p.fX), t = std::min(t, p.fY), r = std::max(r, p.fX), b = std::max(b, p.fY);
  return SkRect::MakeLTRB(l, t, r, b);
}

void expectNear(SkPoint p, SkPoint q, const char* what) {
  EXPECT_NEAR(p.fX, q.fX, 1e-3f) << what;
  EXPECT_NEAR(p.fY, q.fY, 1e-3f) << what;
}

// Covers a box without width, one without height, and counts below and at zero.
TEST(PolygonBuilderTest, EmptyBoxesAndCountsGiveNoText) {
  const struct {
    SkPoint start, end;
    int count;
  } cases[] = {
      {{10, 10}, {10, 50}, 5}, {{10, 10}, {50, 10}, 5}, {{0, 0}, {40, 40}, -1}, {{0, 0}, {40, 40}, 0},
  };
  for (const auto& c : cases) {
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((ConcavePolygon{c.start, c.end, c.count}.getPolygonPoints()), "") << c.count;
    EXPECT_EQ((ConvexPolygon{c.start, c.end, c.count}.getPolygonPoints()), "") << c.count;
  }
  ConcavePolygonBuilder negative;
  negative.fCount = -1;
  EXPECT_TRUE(negative.getPoints().empty());
  negative.build();
  EXPECT_TRUE(negative.getPoints().empty());
}

TEST(PolygonBuilderTest, StarDraggedDownStartsWithATipAtTheTop) {
  auto pts = parse(ConcavePolygon{{0, 0}, {100, 80}, 5}.getPolygonPoints());
  // Five tips and five notches alternate, which makes 10 points, and the first tip and notch are
  // repeated at the end for 12.
  ASSERT_EQ(pts.size(), 12u);
  expectNear(pts[0], {50, 0}, "top tip");
  expectNear(pts[10], pts[0], "repeated tip");
  expectNear(pts[11], pts[1], "repeated notch");
  SkRect box = boundsOf(pts);
  EXPECT_NEAR(box.left(), 0, 1e-3f);
  EXPECT_NEAR(box.right(), 100, 1e-3f);
  EXPECT_NEAR(box.bottom(), 80, 1e-3f);
  // Inner vertices lie closer to the centre than the tips.
  EXPECT_LT(std::fabs(pts[1].fY - 40), std::fabs(pts[0].fY - 40));
}

TEST(PolygonBuilderTest, StarDraggedUpPointsDown) {
  // The drag starts at the lower edge, y = 80, and ends at y = 0, so the figure is flipped and its
  // first tip lies at the bottom.
  auto pts = parse(ConcavePolygon{{0, 80}, {100, 0}, 5}.getPolygonPoints());
  ASSERT_EQ(pts.size(), 12u);
  expectNear(pts[0], {50, 80}, "bottom tip");
}

TEST(PolygonBuilderTest, SquareTouchesEverySideOfItsBox) {
  auto pts = parse(ConvexPolygon{{10, 20}, {110, 70}, 4}.getPolygonPoints());
  ASSERT_EQ(pts.size(), 4u);
  // The centre is (60, 45). The vertices sit at the middles of the sides, so the square stands on
  // a corner and is stretched with the box.
  expectNear(pts[0], {60, 20}, "top");
  expectNear(pts[1], {110, 45}, "right");
  expectNear(pts[2], {60, 70}, "bottom");
  expectNear(pts[3], {10, 45}, "left");
}

// A regular triangle is not as high as it is wide, so both directions are scaled separately to
// reach all four sides.
TEST(PolygonBuilderTest, TriangleIsStretchedToFillTheBox) {
  auto pts = parse(ConvexPolygon{{0, 0}, {30, 90}, 3}.getPolygonPoints());
  ASSERT_EQ(pts.size(), 3u);
  expectNear(pts[0], {15, 0}, "apex");
  EXPECT_NEAR(pts[1].fY, 90, 1e-3f);
  EXPECT_NEAR(pts[2].fY, 90, 1e-3f);
  // Taking the larger and the smaller x leaves open which base corner comes first.
  EXPECT_NEAR(std::max(pts[1].fX, pts[2].fX), 30, 1e-3f);
  EXPECT_NEAR(std::min(pts[1].fX, pts[2].fX), 0, 1e-3f);
}

TEST(PolygonBuilderTest, BuildersUseTheirFixedFigure) {
  ConcavePolygonBuilder star;
  star.build();
  auto pts = star.getPoints();
  ASSERT_EQ(pts.size(), 12u);
  const float R = std::sqrt(200.0f) / 1.5f;  // 9.428090
  EXPECT_NEAR(pts[0].fY, -R, 1e-5f);
  // The notches lie at about 9.428 / 2.618 = 3.601 from the origin. The first tip has a negative y
  // because y grows downwards.
  EXPECT_NEAR(SkPoint::Length(pts[1].fX, pts[1].fY), R / 2.618034f, 1e-5f);
  ConvexPolygonBuilder hexagon;
  hexagon.fCount = 6;
  hexagon.build();
  // Unlike the star, the convex figure repeats no points.
  EXPECT_EQ(hexagon.getPoints().size(), 6u);
}

TEST(PolygonBuilderTest, TextIsSixDecimalsWithATrailingBlank) {
  std::string text = ConvexPolygon{{0, 0}, {100, 100}, 4}.getPolygonPoints();
  EXPECT_EQ(text.back(), ' ');
  EXPECT_EQ(std::count(text.begin(), text.end(), ' '), 4);
  parse(text);
}

}  // namespace
