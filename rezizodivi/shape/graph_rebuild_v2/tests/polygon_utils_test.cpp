// Corner analysis on drawn figures: corners along a stroke, the closing corner of a closed
// stroke, junctions of two strokes, stroke directions and the merging of candidates.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "rezizodivi/ocr_engine/tests/ocr_log_capture.h"
#include "rezizodivi/shape/graph_rebuild_v2/polygon_utils.h"

namespace {

namespace g = ocr_engine::geometric;
namespace poly = ocr_engine::geometric::polygon;
using g::Point2D;
using g::Points;
using ocrtest::OcrLogCapture;

// Corners at the given points, each side of `per_side` points, the last corner not repeated.
Points polyline(const std::vector<Point2D>& corners, int per_side) {
  Points out;
  for (size_t i = 0; i + 1 < corners.size(); ++i) {
    Points side = g::linspace(corners[i], corners[i + 1], per_side + 1);
    out.insert(out.end(), side.begin(), side.end() - 1);
  }
  out.push_back(corners.back());
  return out;
}

poly::ParamGetCosAnglesByStrokes strokeParams() {
  poly::ParamGetCosAnglesByStrokes p;
  p.min_point_range = 3;
  p.threshold_ratio = 0.05f;
  p.min_cos_angle = -0.7f;
  p.max_cos_angle = 0.95f;
  p.perimeter_param = 0.05f;
  p.end2end_perimeter_param = 0.1f;
  p.end2end_perimeter_thres = 50;
  return p;
}

bool near(const Point2D& a, const Point2D& b, float tolerance) { return g::distance(a, b) <= tolerance; }

TEST(PolygonUtilsTest, CornersAlongStrokes) {
  std::vector<poly::Angle> angles = {poly::Angle{}};  // cleared first
  const Points bend = polyline({{0, 0}, {100, 0}, {100, 100}}, 50);
  poly::get_cos_angles_by_strokes({bend}, strokeParams(), angles);
  ASSERT_EQ(angles.size(), 1u);
  EXPECT_TRUE(near(angles[0].point, {100, 0}, 0.01f));
  EXPECT_NEAR(angles[0].cos, 0.0f, 1e-5f);
  EXPECT_EQ(angles[0].insert_dist, -1.0f);
  EXPECT_EQ(angles[0].first_stroke, 0);
  EXPECT_EQ(angles[0].second_stroke, -1);

  // A straight stroke, and one too short for its range (2r + 1 points), have none.
  poly::get_cos_angles_by_strokes({polyline({{0, 0}, {100, 0}}, 60), polyline({{0, 0}, {5, 0}, {5, 4}}, 5)},
                                  [] {
                                    auto p = strokeParams();
                                    p.min_point_range = 6;
                                    return p;
                                  }(),
                                  angles);
  EXPECT_TRUE(angles.empty());

  // With the lower bound at -1 the run never closes inside the stroke: its corner still counts.
  OcrLogCapture log;
  auto open = strokeParams();
  open.min_cos_angle = -1.0f;
  poly::get_cos_angles_by_strokes({bend}, open, angles);
  ASSERT_EQ(angles.size(), 1u);
  EXPECT_TRUE(near(angles[0].point, {100, 0}, 0.01f));
  EXPECT_TRUE(log.has("get_cos_angles_by_strokes: the last nodes of a stroke have angles."));
}

TEST(PolygonUtilsTest, AClosedStrokeGetsItsClosingCorner) {
  const std::vector<Point2D> corners = {{0, 0}, {100, 0}, {50, 86.6f}, {0, 0}};
  const Points triangle = polyline(corners, 40);
  std::vector<poly::Angle> angles;
  poly::get_cos_angles_by_strokes({triangle}, strokeParams(), angles);
  ASSERT_EQ(angles.size(), 3u);
  EXPECT_TRUE(near(angles[0].point, {100, 0}, 0.01f));
  EXPECT_TRUE(near(angles[1].point, {50, 86.6f}, 0.01f));
  EXPECT_TRUE(near(angles[2].point, {0, 0}, 0.01f));  // the closing corner, last
  for (const auto& a : angles) EXPECT_NEAR(a.cos, 0.5f, 0.01f);

  // A stroke that does not come back to its start has no closing corner; neither does one
  // shorter than end2end_point_num_coeff ranges, however closed.
  std::vector<poly::Angle> none;
  poly::get_cos_angles_by_strokes({polyline({{0, 0}, {100, 0}, {50, 86.6f}, {25, 43.3f}}, 40)}, strokeParams(), none);
  EXPECT_EQ(none.size(), 2u);
  auto strict = strokeParams();
  strict.end2end_point_num_coeff = 100;
  poly::get_cos_angles_by_strokes({triangle}, strict, none);
  EXPECT_EQ(none.size(), 2u);
  // A coefficient below 4.5 lets the pair search meet a stroke shorter than its window.
  auto loose = strokeParams();
  loose.end2end_point_num_coeff = 1;
  loose.min_point_range = 10;
  poly::get_cos_angles_by_strokes({polyline(corners, 10)}, loose, none);
  for (const auto& a : none) EXPECT_TRUE(std::isfinite(a.cos));
}

TEST(PolygonUtilsTest, TwoStrokesMeetingAtACorner) {
  const Points a = polyline({{0, 0}, {100, 0}}, 50);
  const Points b = polyline({{102, 2}, {102, 100}}, 49);
  poly::ParamGetCosAngleByInsertNodes q;
  q.min_cos_angle = -0.5f;
  q.max_cos_angle = 0.5f;
  q.insert = {0.1f, 5, 2};
  q.vec = {0.05f, 3, 5, 0.05f};
  const auto nodes = poly::get_insert_nodes(a, b, q.insert);
  ASSERT_EQ(nodes.size(), 1u);
  EXPECT_EQ(std::get<0>(nodes[0]), 50);
  EXPECT_EQ(std::get<1>(nodes[0]), 0);
  EXPECT_NEAR(std::get<2>(nodes[0]), std::sqrt(8.0f), 1e-4f);

  std::vector<poly::Angle> angles = {poly::Angle{{7, 7}, 0.9f, -1, 0, -1}};  // kept: appended to
  poly::get_cos_angles_by_insert_nodes({a, b}, q, angles);
  ASSERT_EQ(angles.size(), 2u);
  EXPECT_TRUE(near(angles[1].point, {101, 1}, 1e-4f));
  EXPECT_NEAR(angles[1].cos, 0.0f, 1e-5f);
  EXPECT_NEAR(angles[1].insert_dist, std::sqrt(8.0f), 1e-4f);
  EXPECT_EQ(angles[1].first_stroke, 0);
  EXPECT_EQ(angles[1].second_stroke, 1);

  // Strokes far apart meet nowhere; one stroke alone has no junction.
  EXPECT_TRUE(poly::get_insert_nodes(a, polyline({{0, 500}, {100, 500}}, 20), q.insert).empty());
  poly::get_cos_angles_by_insert_nodes({a}, q, angles);
  EXPECT_EQ(angles.size(), 2u);

  g::Vector2D v;
  ASSERT_EQ(poly::get_vec(a, 50, {75, 25}, q.vec, v), 0);
  EXPECT_FLOAT_EQ(v.x, -6.0f);
  EXPECT_FLOAT_EQ(v.y, 0.0f);
  EXPECT_FLOAT_EQ(v.length, 6.0f);
  OcrLogCapture log;
  EXPECT_EQ(poly::get_vec({{0, 0}, {1, 0}}, 0, {0, 5}, q.vec, v), -1);
  EXPECT_TRUE(log.has("get_vec: center directed vector not found"));
  EXPECT_TRUE(log.has("get_vec: stroke too short"));
  EXPECT_EQ(poly::get_vec(a, 51, {0, 5}, q.vec, v), -1) << "an index past the stroke";
}

TEST(PolygonUtilsTest, MergingKeepsTheSharperOrTheCloserJunction) {
  EXPECT_EQ(poly::fmatrix_argsort({{3, 1}, {2, 0}}, 2, 2),
            (std::vector<std::pair<int, int>>{{1, 1}, {0, 1}, {1, 0}, {0, 0}}));
  EXPECT_TRUE(poly::fmatrix_argsort({{3, 1}}, 1, 0).empty());

  std::vector<poly::Angle> angles = {
      {{0, 0}, 0.2f, -1, 0, -1},   {{1, 0}, 0.5f, -1, 0, -1},     {{50, 0}, 0.1f, -1, 0, -1},
      {{100, 0}, 0.3f, -1, 0, -1}, {{0, 200}, 0.4f, -1, 0, -1}, {{100, 100}, 0.6f, -1, 0, -1}};
  // The closest pair loses its blunter corner first, then the next closest pair does.
  poly::merge_angles(angles, 2);
  ASSERT_EQ(angles.size(), 4u);
  const float kept[] = {0.5f, 0.3f, 0.4f, 0.6f};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(angles[i].cos, kept[i]) << i;

  // Two candidates of the same junction: the one whose strokes come closer stays.
  std::vector<poly::Angle> junction = {{{0, 0}, 0.9f, 4.0f, 0, 1}, {{1, 1}, 0.1f, 1.0f, 0, 1}};
  poly::merge_angles(junction, 1);
  ASSERT_EQ(junction.size(), 1u);
  EXPECT_EQ(junction[0].insert_dist, 1.0f);
  // Different junctions: the sharper one stays.
  std::vector<poly::Angle> apart = {{{0, 0}, 0.9f, 4.0f, 0, 1}, {{1, 1}, 0.1f, 1.0f, 0, 2}};
  poly::merge_angles(apart, 1);
  ASSERT_EQ(apart.size(), 1u);
  EXPECT_EQ(apart[0].cos, 0.9f);
  poly::merge_angles(apart, 0);
  EXPECT_EQ(apart.size(), 1u);
}

}  // namespace
