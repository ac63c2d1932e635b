#include "platform/gfx/geom/sk_parse_path.h"

#include <gtest/gtest.h>

namespace {

TEST(SkParsePathTest, PrintsAbsoluteShortestForm) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"M10 20 L30 40", "M10 20L30 40"},
      {"m10 20 l5 5 h10 v-5 z", "M10 20L15 25L25 25L25 20Z"},
      {"M0 0 10 10 20 0", "M0 0L10 10L20 0"},
      {"m1,1 2,2", "M1 1L3 3"},
      {"M0 0Q10 10 20 0T40 0", "M0 0Q10 10 20 0Q30 -10 40 0"},
      {"M0 0C0 10 10 10 10 0S20 -10 20 0", "M0 0C0 10 10 10 10 0C10 -10 20 -10 20 0"},
      {"M.5.5L-1e1-2", "M0.5 0.5L-10 -2"},
      {"M0 0L0.1 0.2", "M0 0L0.1 0.2"},
      {"M1 1z l1 0", "M1 1ZM1 1L2 1"},
      {"", ""},
      {"  ", ""},
      // Numbers too small for a float are the nearest float: zero, or one of the smallest.
      {"M 0 0 L 1e-50 1 L 5 5", "M0 0L0 1L5 5"},
      {"M0 0L1e-46-1e-400", "M0 0L0 0"},
      {"M0 0L7e-46 8e-46", "M0 0L0 1e-45"},
      {"M0 0L1e-40 1.5e-38", "M0 0L1e-40 1.5e-38"},
  };
  for (const auto& c : cases) {
    SkPath p;
    ASSERT_TRUE(SkParsePath::FromSVGString(c.in, &p)) << c.in;
    EXPECT_STREQ(SkParsePath::ToSVGString(p).c_str(), c.out) << c.in;
    // What we print reads back to the same path.
    SkPath again;
    ASSERT_TRUE(SkParsePath::FromSVGString(SkParsePath::ToSVGString(p).c_str(), &again));
    EXPECT_EQ(again, p) << c.in;
  }
}

TEST(SkParsePathTest, ArcsBecomeQuadsThatStayOnTheCircle) {
  SkPath p;
  ASSERT_TRUE(SkParsePath::FromSVGString("M0 10 A10 10 0 0 1 20 10", &p));
  SkString text = SkParsePath::ToSVGString(p);
  SkPath quads;
  ASSERT_TRUE(SkParsePath::FromSVGString(text.c_str(), &quads));
  SkRect b = quads.computeTightBounds();
  EXPECT_NEAR(b.fTop, 0, 0.3);
  EXPECT_NEAR(b.fLeft, 0, 1e-4);
  EXPECT_NEAR(b.fRight, 20, 1e-4);
  for (SkPoint q : quads.points()) EXPECT_TRUE(q.fX == q.fX);
  SkPoint last;
  quads.getLastPt(&last);
  EXPECT_EQ(last, (SkPoint{20, 10}));
  // Flags may touch their neighbours.
  SkPath touching;
  EXPECT_TRUE(SkParsePath::FromSVGString("M0 10a10 10 0 0120 0", &touching));
  EXPECT_EQ(touching.getBounds(), p.getBounds());
}

// A radius so small beside the other that the grown ellipse would pass float's range is a radius
// of 0: the arc is the straight segment, and the rest of the path stays.
TEST(SkParsePathTest, AnArcWithATinyRadiusIsItsStraightSegment) {
  const char* cases[] = {"M0 0A1e-45 5 0 0 1 10 10L20 0", "M0 0A5 1e-45 0 0 1 10 10L20 0",
                         "M0 0A1e-40 5 0 1 0 10 10L20 0", "M0 0A5 1e-38 30 0 1 10 10L20 0"};
  for (const char* text : cases) {
    SkPath p;
    ASSERT_TRUE(SkParsePath::FromSVGString(text, &p)) << text;
    EXPECT_STREQ(SkParsePath::ToSVGString(p).c_str(), "M0 0L10 10L20 0") << text;
  }
  // A small radius whose grown ellipse a float still holds keeps its arc.
  SkPath arc;
  ASSERT_TRUE(SkParsePath::FromSVGString("M0 0A1e-30 5 0 0 1 10 10", &arc));
  EXPECT_GT(arc.countVerbs(), 2);
  EXPECT_TRUE(arc.isFinite());
  SkPoint last;
  arc.getLastPt(&last);
  EXPECT_EQ(last, (SkPoint{10, 10}));
}

TEST(SkParsePathTest, RejectsMalformedTextAndKeepsThePath) {
  const char* bad[] = {"L10 10",    "M10",     "M10 10 L",
                       "M0 0 X1 1", "10 10",   "M0 0 A1 1 0 2 0 5 5",
                       "M0 0 Z 5",  "M1e 2",   "M0 0 L1 1 ,",
                       "M--1 0",    "M0 1e39", "M0 09a05 10 0 0 1 00  50E9170070"};
  for (const char* text : bad) {
    SkPath p = SkPath().moveTo(7, 7);
    EXPECT_FALSE(SkParsePath::FromSVGString(text, &p)) << text;
    EXPECT_EQ(p.countPoints(), 1) << text;
  }
  EXPECT_FALSE(SkParsePath::FromSVGString(nullptr, nullptr));
}

}  // namespace
