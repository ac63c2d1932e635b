// Corners of drawn polygons for the first-generation rebuild: turns inside strokes (a closed
// stroke's start through the closing pass), junctions of two strokes, fusing close corners and
// the edges between three or four corners.
#include <gtest/gtest.h>

#include <cmath>

#include "rezizodivi/ocr_engine/tests/ocr_log_capture.h"
#include "rezizodivi/shape/graph_rebuild/point_utils.h"

namespace {

using ocr_engine::rebuild_graph::Angle;
using ocr_engine::rebuild_graph::Point2D;
using ocr_engine::rebuild_graph::PointUtils;
using ocrtest::OcrLogCapture;
using Points = std::vector<Point2D>;

const PointUtils u;

// Points every 2 units through the corners.
Points polyline(const Points& corners) {
  Points out = {corners.front()};
  for (size_t i = 1; i < corners.size(); ++i) {
    const Point2D a = corners[i - 1], b = corners[i];
    const int n = int(std::ceil(std::hypot(b.x - a.x, b.y - a.y) / 2));
    for (int j = 1; j <= n; ++j) out.push_back({a.x + (b.x - a.x) * j / n, a.y + (b.y - a.y) * j / n});
  }
  return out;
}

Points cornerPoints(const std::vector<Angle>& angles) {
  Points out;
  for (const auto& a : angles) out.push_back(a.point);
  return out;
}

TEST(CornerDetectionTest, TurnsInsideStrokes) {
  EXPECT_TRUE(u.get_angle_by_points({polyline({{0, 0}, {100, 0}})}, 3, 0.05f, -0.9f).empty());
  const auto l = u.get_angle_by_points({polyline({{0, 0}, {100, 0}, {100, 100}})}, 3, 0.05f, -0.9f);
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(l[0].point, (Point2D{100, 0}));
  EXPECT_NEAR(l[0].value, 0, 1e-6);
  EXPECT_EQ(l[0].strokes, std::vector<int>{0});

  // A closed rectangle started at a corner: three corners from the scan, the start from the
  // closing pass; started mid-side, all four from the scan.
  const auto at_corner =
      u.get_angle_by_points({polyline({{0, 0}, {200, 0}, {200, 100}, {0, 100}, {0, 0}})}, 3, 0.05f, -0.9f);
  EXPECT_EQ(cornerPoints(at_corner), (Points{{200, 0}, {200, 100}, {0, 100}, {0, 0}}));
  const auto mid_side = u.get_angle_by_points(
      {polyline({{100, 0}, {200, 0}, {200, 100}, {0, 100}, {0, 0}, {100, 0}})}, 3, 0.05f, -0.9f);
  EXPECT_EQ(cornerPoints(mid_side), (Points{{200, 0}, {200, 100}, {0, 100}, {0, 0}}));
  // With a threshold below every value the scan's one run reaches the stroke's end and is
  // emitted there; the closing pass, which does not beat it, adds nothing.
  const auto one_run =
      u.get_angle_by_points({polyline({{0, 0}, {200, 0}, {200, 100}, {0, 100}, {0, 0}})}, 3, 0.05f, -1.5f);
  EXPECT_EQ(cornerPoints(one_run), (Points{{200, 0}}));
  // Strokes are told apart by index.
  const auto two = u.get_angle_by_points(
      {polyline({{0, 0}, {100, 0}}), polyline({{0, 0}, {100, 0}, {100, 100}})}, 3, 0.05f, -0.9f);
  ASSERT_EQ(two.size(), 1u);
  EXPECT_EQ(two[0].strokes, std::vector<int>{1});
}

TEST(CornerDetectionTest, JunctionsOfTwoStrokes) {
  const Points a = polyline({{0, 0}, {100, 0}});
  const Points b = polyline({{102, 6}, {102, 100}});
  std::vector<std::pair<int, int>> pairs;
  std::vector<float> distances;
  u.get_insert_nodes(a, b, pairs, distances, 0.15f, 30);
  ASSERT_EQ(pairs.size(), 1u);
  EXPECT_EQ(pairs[0], (std::pair<int, int>{50, 0}));
  const auto corners = u.get_angle_by_insert_nodes({a, b});
  ASSERT_EQ(corners.size(), 1u);
  EXPECT_EQ(corners[0].point, (Point2D{101, 3}));
  EXPECT_NEAR(corners[0].value, 0, 1e-6);
  EXPECT_EQ(corners[0].strokes, (std::vector<int>{0, 1}));
  // Far apart: nothing.
  EXPECT_TRUE(u.get_angle_by_insert_nodes({a, polyline({{300, 300}, {300, 400}})}).empty());
}

TEST(CornerDetectionTest, DirectionsLeavingAPoint) {
  const Points a = polyline({{0, 0}, {100, 0}});
  const auto v = u.get_vec(a, 50, {75, 25}, 0.1f, 5, 20);
  ASSERT_TRUE(v.found);
  EXPECT_EQ(v.direction, (Point2D{-22, 0}));
  EXPECT_FLOAT_EQ(v.length, 22);
  OcrLogCapture log(3);
  const auto none = u.get_vec({{0, 0}, {1, 0}, {2, 0}}, 1, {1, 1}, 0.1f, 5, 20);
  EXPECT_FALSE(none.found);
  EXPECT_EQ(none.length, 0);
  std::vector<std::string> warnings;
  for (const auto& [level, line] : OcrLogCapture::lines()) warnings.push_back(line.substr(line.find(']', 12) + 1));
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          "Not fined centre directed vector.", "Not fined edge centre directed vector.",
                          "Not fined edge end directed vector.", "Not fined edge started directed vector.",
                          "Not fined edge started directed vector."}));
  EXPECT_EQ(warnings.size(), 5u);
}

TEST(CornerDetectionTest, MergingAndEdges) {
  const std::vector<Angle> angles = {Angle({0, 0}, 0.1f, {0}), Angle({100, 0}, 0.2f, {0}),
                                     Angle({102, 0}, 0.3f, {0, 1}), Angle({50, 80}, 0.4f, {1})};
  const auto merged = u.merge_angles(angles, 1, 0.1f);
  ASSERT_EQ(merged.size(), 3u);
  EXPECT_EQ(cornerPoints(merged), (Points{{0, 0}, {101, 0}, {50, 80}}));
  EXPECT_EQ(merged[1].strokes, (std::vector<int>{0, 1}));
  EXPECT_EQ(u.merge_angles(angles, 3, 0.01f).size(), 4u);  // nothing close enough

  // A quadrangle's corners in any order give its outline without crossings.
  const Points corners = {{100, 50}, {0, 0}, {0, 50}, {100, 0}};
  std::vector<Angle> quad;
  for (const auto& p : corners) quad.emplace_back(p, 0, std::vector<int>{0});
  const auto edges = u.conenct_nodes(quad);
  ASSERT_EQ(edges.size(), 4u);
  // Each edge runs between two neighbouring corners (in the sampler's direction).
  std::vector<std::pair<float, float>> sides;  // the edge's two corners as x * 1000 + y
  for (const auto& e : edges) {
    EXPECT_EQ(e.size(), 21u);
    const float a = e.front().x * 1000 + e.front().y, b = e.back().x * 1000 + e.back().y;
    sides.emplace_back(std::min(a, b), std::max(a, b));
  }
  EXPECT_EQ(sides, (std::vector<std::pair<float, float>>{{0, 50}, {50, 100050}, {100000, 100050}, {0, 100000}}));

  const std::vector<Angle> triangle = {Angle({0, 0}, 0, {0}), Angle({100, 0}, 0, {0}), Angle({50, 80}, 0, {0})};
  EXPECT_EQ(u.conenct_nodes(triangle).size(), 3u);
  // Two corners of two strokes each whose shared stroke the third one has too: no edge there.
  const std::vector<Angle> joined = {Angle({0, 0}, 0, {0, 1}), Angle({100, 0}, 0, {0, 1}), Angle({50, 80}, 0, {1})};
  EXPECT_EQ(u.conenct_nodes(joined).size(), 3u);
  OcrLogCapture log;
  EXPECT_TRUE(u.conenct_nodes({triangle[0], triangle[1]}).empty());
  EXPECT_TRUE(OcrLogCapture::has("num_nodes != 3 or 4"));
}

}  // namespace
