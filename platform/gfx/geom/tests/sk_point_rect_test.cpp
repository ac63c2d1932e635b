/*
 * Checks the edge cases of rectangles and rounded rectangles: empty and NaN sides, rounding to
 * integers, integer sums past the 32-bit range, and corner radii that do not fit.
 */
#include "platform/gfx/geom/sk_rect.h"

#include <gtest/gtest.h>

#include "platform/gfx/geom/sk_rrect.h"

namespace {

TEST(SkRectTest, JoinSkipsEmptyAndIntersects) {
  SkRect r = SkRect::MakeEmpty();
  r.join({0, 0, 0, 5});  // empty: skipped
  EXPECT_TRUE(r.isEmpty());
  r.join({1, 1, 2, 2});
  r.join({-1, 0, 0.5f, 1.5f});
  EXPECT_EQ(r, SkRect::MakeLTRB(-1, 0, 2, 2));
  SkRect a{0, 0, 10, 10};
  EXPECT_TRUE(a.intersect({5, 5, 20, 20}));
  EXPECT_EQ(a, SkRect::MakeLTRB(5, 5, 10, 10));
  // The left side is now 5 and the right 10, so the shared edge at x = 10 has no width.
  EXPECT_FALSE(a.intersect({10, 0, 20, 20})) << "touching edges do not intersect";
  EXPECT_TRUE(SkRect::MakeLTRB(0, 0, NAN, 1).isEmpty());
}

TEST(SkRectTest, RoundsHalfUp) {
  // Halves go towards positive infinity, so -1.5 becomes -1, not -2. Values out of range clamp,
  // and NaN gives the smallest integer.
  EXPECT_EQ(SkScalarRoundToInt(0.5f), 1);
  EXPECT_EQ(SkScalarRoundToInt(-0.5f), 0);
  EXPECT_EQ(SkScalarRoundToInt(-1.5f), -1);
  EXPECT_EQ(SkScalarRoundToInt(1e20f), INT32_MAX);
  EXPECT_EQ(SkScalarRoundToInt(NAN), INT32_MIN);
  EXPECT_EQ(SkRect::MakeLTRB(0.4f, 0.6f, 9.5f, 9.4f).round(), SkIRect::MakeLTRB(0, 1, 10, 9));
  // Rounding out takes the floor of left and top and the ceiling of right and bottom, so the
  // result covers the whole rectangle.
  EXPECT_EQ(SkRect::MakeLTRB(0.4f, 0.6f, 9.5f, 9.4f).roundOut(), SkIRect::MakeLTRB(0, 0, 10, 10));
}

TEST(SkIRectTest, OffsetsAndOutsetsSaturate) {
  const SkIRect wide = SkIRect::MakeLTRB(INT32_MIN + 10, -5, INT32_MAX - 10, 5);
  SkIRect moved = wide;
  // Each side saturates by itself: the top stays at INT32_MIN while the bottom becomes INT32_MIN +
  // 5, so the height shrinks from 10 to 5.
  moved.offset(100, INT32_MIN);
  SkIRect grown = wide;
  grown.outset(INT32_MAX, 4096);
  struct Case {
    const char* name;
    SkIRect got, want;
  } cases[] = {
      {"outset by 4096", wide.makeOutset(4096, 4096), SkIRect::MakeLTRB(INT32_MIN, -4101, INT32_MAX, 4101)},
      {"outset in place", grown, SkIRect::MakeLTRB(INT32_MIN, -4101, INT32_MAX, 4101)},
      {"inset by a huge outset", SkIRect::MakeLTRB(0, 0, 10, 10).makeOutset(INT32_MIN, 0),
       SkIRect::MakeLTRB(INT32_MAX, 0, INT32_MIN + 10, 10)},
      {"offset", wide.makeOffset(100, -100), SkIRect::MakeLTRB(INT32_MIN + 110, -105, INT32_MAX, -95)},
      {"offset in place", moved, SkIRect::MakeLTRB(INT32_MIN + 110, INT32_MIN, INT32_MAX, INT32_MIN + 5)},
      {"xywh", SkIRect::MakeXYWH(INT32_MAX - 5, -10, 100, 20), SkIRect::MakeLTRB(INT32_MAX - 5, -10, INT32_MAX, 10)},
      {"plain outset", SkIRect::MakeLTRB(1, 2, 3, 4).makeOutset(1, 2), SkIRect::MakeLTRB(0, 0, 4, 6)},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
  // The left side clamps at INT32_MAX and the right falls to INT32_MIN + 10; crossed sides read as
  // empty.
  EXPECT_TRUE(SkIRect::MakeLTRB(0, 0, 10, 10).makeOutset(INT32_MIN, 0).isEmpty());
}

TEST(SkRRectTest, RadiiShrinkTogether) {
  SkRRect rr;
  // Two radii of 10 need 20 but have 10, so both radii are halved, ry too, which keeps the
  // corner's shape.
  rr.setRectXY({10, 0, 0, 20}, 10, 5);  // unsorted; rx too large for a width of 10
  EXPECT_EQ(rr.rect(), SkRect::MakeLTRB(0, 0, 10, 20));
  EXPECT_FLOAT_EQ(rr.getSimpleRadii().fX, 5);
  EXPECT_FLOAT_EQ(rr.getSimpleRadii().fY, 2.5f);
  EXPECT_TRUE(rr.isSimple());
  rr.setRectXY({0, 0, 10, 10}, -1, 3);
  EXPECT_TRUE(rr.isRect());
  // Radii of half each side leave no straight edges.
  rr.setRectXY({0, 0, 10, 10}, 5, 5);
  EXPECT_TRUE(rr.isOval());
  rr.setRectXY({0, 0, 0, 10}, 1, 1);
  EXPECT_TRUE(rr.isEmpty());
}

}  // namespace
