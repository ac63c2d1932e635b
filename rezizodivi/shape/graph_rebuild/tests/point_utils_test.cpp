// The first-generation rebuild's point geometry: directions, extremes, arrow barbs, the two
// segment samplers and the index helpers.
#include <gtest/gtest.h>

#include <cmath>

#include "rezizodivi/shape/graph_rebuild/point_utils.h"

namespace {

using ocr_engine::rebuild_graph::Angle;
using ocr_engine::rebuild_graph::Point2D;
using ocr_engine::rebuild_graph::PointUtils;
using Points = std::vector<Point2D>;

// One const instance serves every test here, so no case can depend on state left behind by an
// earlier one.
const PointUtils u;

// A larger y counts as "top" in these names. A zero vector is where the two functions part: the
// plain one answers "veti_down", the refined one an empty name.
TEST(PointUtilsTest, Directions) {
  const struct {
    Point2D s, e;
    const char* plain;
    // The ratio decides when a slant counts as straight: (5, 1) has extents in the ratio 5 and
    // keeps its diagonal name, while (1, 10) has 10, above 7, and becomes vertical with its end at
    // y = 10 + 1/2.
    const char* refined;  // ratio 7
    Point2D refined_end;
  } cases[] = {
      {{0, 0}, {5, 1}, "top_right", "top_right", {5, 1}},
      {{0, 0}, {5, -1}, "down_right", "down_right", {5, -1}},
      {{0, 0}, {5, 0}, "hori_right", "hori_right", {5, 0}},
      {{0, 0}, {0, 5}, "veti_top", "veti_top", {0, 5}},
      {{0, 0}, {0, -5}, "veti_down", "veti_down", {0, -5}},
      {{0, 0}, {0, 0}, "veti_down", "", {0, 0}},
      {{0, 0}, {-5, 1}, "top_left", "top_left", {-5, 1}},
      {{0, 0}, {-5, -1}, "down_left", "down_left", {-5, -1}},
      {{0, 0}, {-5, 0}, "hori_left", "hori_left", {-5, 0}},
      // Steep: onto the start's x, lengthened by half the x extent.
      {{0, 0}, {1, 10}, "top_right", "veti_top", {0, 10.5f}},
      {{0, 0}, {-1, -10}, "down_left", "veti_down", {0, -10.5f}},
      {{0, 0}, {NAN, 1}, "", "", {NAN, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.plain);
    EXPECT_EQ(u.get_arrow_direc(c.s, c.e), c.plain);
    // The refined call may rewrite its end point, so it gets a copy and the table stays intact.
    Point2D end = c.e;
    EXPECT_EQ(u.get_arrow_direc_refined(c.s, end, 7), c.refined);
    // NaN equals nothing, itself included, so comparing that row's end would fail even when it is
    // untouched.
    if (!std::isnan(c.e.x)) EXPECT_EQ(end, c.refined_end);
  }
}

TEST(PointUtilsTest, ExtremesAndCentres) {
  // Two points share x = 2, two share x = 0 and two share y = 5, so list order matters:
  // "hori_right" yields (2, 0), which stands before (2, 5).
  const Points p = {{1, 1}, {2, 0}, {2, 5}, {0, 5}, {0, -1}};
  const struct {
    const char* name;
    Point2D best;
  } cases[] = {{"top_right", {2, 5}},  {"down_right", {2, 0}}, {"hori_right", {2, 0}}, {"veti_top", {2, 5}},
               {"veti_down", {0, -1}}, {"top_left", {0, 5}},   {"down_left", {0, -1}}, {"hori_left", {0, 5}},
               {"elsewhere", {0, 5}}};
  for (const auto& c : cases) EXPECT_EQ(u.get_border_points(p, c.name), c.best) << c.name;
  EXPECT_EQ(u.get_border_points({{3, 4}}, "veti_top"), (Point2D{3, 4}));
  EXPECT_EQ(u.get_center_of_strokes({{0, 0}, {2, 4}}), (Point2D{1, 2}));
  // The mean of no points is NaN, not the origin.
  EXPECT_TRUE(std::isnan(u.get_center_of_strokes({}).x));
  // Every point weighs the same whatever its stroke: x is (0 + 3 + 3) / 3 = 2, where a mean of the
  // stroke means would give 1.5.
  EXPECT_EQ(u.get_centre({{{0, 0}}, {{3, 3}, {3, 0}}}), (Point2D{2, 1}));
  // 5 + 4 = 9: the path is not closed, which would add another 3.
  EXPECT_FLOAT_EQ(u.get_points_length({{0, 0}, {3, 4}, {3, 0}}), 9);
  EXPECT_FLOAT_EQ(u.get_points_length({{1, 1}}), 0);
  // The value is a cosine, not an angle: 45 degrees at the first point gives 0.7071, not 0.785
  // radians.
  EXPECT_NEAR(u.get_angle_by_point({0, 0}, {1, 0}, {1, 1}), std::sqrt(0.5f), 1e-6);

  float d = -1;
  int i = -1, j = -1;
  // Sentinels show what a call writes: for a single point the distance and first index become 0,
  // but the pair keeps its old value.
  std::pair<Point2D, Point2D> pair = {{7, 7}, {8, 8}};
  u.get_max_dis_points_pair({{1, 1}}, d, pair, i, j);
  EXPECT_EQ(d, 0);
  EXPECT_EQ(i, 0);
  EXPECT_EQ(pair.first, (Point2D{7, 7}));
  // Two pairs of the same distance: the first wins.
  u.get_max_dis_points_pair({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, d, pair, i, j);
  EXPECT_FLOAT_EQ(d, std::sqrt(2.0f));
  EXPECT_EQ(i, 0);
  EXPECT_EQ(j, 2);
  EXPECT_EQ(pair.second, (Point2D{1, 1}));
}

TEST(PointUtilsTest, ArrowBarbs) {
  // The head is never longer than the shaft.
  EXPECT_EQ(u.get_arrow_points_pair({15, 10}, {10, 10}, "hori_right", 30), (Points{{5, 5}, {5, 15}}));
  // The name, not the points, picks the side of the barbs: this tip lies right of its start, yet
  // "hori_left" puts them at 100 + 10.
  EXPECT_EQ(u.get_arrow_points_pair({0, 10}, {100, 10}, "hori_left", 10), (Points{{110, 0}, {110, 20}}));
  EXPECT_EQ(u.get_arrow_points_pair({0, 0}, {0, 100}, "veti_top", 10), (Points{{-10, 90}, {10, 90}}));
  EXPECT_EQ(u.get_arrow_points_pair({0, 100}, {0, 0}, "veti_down", 10), (Points{{-10, 10}, {10, 10}}));
  EXPECT_EQ(u.get_arrow_points_pair({0, 0}, {1, 1}, "nowhere", 10), (Points{{0, 0}, {0, 0}}));
  // Diagonal: the barbs lie on the perpendicular through a base L behind the tip, L either side.
  for (const auto& [s, t, name] : {std::tuple{Point2D{0, 0}, Point2D{60, 80}, "top_right"},
                                   std::tuple{Point2D{60, 80}, Point2D{0, 0}, "down_left"},
                                   std::tuple{Point2D{0, 80}, Point2D{60, 0}, "down_right"},
                                   std::tuple{Point2D{60, 0}, Point2D{0, 80}, "top_left"}}) {
    SCOPED_TRACE(name);
    const Points b = u.get_arrow_points_pair(s, t, name, 20);
    // Each shaft is 100 long (60 by 80), so a head of 20 starts 0.2 of the way back; for the first
    // row that is (48, 64).
    const Point2D base = {t.x - (t.x - s.x) * 0.2f, t.y - (t.y - s.y) * 0.2f};
    for (const auto& p : b) {
      EXPECT_NEAR(std::hypot(p.x - base.x, p.y - base.y), 20, 1e-3);
      // A zero dot product means perpendicular; its tolerance is wider because the shaft's length
      // scales the error.
      EXPECT_NEAR((p.x - base.x) * (t.x - s.x) + (p.y - base.y) * (t.y - s.y), 0, 1e-2);
    }
  }
}

TEST(PointUtilsTest, Samplers) {
  // Horizontal and vertical segments run from the smaller coordinate, whichever end is passed
  // first; 20 steps give 21 points.
  Points h = u.linespace({10, 0}, {0, 0}, 20);
  ASSERT_EQ(h.size(), 21u);
  EXPECT_EQ(h.front(), (Point2D{0, 0}));
  EXPECT_EQ(h.back(), (Point2D{10, 0}));
  EXPECT_EQ(u.linespace({3, 3}, {3, 3}, 5), (Points{{3, 3}}));
  Points v = u.linespace({2, 9}, {2, 1}, 4);
  EXPECT_EQ(v, (Points{{2, 1}, {2, 3}, {2, 5}, {2, 7}, {2, 9}}));
  // Slanted segments start at p1, along the longer extent.
  Points steep = u.linespace({4, 8}, {0, 0}, 4);
  ASSERT_EQ(steep.size(), 5u);
  EXPECT_EQ(steep.front(), (Point2D{4, 8}));
  EXPECT_EQ(steep[1], (Point2D{3, 6}));
  EXPECT_EQ(steep.back(), (Point2D{0, 0}));
  Points flat = u.linespace({0, 0}, {8, 4}, 4);
  EXPECT_EQ(flat, (Points{{0, 0}, {2, 1}, {4, 2}, {6, 3}, {8, 4}}));

  // The start keeps its fraction, the later points are whole here, and the end comes twice, so n
  // steps give n + 2 points.
  EXPECT_EQ(u.linear_inter({0.7f, 2.9f}, {4, 2}, 2), (Points{{0.7f, 2.9f}, {2, 2}, {4, 2}, {4, 2}}));
  EXPECT_EQ(u.linear_inter({1, 0}, {1, 3}, 3), (Points{{1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 3}}));
  EXPECT_EQ(u.linear_inter({0, 0}, {4, 2}, 2), (Points{{0, 0}, {2, 1}, {4, 2}, {4, 2}}));
}

TEST(PointUtilsTest, Indexes) {
  EXPECT_EQ(u.argsort(std::vector<float>{0.5f, -1, 0.2f}), (std::vector<int>{1, 2, 0}));
  EXPECT_EQ(u.argsort(std::vector<Angle>{Angle({0, 0}, 0.9f, {0}), Angle({1, 1}, 0.1f, {1})}),
            (std::vector<int>{1, 0}));
  // 7 = 2 * 3 + 1, hence row 2, column 1.
  EXPECT_EQ(u.unravel_index(7, 3, 3), (std::vector<int>{2, 1}));
  EXPECT_EQ(u.unravel_index(0, 1, 4), (std::vector<int>{0, 0}));
}

}  // namespace
