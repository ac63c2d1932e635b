// The board with the shape package it ships, found where the library looks for it (beside the
// binary): held-out strokes drawn in freehand mode are previewed as the shapes that were meant,
// and arrows, lines and scribbles stay as they were drawn.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "rezizodivi/model/ocr_rebuild.h"
#include "rezizodivi/model/tests/slide_fixture.h"
#include "rezizodivi/shape/tools/figure_generator.h"
#include "rezizodivi/svg/sk_svg_shape.h"

namespace slidetest {
namespace {

shapegen::Figure fixture(const std::string& name) {
  std::ifstream in(std::string(SHAPE_FIXTURES) + "/" + name + ".txt");
  std::ostringstream text;
  text << in.rdbuf();
  shapegen::Figure f;
  std::string error;
  EXPECT_TRUE(shapegen::parseFigure(text.str(), f, error)) << name << ": " << error;
  EXPECT_EQ(f.strokes.size(), 1u) << "the board draws one stroke at a time";
  return f;
}

class SlideShapeModelTest : public SlideTest {
 protected:
  void SetUp() override {
    SlideTest::SetUp();
    setenv("XDG_CONFIG_HOME", "/nonexistent", 1);
    mode("freehand", {{"stroke", "#000"}, {"stroke-width", 2}});
    slide->setGraphRecognizer(true, 0);
  }
  void TearDown() override {
    OcrRebuild::destroyInstance();
    SlideTest::TearDown();
  }
  // The figure's stroke, resting at its end until recognised, then released; the preview's
  // points as they were before the release.
  std::vector<SkPoint> draw(const shapegen::Figure& f) {
    std::vector<SkPoint> points;
    const auto& s = f.strokes.front();
    for (size_t i = 0; i + 1 < s.size(); i += 2) points.push_back({float(s[i]), float(s[i + 1])});
    GraphEvent e = restingStroke(points);
    const std::vector<SkPoint> preview = previewPoints();
    e.fLastPos = e.fPos;
    slide->onMouseUp(&e);
    return preview;
  }
};

float nearest(const std::vector<SkPoint>& points, SkPoint p) {
  float best = 1e9f;
  for (const SkPoint& q : points) best = std::min(best, SkPoint::Distance(p, q));
  return best;
}

TEST_F(SlideShapeModelTest, ARectangleAndATriangleArePreviewedWithTheirCorners) {
  for (const char* name : {"rectangle", "triangle"}) {
    SCOPED_TRACE(name);
    const shapegen::Figure f = fixture(name);
    const std::vector<SkPoint> preview = draw(f);
    ASSERT_FALSE(preview.empty());
    // The outline's edges, 20 points each, run between its corners: every corner meant is one of
    // them (a rectangle within 5 degrees of upright is made upright, which moves its corners a
    // little).
    ASSERT_EQ(preview.size() % 20, 0u);
    std::vector<SkPoint> corners;
    for (size_t i = 0; i < preview.size(); i += 20)
      corners.insert(corners.end(), {preview[i], preview[i + 19]});
    float size = 0;
    for (const auto& a : f.corners)
      for (const auto& b : f.corners)
        size = std::max(size, float(std::hypot(a.x - b.x, a.y - b.y)));
    for (const auto& c : f.corners)
      EXPECT_LT(nearest(corners, {float(c.x), float(c.y)}), 0.04f * size);
    // The stroke took the shape's outline.
    auto* stroke = static_cast<SkSVGPath*>(slide->root()->lastChild().get());
    EXPECT_EQ(stroke->path().countPoints(), int(preview.size()));
  }
}

TEST_F(SlideShapeModelTest, AnEllipseIsPreviewedRoundItsCentre) {
  const shapegen::Figure f = fixture("ellipse");
  const std::vector<SkPoint> preview = draw(f);
  ASSERT_EQ(preview.size(), 64u);
  const SkPoint centre{float(f.corners[0].x), float(f.corners[0].y)};
  const float a =
      float(std::hypot(f.corners[1].x - f.corners[0].x, f.corners[1].y - f.corners[0].y));
  const float b =
      float(std::hypot(f.corners[2].x - f.corners[0].x, f.corners[2].y - f.corners[0].y));
  float far = 0, close = 1e9f;
  for (const SkPoint& p : preview) {
    far = std::max(far, SkPoint::Distance(p, centre));
    close = std::min(close, SkPoint::Distance(p, centre));
  }
  EXPECT_NEAR(far, a, 0.05f * a);
  EXPECT_NEAR(close, b, 0.05f * a);
}

TEST_F(SlideShapeModelTest, ArrowsLinesAndScribblesStayPaths) {
  for (const char* name : {"arrow", "line", "scribble"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(draw(fixture(name)).empty()) << "no preview";
    EXPECT_EQ(slide->root()->lastChild()->tag(), SkSVGTag::kPath);
  }
}

}  // namespace
}  // namespace slidetest
