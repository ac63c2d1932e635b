/*
 * Checks path geometry: bounds, point containment, SVG arcs, the start points and directions of
 * closed shapes, and how verbs are added or merged while a path is built. Expected values come
 * from shapes simple enough to work out by hand. Coordinates that went through curve maths are
 * compared with a tolerance, while points that must be hit exactly are compared for equality.
 */
#include "platform/gfx/geom/sk_path.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Compares side by side so that a failure shows which edge is off; what names the case.
void expectRect(const SkRect& r, SkRect e, float tol, const char* what) {
  EXPECT_NEAR(r.fLeft, e.fLeft, tol) << what;
  EXPECT_NEAR(r.fTop, e.fTop, tol) << what;
  EXPECT_NEAR(r.fRight, e.fRight, tol) << what;
  EXPECT_NEAR(r.fBottom, e.fBottom, tol) << what;
}

TEST(SkPathTest, BoundsLooseAndTight) {
  // Loose bounds take in the control points, tight ones only the curve itself. The quad's control
  // point is at y 20, but the curve reaches half of that, 10, at its middle.
  struct Case {
    const char* name;
    SkPath path;
    SkRect loose, tight;
  } cases[] = {
      {"empty", SkPath(), {}, {}},
      {"quad", SkPath().moveTo(0, 0).quadTo(10, 20, 20, 0), {0, 0, 20, 20}, {0, 0, 20, 10}},
      // The cubic's y peaks at 3/4 of the control height.
      {"cubic", SkPath().moveTo(0, 0).cubicTo(0, 40, 30, 40, 30, 0), {0, 0, 30, 40}, {0, 0, 30, 30}},
      {"circle", SkPath::Circle(10, 10, 5), {5, 5, 15, 15}, {5, 5, 15, 15}},
      {"lone move", SkPath().moveTo(3, 4), {3, 4, 3, 4}, {3, 4, 3, 4}},
  };
  for (const auto& c : cases) {
    expectRect(c.path.getBounds(), c.loose, 1e-4f, c.name);
    expectRect(c.path.computeTightBounds(), c.tight, 1e-3f, c.name);
  }
}

TEST(SkPathTest, ContainsUnderFillRules) {
  // Two nested squares drawn the same way: a hole only under even-odd.
  SkPath nested;
  // The ring has winding 1 and the centre 2, which is nonzero but even.
  nested.addRect({0, 0, 30, 30});
  nested.addRect({10, 10, 20, 20});
  SkPath opposite;
  opposite.addRect({0, 0, 30, 30});
  // The inner square now counts against the outer one, so the centre's winding is 1 - 1 = 0.
  opposite.addRect({10, 10, 20, 20}, SkPathDirection::kCCW);
  SkPath evenOdd = nested;
  evenOdd.setFillType(SkPathFillType::kEvenOdd);
  SkPath inverse = nested;
  inverse.setFillType(SkPathFillType::kInverseWinding);
  SkPoint tri[] = {{0, 0}, {10, 0}, {0, 10}};
  SkPath open = SkPath::Polygon(tri, 3, false);

  // Points exactly on an edge or corner count as inside. The triangle's hypotenuse is x + y = 10,
  // so (2, 2) is inside, (5, 5) on it and (6, 6) beyond.
  struct Case {
    const char* name;
    const SkPath* path;
    SkPoint p;
    bool inside;
  } cases[] = {
      {"winding, centre", &nested, {15, 15}, true},
      {"winding, ring", &nested, {5, 5}, true},
      {"opposite directions, centre", &opposite, {15, 15}, false},
      {"even-odd, centre", &evenOdd, {15, 15}, false},
      {"even-odd, ring", &evenOdd, {5, 15}, true},
      {"outside", &nested, {31, 15}, false},
      {"left edge", &nested, {0, 15}, true},
      {"right edge", &nested, {30, 15}, true},
      {"corner", &nested, {30, 30}, true},
      {"inverse, outside", &inverse, {40, 40}, true},
      {"inverse, inside", &inverse, {5, 5}, false},
      {"open polygon fills as closed", &open, {2, 2}, true},
      {"open polygon, beyond hypotenuse", &open, {6, 6}, false},
      {"on hypotenuse", &open, {5, 5}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(c.path->contains(c.p.fX, c.p.fY), c.inside) << c.name;

  SkPath circle = SkPath::Circle(0, 0, 10);
  EXPECT_TRUE(circle.contains(7, 7));  // radius 9.9
  EXPECT_FALSE(circle.contains(7.2f, 7.2f));  // radius 10.18
  EXPECT_FALSE(SkPath().contains(0, 0));
}

TEST(SkPathTest, SvgArcReachesItsEndOnTheRightSide) {
  // A half circle of radius 10 from (0,0) to (20,0); sweep clockwise (y down) bulges upwards.
  SkPath cw;
  cw.moveTo(0, 0).arcTo(10, 10, 0, SkPath::kSmall_ArcSize, SkPathDirection::kCW, 20, 0);
  SkPoint last;
  ASSERT_TRUE(cw.getLastPt(&last));
  // Exact on purpose: the arc has to end on the given point, not on a rounded one, or the next
  // segment would start slightly off.
  EXPECT_EQ(last, (SkPoint{20, 0}));
  expectRect(cw.computeTightBounds(), {0, -10, 20, 0}, 1e-3f, "cw");
  SkPath ccw;
  ccw.moveTo(0, 0).arcTo(10, 10, 0, SkPath::kSmall_ArcSize, SkPathDirection::kCCW, 20, 0);
  expectRect(ccw.computeTightBounds(), {0, 0, 20, 10}, 1e-3f, "ccw");
  // Radii too small are scaled up: the same half circle.
  SkPath small;
  // The ends are 20 apart, so no circle of radius 1 reaches both; the radii grow to 10, the
  // smallest that do.
  small.moveTo(0, 0).arcTo(1, 1, 0, SkPath::kSmall_ArcSize, SkPathDirection::kCW, 20, 0);
  expectRect(small.computeTightBounds(), {0, -10, 20, 0}, 1e-3f, "scaled radii");
  // Large arc of radius 10 between points 10 apart: the centre lies below (sweep cw).
  SkPath large;
  // The centre is sqrt(10 * 10 - 5 * 5) = 5 * sqrt(3) from the chord, so the height is about
  // 18.66. The large arc passes both the leftmost and rightmost points of its circle, which makes
  // the width the full 20.
  large.moveTo(0, 0).arcTo(10, 10, 0, SkPath::kLarge_ArcSize, SkPathDirection::kCW, 10, 0);
  SkRect b = large.computeTightBounds();
  EXPECT_NEAR(b.height(), 10 + 5 * std::sqrt(3.0), 1e-3);  // radius plus the centre's distance
  EXPECT_NEAR(b.width(), 20, 1e-3);
  // Zero radius: a line.
  SkPath line;
  line.moveTo(0, 0).arcTo(0, 5, 0, SkPath::kSmall_ArcSize, SkPathDirection::kCW, 4, 4);
  EXPECT_TRUE(line.isLine(nullptr));
}

TEST(SkPathTest, StartIndexesAndDirections) {
  SkRect r{0, 0, 10, 20};
  // Start indexes run clockwise from the top: 0 top, 1 right, 2 bottom, 3 left. Each conic adds a
  // control point and an end point, so point 2 is where the first quarter ends.
  SkPath oval = SkPath::Oval(r);  // default start: the right point
  EXPECT_EQ(oval.getPoint(0), (SkPoint{10, 10}));
  EXPECT_EQ(SkPath::Oval(r, SkPathDirection::kCW, 0).getPoint(0), (SkPoint{5, 0}));
  EXPECT_EQ(SkPath::Oval(r, SkPathDirection::kCCW, 3).getPoint(0), (SkPoint{0, 10}));
  // Clockwise from the top goes right first: the first conic ends at the right point.
  EXPECT_EQ(SkPath::Oval(r, SkPathDirection::kCW, 0).getPoint(2), (SkPoint{10, 10}));
  EXPECT_EQ(SkPath::Oval(r, SkPathDirection::kCCW, 0).getPoint(2), (SkPoint{0, 10}));

  // For a rectangle the index names a corner, clockwise from the top left, so 1 is the top right;
  // going counter-clockwise, the top left comes next.
  SkPath rect = SkPath::Rect(r, SkPathDirection::kCCW, 1);
  EXPECT_EQ(rect.getPoint(0), (SkPoint{10, 0}));
  EXPECT_EQ(rect.getPoint(1), (SkPoint{0, 0}));
  SkRect back;
  EXPECT_TRUE(rect.isRect(&back));
  EXPECT_EQ(back, r);

  SkPath rr = SkPath::RRect(SkRRect::MakeRectXY(r, 2, 3));
  // The bottom left corner's curve begins ry above the bottom: 20 - 3 = 17.
  EXPECT_EQ(rr.getPoint(0), (SkPoint{0, 17})) << "clockwise start: left edge, bottom end";
  expectRect(rr.computeTightBounds(), r, 1e-4f, "rrect");
  // The corner ellipse is centred at (2, 3). For (0.3, 0.3) the sum (1.7 / 2)^2 + (2.7 / 3)^2 is
  // about 1.53, above 1 and so outside; for (1, 1.5) it is 0.5.
  EXPECT_FALSE(rr.contains(0.3f, 0.3f)) << "outside the corner ellipse";
  EXPECT_TRUE(rr.contains(1, 1.5f)) << "inside the corner ellipse";
  EXPECT_TRUE(rr.contains(5, 10));
}

TEST(SkPathTest, ImplicitMovesTransformAndAddPath) {
  SkPath p;
  p.lineTo(5, 5);  // starts at (0, 0)
  EXPECT_EQ(p.countPoints(), 2);
  p.close();
  p.lineTo(1, 1);  // restarts at the closed contour's start
  EXPECT_EQ(p.getPoint(2), (SkPoint{0, 0}));
  p.moveTo(9, 9).moveTo(8, 8);  // consecutive moves collapse
  // Move, line, close, the implied move, line, and one move left of the last two.
  EXPECT_EQ(p.countVerbs(), 6);

  SkPath moved = SkPath::Rect({0, 0, 1, 1}).makeTransform(SkMatrix::Translate(2, 3));
  EXPECT_EQ(moved.getBounds(), SkRect::MakeLTRB(2, 3, 3, 4));

  SkPath a;
  a.moveTo(0, 0).lineTo(1, 0);
  SkPath b;
  b.moveTo(5, 5).lineTo(6, 6);
  SkPath appended = a;
  appended.addPath(b);
  EXPECT_EQ(appended.countVerbs(), 4);
  SkPath extended = a;
  // Extending turns the added path's first move into a line, joining the two contours.
  extended.addPath(b, SkPath::kExtend_AddPathMode);
  EXPECT_EQ(extended.verbs(), (std::vector<uint8_t>{SkPath::kMove_Verb, SkPath::kLine_Verb,
                                                     SkPath::kLine_Verb, SkPath::kLine_Verb}));
  SkPath self = a;
  // The source grows while it is being read, so only its two original points may be copied; (1, 0)
  // shifted by (1, 1) gives (2, 1).
  self.addPath(self, 1, 1);
  EXPECT_EQ(self.countPoints(), 4);
  EXPECT_EQ(self.getPoint(3), (SkPoint{2, 1}));
}

}  // namespace
