// Direction codes, turning angles, corners and the Bézier fit of normalised strokes.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "rezizodivi/ocr_engine/stroke/stroke_corner.h"
#include "rezizodivi/ocr_engine/stroke/stroke_fiter.h"
#include "rezizodivi/ocr_engine/stroke/stroke_tracker.h"
#include "rezizodivi/ocr_engine/tests/stroke_generator.h"

namespace {

using hwsdk::CornerItem;
using hwsdk::GridPoint;
using hwsdk::StrokeCorner;
using hwsdk::StrokeFiter;

// Walks the corner list and places points about step units apart along the longer axis of each
// leg. A leg starts after its first corner, so shared corners appear once. Coordinates must fit in
// 0 to 255, and a leg shorter than step adds no point at all, not even its end.
std::vector<GridPoint> gridLine(std::vector<std::pair<int, int>> corners, int step) {
  std::vector<GridPoint> out;
  out.push_back({uint8_t(corners[0].first), uint8_t(corners[0].second)});
  for (size_t i = 1; i < corners.size(); ++i) {
    const int dx = corners[i].first - corners[i - 1].first, dy = corners[i].second - corners[i - 1].second;
    // From (64,80) to (110,80) with step 2, n is 23 and the points are 66, 68 and so on up to 110.
    // Multiplying before dividing makes the last point land exactly on the corner.
    const int n = std::max(std::abs(dx), std::abs(dy)) / step;
    for (int j = 1; j <= n; ++j) {
      out.push_back({uint8_t(corners[i - 1].first + dx * j / n), uint8_t(corners[i - 1].second + dy * j / n)});
    }
  }
  return out;
}

TEST(StrokeCornerTest, DirectionCodes) {
  // The table turns the ratio of the shorter to the longer side, scaled to 0..64, into a direction
  // code, with 256 codes to a full turn. Index 64 is 45 degrees, code 32; index 32 is about 26.6
  // degrees, code 19.
  const uint8_t* t = StrokeCorner::_s_atan_val;
  EXPECT_EQ(t[0], 0);
  EXPECT_EQ(t[12], 8);
  EXPECT_EQ(t[32], 19);
  EXPECT_EQ(t[64], 32);
  struct Case {
    int dx, dy;
    int code;
  };
  // The entries with 64 and 12 mirror one table value, 8, into the eight octants: 8, 64 - 8, 64 +
  // 8, 128 - 8 and so on. The zero vector has no direction yet gives 32, the same as a diagonal,
  // so the code can't tell them apart.
  const std::vector<Case> cases = {
      {5, 0, 0},    {0, 5, 64},    {-5, 0, 128},  {0, -5, 192},       {5, 5, 32},
      {0, 0, 32},   {5, -1, 248},  {-5, 5, 96},   {-5, -5, 160},      {5, -5, 224},
      {64, 12, 8},  {12, 64, 56},  {-12, 64, 72}, {-64, 12, 120},     {-64, -12, 136},
      {-12, -64, 184}, {12, -64, 200}, {64, -12, 248}, {1, 0, 0},       {100, 1, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StrokeCorner::ratio_drc(c.dx, c.dy), c.code) << c.dx << "," << c.dy;
  }
  // Every vector of a grid is within one code of its true direction.
  for (int dx = -60; dx <= 60; ++dx) {
    for (int dy = -60; dy <= 60; ++dy) {
      if (dx == 0 && dy == 0) continue;
      double truth = std::atan2(double(dy), double(dx)) * 128 / M_PI;
      if (truth < 0) truth += 256;
      const int code = StrokeCorner::ratio_drc(dx, dy);
      double off = std::fabs(code - truth);
      // Codes wrap at 256: code 0 against a true 255.5 is off by 0.5, not 255.5.
      off = std::min(off, 256 - off);
      EXPECT_LE(off, 1.5) << dx << "," << dy;
    }
  }
  // The difference is taken the shorter way round, 256 - 200 = 56, in either order, so it lies
  // between 0 and 128.
  EXPECT_EQ(StrokeCorner::drc_angle(0, 200), 56);
  EXPECT_EQ(StrokeCorner::drc_angle(200, 0), 56);
  EXPECT_EQ(StrokeCorner::drc_angle(10, 138), 128);
  // The angle is the one between the two arms at the middle point: 128 is straight on, 64 a right
  // angle and 0 a full reversal. Smaller means sharper.
  EXPECT_EQ(StrokeCorner::pt_angle({64, 64}, {70, 64}, {76, 64}), 128);
  EXPECT_EQ(StrokeCorner::pt_angle({64, 64}, {70, 64}, {70, 70}), 64);
  EXPECT_EQ(StrokeCorner::pt_angle({64, 64}, {70, 64}, {64, 64}), 0);
}

TEST(StrokeCornerTest, AStraightRunHasNoCornerAndARightAngleHasOneAtTheBend) {
  auto corner = std::make_unique<StrokeCorner>();
  const auto line = gridLine({{64, 100}, {160, 100}}, 2);
  ASSERT_EQ(corner->input(line.data(), unsigned(line.size())), line.size());
  for (unsigned i = 0; i < line.size(); ++i) {
    // The end points, which have a neighbour on one side only, must read as straight too.
    EXPECT_EQ(corner->corner_items()[i].angle, 128) << i;
    EXPECT_EQ(corner->corner_items()[i].is_corner, 0) << i;
  }
  // The first arm fills indices 0 to 23, so the bend itself is index 23. The detector object is
  // reused, and nothing of the straight line may remain in its result.
  const auto bend = gridLine({{64, 80}, {110, 80}, {110, 130}}, 2);  // 23 points per arm
  corner->input(bend.data(), unsigned(bend.size()));
  std::vector<unsigned> corners;
  for (unsigned i = 0; i < bend.size(); ++i) {
    if (corner->corner_items()[i].is_corner) corners.push_back(i);
  }
  ASSERT_EQ(corners.size(), 1u);
  EXPECT_NEAR(double(corners[0]), 23, 1);
  EXPECT_LE(corner->corner_items()[corners[0]].angle, 83);
  // Supports are the nearest points at least sqrt(50) away.
  const CornerItem& c = corner->corner_items()[10];
  // Points are 2 units apart: three steps give 6, short of 7.07, and four give 8, hence 10 - 4 and
  // 10 + 4.
  EXPECT_EQ(c.left, 6);
  EXPECT_EQ(c.right, 14);
}

TEST(StrokeCornerTest, FindCornerPicksTheSharpestTurnNearTheMiddleAndClearsItsNeighbourhood) {
  std::vector<CornerItem> items(40);
  for (unsigned i = 0; i < items.size(); ++i) items[i] = {128, 0, uint16_t(i > 3 ? i - 3 : 0), uint16_t(i + 3)};
  items[12] = {100, 1, 9, 15};
  items[25] = {90, 0, 22, 28};
  // Around the middle 19 the costs are 12 -> 100 + 3, 25 -> 90 + 3 and at least 128 elsewhere.
  EXPECT_EQ(StrokeCorner::find_corner(items.data(), 0, 40 - 1), 25u);
  // The winner's angle is overwritten with its cost: the angle 90 plus half its distance of 6 from
  // the middle.
  EXPECT_EQ(items[25].angle, 93);
  EXPECT_EQ(items[25].is_corner, 1);
  for (unsigned j = 22; j <= 28; ++j) {
    if (j != 25) EXPECT_EQ(items[j].angle, 128) << j;
  }
  // Index 12 lies outside 22..28, so its flag survives and can still serve for a later split.
  EXPECT_EQ(items[12].is_corner, 1) << "outside the winner's supports";
  // A piece of three points splits at its middle at no cost.
  EXPECT_EQ(StrokeCorner::find_corner(items.data(), 4, 6), 5u);
  // This item's angle was 128; the zero is the cost written back.
  EXPECT_EQ(items[5].angle, 0);
  // Equal costs at 4, 5 and 6 around the middle 5: the lowest index wins.
  std::vector<CornerItem> flat(11, CornerItem{128, 0, 0, 0});
  // The distance from the middle is halved in whole numbers, so a distance of 1 adds nothing and
  // index 4 ties with 5.
  EXPECT_EQ(StrokeCorner::find_corner(flat.data(), 0, 10), 4u);
}

// Keeps both stages of one fit together, so a test can look at the corner flags as well as the
// segments.
struct Fitted {
  std::unique_ptr<StrokeCorner> corner = std::make_unique<StrokeCorner>();
  std::unique_ptr<StrokeFiter> fiter = std::make_unique<StrokeFiter>();
};

// Fits the points with the corner flags found for them, or with none.
Fitted fit(const std::vector<GridPoint>& points, bool with_corners = true) {
  Fitted f;
  f.corner->input(points.data(), unsigned(points.size()));
  if (!with_corners) {
    // The flags have to be cleared after the corner input, which sets them. The angles and
    // supports stay as found.
    for (unsigned i = 0; i < points.size(); ++i) f.corner->corner_items()[i].is_corner = 0;
  }
  f.fiter->input(f.corner->corner_items(), points.data(), unsigned(points.size()));
  return f;
}

// A cubic whose inner control points coincide with its end points runs along the chord, which is
// the form used when a piece is not fitted with a curve.
bool isStraight(const hwsdk::SegItem& s) {
  return s.p0.x == s.p1.x && s.p0.y == s.p1.y && s.p2.x == s.p3.x && s.p2.y == s.p3.y;
}

TEST(StrokeFiterTest, ShortAndUnfittablePiecesBecomeStraightSegments) {
  struct Case {
    std::string name;
    std::vector<GridPoint> points;
    bool with_corners;
    bool straight;
  };
  // The height jumps between 64 and 120 from point to point. With the corner flags cleared the
  // stroke can't be cut at them, so the fit has to face it as one piece.
  std::vector<GridPoint> zigzag;
  for (int i = 0; i < 20; ++i) zigzag.push_back({uint8_t(64 + 3 * i), uint8_t(i % 2 ? 120 : 64)});
  const std::vector<GridPoint> vee = gridLine({{64, 64}, {74, 74}, {84, 64}}, 2);
  ASSERT_EQ(vee.size(), 11u);
  const std::vector<Case> cases = {
      {"one point", {{70, 80}}, true, true},
      {"three points", {{64, 64}, {66, 64}, {68, 66}}, true, true},
      {"eleven points with a corner are one piece", vee, true, false},
      {"a zigzag fails every iteration", zigzag, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Fitted f = fit(c.points, c.with_corners);
    // Even when fitting fails, the stroke is kept as one segment from its first to its last point.
    // The indices are inclusive, so a single point gives first and last both 0.
    ASSERT_EQ(f.fiter->segment_count(), 1u);
    const auto& s = f.fiter->segments()[0];
    EXPECT_EQ(isStraight(s), c.straight);
    EXPECT_EQ(s.first, 0);
    EXPECT_EQ(s.last, c.points.size() - 1);
    EXPECT_EQ(s.p0.x, c.points.front().x);
    EXPECT_EQ(s.p3.y, c.points.back().y);
  }
  // This shows that the vee case above really had a corner to ignore; its apex is index 5, the end
  // of the first leg.
  EXPECT_EQ(fit(vee).corner->corner_items()[5].is_corner, 1) << "the vee's apex is a corner";
  float error = 0;
  auto fiter = std::make_unique<StrokeFiter>();
  std::vector<GridPoint> long_line(96, GridPoint{64, 64});
  std::vector<CornerItem> none(96, CornerItem{128, 0, 0, 0});
  fiter->input(none.data(), long_line.data(), 0);
  EXPECT_EQ(fiter->segment_count(), 0u);
  // A failed fit still writes the error, replacing the 0 it was given.
  EXPECT_FALSE(fiter->do_bezier_fit(0, 95, error));
  EXPECT_EQ(error, 65.0f);
}

TEST(StrokeFiterTest, CurvesAreFittedCloselyAndCornersCutTheStroke) {
  // A half circle of radius 50 in the grid: a few curved segments that follow it.
  std::vector<GridPoint> arc;
  for (int i = 0; i <= 78; ++i) {
    const double a = M_PI * i / 78;
    arc.push_back({uint8_t(std::lround(128 + 50 * std::cos(a))), uint8_t(std::lround(80 + 50 * std::sin(a)))});
  }
  Fitted f = fit(arc);
  ASSERT_GE(f.fiter->segment_count(), 1u);
  // The number of cuts is left open within a range; what matters is that the chain covers the arc
  // from end to end and stays on it.
  ASSERT_LE(f.fiter->segment_count(), 4u);
  EXPECT_EQ(f.fiter->segments()[0].first, 0);
  EXPECT_EQ(f.fiter->segments()[f.fiter->segment_count() - 1].last, arc.size() - 1);
  for (unsigned k = 0; k < f.fiter->segment_count(); ++k) {
    const auto& s = f.fiter->segments()[k];
    // Straight pieces would satisfy the end points but leave the arc between them: a chord over a
    // quarter circle of radius 50 runs almost 15 units inside it.
    EXPECT_FALSE(isStraight(s)) << k;
    // Evaluates the cubic at eleven parameters and compares the distance to the centre with the
    // radius. The tolerance of 3 has to take in the rounding to whole grid units as well as the
    // fit itself.
    for (int j = 0; j <= 10; ++j) {
      const double t = j / 10.0, u = 1 - t;
      const double x = u * u * u * s.p0.x + 3 * u * u * t * s.p1.x + 3 * u * t * t * s.p2.x + t * t * t * s.p3.x;
      const double y = u * u * u * s.p0.y + 3 * u * u * t * s.p1.y + 3 * u * t * t * s.p2.y + t * t * t * s.p3.y;
      EXPECT_NEAR(std::hypot(x - 128, y - 80), 50, 3) << "segment " << k << " t " << t;
    }
  }
  // An L: one segment per arm, joined at the bend.
  f = fit(gridLine({{64, 80}, {110, 80}, {110, 130}}, 2));
  ASSERT_EQ(f.fiter->segment_count(), 2u);
  EXPECT_EQ(f.fiter->segments()[0].first, 0);
  // Neighbouring segments share the point at the cut, so the chain has no gap.
  EXPECT_EQ(f.fiter->segments()[0].last, f.fiter->segments()[1].first);
  // The detected corner may sit one point beside the bend, and one point is 2 units.
  EXPECT_NEAR(f.fiter->segments()[0].p3.x, 110, 2);
  EXPECT_NEAR(f.fiter->segments()[0].p3.y, 80, 2);
}

TEST(StrokeFiterTest, AStrokeKeepsAtMost48Segments) {
  // A saw of 100 straight teeth, each cut at its corners.
  std::vector<std::pair<int, int>> corners;
  // The points run back and forth between (64,64) and (74,74). Each tooth adds 5 points, so there
  // are 501, with the turns at multiples of 5.
  for (int i = 0; i <= 100; ++i) corners.push_back({64 + i % 2 * 10, 64 + i % 2 * 10});
  const auto saw = gridLine(corners, 2);
  std::vector<CornerItem> flags(saw.size(), CornerItem{128, 0, 0, 0});
  // The flags are set by hand at 5, 10 and so on up to 495, giving 100 pieces without depending on
  // corner detection.
  for (unsigned i = 5; i + 1 < saw.size(); i += 5) flags[i] = {20, 1, uint16_t(i - 2), uint16_t(i + 2)};
  auto fiter = std::make_unique<StrokeFiter>();
  fiter->input(flags.data(), saw.data(), unsigned(saw.size()));
  ASSERT_EQ(fiter->segment_count(), 48u);
  EXPECT_EQ(fiter->segments()[0].first, 0);
  // Each piece spans 5 indices, so the 48th ends at 48 * 5 = 240; the rest of the stroke up to
  // index 500 gets no segment.
  EXPECT_EQ(fiter->segments()[47].last, 240);
  EXPECT_LT(fiter->segments()[47].last, saw.size() - 1) << "the chain ends early";
}

TEST(StrokeFiterTest, ShortPiecesAtTheEndsAreDropped) {
  // Corners near both ends: the pieces before the first and after the last are too short.
  const auto line = gridLine({{64, 100}, {124, 100}}, 2);  // 31 points
  std::vector<CornerItem> flags(line.size(), CornerItem{128, 0, 0, 0});
  // The corners cut the indices into 0..3, 3..27 and 27..30. Both end pieces have four points and
  // are dropped, so the segments need not reach the ends of the stroke.
  flags[3].is_corner = 1;
  flags[27].is_corner = 1;
  auto fiter = std::make_unique<StrokeFiter>();
  fiter->input(flags.data(), line.data(), unsigned(line.size()));
  ASSERT_EQ(fiter->segment_count(), 1u);
  EXPECT_EQ(fiter->segments()[0].first, 3);
  EXPECT_EQ(fiter->segments()[0].last, 27);
  // Without corners the whole stroke is one piece, however short its end.
  flags[3].is_corner = 0;
  flags[27].is_corner = 0;
  // The same object is fed again: its count starts over and the earlier segment is not kept.
  fiter->input(flags.data(), line.data(), unsigned(line.size()));
  ASSERT_EQ(fiter->segment_count(), 1u);
  EXPECT_EQ(fiter->segments()[0].first, 0);
  EXPECT_EQ(fiter->segments()[0].last, 30);
}

}  // namespace
