// The shape rebuilder's point geometry: conversions from the recogniser's value lists, centres,
// perimeters, farthest pairs and the position fix.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "rezizodivi/ocr_engine/tests/ocr_log_capture.h"
#include "rezizodivi/shape/graph_rebuild_v2/geometric.h"

namespace {

namespace g = ocr_engine::geometric;
using g::Point2D;
using g::Points;
using ocrtest::OcrLogCapture;
using U16 = std::vector<unsigned short>;

bool same(const Points& a, const Points& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].x != b[i].x || a[i].y != b[i].y) return false;
  return true;
}

TEST(GeometricTest, ValueListsBecomePoints) {
  const struct {
    const char* name;
    U16 values;
    bool dedupe;
    Points points;
  } cases[] = {
      {"dedupe", {10, 20, 10, 20, 30, 40, 65535, 0}, true, {{10, 20}, {30, 40}}},
      {"no dedupe", {10, 20, 10, 20, 30, 40, 65535, 0}, false, {{10, 20}, {10, 20}, {30, 40}}},
      {"only repeats in a row", {1, 2, 3, 4, 1, 2}, true, {{1, 2}, {3, 4}, {1, 2}}},
      {"65535 as y ends too", {5, 6, 7, 65535, 8, 9}, false, {{5, 6}}},
      {"nothing after the end", {65535, 0, 1, 1}, false, {}},
      {"no end pair", {0, 0, 65534, 65534}, false, {{0, 0}, {65534, 65534}}},
  };
  for (const auto& c : cases) EXPECT_TRUE(same(g::u16vec_to_points(c.values, c.dedupe), c.points)) << c.name;

  for (const U16& bad : {U16{}, U16{1, 2, 3}}) {
    OcrLogCapture log;
    EXPECT_TRUE(g::u16vec_to_points(bad, true).empty());
    EXPECT_TRUE(log.has("u16vec_to_points: illegal inputs"));
  }

  const std::vector<U16> strokes = {{1, 1, 2, 2, 65535, 0}, {3, 3, 65535, 0}, {65535, 0}, {4, 4, 65535, 0}};
  auto all = g::u16mat_to_points(strokes, 0, 1, false);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_TRUE(same(all[0], {{1, 1}, {2, 2}}));
  EXPECT_TRUE(same(all[1], {{3, 3}}));
  EXPECT_TRUE(same(g::u16mat_to_points(strokes, 3, 3, false).at(0), {{4, 4}}));
  {
    OcrLogCapture log;
    EXPECT_TRUE(g::u16mat_to_points(strokes, 1, 3, false).empty());  // stroke 2 holds only its end
    EXPECT_TRUE(log.has("empty stroke found"));
  }
  for (const auto& [first, last] : std::vector<std::pair<int, int>>{{-1, 0}, {0, 4}}) {
    OcrLogCapture log;
    EXPECT_TRUE(g::u16mat_to_points(strokes, first, last, false).empty());
    EXPECT_TRUE(log.has("u16mat_to_points illegal inputs [" + std::to_string(first) + ", " + std::to_string(last) + "]"));
  }
  OcrLogCapture log;
  EXPECT_TRUE(g::u16mat_to_points(strokes, 2, 1, false).empty());
  EXPECT_TRUE(log.lines().empty()) << "a reversed range is quietly empty";
}

TEST(GeometricTest, MeasuresOfPointLists) {
  const Points line = g::linspace({0, 0}, {19, 19}, 20);
  ASSERT_EQ(line.size(), 20u);
  EXPECT_NEAR(line.back().x, 19.0f, 1e-4f);
  EXPECT_NEAR(line.back().y, 19.0f, 1e-4f);
  EXPECT_FLOAT_EQ(line[5].x, 5.0f);
  EXPECT_TRUE(same(g::linspace({3, 4}, {9, 9}, 1), {{3, 4}}));
  EXPECT_TRUE(g::linspace({3, 4}, {9, 9}, 0).empty());

  const Points square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
  EXPECT_FLOAT_EQ(g::get_curve_perimeter(square), 40.0f);  // not closed back to the start
  EXPECT_FLOAT_EQ(g::get_curve_perimeter({{3, 3}}), -1.0f);
  EXPECT_FLOAT_EQ(g::get_curve_perimeter({{0, 0}, {3, 4}}), 5.0f);

  // The diagonal (0,0)-(10,10) is met before (10,0)-(0,10) of the same length.
  EXPECT_EQ(g::get_farthest_point_pair(square), (std::pair<int, int>{0, 2}));
  EXPECT_EQ(g::get_farthest_point_pair({{1, 1}}), (std::pair<int, int>{-1, -1}));
  EXPECT_EQ(g::get_farthest_point_pair({{0, 0}, {1, 0}, {5, 0}, {2, 0}}), (std::pair<int, int>{0, 2}));

  const Point2D c = g::get_center_point(square);
  EXPECT_FLOAT_EQ(c.x, 4.0f);
  EXPECT_FLOAT_EQ(c.y, 4.0f);
  const Point2D both = g::get_center_point({{0, 0}}, {{4, 2}, {8, 4}});
  EXPECT_FLOAT_EQ(both.x, 4.0f);
  EXPECT_FLOAT_EQ(both.y, 2.0f);
  for (const Point2D& empty : {g::get_center_point(Points{}), g::get_center_point(Points{}, square),
                               g::get_center_point(square, Points{})}) {
    EXPECT_EQ(empty.x, -1.0f);
    EXPECT_EQ(empty.y, -1.0f);
  }

  const Point2D mid = g::get_midpoint({1, 2}, {4, 8});
  EXPECT_FLOAT_EQ(mid.x, 2.5f);
  EXPECT_FLOAT_EQ(mid.y, 5.0f);
  EXPECT_FLOAT_EQ(g::radians(180.0f), float(M_PI));
  Point2D a{1, 2}, b{3, 4};
  g::swap(a, b);
  EXPECT_EQ(a.x, 3.0f);
  EXPECT_EQ(b.y, 2.0f);
  EXPECT_EQ(g::points_to_f32vec({{1, 2}, {3, 4}}), (std::vector<float>{1, 2, 3, 4}));
}

TEST(GeometricTest, NegativeAxesAreMovedToZero) {
  const struct {
    Points in;
    Points out;
  } cases[] = {
      {{{-2, 5}, {3, -1}}, {{0, 6}, {5, 0}}},
      {{{1, -3}, {2, 4}}, {{1, 0}, {2, 7}}},  // only y moves
      {{{1, 3}, {2, 4}}, {{1, 3}, {2, 4}}},   // a positive minimum stays
      {{}, {}},
  };
  for (const auto& c : cases) {
    Points p = c.in;
    EXPECT_EQ(g::fix_position(p), 0);
    EXPECT_TRUE(same(p, c.out));
  }
}

}  // namespace
