/*
 * Checks the outline that a paint makes of a path for filling: strokes with their caps and joins,
 * dashes, and stamps repeated along a path. Results are compared by net area, worked out by hand
 * from the shape, and by probing single points. Fills and hairlines come back as the path they
 * were given, and only the return value tells the two apart.
 */
#include "platform/gfx/geom/sk_paint.h"

#include <gtest/gtest.h>

#include "platform/gfx/geom/tests/path_area.h"

namespace {

SkPaint stroke(SkScalar width, SkPaint::Cap cap = SkPaint::kButt_Cap, SkPaint::Join join = SkPaint::kMiter_Join) {
  SkPaint p;
  p.setStyle(SkPaint::kStroke_Style);
  p.setStrokeWidth(width);
  p.setStrokeCap(cap);
  p.setStrokeJoin(join);
  return p;
}

TEST(SkPaintTest, StrokeAreas) {
  SkPath line = SkPath::Line({0, 0}, {10, 0});
  SkPath square = SkPath::Rect({0, 0, 10, 10});
  const double pi = 3.14159265;
  // With width w the line covers 10 * w, and two round caps add one full circle of radius w / 2:
  // 20 + pi for width 2, 40 + 4 * pi for width 4. Rounding the square's four outer corners trades
  // four unit squares for four quarter circles of radius 1, hence - 4 + pi.
  struct Case {
    const char* name;
    SkPath path;
    SkPaint paint;
    SkScalar resScale;
    double area, tolerance;
  } cases[] = {
      {"butt line", line, stroke(2), 1, 20, 1e-2},
      {"square caps", line, stroke(2, SkPaint::kSquare_Cap), 1, 24, 1e-2},
      // Round parts are inscribed polygons, a little smaller than the true arcs.
      {"round caps", line, stroke(2, SkPaint::kRound_Cap), 1, 20 + pi, 0.1},
      {"mitred square outline", square, stroke(2), 1, 12 * 12 - 8 * 8, 1e-2},
      {"round joins", square, stroke(2, SkPaint::kButt_Cap, SkPaint::kRound_Join), 1, 12 * 12 - 8 * 8 - 4 + pi, 0.1},
      {"coarse resolution 0.1", line, stroke(4, SkPaint::kRound_Cap), 0.1f, 40 + 4 * pi, 1.0},
      {"coarse resolution 0.01", line, stroke(4, SkPaint::kRound_Cap), 0.01f, 40 + 4 * pi, 1.5},
  };
  for (const auto& c : cases) {
    SkPath out;
    EXPECT_TRUE(c.paint.getFillPath(c.path, &out, nullptr, c.resScale)) << c.name;
    EXPECT_NEAR(gfxtest::netArea(out), c.area, c.tolerance) << c.name;
  }
}

TEST(SkPaintTest, FillHairlineAndDashes) {
  SkPath line = SkPath::Line({0, 0}, {10, 0});
  SkPath out;
  SkPaint fill;
  EXPECT_TRUE(fill.getFillPath(line, &out));
  EXPECT_EQ(out, line);
  EXPECT_FALSE(stroke(0).getFillPath(line, &out)) << "hairlines are drawn, not filled";
  EXPECT_EQ(out, line);

  // On for 2, off for 3, so the pattern repeats every 5 units.
  SkScalar intervals[] = {2, 3};
  SkPaint dashed = stroke(2);
  dashed.setPathEffect(SkDashPathEffect::Make(intervals, 2, 0));
  ASSERT_TRUE(dashed.getPathEffect());
  ASSERT_TRUE(dashed.getFillPath(line, &out));
  EXPECT_NEAR(gfxtest::netArea(out), 2 * 2 * 2, 1e-2) << "dashes at 0-2 and 5-7";
  EXPECT_TRUE(out.contains(1, 0));
  EXPECT_FALSE(out.contains(3, 0));
  // Starting 1 into the pattern leaves 1 of the first dash, and the path's end cuts the last dash
  // at 10.
  dashed.setPathEffect(SkDashPathEffect::Make(intervals, 2, 1));
  ASSERT_TRUE(dashed.getFillPath(line, &out));
  EXPECT_NEAR(gfxtest::netArea(out), (1 + 2 + 1) * 2, 1e-2) << "phase 1: 0-1, 4-6, 9-10";

  // Lengths must come in on/off pairs, none may be negative, and their sum must be above zero for
  // the pattern to advance.
  SkScalar odd[] = {1, 2, 3};
  SkScalar negative[] = {1, -1};
  SkScalar zero[] = {0, 0};
  EXPECT_FALSE(SkDashPathEffect::Make(odd, 3, 0));
  EXPECT_FALSE(SkDashPathEffect::Make(negative, 2, 0));
  EXPECT_FALSE(SkDashPathEffect::Make(zero, 2, 0));
  SkPaint p;
  p.setStrokeWidth(-1);
  EXPECT_EQ(p.getStrokeWidth(), 0);
}

TEST(SkPaintTest, StampsAlongAPath) {
  SkPath dot = SkPath::Rect({-0.5f, -0.5f, 0.5f, 0.5f});
  auto effect = SkPath1DPathEffect::Make(dot, 5, 0, SkPath1DPathEffect::kTranslate_Style);
  ASSERT_TRUE(effect);
  SkPath out;
  ASSERT_TRUE(effect->filterPath(&out, SkPath::Line({0, 0}, {10, 0})));
  // Each stamped rectangle adds five verbs, and a stamp that falls exactly on the path's end still
  // counts.
  EXPECT_EQ(out.countVerbs(), 3 * 5) << "stamps at 0, 5 and 10";
  EXPECT_TRUE(out.contains(5, 0));
  // An advance of 0 would never move along the path.
  EXPECT_FALSE(SkPath1DPathEffect::Make(dot, 0, 0, SkPath1DPathEffect::kRotate_Style));
  // This stamp reaches from 0 to 2 along x; unturned it would miss (0, 1).
  auto rotated = SkPath1DPathEffect::Make(SkPath::Rect({0, -0.1f, 2, 0.1f}), 5, 0, SkPath1DPathEffect::kRotate_Style);
  ASSERT_TRUE(rotated->filterPath(&out, SkPath::Line({0, 0}, {0, 10})));
  EXPECT_TRUE(out.contains(0, 1)) << "stamps turn with the vertical path";
}

}  // namespace
