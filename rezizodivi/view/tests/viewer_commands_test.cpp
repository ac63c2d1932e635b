// The viewer's commands, queries and tool switches, as the rezizodivi's interface passes them.
#include "rezizodivi/api/config_attrs.h"
#include "rezizodivi/api/window_event_io.h"
#include "rezizodivi/view/cursor_layer.h"
#include "rezizodivi/svg/sk_svg_use.h"
#include "rezizodivi/view/grid_manager.h"
#include "rezizodivi/view/tests/viewer_fixture.h"

namespace {

using namespace viewertest;

// Sends JSON requests to the viewer and judges them by return value, log lines, slide state and
// the number of repaints asked for. Set-up leaves a selected page in an attached window that has
// painted once, and zeroes the repaint count last, so a test counts what its own requests cause.
// Well-formed requests are built as Json objects and go through command(), while malformed ones
// are handed to the viewer as raw text. The zoom helpers put the camera at a known scale and read
// it back.
class ViewerCommandTest : public ViewerTest {
 protected:
  void SetUp() override {
    ViewerTest::SetUp();
    page();
    attach();
    paint();
    repaints_ = 0;
  }
  int command(const Json& request) { return viewer_->command(request.dump()); }
  float zoom() { return slide()->getLocalCamera().getMinScale(); }
  // Maps a 100 x 100 source onto a square of side 100 * z at the origin, so z = 1.1 gives 110 /
  // 100 on both axes and no translation. The ASSERT leaves this helper only; the calling test goes
  // on.
  void setZoom(float z) {
    ASSERT_EQ(command({{"command", "set pan zoom"}, {"left", 0}, {"top", 0}, {"right", 100 * z}, {"bottom", 100 * z},
                       {"mappedX", 0}, {"mappedY", 0}, {"mappedW", 100}, {"mappedH", 100}}),
              0);
  }
  std::string cursorShape() {
    // The cast checks nothing, so the local cursor has to be a use element. Without a cursor the
    // result is empty text.
    const auto* use = static_cast<const SkSVGUse*>(viewer_->cursorLayer()->localCursor().get());
    return use ? use->getHref().iri().c_str() : "";
  }
};

TEST_F(ViewerCommandTest, MalformedRequestsFailWithoutEffect) {
  // The texts go from broken syntax over a wrong top-level type and an unknown name to fields that
  // are missing or of the wrong type. The last one gives only mappedX: a viewport request may
  // leave out the whole mapped rectangle, but not a part of it.
  const char* bad[] = {
      "not json",
      "[1,2]",
      R"({"command":7})",
      R"({"command":"no such command"})",
      R"({"command":"duplicate selected elements","x-offset":"20","y-offset":1})",
      R"({"command":"duplicate selected elements","x-offset":20})",
      R"({"command":"z-order"})",
      R"({"command":"clear someone","userIDs":"u2"})",
      R"({"command":"clear someone","userIDs":["u2",3]})",
      R"({"command":"preset canvas dimension","width":100})",
      R"({"command":"set background","name":null})",
      R"({"command":"change nickname"})",
      R"({"command":"set pan zoom","left":0,"top":0,"right":1,"bottom":1})",
      R"({"command":"change viewport","left":0,"top":0,"right":100,"bottom":100,"mappedX":1})",
  };
  for (const char* text : bad) {
    EXPECT_EQ(viewer_->command(text), -1) << text;
  }
  EXPECT_EQ(repaints_, 0) << "no failed command asks for a paint";
  EXPECT_TRUE(viewer_->canvasRect().isEmpty());
  EXPECT_EQ(viewer_->query("not json"), "");
  EXPECT_EQ(viewer_->query(R"({"query":"page state","page":"3"})"), "");
  // drawing() hands back no result, so a refusal shows in the tool kind and the mode. The second
  // text names a valid graph and fails at stroke-width, so the mode must not be set before the
  // attributes are accepted.
  viewer_->drawing(R"({"graph":5})");
  viewer_->drawing(R"({"graph":"freehand","stroke-width":"wide"})");
  EXPECT_EQ(viewer_->toolKind(), Viewer::kInactive) << "a tool switch that fails changes nothing";
  EXPECT_EQ(slide()->mode(), SlideMode::Idle);
}

TEST_F(ViewerCommandTest, WithoutAPageEveryRequestIsRefusedWithItsLine) {
  viewer_->clearContent();
  EXPECT_EQ(command({{"command", "undo"}}), -1);
  viewer_->erasing();
  viewer_->drawing(R"({"graph":"line"})");
  EXPECT_TRUE(logged("<Viewer>: command : empty slide, waiting full volume svg dom..."));
  EXPECT_TRUE(logged("<Viewer>: erasing : empty slide, waiting full volume svg dom..."));
  EXPECT_TRUE(logged("<Viewer>: drawing : empty slide, waiting full volume svg dom..."));
  EXPECT_EQ(viewer_->toolKind(), Viewer::kInactive);
}

// From 1.1 a step down ends at 0.75, not at 1: the result lies one quarter from 1, the quarter
// just below 1.1, and a step up gives 1.25. Likewise 0.3 counts as 0.25 and goes to 0.5. At 3 and
// at 0.25 the command succeeds but the zoom stays.
TEST_F(ViewerCommandTest, ZoomStepsGoToWholeQuartersWithinTheirClamps) {
  const struct {
    float from;
    const char* step;
    float to;
  } cases[] = {
      {1.1f, "zoom in", 1.25f}, {1.1f, "zoom out", 0.75f}, {3.0f, "zoom in", 3.0f},
      {0.25f, "zoom out", 0.25f}, {0.3f, "zoom in", 0.5f},
  };
  for (const auto& c : cases) {
    setZoom(c.from);
    ASSERT_EQ(command({{"command", c.step}}), 0);
    EXPECT_NEAR(zoom(), c.to, 1e-5) << c.from << " " << c.step;
    // Setting pan and zoom leaves this flag alone, so the first round shows that the zoom step
    // clears it.
    EXPECT_FALSE(viewer_->followMaster());
  }
  // The window's centre, as the camera shows it, stays where it is.
  setZoom(1);
  ASSERT_EQ(command({{"command", "zoom in"}}), 0);
  // The window is 200 x 100. At scale 1.25 its centre stays put with a translation of (-25,
  // -12.5): 100 * 1.25 - 25 = 100 and 50 * 1.25 - 12.5 = 50.
  EXPECT_EQ(slide()->getLocalCamera().mapXY(100, 50), SkPoint::Make(100, 50));
}

TEST_F(ViewerCommandTest, ZoomToFitOnAnEmptyPageAsksForNothing) {
  // With nothing to fit, the command still succeeds and still ends following; the camera and the
  // repaint are what it leaves alone.
  EXPECT_EQ(command({{"command", "zoom to fit"}}), 0);
  EXPECT_EQ(repaints_, 0);
  EXPECT_FALSE(viewer_->followMaster());
  EXPECT_TRUE(slide()->getLocalCamera().isIdentity());
  drawRectangle(20, 20, 60, 60);
  frame();
  repaints_ = 0;
  EXPECT_EQ(command({{"command", "zoom to fit"}}), 0);
  EXPECT_EQ(repaints_, 1);
  EXPECT_FALSE(slide()->getLocalCamera().isIdentity());
}

TEST_F(ViewerCommandTest, DuplicateCopiesPastesWithTheOffsetAndForgetsTheCopy) {
  drawRectangle(20, 20, 60, 60);
  frame();
  ASSERT_EQ(slide()->addToSelection(elementsOf(slide(), SkSVGTag::kRect)), 1);
  ASSERT_EQ(command({{"command", "duplicate selected elements"}, {"x-offset", 20}, {"y-offset", -20}}), 0);
  const auto rects = elementsOf(slide(), SkSVGTag::kRect);
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_TRUE(slide()->copiedElements().empty());
  frame();
  EXPECT_EQ(rects[1]->canvasCoordsBBox().fLeft - rects[0]->canvasCoordsBBox().fLeft, 20);
  EXPECT_EQ(rects[1]->canvasCoordsBBox().fTop - rects[0]->canvasCoordsBBox().fTop, -20);
  EXPECT_EQ(command({{"command", "z-order"}, {"action", "sideways"}}), 0) << "an unknown action still succeeds";
  // Compares node pointers, so it shows the same two elements in the same order.
  EXPECT_EQ(elementsOf(slide(), SkSVGTag::kRect), rects);
}

TEST_F(ViewerCommandTest, BackgroundGridAndStatsAreSwitched) {
  ASSERT_EQ(command({{"command", "set background"}, {"name", "/rc/defs/dots"}}), 0);
  EXPECT_NE(viewer_->backgroundLayer()->box(), nullptr);
  // An empty name is a valid request that takes the background away, while a null name is refused
  // as malformed.
  ASSERT_EQ(command({{"command", "set background"}, {"name", ""}}), 0);
  EXPECT_TRUE(logged("<Viewer>: remove background"));
  EXPECT_EQ(viewer_->backgroundLayer()->box(), nullptr);
  ASSERT_EQ(command({{"command", "show grid"}}), 0);
  EXPECT_TRUE(viewer_->backgroundLayer()->gridManager()->visible());
  ASSERT_EQ(command({{"command", "hide grid"}}), 0);
  EXPECT_FALSE(viewer_->backgroundLayer()->gridManager()->visible());
  ASSERT_EQ(command({{"command", "show stats"}}), 0);
  EXPECT_TRUE(viewer_->statsLayer().visible());
  // One repaint for each command: background set, background removed, grid shown, grid hidden,
  // stats shown.
  EXPECT_EQ(repaints_, 5);
}

TEST_F(ViewerCommandTest, PresetCanvasAndViewportsSetTheirMatrices) {
  resize(100, 100);
  viewer_->onResize(100, 100);
  viewer_->window()->onResize(100, 100);
  // 200 x 100 fits into 100 x 100 at min(100 / 200, 100 / 100) = 0.5 and becomes 100 x 50. Half of
  // the 50 rows left over is the top offset of 25.
  ASSERT_EQ(command({{"command", "preset canvas dimension"}, {"width", 200}, {"height", 100}}), 0);
  EXPECT_EQ(viewer_->appDefaultMatrix(), SkMatrix::Translate(0, 25) * SkMatrix::Scale(0.5f, 0.5f));
  // A zero width is accepted, unlike a missing height: it empties the canvas rectangle.
  ASSERT_EQ(command({{"command", "preset canvas dimension"}, {"width", 0}, {"height", 600}}), 0);
  EXPECT_TRUE(viewer_->canvasRect().isEmpty());
  EXPECT_EQ(viewer_->appDefaultMatrix(), SkMatrix::Translate(0, 25) * SkMatrix::Scale(0.5f, 0.5f))
      << "kept as it was";

  EXPECT_EQ(command({{"command", "change viewport"}, {"left", 100}, {"top", 0}, {"right", 100}, {"bottom", 50}}), -1);
  EXPECT_TRUE(logged("<Viewer>: invalid viewport coords!"));
  ASSERT_EQ(command({{"command", "change viewport"}, {"left", 0}, {"top", 0}, {"right", 100}, {"bottom", 100},
                     {"mappedX", 0}, {"mappedY", 0}, {"mappedW", 50}, {"mappedH", 50}}),
            0);
  EXPECT_EQ(viewer_->appViewportMatrix(), SkMatrix::Scale(2, 2));
  // Without a mapped rectangle the master's region is the source: empty here, so the matrix
  // is not finite and falls back to the identity.
  ASSERT_EQ(command({{"command", "change viewport"}, {"left", 0}, {"top", 0}, {"right", 100}, {"bottom", 100}}), 0);
  // The matrix was Scale(2, 2) just before, so the identity was set here and is no leftover.
  EXPECT_TRUE(viewer_->appViewportMatrix().isIdentity());
  ASSERT_EQ(command({{"command", "change viewport"}, {"left", 0}, {"top", 0}, {"right", 100}, {"bottom", 100},
                     {"mappedX", 0}, {"mappedY", 0}, {"mappedW", 50}, {"mappedH", 50}}),
            0);
  ASSERT_EQ(command({{"command", "reset viewport"}}), 0);
  EXPECT_TRUE(viewer_->appViewportMatrix().isIdentity());
}

TEST_F(ViewerCommandTest, SetPanZoomScalesEachAxisAndRefusesBadRectangles) {
  ASSERT_EQ(command({{"command", "set pan zoom"}, {"left", 0}, {"top", 0}, {"right", 200}, {"bottom", 100},
                     {"mappedX", 0}, {"mappedY", 0}, {"mappedW", 100}, {"mappedH", 100}}),
            0);
  EXPECT_EQ(slide()->getLocalCamera(), SkMatrix::Scale(2, 1));
  EXPECT_TRUE(viewer_->followMaster()) << "left as it was";
  EXPECT_EQ(command({{"command", "set pan zoom"}, {"left", 0}, {"top", 0}, {"right", 200}, {"bottom", 100},
                     {"mappedX", 0}, {"mappedY", 0}, {"mappedW", 0}, {"mappedH", 100}}),
            -1);
  EXPECT_TRUE(logged("<Viewer>: set pan zoom with invalid src coords LTWH(0,0->0x100)"));
  EXPECT_EQ(command({{"command", "set pan zoom"}, {"left", 5}, {"top", 0}, {"right", 1}, {"bottom", 100},
                     {"mappedX", 0}, {"mappedY", 0}, {"mappedW", 1}, {"mappedH", 100}}),
            -1);
  EXPECT_TRUE(logged("<Viewer>: set pan zoom with invalid dst coords LTWH(5,0->-4x100)"));
  // Both rectangles have a positive size, and 3e38 and 1e-30 each fit a float, but their quotient
  // of about 3e68 does not. That is why the finished matrix is checked as well as its inputs.
  EXPECT_EQ(command({{"command", "set pan zoom"}, {"left", 0}, {"top", 0}, {"right", 3e38}, {"bottom", 100},
                     {"mappedX", 0}, {"mappedY", 0}, {"mappedW", 1e-30}, {"mappedH", 100}}),
            -1);
  EXPECT_TRUE(logged("<Viewer>: set pan zoom, result is not finite!"));
  EXPECT_EQ(slide()->getLocalCamera(), SkMatrix::Scale(2, 1));
  ASSERT_EQ(command({{"command", "reset pan zoom"}}), 0);
  EXPECT_TRUE(slide()->getLocalCamera().isIdentity());
  EXPECT_FALSE(viewer_->followMaster());
}

TEST_F(ViewerCommandTest, NicknamesAreCutToTheConfiguredCodePoints) {
  const std::string text = rodezi::ConfigBuilder().content_template();
  // Attached but not selected, so the loop below shows that a new nickname reaches pages other
  // than the current one.
  viewer_->attachSlide("/2", text.data(), text.size());
  // The limit here is five code points. Seven letters lose two and gain the dots; exactly five
  // stay whole. Six two-byte characters keep five, which is ten bytes, where a cut after five
  // bytes would split the third character.
  const struct {
    const char* given;
    const char* kept;
  } cases[] = {
      {"abcdefg", "abcde..."},
      {"abcde", "abcde"},
      {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9..."},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(command({{"command", "change nickname"}, {"nickname", c.given}}), 0);
    for (const char* page : {"/1", "/2"})
      EXPECT_EQ(viewer_->slideLayer()->getSlide(page)->idGenerator().modifier(), std::string("u1@") + c.kept) << c.given;
  }
  EXPECT_TRUE(logged("<Viewer>: cut the nick name to \"abcde...\""));
}

TEST_F(ViewerCommandTest, QueryAsksForThePageUnderThePackageName) {
  // The page number is joined to the package name "/", so 1 asks for "/1".
  EXPECT_EQ(viewer_->query(R"({"query":"page state","page":1})"), slide()->getSlideState());
  EXPECT_EQ(viewer_->query(R"({"query":"page state","page":3})"), "");
  EXPECT_TRUE(logged("<Viewer>: query malformed slide \"/3\""));
  EXPECT_EQ(viewer_->query(R"({"query":"other","page":1})"), "");
}

TEST_F(ViewerCommandTest, ToolSwitchesSetTheModeTheCursorAndTellTheHost) {
  struct Calls {
    int active = 0, inactive = 0;
  } calls;
  auto io = std::make_unique<rodezi::WindowEventIO>();
  io->toolActivated = [](void* u) { ++static_cast<Calls*>(u)->active; };
  io->toolDeactivated = [](void* u) { ++static_cast<Calls*>(u)->inactive; };
  io->toolUserData = &calls;
  Singleton<rodezi::WindowEventIO>::replace(std::move(io));

  viewer_->drawing(R"({"stroke-width":2})");
  EXPECT_EQ(calls.active, 0) << "no graph: nothing at all";
  // The rows run in order on one slide, and the last depends on the one before it: the laser
  // changes the tool kind but not the mode, so Text is still set. The freehand cursor follows the
  // opacity, a brush at 0.5 and a pen at 1.
  const struct {
    const char* text;
    SlideMode::Value mode;
    const char* cursor;
    int kind;
  } cases[] = {
      {R"({"graph":"freehand","stroke-width":2,"stroke-opacity":0.5})", SlideMode::Freehand, "/rc/defs/brush", 0},
      {R"({"graph":"freehand","stroke-width":2,"stroke-opacity":1})", SlideMode::Freehand, "/rc/defs/pen", 0},
      {R"({"graph":"freehand-stylus","stroke-width":2})", SlideMode::FreehandStylus, "/rc/defs/pen", 0},
      {R"({"graph":"rectangle","stroke":"#000"})", SlideMode::Rectangle, "/rc/defs/shape", 0},
      {R"({"graph":"text","font-size":20})", SlideMode::Text, "/rc/defs/text", 0},
      {R"({"graph":"laser"})", SlideMode::Text, "/rc/defs/laser", 4},
  };
  for (const auto& c : cases) {
    viewer_->drawing(c.text);
    EXPECT_EQ(slide()->mode(), c.mode) << c.text;
    EXPECT_EQ(cursorShape(), c.cursor) << c.text;
    EXPECT_EQ(viewer_->toolKind(), c.kind) << c.text;
  }
  EXPECT_EQ(slide()->modeAttrs().count("graph"), 0u) << "the graph name is not a tool attribute";
  viewer_->erasing();
  EXPECT_EQ(slide()->mode(), SlideMode::Erasing);
  EXPECT_EQ(viewer_->toolKind(), Viewer::kErasing);
  viewer_->selecting();
  EXPECT_EQ(slide()->mode(), SlideMode::Select);
  viewer_->panning();
  EXPECT_EQ(slide()->mode(), SlideMode::Select) << "panning leaves the mode";
  EXPECT_EQ(cursorShape(), "/rc/defs/panning");
  EXPECT_EQ(viewer_->toolKind(), Viewer::kPanning);
  // Six switches from the table, then erasing, selecting and panning.
  EXPECT_EQ(calls.active, 9);
  viewer_->deactivating();
  EXPECT_EQ(slide()->mode(), SlideMode::Idle);
  EXPECT_EQ(viewer_->toolKind(), Viewer::kInactive);
  EXPECT_EQ(calls.inactive, 1);
  // The callbacks hold a pointer to calls on this test's stack, so they are removed before it goes
  // out of scope. The checks above use EXPECT rather than ASSERT, so a failed one cannot skip this
  // line.
  Singleton<rodezi::WindowEventIO>::replace(nullptr);
}

}  // namespace
