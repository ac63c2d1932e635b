// The preview of a recognised pen stroke, its acceptance and its reports.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>

#include <unistd.h>

#include "rezizodivi/model/ocr_rebuild.h"
#include "rezizodivi/model/tests/fake_hwsdk.h"
#include "rezizodivi/model/tests/slide_fixture.h"
#include "rezizodivi/svg/sk_svg_shape.h"

namespace slidetest {
namespace {

// The engine is scripted and its resource directory is private to the test, so what a stroke is
// recognised as is known beforehand. press, move and release share one event, whose last and
// current positions carry over from call to call; checkStale then triggers the recognition.
class SlideRecognitionTest : public SlideTest {
 protected:
  void SetUp() override {
    SlideTest::SetUp();
    fakehw::reset();
    // The outline is a flat list of x,y pairs: (10,10), (90,10) and (50,80), the triangle whose
    // points the first test looks for in the accepted stroke.
    fakehw::script().item = {{0}, {true}, {{10, 10, 90, 10, 50, 80}}};
    // No model package needed beyond its presence.
    dir = std::filesystem::temp_directory_path() /
          ("ocr_slide_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The process id and the test name in the path keep tests that run at the same time from
    // deleting each other's directory in TearDown.
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "geometry.pkg") << "M";
    // resourceDir() hands out a reference to shared state, so the old value must be read before
    // the next line overwrites it; TearDown puts it back.
    saved = OcrRebuild::resourceDir();
    OcrRebuild::resourceDir() = dir.string();
    setenv("XDG_CONFIG_HOME", (dir / "none").c_str(), 1);
  }
  void TearDown() override {
    OcrRebuild::destroyInstance();
    OcrRebuild::resourceDir() = saved;
    std::filesystem::remove_all(dir);
    SlideTest::TearDown();
  }
  void press(SkPoint p) {
    e.fDownPos = e.fLastPos = e.fPos = p;
    slide->onMouseDown(&e);
  }
  void move(SkPoint p) {
    e.fLastPos = e.fPos;
    // fLastPos has to take the old fPos first; in the other order both would hold the new point
    // and the move would have no length.
    e.fPos = p;
    slide->onMouseMove(&e);
  }
  void release() {
    e.fLastPos = e.fPos;
    slide->onMouseUp(&e);
  }
  GraphEvent e;
  std::filesystem::path dir;
  std::string saved;
};

std::string withoutTime(const std::string& report) {
  // The time differs from run to run, so its digits become T and whole reports can be compared as
  // text.
  return std::regex_replace(report, std::regex(R"("timestamp":\d+)"), "\"timestamp\":T");
}

TEST_F(SlideRecognitionTest, RestingStrokeShowsAPreviewThatTheReleaseAccepts) {
  mode("freehand", {{"stroke", "#000"}, {"stroke-width", 2}, {"stroke-opacity", 0.8}});
  // With a delay of 0 the next checkStale recognises the stroke at once, so the test needs no
  // waiting.
  slide->setGraphRecognizer(true, 0);
  press({10, 10});
  move({50, 12});
  move({90, 14});
  EXPECT_TRUE(slide->recognitionPending());
  EXPECT_TRUE(slide->checkStale());
  EXPECT_FALSE(slide->recognitionPending()) << "one recognition per rest";
  ASSERT_TRUE(slide->ocrNode());
  EXPECT_STREQ(slide->ocrNode()->getId().c_str(), "/0/ocr");
  EXPECT_EQ(slide->root()->lastChild(), slide->ocrNode());
  const sk_sp<SkSVGNode> stroke = slide->currentNode();
  // The preview halves the stroke's own opacity, 0.8 to 0.4, and the unset fill opacity, which
  // counts as 1, to 0.5.
  EXPECT_FLOAT_EQ(*stroke->presentationAttributes().fStrokeOpacity, 0.4f);
  EXPECT_FLOAT_EQ(*stroke->presentationAttributes().fFillOpacity, 0.5f);
  for (const auto& s : signal->sent) EXPECT_EQ(s.find("/0/ocr"), std::string::npos) << "the preview stays local";

  // The stroke goes on: the preview goes and the stroke is restored.
  move({95, 40});
  EXPECT_FALSE(slide->ocrNode());
  EXPECT_FLOAT_EQ(*stroke->presentationAttributes().fStrokeOpacity, 0.8f);
  EXPECT_FLOAT_EQ(*stroke->presentationAttributes().fFillOpacity, 1.0f);
  // Only the id changes; the scripted triangle stays, so the shape accepted below still has its
  // three points.
  fakehw::script().item.graph_ids = {7};
  EXPECT_TRUE(slide->checkStale());
  ASSERT_EQ(slide->recognizedShapes().size(), 2u);
  forget();
  release();
  EXPECT_EQ(events.graphs.size(), 3u);
  std::vector<std::string> reports;
  // Status 1 comes once for each of the two recognitions and status 2 once for the release, which
  // accepts the latest id, 7, and not the first.
  for (const auto& g : events.graphs) reports.push_back(withoutTime(g));
  EXPECT_EQ(reports,
            (std::vector<std::string>{
                R"({"properties":{"source":1,"shapeRecognized":0,"recognitionStatus":1,"timestamp":T}})",
                R"({"properties":{"source":1,"shapeRecognized":7,"recognitionStatus":1,"timestamp":T}})",
                R"({"properties":{"source":1,"shapeRecognized":7,"recognitionStatus":2,"timestamp":T}})"}));
  EXPECT_FALSE(slide->ocrNode());
  EXPECT_FALSE(slide->findElementById("/0/ocr"));
  EXPECT_TRUE(slide->recognizedShapes().empty());
  // The stroke took the shape: the engine's triangle, closed.
  auto* path = static_cast<SkSVGPath*>(stroke.get());
  EXPECT_EQ(path->path().countPoints(), 3);
  EXPECT_EQ(path->path().getPoint(2), (SkPoint{50, 80}));
  EXPECT_EQ(signal->sent.back(), "full " + std::string(stroke->getId().c_str()) + " v0 @1");
}

TEST_F(SlideRecognitionTest, NoShapeNoPreviewAndSingleTapsAreNeverRecognised) {
  mode("freehand", {{"stroke-width", 2}});
  slide->setGraphRecognizer(true, 0);
  // With this id the engine is still called, but the answer leaves neither a preview nor a
  // recorded shape, so the release has nothing to report.
  fakehw::script().item.graph_ids = {8};
  press({10, 10});
  move({20, 30});
  slide->checkStale();
  EXPECT_FALSE(slide->ocrNode());
  EXPECT_TRUE(slide->recognizedShapes().empty());
  release();
  EXPECT_TRUE(events.graphs.empty());
  press({40, 40});
  slide->checkStale();
  EXPECT_FALSE(slide->recognitionPending());
  release();
  // The single call belongs to the first stroke; the press without a move never reached the
  // engine.
  EXPECT_EQ(std::count(fakehw::record().calls.begin(), fakehw::record().calls.end(), "reco_graphic"), 1);
}

TEST_F(SlideRecognitionTest, ALongDelayWaitsAndAReleaseForgetsTheStroke) {
  mode("freehand", {{"stroke-width", 2}});
  // The delay of 3,600,000 is far longer than the test runs, so the stroke is still pending when
  // it is released.
  slide->setGraphRecognizer(true, 60 * 60 * 1000);
  press({10, 10});
  move({60, 40});
  slide->checkStale();
  EXPECT_TRUE(slide->recognitionPending()) << "still resting";
  release();
  EXPECT_FALSE(slide->recognitionPending());
  // A stylus stroke afterwards is not recognised because of the earlier one.
  slide->setGraphRecognizer(true, 0);
  mode("freehand-stylus", {{"stroke-width", 2}});
  press({10, 10});
  move({60, 40});
  slide->checkStale();
  release();
  // Neither stroke may reach the engine: the first was released before its delay ended, the second
  // was drawn in stylus mode.
  EXPECT_TRUE(fakehw::record().calls.empty());
}

}  // namespace
}  // namespace slidetest
