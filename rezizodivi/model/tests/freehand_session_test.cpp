/*
 * Drives a FreehandSession the way a pointer does, with start, moving and finish, and reads the
 * drawing back as SVG text or as a path. The mode name chooses the generator: "freehand" gives a
 * spline, "freehand-stylus" an outline, and "line" the plain polyline. Expected drawings are
 * partly literal text and partly the result of calling the underlying generators directly with the
 * session's own parameters.
 */
#include "rezizodivi/model/freehand_session.h"

#include <gtest/gtest.h>

#include "rezizodivi/api/config_attrs.h"
#include "rezizodivi/model/bspline.h"

namespace {

using Json = nlohmann::ordered_json;

Json attrs(float width) { return Json{{"stroke", "#000"}, {"stroke-width", width}}; }

TEST(FreehandSessionTest, ModesReadTheirParameters) {
  // Expected values are read from the shared configuration rather than written out, so changed
  // settings do not break the test.
  auto* config = Singleton<rodezi::ConfigAttrs>::instance();
  FreehandSession pen("freehand", attrs(4));
  EXPECT_EQ(pen.splineStreamline(), config->BSplineStreamline);
  // For the pen the stroke width sets the spacing of the spline points, and the outline size stays
  // at 1. For the stylus the width becomes the outline size, and the spacing stays at 1.
  EXPECT_EQ(pen.splineMinDistance(), 4 * config->BSplineSmoothing);
  EXPECT_EQ(pen.options().size, 1.0f);

  FreehandSession stylus("freehand-stylus", attrs(6));
  EXPECT_EQ(stylus.options().size, 6);
  EXPECT_EQ(stylus.options().thinning, config->StylusThinning);
  EXPECT_EQ(stylus.options().streamline, config->StylusStreamline);
  EXPECT_EQ(stylus.splineStreamline(), 0.8f);
  EXPECT_EQ(stylus.splineMinDistance(), 1.0f);
}

// An absent cap behaves like "round". "butt" and "square" both switch the cap off and differ only
// in the taper, 0 against 1. Start and end get the same settings.
TEST(FreehandSessionTest, StylusLineCapChoosesTheEnds) {
  struct Case {
    const char* cap;  // null: absent
    bool capped;
    float taper;
  } cases[] = {{nullptr, true, 0}, {"round", true, 0}, {"butt", false, 0}, {"square", false, 1}};
  for (const auto& c : cases) {
    Json a = attrs(3);
    if (c.cap) a["stroke-linecap"] = c.cap;
    FreehandSession s("freehand-stylus", a);
    EXPECT_EQ(s.options().start.cap, c.capped) << (c.cap ? c.cap : "absent");
    EXPECT_EQ(s.options().end.cap, c.capped);
    EXPECT_EQ(s.options().start.taper, c.taper);
    EXPECT_EQ(s.options().end.taper, c.taper);
  }
}

// The constructor itself throws. A missing width is out_of_range, while a value of the wrong kind
// is type_error. A boolean width is refused as well, not read as 1.
TEST(FreehandSessionTest, BadAttributesThrowTheJsonErrors) {
  EXPECT_THROW(FreehandSession("freehand", Json{{"stroke", "#000"}}), nlohmann::json::out_of_range);
  EXPECT_THROW(FreehandSession("freehand", Json{{"stroke-width", "2"}}), nlohmann::json::type_error);
  EXPECT_THROW(FreehandSession("freehand", Json{{"stroke-width", true}}), nlohmann::json::type_error);
  Json capNumber = attrs(2);
  capNumber["stroke-linecap"] = 1;
  EXPECT_THROW(FreehandSession("freehand-stylus", capNumber), nlohmann::json::type_error);
  EXPECT_THROW(FreehandSession("freehand", Json::array()), nlohmann::json::type_error);
}

// A change clears upToDate and generating either form sets it again. Finishing counts as a change
// even at the same position, because the finished drawing differs: the curve on the spot becomes a
// lone move.
TEST(FreehandSessionTest, OnePenPositionGrowsThenFinishesAsALoneMove) {
  FreehandSession s("freehand", attrs(2));
  s.start({5, 6}, -1);
  EXPECT_FALSE(s.upToDate());
  EXPECT_EQ(s.generateSVG(), "M5 6C5 6,5 6,5 6");
  EXPECT_TRUE(s.upToDate());
  s.finish({5, 6}, -1);
  EXPECT_FALSE(s.upToDate());
  EXPECT_TRUE(s.finished());
  SkPath path = s.generatePath();
  EXPECT_TRUE(s.upToDate());
  EXPECT_EQ(path.countVerbs(), 1);
  EXPECT_EQ(path.countPoints(), 1);
}

TEST(FreehandSessionTest, PenFollowsTheSplineOfItsPositions) {
  FreehandSession s("freehand", attrs(2));
  const std::vector<SkPoint> pts{{0, 0}, {10, 5}, {20, 0}, {30, 8}};
  s.start(pts[0], -1);
  for (size_t i = 1; i < pts.size(); ++i) s.moving(pts[i], -1);
  // The stroke is not finished yet, so the last argument is false. Equality here means the session
  // hands over its positions in order, without thinning them itself.
  EXPECT_EQ(s.generateSVG(), bspline::getBSplineSVG(pts, s.splineStreamline(), s.splineMinDistance(), false));
}

TEST(FreehandSessionTest, StylusIgnoresDevicePressures) {
  FreehandSession light("freehand-stylus", attrs(4));
  FreehandSession heavy("freehand-stylus", attrs(4));
  const std::vector<SkPoint> pts{{0, 0}, {8, 3}, {16, 0}, {24, 6}, {32, 0}};
  light.start(pts[0], 0.1f);
  heavy.start(pts[0], 1.0f);
  // Stops one short of the end because the last position goes in through finish().
  for (size_t i = 1; i + 1 < pts.size(); ++i) light.moving(pts[i], 0.1f), heavy.moving(pts[i], 1.0f);
  light.finish(pts.back(), 0.1f);
  heavy.finish(pts.back(), 1.0f);
  std::string svg = light.generateSVG();
  EXPECT_FALSE(svg.empty());
  EXPECT_EQ(svg, heavy.generateSVG());
  // The same outline as the default pressures give.
  auto o = light.options();
  // The empty list stands for no recorded pressures, and true marks the stroke as finished in both
  // steps.
  EXPECT_EQ(svg, perfect::getStrokePathSVG(
                     perfect::getStrokeOutlinePoints(perfect::getStrokePoints(pts, {}, o, true), o, true)));
  // The path is the same quadratic chain, not closed.
  SkPath path = light.generatePath();
  EXPECT_GT(path.countPoints(), 3);
  // A move adds one point and a quadratic two, so 9 points would mean 1 + 4 = 5 verbs. A close
  // verb would add a verb without a point and break the equation.
  EXPECT_EQ(path.countVerbs(), 1 + (path.countPoints() - 1) / 2);  // no close verb
}

TEST(FreehandSessionTest, StylusOfNoWidthDrawsNothing) {
  FreehandSession s("freehand-stylus", attrs(0));
  s.start({1, 1}, 0.5f);
  s.finish({9, 9}, 0.5f);
  EXPECT_EQ(s.generateSVG(), "");
  EXPECT_TRUE(s.generatePath().isEmpty());
}

// Before the first position both outputs are empty. Afterwards the positions come back unchanged,
// and generateSVG and generateOriginSVG agree.
TEST(FreehandSessionTest, OtherModesGiveThePolyline) {
  FreehandSession s("line", attrs(2));
  EXPECT_EQ(s.generateSVG(), "");
  EXPECT_TRUE(s.generatePath().isEmpty());
  s.start({0, 0}, -1);
  s.moving({1.5f, 2}, -1);
  s.finish({3, -4}, -1);
  EXPECT_EQ(s.generateSVG(), "M0 0L1.5 2L3 -4");
  EXPECT_EQ(s.generateOriginSVG(), "M0 0L1.5 2L3 -4");
  SkPath path = s.generatePath();
  EXPECT_EQ(path.countPoints(), 3);
  EXPECT_EQ(path.getPoint(2), (SkPoint{3, -4}));
}

}  // namespace
