// The tracker on raw strokes: scaling into the grid, resampling, the kept chains in stroke
// coordinates, the stroke limit and the union box.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "rezizodivi/ocr_engine/stroke/stroke_tracker.h"
#include "rezizodivi/ocr_engine/tests/stroke_generator.h"

namespace {

using hwsdk::RawPoint;
using hwsdk::StrokeTracker;
using ocrtest::Stroke;

// Appends in order, so stroke(i) of the tracker is strokes[i] as long as no stroke is empty and
// the stroke limit is not reached.
std::unique_ptr<StrokeTracker> trackerWith(const std::vector<Stroke>& strokes) {
  auto t = std::make_unique<StrokeTracker>();
  for (const auto& s : strokes) t->append_points(s.data(), unsigned(s.size()));
  return t;
}

// A stroke's top left corner goes to (64, 64), and a larger side above 128 is scaled down to 128,
// so grid coordinates run from 64 to 192. Smaller strokes are not enlarged.
TEST(StrokeTrackerTest, TheNormaliserScalesQuantisesAndResamples) {
  struct Case {
    std::string name;
    Stroke raw;
    float scale;
    std::vector<std::pair<int, int>> grid;  // empty: only the count is checked
    unsigned count;
  };
  Stroke wide128 = ocrtest::polyline({{1000, 500}, {1128, 540}}, 2);
  Stroke wide129 = ocrtest::polyline({{1000, 500}, {1129, 540}}, 2);
  Stroke repeated(50, RawPoint{300, 300});
  repeated.push_back({301, 301});  // 1.41 away: dropped
  repeated.push_back({302, 300});  // 2.0 from the first: kept
  // Filling puts points 2 apart and rounds them: the diagonal from (0, 0) to (8, 6) is 10 long, so
  // it advances by (1.6, 1.2), and 65.6, 65.2 becomes (66, 65).
  const std::vector<Case> cases = {
      {"a stroke 128 wide keeps its size", wide128, 1.0f, {}, 0},
      {"one wider is scaled to 128", wide129, 128.0f / 129.0f, {}, 0},
      {"one point", {{77, 99}}, 1.0f, {{64, 64}}, 1},
      {"repeated points collapse", repeated, 1.0f, {{64, 64}, {66, 64}}, 2},
      {"a jump of 10 is filled", {{0, 0}, {10, 0}}, 1.0f, {{64, 64}, {66, 64}, {68, 64}, {70, 64}, {72, 64}, {74, 64}}, 6},
      {"a jump of 3 is not filled", {{0, 0}, {3, 0}}, 1.0f, {{64, 64}, {67, 64}}, 2},
      {"a diagonal jump", {{0, 0}, {8, 6}}, 1.0f, {{64, 64}, {66, 65}, {67, 66}, {69, 68}, {70, 69}, {72, 70}}, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto t = trackerWith({c.raw});
    // The normaliser shows the stroke appended last, hence a tracker of its own for each case.
    const auto& n = t->normaliser();
    EXPECT_FLOAT_EQ(n.scale, c.scale);
    if (!c.grid.empty()) {
      // Stops the case on a wrong count, before the loop reads points that were not written.
      ASSERT_EQ(n.count, c.count);
      for (unsigned i = 0; i < c.count; ++i) {
        EXPECT_EQ(n.points[i].x, c.grid[i].first) << i;
        EXPECT_EQ(n.points[i].y, c.grid[i].second) << i;
      }
    }
    for (unsigned i = 0; i < n.count; ++i) {
      EXPECT_GE(n.points[i].x, 64);
      EXPECT_LE(n.points[i].x, 192);
      EXPECT_GE(n.points[i].y, 64);
      EXPECT_LE(n.points[i].y, 192);
    }
  }
}

TEST(StrokeTrackerTest, TheNormaliserHoldsAtMost1024Points) {
  // A long scribble within the grid, far more than 1024 resampled points.
  std::vector<std::pair<double, double>> corners;
  // At 120 wide and 90 high the scribble keeps scale 1, and its 199 legs of at least 120 units
  // would give more than 11000 points at a spacing of 2. The surplus is dropped, and the stroke
  // must still end up with a chain.
  for (int i = 0; i < 200; ++i) corners.push_back({i % 2 ? 120.0 : 0.0, double(i % 7) * 15});
  auto t = trackerWith({ocrtest::polyline(corners, 2)});
  EXPECT_EQ(t->normaliser().count, 1024u);
  EXPECT_EQ(t->corner_finder().point_count(), 1024u);
  EXPECT_GE(t->stroke(0).count, 4u);
}

// The chain is found in the grid and mapped back. The tolerance is what one grid unit is worth in
// the stroke: 300 / 128, about 2.3, for a stroke 300 wide, and half a unit of rounding where
// nothing was scaled.
TEST(StrokeTrackerTest, KeptChainsAreInTheStrokesOwnCoordinates) {
  struct Case {
    std::string name;
    Stroke raw;
    double tolerance;
  };
  const std::vector<Case> cases = {
      {"small", ocrtest::polyline({{400, 300}, {460, 300}}, 2), 0.5},
      {"scaled", ocrtest::polyline({{1000, 500}, {1300, 620}}, 3), 300.0 / 128},
      {"far out", ocrtest::polyline({{30000, 20000}, {30400, 20000}}, 4), 400.0 / 128},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto t = trackerWith({c.raw});
    const auto& item = t->stroke(0);
    // Must stop the test on failure: count is unsigned, so with 0 points the index count - 1 below
    // would wrap around. Valid counts are 4, 7, 10 and so on.
    ASSERT_GE(item.count, 4u);
    ASSERT_EQ((item.count - 1) % 3, 0u);
    EXPECT_NEAR(item.bzs[0].x, c.raw.front().x, c.tolerance);
    EXPECT_NEAR(item.bzs[0].y, c.raw.front().y, c.tolerance);
    EXPECT_NEAR(item.bzs[item.count - 1].x, c.raw.back().x, c.tolerance);
    EXPECT_NEAR(item.bzs[item.count - 1].y, c.raw.back().y, c.tolerance);
  }
  // Chain points are 16-bit signed: coordinates past 32767 saturate rather than wrap.
  auto beyond = trackerWith({ocrtest::polyline({{65000, 100}, {65100, 100}}, 2)});
  ASSERT_GE(beyond->stroke(0).count, 4u);
  EXPECT_EQ(beyond->stroke(0).bzs[0].x, 32767);
  EXPECT_EQ(beyond->stroke(0).bzs[0].y, 100);
  // One point: a chain of four copies of it.
  auto t = trackerWith({{{77, 99}}});
  ASSERT_EQ(t->stroke(0).count, 4u);
  for (unsigned i = 0; i < 4; ++i) {
    EXPECT_EQ(t->stroke(0).bzs[i].x, 77);
    EXPECT_EQ(t->stroke(0).bzs[i].y, 99);
  }
}

// One tracker goes through an empty stroke, the limit of 350, a clear and a streamed stroke; each
// step relies on the state the previous one left.
TEST(StrokeTrackerTest, StrokeLimitEmptyStrokesAndTheUnionBox) {
  auto t = std::make_unique<StrokeTracker>();
  const RawPoint none[1] = {{0, 0}};
  t->append_points(none, 0);
  EXPECT_EQ(t->strokes(), 0u) << "a stroke without a point is not tracked";

  for (unsigned i = 0; i < 351; ++i) {
    // Stroke i spans x 10 + i to 30 + i and y 20 to 20 + i % 50, so each stroke can be recognised
    // by its x_min and the lowest point of all is at 69.
    const Stroke s = ocrtest::polyline({{10.0 + i, 20}, {30.0 + i, 20 + double(i % 50)}}, 2);
    t->append_points(s.data(), unsigned(s.size()));
  }
  EXPECT_EQ(t->strokes(), 350u);
  EXPECT_EQ(t->stroke(349).box.x_min, 359) << "the 351st stroke did not replace the last";
  EXPECT_EQ(t->box().x_min, 10);
  EXPECT_EQ(t->box().y_min, 20);
  // The refused stroke, i = 350, reaches x 380; 379 shows that it did not widen the union box
  // either.
  EXPECT_EQ(t->box().x_max, 30 + 349);
  EXPECT_EQ(t->box().y_max, 69);

  t->clear();
  EXPECT_EQ(t->strokes(), 0u);
  // After a clear the slot can still be read and holds no chain, rather than a pointer to the old
  // one.
  EXPECT_EQ(t->stroke(0).bzs, nullptr);
  EXPECT_EQ(t->stroke(0).count, 0u);
  const Stroke s = ocrtest::polyline({{500, 600}, {520, 610}}, 2);
  t->append_points(s.data(), unsigned(s.size()));
  // 500 and not 10: clear must also forget the union box, or the old strokes would stay in it.
  EXPECT_EQ(t->box().x_min, 500);
  EXPECT_EQ(t->box().y_min, 600);
  EXPECT_EQ(t->box().x_max, 520);
  EXPECT_EQ(t->box().y_max, 610);

  // A streamed stroke leaves the union box alone.
  const Stroke far = ocrtest::polyline({{5000, 6000}, {5020, 6010}}, 2);
  t->append_points_stream(far.data(), unsigned(far.size()));
  // The streamed stroke does count as a stroke, although the box does not grow to its x of 5020.
  EXPECT_EQ(t->strokes(), 2u);
  EXPECT_EQ(t->box().x_max, 520);
}

}  // namespace
