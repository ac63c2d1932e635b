// Shape recognition of pen strokes with the real recognition engine linked in: a model package
// written for the test beside the library, strokes drawn on a page in freehand mode, and the
// preview's path data compared with the figure that was drawn.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "rezizodivi/model/ocr_rebuild.h"
#include "rezizodivi/model/tests/slide_fixture.h"
#include "rezizodivi/ocr_engine/tests/detecter_package.h"
#include "rezizodivi/svg/sk_svg_shape.h"

namespace slidetest {
namespace {

// A classifier that calls curved strokes circles and straight ones a class without a builder,
// which the rebuilder reports as no shape (8).
std::string geometryPackage() {
  ocrtest::TextPackage p;
  p.text_model = false;
  p.spliter = false;
  p.graph = true;
  p.shape.classifier = shapetest::curvedOrStraightModel(shapetest::kOffset + 7, shapetest::kOffset + 3, 0.97f);
  return p.bytes();
}

// A package whose second-generation rebuilder cannot be set up (its decoder has no length
// penalty), so the first generation rebuilds; its model calls every drawing a pentagram.
std::string firstGenerationPackage() {
  ocrtest::TextPackage p;
  p.text_model = false;
  p.spliter = false;
  p.graph = true;
  p.shape.label = shapetest::kOffset + 3;
  p.shape.keys["lp_alpha"] = "0";
  p.shape.first_generation = shapetest::firstGenerationKeys();
  return p.bytes();
}

class SlideEngineRecognitionTest : public SlideTest {
 protected:
  void SetUp() override {
    SlideTest::SetUp();
    dir = std::filesystem::temp_directory_path() /
          ("ocr_engine_slide_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "geometry.pkg", std::ios::binary) << geometryPackage();
    saved = OcrRebuild::resourceDir();
    OcrRebuild::resourceDir() = dir.string();
    setenv("XDG_CONFIG_HOME", (dir / "none").c_str(), 1);
    mode("freehand", {{"stroke", "#000"}, {"stroke-width", 2}});
    slide->setGraphRecognizer(true, 0);
  }
  void TearDown() override {
    OcrRebuild::destroyInstance();
    OcrRebuild::resourceDir() = saved;
    std::filesystem::remove_all(dir);
    SlideTest::TearDown();
  }
  std::filesystem::path dir;
  std::string saved;
};

std::vector<SkPoint> circle(float cx, float cy, float r, float fraction, unsigned seed) {
  std::vector<SkPoint> out;
  const ocrtest::Stroke s = ocrtest::jitter(ocrtest::ellipse(cx, cy, r, r, 0.3), 0.7, seed);
  for (const auto& p : s) out.push_back({float(p.x) + fraction, float(p.y) + fraction});
  return out;
}

TEST_F(SlideEngineRecognitionTest, ACircleIsPreviewedAsTheCircleThatWasDrawn) {
  const struct {
    const char* name;
    float fraction;  // fractional points are uniformed into the view and mapped back
  } cases[] = {{"whole points", 0.0f}, {"fractional points", 0.37f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    restingStroke(circle(200, 150, 60, c.fraction, 5));
    const std::vector<SkPoint> points = previewPoints();
    ASSERT_GE(points.size(), 16u);
    for (const auto& p : points) EXPECT_NEAR(std::hypot(p.fX - 200 - c.fraction, p.fY - 150 - c.fraction), 60, 4);
    ASSERT_EQ(slide->recognizedShapes().size(), 1u);
    EXPECT_EQ(slide->recognizedShapes()[0].first, 7);
    GraphEvent e;
    slide->onMouseUp(&e);
  }
}

TEST_F(SlideEngineRecognitionTest, TheFirstGenerationTakesOverWhenTheSecondCannotBeSetUp) {
  OcrRebuild::destroyInstance();
  std::ofstream(dir / "geometry.pkg", std::ios::binary | std::ios::trunc) << firstGenerationPackage();
  restingStroke(circle(200, 150, 60, 0.37f, 5));
  const std::vector<SkPoint> points = previewPoints();
  ASSERT_GE(points.size(), 50u);
  ASSERT_EQ(slide->recognizedShapes().size(), 1u);
  EXPECT_EQ(slide->recognizedShapes()[0].first, 3);
  // A star around the drawing's centre, its top vertex straight above it.
  float top = 1e9f;
  for (const auto& p : points) {
    EXPECT_LT(std::hypot(p.fX - 200.37f, p.fY - 150.37f), 66);
    top = std::min(top, p.fY);
  }
  EXPECT_NEAR(top, 150.37f - 61, 5);
}

TEST_F(SlideEngineRecognitionTest, AScribbleIsNoShapeAndHasNoPreview) {
  std::vector<SkPoint> zigzag;
  for (int i = 0; i < 8; ++i) zigzag.push_back({float(50 + 20 * i), float(i % 2 ? 180 : 60)});
  int category = -1;
  EXPECT_EQ(OcrRebuild::instance()->recognize(zigzag, 400, 300, category), "");
  EXPECT_EQ(category, 8);
  restingStroke(zigzag);
  EXPECT_FALSE(slide->ocrNode());
  EXPECT_TRUE(slide->recognizedShapes().empty());
}

}  // namespace
}  // namespace slidetest
