// The shipped shape package through the recogniser's exported functions: held-out figures
// drawn with habits the training never saw come back as their shapes, with the corners of the
// figure that was meant; arrows and lines, for which the second-generation rebuilder has no
// builder, and scribbles stay what was drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "rezizodivi/hwsdk/hwsdk.h"
#include "rezizodivi/ocr_engine/resource_parser.h"
#include "rezizodivi/shape/graph_rebuild_v2/graph_builder.h"
#include "rezizodivi/shape/tools/figure_generator.h"

namespace {

using ocr_engine::HwRecorIntface;
using shapegen::Figure;
using shapegen::Point;

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

Figure fixture(const std::string& name) {
  Figure f;
  std::string error;
  EXPECT_TRUE(
      shapegen::parseFigure(readFile(std::string(SHAPE_FIXTURES) + "/" + name + ".txt"), f, error))
      << name << ": " << error;
  return f;
}

struct Recogniser {
  std::unique_ptr<HwRecorIntface, void (*)(HwRecorIntface*)> r{hwsdk_create_hw_recor(),
                                                               hwsdk_destroy_hw_recor};
  Recogniser() {
    const std::string package = readFile(SHAPE_PACKAGE);
    EXPECT_TRUE(
        r->load_model(reinterpret_cast<const unsigned char*>(package.data()), package.size()));
    EXPECT_TRUE(r->set_points_type(0));
    EXPECT_TRUE(r->set_engine_mode(3));
  }
  HwRecorIntface::RecoGraphicItem recognise(const Figure& f) {
    HwRecorIntface::RecoGraphicItem item;
    EXPECT_TRUE(r->clear_points());
    for (const auto& s : f.strokes) {
      std::vector<unsigned short> points(s.begin(), s.end());
      points.insert(points.end(), {0xFFFF, 0});
      EXPECT_TRUE(r->append_points(points.data()));
    }
    EXPECT_TRUE(r->reco_graphic(item));
    return item;
  }
};

std::vector<Point> pairs(const std::vector<float>& v) {
  std::vector<Point> out;
  for (size_t i = 0; i + 1 < v.size(); i += 2) out.push_back({v[i], v[i + 1]});
  return out;
}

double distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

double nearest(const std::vector<Point>& points, Point p) {
  double best = 1e18;
  for (const Point& q : points) best = std::min(best, distance(p, q));
  return best;
}

double extent(const Figure& f) {
  double min_x = 1e18, min_y = 1e18, max_x = -1e18, max_y = -1e18;
  for (const auto& s : f.strokes)
    for (size_t i = 0; i + 1 < s.size(); i += 2) {
      min_x = std::min(min_x, double(s[i])), max_x = std::max(max_x, double(s[i]));
      min_y = std::min(min_y, double(s[i + 1])), max_y = std::max(max_y, double(s[i + 1]));
    }
  return std::max(max_x - min_x, max_y - min_y);
}

TEST(ShapeModelTest, ThePackageSetsUpTheSecondGenerationRebuilder) {
  const std::string package = readFile(SHAPE_PACKAGE);
  ASSERT_GT(package.size(), 5000u);
  EXPECT_LT(package.size(), 4u << 20) << "a few megabytes at most";
  ocr_engine::PkgResourceParser parser;
  ASSERT_EQ(parser.init(reinterpret_cast<const unsigned char*>(package.data()), package.size()), 0);
  EXPECT_TRUE(parser.is_exist_tag("graph_model"));
  ocr_engine::geometric::GraphBuilder builder;
  EXPECT_EQ(builder.init(&parser, "REBUILDER_V2"), 0);
  Recogniser r;
  EXPECT_TRUE(r.r->enabel());
}

TEST(ShapeModelTest, HeldOutFiguresBecomeTheirShapesWithTheirOwnCorners) {
  Recogniser r;
  const struct {
    const char* name;
    int id;
  } cases[] = {{"rectangle", shapegen::kRectangle}, {"triangle", shapegen::kTriangle}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Figure f = fixture(c.name);
    const auto item = r.recognise(f);
    ASSERT_EQ(item.graph_ids, std::vector<int>{c.id});
    ASSERT_EQ(item.rebuild_flags, std::vector<bool>{true});
    // The outline's edges run between its corners; every corner meant is one of them, a few
    // units away at most, and every corner of the outline is one meant. (A rectangle drawn
    // within 5 degrees of upright is made upright, which moves its corners a little.)
    const std::vector<Point> outline = pairs(item.points[0]);
    ASSERT_EQ(outline.size() % 20, 0u);
    std::vector<Point> corners;
    for (size_t i = 0; i < outline.size(); i += 20)
      corners.insert(corners.end(), {outline[i], outline[i + 19]});
    const double tolerance = 0.04 * extent(f);
    for (const Point& p : f.corners)
      EXPECT_LT(nearest(corners, p), tolerance) << p.x << ", " << p.y;
    for (const Point& p : corners)
      EXPECT_LT(nearest(f.corners, p), tolerance) << p.x << ", " << p.y;
  }
}

TEST(ShapeModelTest, AHeldOutEllipseKeepsItsCentreAndAxes) {
  Recogniser r;
  const Figure f = fixture("ellipse");
  ASSERT_EQ(f.corners.size(), 3u);  // centre, end of the major axis, end of the minor axis
  const auto item = r.recognise(f);
  ASSERT_EQ(item.graph_ids, std::vector<int>{shapegen::kEllipse});
  const std::vector<Point> outline = pairs(item.points[0]);
  ASSERT_EQ(outline.size(), 64u);
  Point centre{0, 0};
  for (size_t i = 0; i + 1 < outline.size(); ++i)
    centre = {centre.x + outline[i].x / 63, centre.y + outline[i].y / 63};
  const double tolerance = 0.04 * extent(f);
  EXPECT_LT(distance(centre, f.corners[0]), tolerance);
  double far = 0, close = 1e18;
  for (const Point& p : outline) {
    far = std::max(far, distance(p, centre));
    close = std::min(close, distance(p, centre));
  }
  EXPECT_NEAR(far, distance(f.corners[0], f.corners[1]), tolerance);
  EXPECT_NEAR(close, distance(f.corners[0], f.corners[2]), tolerance);
}

TEST(ShapeModelTest, ArrowsLinesAndScribblesStayAsDrawn) {
  Recogniser r;
  for (const char* name : {"arrow", "line", "scribble"}) {
    SCOPED_TRACE(name);
    const Figure f = fixture(name);
    const auto item = r.recognise(f);
    ASSERT_EQ(item.graph_ids, std::vector<int>{shapegen::kNoShape});
    // The drawn points themselves.
    std::vector<float> drawn;
    for (const auto& s : f.strokes) drawn.insert(drawn.end(), s.begin(), s.end());
    EXPECT_EQ(item.points[0], drawn);
  }
}

}  // namespace
