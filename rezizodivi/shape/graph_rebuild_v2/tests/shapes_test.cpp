// The shape builders on drawn figures and on corner lists: raw points, circles and ellipses on
// the farthest pair, polygon outlines, and the rectangle and square fitting.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "rezizodivi/ocr_engine/config_parser.h"
#include "rezizodivi/ocr_engine/tests/ocr_log_capture.h"
#include "rezizodivi/ocr_engine/tests/stroke_generator.h"
#include "rezizodivi/shape/graph_rebuild_v2/shapes/circle.h"
#include "rezizodivi/shape/graph_rebuild_v2/shapes/ellipse.h"
#include "rezizodivi/shape/graph_rebuild_v2/shapes/other.h"
#include "rezizodivi/shape/graph_rebuild_v2/shapes/quad.h"
#include "rezizodivi/shape/graph_rebuild_v2/shapes/square.h"
#include "rezizodivi/shape/graph_rebuild_v2/shapes/triangle.h"

namespace {

namespace g = ocr_engine::geometric;
namespace poly = ocr_engine::geometric::polygon;
namespace shape = ocr_engine::geometric::shape;
using g::Point2D;
using g::Points;
using ocrtest::OcrLogCapture;

std::vector<unsigned short> u16(const ocrtest::Stroke& s) {
  std::vector<unsigned short> out;
  for (const auto& p : s) out.insert(out.end(), {p.x, p.y});
  out.insert(out.end(), {65535, 0});
  return out;
}

std::vector<poly::Angle> angles(const Points& corners) {
  std::vector<poly::Angle> out;
  for (const Point2D& p : corners) out.push_back(poly::Angle{p, 0, -1, 0, -1});
  return out;
}

Points rotated(const Points& corners, double degrees) {
  const double a = degrees * M_PI / 180;
  Points out;
  for (const Point2D& p : corners)
    out.push_back({float(p.x * std::cos(a) - p.y * std::sin(a)), float(p.x * std::sin(a) + p.y * std::cos(a))});
  return out;
}

Points edge_ends(const shape::Edges& edges) {
  Points out;
  for (const Points& e : edges) out.push_back(e.front());
  return out;
}

bool near(const Point2D& a, const Point2D& b, float tolerance = 1e-3f) { return g::distance(a, b) <= tolerance; }

// The corner settings of a drawing about 100 units across, in a builder's section.
constexpr char kSection[] =
    "[SHAPE_0]\n"
    "a_min_point_range=3\na_threshold_ratio=0.03\na_min_cos_angle=-0.7\na_max_cos_angle=0.95\n"
    "a_perimeter_param=0.05\na_end2end_perimeter_param=0.1\na_end2end_perimeter_thres=50\n"
    "a_end2end_point_num_coeff=4.5\n"
    "ia_min_cos_angle=-0.7\nia_max_cos_angle=0.95\nia_insert_threshold_ratio=0.1\n"
    "ia_insert_min_len_threshold=10\nia_insert_len_threshold_param=0.9\nia_vec_threshold_ratio=0.2\n"
    "ia_vec_min_point_range=3\nia_vec_min_len_threshold=10\nia_vec_perimeter_param=0.1\n"
    "rotate_range_l=175\nrotate_range_r=5\nuniq=true\n[END]\n";

template <typename Builder>
std::unique_ptr<Builder> configured() {
  ocr_engine::ConfigParser config;
  EXPECT_EQ(config.init(kSection, long(sizeof(kSection) - 1), "SHAPE_0"), 0);
  auto b = std::make_unique<Builder>();
  EXPECT_EQ(b->init(&config), 0);
  return b;
}

Points pairs(const std::vector<float>& v) {
  Points out;
  for (size_t i = 0; i + 1 < v.size(); i += 2) out.push_back({v[i], v[i + 1]});
  return out;
}

TEST(ShapeBuilderTest, OtherPassesTheDrawnPointsThrough) {
  const shape::Strokes strokes = {{10, 20, 30, 40, 65535, 0}, {5, 6, 65535, 0}, {7, 8, 65535, 0, 9, 9}};
  const struct {
    int first, last;
    std::vector<float> points;
  } rows[] = {
      {0, 1, {10, 20, 30, 40, 5, 6}},
      {2, 2, {7, 8, 9, 9}},  // a pen-up pair is skipped, not an end
      {1, 0, {}},
      {1, 7, {5, 6, 7, 8, 9, 9}},  // strokes past the list are not there
  };
  for (const auto& row : rows) {
    shape::Other other;
    std::vector<float> points = {1, 2};  // replaced
    EXPECT_EQ(other.build(strokes, row.first, row.last, points), 8);
    EXPECT_EQ(points, row.points) << row.first << ".." << row.last;
  }
}

TEST(ShapeBuilderTest, CirclesAndEllipsesOnTheFarthestPair) {
  shape::Circle circle;
  ASSERT_EQ(circle.init(nullptr), 0);
  std::vector<float> points = {-1, -1};  // kept: the outline is appended
  ASSERT_EQ(circle.build({{0, 0, 50, 20, 100, 0, 65535, 0}}, 0, 0, points), 7);
  ASSERT_EQ(points.size(), 2u + 128u);
  EXPECT_EQ(points[0], -1);
  const Points c = pairs(std::vector<float>(points.begin() + 2, points.end()));
  EXPECT_TRUE(near(c.front(), {100, 0}));
  EXPECT_EQ(c.back().x, c.front().x);
  EXPECT_EQ(c.back().y, c.front().y);
  for (const Point2D& p : c) EXPECT_NEAR(g::distance(p, {50, 0}), 50, 1e-3);
  EXPECT_TRUE(near(c[1], {50 + 50 * std::cos(0.1f), 50 * std::sin(0.1f)}));

  // Axes 40 and 20 turned by 30 degrees about (50, 50): the outline starts on the second point
  // of the farthest pair and keeps to the ellipse.
  const double t = 30 * M_PI / 180;
  auto at = [&](double u, double v) {
    return ocrtest::rawPoint(50 + u * std::cos(t) - v * std::sin(t), 50 + u * std::sin(t) + v * std::cos(t));
  };
  const ocrtest::Stroke drawn = {at(-40, 0), at(0, -20), at(40, 0), at(0, 20)};
  shape::Ellipse ellipse;
  points.clear();
  ASSERT_EQ(ellipse.build({u16(drawn)}, 0, 0, points), 1);
  const Points e = pairs(points);
  ASSERT_EQ(e.size(), 64u);
  EXPECT_TRUE(near(e.front(), {float(drawn[2].x), float(drawn[2].y)}));
  EXPECT_TRUE(near(e.back(), e.front(), 0));
  const Point2D centre = g::get_midpoint({float(drawn[0].x), float(drawn[0].y)}, {float(drawn[2].x), float(drawn[2].y)});
  const float a = g::distance({float(drawn[0].x), float(drawn[0].y)}, {float(drawn[2].x), float(drawn[2].y)}) / 2;
  const float theta = std::atan2(float(drawn[2].y) - drawn[0].y, float(drawn[2].x) - drawn[0].x);
  float b = 1e9f;
  for (const auto& p : drawn) b = std::min(b, g::distance({float(p.x), float(p.y)}, centre));
  for (const Point2D& p : e) {
    const float dx = p.x - centre.x, dy = p.y - centre.y;
    const float u = dx * std::cos(theta) + dy * std::sin(theta), v = -dx * std::sin(theta) + dy * std::cos(theta);
    EXPECT_NEAR(u * u / (a * a) + v * v / (b * b), 1.0, 1e-3);
  }

  // Under two points there is no pair to fit, and nothing is written.
  OcrLogCapture log;
  for (const shape::Strokes& few : {shape::Strokes{}, shape::Strokes{{7, 7, 65535, 0}}}) {
    points = {3};
    EXPECT_EQ(circle.build(few, 0, 0, points), -1);
    EXPECT_EQ(ellipse.build(few, 0, 0, points), -1);
    EXPECT_EQ(points, std::vector<float>{3});
  }
  EXPECT_TRUE(OcrLogCapture::has("circle needs two points, got 1"));
  EXPECT_TRUE(OcrLogCapture::has("ellipse needs two points, got 0"));
}

TEST(ShapeBuilderTest, SettingsAreReadAndLogged) {
  OcrLogCapture log;
  configured<shape::Rectangle>();
  EXPECT_TRUE(OcrLogCapture::has("ConfigParser: has_conf:0 a_min_point_range:3"));
  EXPECT_TRUE(OcrLogCapture::has("ConfigParser: has_conf:0 a_min_cos_angle:-0.700000"));
  EXPECT_TRUE(OcrLogCapture::has("ConfigParser: has_conf:0 ia_vec_min_point_range:3"));
  EXPECT_TRUE(OcrLogCapture::has("ConfigParser: has_conf:0 rotate_range_l:175.000000"));
  EXPECT_TRUE(OcrLogCapture::has("ConfigParser: has_conf:0 uniq:1"));
  // A triangle reads no rotation, and an absent key keeps the built-in value.
  OcrLogCapture::clear();
  const char text[] = "[SHAPE_1]\nuniq=0\n[END]\n";
  ocr_engine::ConfigParser config;
  ASSERT_EQ(config.init(text, long(sizeof(text) - 1), "SHAPE_1"), 0);
  shape::Triangle triangle;
  EXPECT_EQ(triangle.init(&config), 0);
  EXPECT_FALSE(OcrLogCapture::has("rotate_range"));
  EXPECT_TRUE(OcrLogCapture::has("ConfigParser: has_conf:-1 a_threshold_ratio:0.040000"));
  EXPECT_TRUE(OcrLogCapture::has("ConfigParser: has_conf:-1 a_end2end_point_num_coeff:4.500000"));
  EXPECT_TRUE(OcrLogCapture::has("ConfigParser: has_conf:0 uniq:0"));
}

TEST(ShapeBuilderTest, QuadrangleCornersGoRoundTheFigure) {
  shape::Quad quad;
  // Whatever order the corners come in, the outline goes round from the upper-left one.
  const Points drawn = {{10, 10}, {90, 20}, {100, 80}, {0, 70}};
  for (const Points& order : {drawn, Points{drawn[2], drawn[0], drawn[3], drawn[1]},
                              Points{drawn[3], drawn[2], drawn[1], drawn[0]}}) {
    const shape::Edges edges = quad.connect_nodes(angles(order));
    ASSERT_EQ(edges.size(), 4u);
    for (const Points& e : edges) ASSERT_EQ(e.size(), 20u);
    const Points ends = edge_ends(edges);
    EXPECT_TRUE(near(ends[0], drawn[0]));
    // Neighbours of a corner are its neighbours in the drawing (either way round).
    for (int i = 0; i < 4; ++i) {
      const Point2D& next = ends[size_t((i + 1) % 4)];
      int at = 0;
      while (!near(drawn[size_t(at)], ends[size_t(i)])) ++at;
      EXPECT_TRUE(near(next, drawn[size_t((at + 1) % 4)]) || near(next, drawn[size_t((at + 3) % 4)]));
      EXPECT_TRUE(near(edges[size_t(i)].back(), next, 0.01f));
    }
  }
  // Collinear corners have no diagonal: one edge of 20 copies of the first corner.
  const shape::Edges flat = quad.connect_nodes(angles({{0, 0}, {30, 0}, {60, 0}, {90, 0}}));
  ASSERT_EQ(flat.size(), 1u);
  ASSERT_EQ(flat[0].size(), 20u);
  for (const Point2D& p : flat[0]) EXPECT_TRUE(near(p, {0, 0}, 0));

  OcrLogCapture log;
  EXPECT_TRUE(quad.connect_nodes(angles({{0, 0}, {1, 1}, {2, 0}})).empty());
  EXPECT_TRUE(OcrLogCapture::has("angles.size() != 4"));
  shape::Triangle triangle;
  EXPECT_TRUE(triangle.connect_nodes(angles(drawn)).empty());
  EXPECT_TRUE(OcrLogCapture::has("angles.size() != 3"));
  const shape::Edges t = triangle.connect_nodes(angles({{0, 0}, {100, 0}, {50, 80}}));
  ASSERT_EQ(t.size(), 3u);
  EXPECT_TRUE(near(t[0].front(), {0, 0}) && near(t[0].back(), {100, 0}, 0.01f));
  EXPECT_TRUE(near(t[1].front(), {0, 0}) && near(t[1].back(), {50, 80}, 0.01f));
  EXPECT_TRUE(near(t[2].front(), {100, 0}) && near(t[2].back(), {50, 80}, 0.01f));
}

// Whether the four corners make a rectangle with sides w and h (either way round).
void expect_rectangle(const Points& c, float w, float h, float tolerance) {
  ASSERT_EQ(c.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    const Point2D& a = c[size_t(i)];
    const Point2D& b = c[size_t((i + 1) % 4)];
    const Point2D& d = c[size_t((i + 3) % 4)];
    const float dot = (b.x - a.x) * (d.x - a.x) + (b.y - a.y) * (d.y - a.y);
    EXPECT_NEAR(dot / (g::distance(a, b) * g::distance(a, d)), 0, 1e-3) << "corner " << i;
  }
  const float s0 = g::distance(c[0], c[1]), s1 = g::distance(c[1], c[2]);
  EXPECT_TRUE((std::fabs(s0 - w) < tolerance && std::fabs(s1 - h) < tolerance) ||
              (std::fabs(s0 - h) < tolerance && std::fabs(s1 - w) < tolerance))
      << s0 << " x " << s1;
}

bool upright(const Points& c) {
  for (int i = 0; i < 4; ++i) {
    const Point2D& a = c[size_t(i)];
    const Point2D& b = c[size_t((i + 1) % 4)];
    if (std::fabs(a.x - b.x) > 1e-3f && std::fabs(a.y - b.y) > 1e-3f) return false;
  }
  return true;
}

TEST(ShapeBuilderTest, RectanglesAndSquaresAreFittedUprightOrAlongTheirBase) {
  shape::Rectangle rectangle;
  shape::Square square;
  const Points box = {{0, 0}, {100, 0}, {100, 50}, {0, 50}};
  const Points r = edge_ends(rectangle.connect_nodes(angles(box)));
  ASSERT_EQ(r.size(), 4u);
  EXPECT_TRUE(near(r[0], {0, 0}) && near(r[1], {100, 0}) && near(r[2], {100, 50}) && near(r[3], {0, 50}));
  const Points s = edge_ends(square.connect_nodes(angles(box)));
  ASSERT_EQ(s.size(), 4u);
  EXPECT_TRUE(near(s[0], {0, -25}) && near(s[1], {100, -25}) && near(s[2], {100, 75}) && near(s[3], {0, 75}));

  // Turned about (0, 0): upright within 5 degrees of an axis, tilted beyond. The base is the
  // pair of sides nearer to horizontal, so a figure 1 degree off standing on end is upright.
  const struct {
    double degrees;
    bool upright;
  } rows[] = {{0, true}, {3, true}, {-3, true}, {10, false}, {-10, false}, {89, true}, {91, true}, {-89, true}, {269, true}, {90, true}, {30, false}, {80, false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.degrees);
    const Points drawn = rotated({{0, 0}, {100, 0}, {100, 50}, {0, 50}}, row.degrees);
    const shape::Edges re = rectangle.connect_nodes(angles(drawn));
    const shape::Edges se = square.connect_nodes(angles(drawn));
    ASSERT_EQ(re.size(), 4u);
    ASSERT_EQ(se.size(), 4u);
    for (const Points& e : re) ASSERT_EQ(e.size(), 20u);
    const Points rc = edge_ends(re), sc = edge_ends(se);
    EXPECT_EQ(upright(rc), row.upright);
    EXPECT_EQ(upright(sc), row.upright);
    expect_rectangle(sc, 100, 100, 0.05f);
    if (row.upright) {
      // Upright fitting keeps the drawing's centre.
      const Point2D centre = g::get_center_point(drawn);
      EXPECT_TRUE(near(g::get_center_point(rc), centre, 0.05f));
      EXPECT_TRUE(near(g::get_center_point(sc), centre, 0.05f));
      if (row.degrees == 0 || row.degrees == 90) expect_rectangle(rc, 100, 50, 0.01f);
    } else {
      expect_rectangle(rc, 100, 50, 0.05f);
      // The tilted rectangle keeps a drawn long edge; the square keeps its start and direction.
      int kept = 0;
      for (const Point2D& d : drawn) kept += near(d, rc[0], 0.01f) || near(d, rc[1], 0.01f);
      EXPECT_EQ(kept, 2);
      EXPECT_TRUE(near(sc[0], rc[0], 0.01f));
      EXPECT_NEAR((sc[1].x - sc[0].x) * (rc[1].y - rc[0].y) - (sc[1].y - sc[0].y) * (rc[1].x - rc[0].x), 0, 0.05);
    }
  }

  // Collinear corners go round no quadrangle: nothing is fitted.
  OcrLogCapture log;
  EXPECT_TRUE(rectangle.connect_nodes(angles({{0, 0}, {30, 0}, {60, 0}, {90, 0}})).empty());
  EXPECT_TRUE(square.connect_nodes(angles({{5, 5}, {5, 5}, {5, 5}, {5, 5}})).empty());
  EXPECT_TRUE(OcrLogCapture::has("the corners go round no quadrangle"));
  EXPECT_TRUE(rectangle.connect_nodes(angles({{0, 0}})).empty());
  EXPECT_TRUE(OcrLogCapture::has("angles.size() != 4"));
}

TEST(ShapeBuilderTest, DrawnPolygonsAreRebuilt) {
  // A closed square of side 100 drawn in one stroke, jittered, started mid-edge.
  const ocrtest::Stroke drawn_square = ocrtest::startedAt(
      ocrtest::jitter(ocrtest::polyline({{100, 100}, {200, 100}, {200, 200}, {100, 200}}, 3, true), 0.6, 7), 10);
  const Points corners = {{100, 100}, {200, 100}, {200, 200}, {100, 200}};
  auto corners_near = [&](const std::vector<float>& out, const Points& want, float tolerance) {
    const Points p = pairs(out);
    for (const Point2D& w : want) {
      bool found = false;
      for (const Point2D& q : p) found = found || near(q, w, tolerance);
      EXPECT_TRUE(found) << w.x << "," << w.y;
    }
  };
  std::vector<float> out = {42};
  EXPECT_EQ(configured<shape::Quad>()->build({u16(drawn_square)}, 0, 0, out), 2);
  EXPECT_EQ(out.size(), 160u);
  // The outline is moved only when it reaches below 0; here it stays where it was drawn.
  corners_near(out, corners, 6);
  EXPECT_EQ(configured<shape::Square>()->build({u16(drawn_square)}, 0, 0, out), 4);
  EXPECT_EQ(out.size(), 160u);
  corners_near(out, corners, 6);

  // The same square in two strokes: the corners where the strokes meet count too.
  const ocrtest::Stroke upper = ocrtest::polyline({{100, 200}, {100, 100}, {200, 100}}, 3);
  const ocrtest::Stroke lower = ocrtest::polyline({{200, 100}, {200, 200}, {100, 200}}, 3);
  out.clear();
  EXPECT_EQ(configured<shape::Rectangle>()->build({u16(upper), u16(lower)}, 0, 1, out), 5);
  corners_near(out, corners, 6);

  const ocrtest::Stroke drawn_triangle =
      ocrtest::jitter(ocrtest::polyline({{50, 200}, {150, 30}, {250, 200}}, 3, true), 0.6, 3);
  EXPECT_EQ(configured<shape::Triangle>()->build({u16(drawn_triangle)}, 0, 0, out), 0);
  EXPECT_EQ(out.size(), 120u);
  corners_near(out, {{50, 200}, {150, 30}, {250, 200}}, 6);

  // A straight stroke has too few corners for any polygon; a failed build leaves the list.
  OcrLogCapture log;
  const std::vector<unsigned short> line = u16(ocrtest::polyline({{0, 0}, {300, 10}}, 3));
  out = {1, 2};
  EXPECT_EQ(configured<shape::Triangle>()->build({line}, 0, 0, out), -1);
  EXPECT_TRUE(OcrLogCapture::has("rebuild failed, num_angles < 3"));
  out = {1, 2};
  EXPECT_EQ(configured<shape::Rectangle>()->build({line}, 0, 0, out), -1);
  EXPECT_EQ(out, (std::vector<float>{1, 2}));
  EXPECT_TRUE(OcrLogCapture::has("rebuild failed, num_angles < 4"));
  // Strokes outside the list give no points at all.
  EXPECT_EQ(configured<shape::Quad>()->build({line}, 0, 3, out), -1);
}

}  // namespace
