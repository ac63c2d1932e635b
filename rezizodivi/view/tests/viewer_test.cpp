// The viewer on the native-view window stand-in: its set-up and view matrix, a paint frame,
// input routing to the page and the gesture, and the dispatch of received operations.
#include "platform/rtcbase/virtual_clock.h"
#include "rezizodivi/model/slide_layer.h"
#include "rezizodivi/view/background_layer.h"
#include "rezizodivi/view/tests/viewer_fixture.h"

namespace {

using namespace viewertest;

// ---- resources, set-up, view matrix, paint

TEST_F(ViewerTest, TheResourcePageIsReadBesideTheProgramOrFromTheSetFolder) {
  // The environment belongs to the whole process, so the variable is cleared here and again at the
  // end; a value left behind would still be set for tests that run later.
  unsetenv("REZIZODIVI_RESOURCE_DIR");
  const std::string beside = loadFromResource();
  EXPECT_EQ(beside, resourceText()) << "copied beside the test program";
  EXPECT_TRUE(logged("<loadFromResource> resource lenght: " + std::to_string(beside.size())));
  setenv("REZIZODIVI_RESOURCE_DIR", VELACORD_RESOURCE_DIR, 1);
  EXPECT_EQ(loadFromResource(), beside);
  setenv("REZIZODIVI_RESOURCE_DIR", "/nonexistent", 1);
  const std::string none = loadFromResource();
  EXPECT_TRUE(none.empty());
  EXPECT_TRUE(logged("<loadFromResource> resource lenght: 0"));
  Viewer viewer(&events_, signal_, [] {});
  // The failed load hands over an empty text of length 0, and initialize() reports it with -1
  // instead of building layers.
  EXPECT_EQ(viewer.initialize(none.data(), none.size()), -1) << "no resource page, no layers";
  EXPECT_EQ(viewer.backgroundLayer(), nullptr);
  unsetenv("REZIZODIVI_RESOURCE_DIR");
}

// Each step lacks exactly one thing: first a window without a page, then a page without a window,
// then both with a size of 0x0. The detach has to come before page(), or the page would arrive
// with a window present and the second wait would not be reached.
TEST_F(ViewerTest, SetupWaitsForThePageTheWindowAndASize) {
  attach();
  EXPECT_TRUE(logged("<Viewer>: waiting slide content!"));
  viewer_->detachWindow();
  page();
  EXPECT_TRUE(logged("<Viewer>: waiting window context!"));
  resize(0, 0);
  attach();
  EXPECT_TRUE(logged("<Viewer>: waiting window resize! current window dimension 0x0"));
  EXPECT_TRUE(signal_->windows.empty()) << "nothing is published while waiting";
  EXPECT_FALSE(logged("<Viewer>: prepare canvas"));
}

// The odd size 801x601 is published as 800x600, each side rounded down to an even number, while
// the log line keeps the real window size.
TEST_F(ViewerTest, TheMasterPublishesAnEvenWindowAndThePageItShows) {
  resize(801, 601);
  page();
  attach();
  ASSERT_EQ(signal_->windows.size(), 1u);
  EXPECT_EQ(signal_->windows[0], SkRect::MakeLTRB(0, 0, 800, 600));
  EXPECT_EQ(signal_->pages[0], "/1");
  EXPECT_TRUE(logged("<Viewer>: prepare canvas, now window dimension 801x601, slide name /1"));
  EXPECT_EQ(events_.log, (std::vector<std::string>{"changed /1"}));
}

TEST_F(ViewerTest, TheMastersPresetCanvasIsFittedIntoTheWindow) {
  resize(800, 600);
  // The two ratios are 800 / 400 = 2 and 600 / 200 = 3, and the smaller one is used, since 3 would
  // make the canvas 1200 wide. The canvas corner (400, 200) then lands on (800, 500), which leaves
  // 100 free above and below.
  viewer_->setCanvasRect(SkRect::MakeWH(400, 200));
  page();
  attach();
  // Scale 2 fits the width; the height is centred: (600 - 400) / 2.
  EXPECT_EQ(viewer_->computeMatrix(false), SkMatrix::Translate(0, 100) * SkMatrix::Scale(2, 2));
  EXPECT_TRUE(
      logged("<Viewer>: preset canvas dimension, now app default matrix(2 0 0 2 0 100), map canvas "
             "WH(400x200) to window WH(800x600)"));
}

TEST_F(ViewerTest, AParticipantMapsTheMastersWindowThenItsCameraThenTheGesture) {
  // The role is changed before the page and window arrive, because the set-up they complete is the
  // point where a master publishes.
  Singleton<RezizodiviRoom>::instance()->masterId = "boss";
  page();
  attach();
  EXPECT_TRUE(signal_->windows.empty()) << "participants publish nothing";
  viewer_->setPackageCamera(SkMatrix::Translate(5, 7));
  // No package yet: an empty source rectangle gives S = identity.
  EXPECT_EQ(viewer_->computeMatrix(false), SkMatrix::Translate(5, 7));
  // The window is 200x100, so both ratios against 100x50 are 2 and no centring offset appears in
  // the expected matrix.
  viewer_->setPackageWindow(SkRect::MakeWH(100, 50));
  EXPECT_EQ(viewer_->computeMatrix(false), SkMatrix::Scale(2, 2) * SkMatrix::Translate(5, 7));
  // The product is read from right to left: the page origin goes to (5, 7) by the camera, to (10,
  // 14) by the scale and to (11, 14) by the gesture. The gesture therefore moves in window units
  // and is not doubled by the scale.
  viewer_->setAppViewportMatrix(SkMatrix::Translate(1, 0));
  EXPECT_EQ(viewer_->computeMatrix(false),
            SkMatrix::Translate(1, 0) * SkMatrix::Scale(2, 2) * SkMatrix::Translate(5, 7));
}

TEST_F(ViewerTest, AFrameWithoutAPageOnlyClears) {
  attach();
  auto surface = paint();
  EXPECT_TRUE(logged("<Viewer>: onPaint: empty slide, waiting full volume svg dom..."));
  EXPECT_EQ(pixel(surface, 100, 50), 0xFFEDEFF2) << "the background's colour";
}

TEST_F(ViewerTest, ASmallerViewportIsClearedAroundAndEqualFramesLogOnce) {
  Singleton<RezizodiviRoom>::instance()->masterId = "boss";
  page();
  attach();
  // The whole window: nothing cleared, the background drawn everywhere.
  auto whole = paint();
  EXPECT_EQ(pixel(whole, 1, 1), 0xFFEDEFF2);
  EXPECT_EQ(viewer_->lastViewport(), SkRect::MakeWH(200, 100));

  // The viewport is this canvas mapped by the default matrix: 100x50 moved by (10, 10) gives 10,10
  // to 110,60. The points (5, 5) and (150, 80) probe the cleared area on opposite sides of it.
  viewer_->setMasterCanvasRect(SkRect::MakeWH(100, 50));
  viewer_->setAppDefaultMatrix(SkMatrix::Translate(10, 10));
  auto part = paint();
  EXPECT_EQ(viewer_->lastViewport(), SkRect::MakeLTRB(10, 10, 110, 60));
  EXPECT_EQ(pixel(part, 5, 5), 0xFF000000) << "outside: black";
  EXPECT_EQ(pixel(part, 150, 80), 0xFF000000);
  EXPECT_EQ(pixel(part, 50, 30), 0xFFEDEFF2) << "inside: the background";

  // Two lines are expected so far, one for the whole window and one for the smaller viewport. The
  // extra paint has the same view as the last one and must leave the count at 2.
  const int before = countLines("<Viewer>: window:");
  paint();
  EXPECT_EQ(countLines("<Viewer>: window:"), before) << "an unchanged view is not logged again";
  EXPECT_EQ(before, 2);
  EXPECT_TRUE(
      logged("<Viewer>: window:200x100 DPI:1.000000, viewport: "
             "10.000000,10.000000->100.000000x50.000000"));
}

TEST_F(ViewerTest, AnAnnotationClearsAroundItsCanvasToTransparent) {
  Singleton<RezizodiviRoom>::instance()->annotate = true;
  // The viewer is made anew after the flag is set, so that it is an annotating one from its
  // construction on.
  makeViewer();
  viewer_->setCanvasRect(SkRect::MakeWH(100, 100));
  page();
  attach();
  paint();
  // The 100x100 canvas fits the 200x100 window at scale 1 and is centred across: (200 - 100) / 2 =
  // 50 gives 50 to 150.
  EXPECT_EQ(viewer_->lastViewport(), SkRect::MakeLTRB(50, 0, 150, 100));
  drawRectangle(70, 20, 130, 80);
  auto surface = frame();
  EXPECT_EQ(SkColorGetA(pixel(surface, 10, 50)), 0u) << "outside: transparent";
  EXPECT_EQ(SkColorGetA(pixel(surface, 52, 50)), 0u) << "inside, the background is transparent";
  EXPECT_EQ(pixel(surface, 100, 50), 0xFF00FF00)
      << "the rectangle, drawn through the preset canvas";
}

TEST_F(ViewerTest, AnimationAsksForARepaintOnlyAfterAChange) {
  page();
  attach();
  // The frames use up the changes left by the set-up. The counter is cleared after them, so it
  // counts just the requests made from then on.
  frame();
  frame();
  repaints_ = 0;
  viewer_->onAnimate();
  EXPECT_EQ(repaints_, 0) << "nothing changed";
  drawRectangle(20, 20, 60, 60);
  viewer_->onAnimate();
  // The counter is not cleared after the drawing, so requests made by the drag itself count as
  // well; hence a lower bound and not an exact number.
  EXPECT_GE(repaints_, 1);
}

// ---- input

TEST_F(ViewerTest, AMouseRectangleLandsOnThePageAndIsPainted) {
  page();
  attach();
  paint();
  drawRectangle(20, 20, 60, 60);
  const auto rects = elementsOf(slide(), SkSVGTag::kRect);
  ASSERT_EQ(rects.size(), 1u);
  viewer_->onAnimate();
  auto surface = paint();
  EXPECT_EQ(pixel(surface, 40, 40), 0xFF00FF00) << "the fill";
  EXPECT_EQ(pixel(surface, 100, 80), 0xFFEDEFF2);
}

TEST_F(ViewerTest, PressesOutsideTheViewportAreRefusedInWindowUnits) {
  // Scale factor 2: the viewport is 400 x 200 pixels, the window 200 x 100 units.
  view_.window->screen = std::make_shared<metal::NSScreen>(2.0);
  Singleton<RezizodiviRoom>::instance()->masterId = "boss";
  page();
  attach();
  viewer_->setMasterCanvasRect(SkRect::MakeWH(100, 50));
  viewer_->setAppDefaultMatrix(SkMatrix::Translate(10, 10));
  // The surface is given in pixels: 200 x 100 units at scale factor 2 make 400 x 200.
  paint(400, 200);
  ASSERT_EQ(viewer_->lastViewport(), SkRect::MakeLTRB(10, 10, 110, 60)) << "in pixels";
  ASSERT_TRUE(slide()->setSlideMode("rectangle", {{"stroke-width", 2}, {"fill", "#00FF00"}}));
  viewer_->setToolKind(Viewer::kDrawing);
  // (60, 20) is inside in pixels but outside in window units (5, 5 -> 55, 30).
  viewer_->onMouseButton(button(60, 20, 1), rodezi::kNone);
  EXPECT_FALSE(slide()->pointerDown());
  // The message gives the position in window units and the viewport in pixels. That is why 60 is
  // called outside a range of 10 to 110: in units the range ends at 110 / 2 = 55.
  EXPECT_TRUE(
      logged("<Viewer>: onMouseButton: pos(60,20) is outside the viewport LTRB(10,10->110,60)"));
  viewer_->onMouseButton(button(50, 20, 1), rodezi::kNone);
  EXPECT_TRUE(slide()->pointerDown());
  viewer_->onMouseButton(button(50, 20, 0), rodezi::kNone);
}

TEST_F(ViewerTest, PressesBeforeTheFirstFrameAfterASetUpAreTaken) {
  page();
  attach();
  // No frame yet: the press is tested against the view the coming frame paints.
  drawRectangle(20, 20, 60, 60);
  EXPECT_EQ(elementsOf(slide(), SkSVGTag::kRect).size(), 1u);
  paint();
  // A resize sets up anew; the grown part of the window takes presses before it is painted.
  resize(300, 150);
  viewer_->window()->onResize(300, 150);
  drawRectangle(220, 110, 280, 140);
  EXPECT_EQ(elementsOf(slide(), SkSVGTag::kRect).size(), 2u);
  EXPECT_FALSE(logged("is outside the viewport"));
}

TEST_F(ViewerTest, BeforeTheFirstFrameAParticipantStillRefusesPressesOutsideTheMastersCanvas) {
  view_.window->screen = std::make_shared<metal::NSScreen>(2.0);
  Singleton<RezizodiviRoom>::instance()->masterId = "boss";
  page();
  attach();
  viewer_->setMasterCanvasRect(SkRect::MakeWH(100, 50));
  viewer_->setAppDefaultMatrix(SkMatrix::Translate(10, 10));
  // This guards the point of the test: with a painted viewport on record, the presses below could
  // be judged by that one and not by the view of the coming frame.
  ASSERT_TRUE(viewer_->lastViewport().isEmpty()) << "nothing painted since the set-up";
  ASSERT_TRUE(slide()->setSlideMode("rectangle", {{"stroke-width", 2}, {"fill", "#00FF00"}}));
  viewer_->setToolKind(Viewer::kDrawing);
  // The coming frame's viewport is (10, 10 -> 110, 60) pixels: (5, 5 -> 55, 30) window units.
  viewer_->onMouseButton(button(60, 20, 1), rodezi::kNone);
  EXPECT_FALSE(slide()->pointerDown());
  viewer_->onMouseButton(button(50, 20, 1), rodezi::kNone);
  EXPECT_TRUE(slide()->pointerDown());
  viewer_->onMouseButton(button(50, 20, 0), rodezi::kNone);
}

// The phase says who owns the pan: 0 nobody, 1 a finger, 2 the mouse. Until the owner lets go,
// events of the other kind return false and must not move the camera.
TEST_F(ViewerTest, APanOfOneKindRefusesTheOther) {
  page();
  attach();
  viewer_->setToolKind(Viewer::kPanning);
  EXPECT_TRUE(viewer_->onTouch(finger(0, 7, 0.5f, 0.5f)));
  EXPECT_EQ(viewer_->gesturePhase(), 1);
  EXPECT_FALSE(viewer_->onMouseButton(button(10, 10, 1), rodezi::kNone));
  EXPECT_FALSE(viewer_->onMouseMotion({20, 20}, rodezi::kNone));
  // Touch positions are fractions of the window, so a move from 0.5 to 0.6 across 200 units pans
  // by 20.
  EXPECT_TRUE(viewer_->onTouch(finger(2, 7, 0.6f, 0.5f)));
  EXPECT_EQ(slide()->getLocalCamera(), SkMatrix::Translate(20, 0))
      << "the camera follows the finger";
  // Panning by hand has also stopped the viewer from following the master's view.
  EXPECT_FALSE(viewer_->followMaster());
  EXPECT_TRUE(viewer_->onTouch(finger(1, 7, 0.6f, 0.5f)));
  EXPECT_EQ(viewer_->gesturePhase(), 0);

  // The right button pans like the left one.
  EXPECT_TRUE(viewer_->onMouseButton(button(10, 10, 1, 3), rodezi::kNone));
  EXPECT_EQ(viewer_->gesturePhase(), 2);
  EXPECT_FALSE(viewer_->onTouch(finger(0, 8, 0.1f, 0.1f)));
  EXPECT_TRUE(viewer_->onMouseMotion({30, 10}, rodezi::kNone));
  // A new pan continues from the camera the last one left: 20 from the finger plus 30 - 10 = 20
  // from the mouse make 40.
  EXPECT_EQ(slide()->getLocalCamera(), SkMatrix::Translate(40, 0));
  EXPECT_TRUE(viewer_->onMouseButton(button(30, 10, 0, 3), rodezi::kNone));
  EXPECT_EQ(viewer_->gesturePhase(), 0);
}

TEST_F(ViewerTest, TheWheelZoomsOnlyWhilePanning) {
  page();
  attach();
  viewer_->setToolKind(Viewer::kSelecting);
  // The same wheel step is sent under both tools, so the tool kind alone decides whether the
  // camera changes.
  EXPECT_FALSE(viewer_->onMouseWheel({100, 50, 0, 1}, rodezi::kNone));
  EXPECT_TRUE(slide()->getLocalCamera().isIdentity());
  viewer_->setToolKind(Viewer::kPanning);
  EXPECT_TRUE(viewer_->onMouseWheel({100, 50, 0, 1}, rodezi::kNone));
  EXPECT_GT(slide()->getLocalCamera().getScaleX(), 1.0f);
  EXPECT_EQ(slide()->getLocalCamera().mapXY(100, 50), SkPoint::Make(100, 50))
      << "about the pointer";
}

// ---- frames during a pan or zoom

// The number of pixels in which two frames differ.
int differingPixels(const sk_sp<SkSurface>& a, const sk_sp<SkSurface>& b) {
  SkPixmap pa, pb;
  EXPECT_TRUE(a->peekPixels(&pa));
  EXPECT_TRUE(b->peekPixels(&pb));
  EXPECT_EQ(pa.width(), pb.width());
  EXPECT_EQ(pa.height(), pb.height());
  int n = 0;
  for (int y = 0; y < pa.height(); ++y)
    for (int x = 0; x < pa.width(); ++x) n += pa.getColor(x, y) != pb.getColor(x, y);
  return n;
}

// A frame rendered from nothing under the current view: the set-up drops every layer's image.
sk_sp<SkSurface> fullRedraw(Viewer& viewer) {
  // The set-up acts on the viewer itself, so the frame to compare with must be taken before this
  // function is called.
  viewer.setup();
  auto surface = SkSurface::MakeRasterN32Premul(200, 100);
  // Red occurs nowhere in the pages compared here, so a pixel the viewer leaves unpainted shows up
  // as a difference.
  surface->getCanvas()->clear(0xFFFF0000);
  viewer.onPaint(surface.get());
  return surface;
}

// Every frame of a drag renders the page under the new view: an element that lay outside the
// window when the drag began shows as soon as the drag brings it in.
TEST_F(ViewerTest, EveryFrameOfAPanRendersThePageUnderItsView) {
  // Time stands still: the release starts no fling, so the end of the drag is where it stays.
  rtc::VirtualClock clock;
  // Both rows travel the same distance, 180 - 100 = 80 for the mouse and (0.9 - 0.5) * 200 = 80
  // for the finger, so one set of pixel checks serves both.
  const struct {
    const char* name;
    std::function<void(Viewer&)> press, drag, release;
  } gestures[] = {
      {"mouse", [](Viewer& v) { v.onMouseButton(button(100, 50, 1), rodezi::kNone); },
       [](Viewer& v) {
         v.onMouseMotion({180, 50}, rodezi::kNone);
       },
       [](Viewer& v) { v.onMouseButton(button(180, 50, 0), rodezi::kNone); }},
      // Fractions of the 200 x 100 window: a drag of (+80, 0).
      {"touch", [](Viewer& v) { v.onTouch(finger(0, 7, 0.5f, 0.5f)); },
       [](Viewer& v) { v.onTouch(finger(2, 7, 0.9f, 0.5f)); },
       [](Viewer& v) { v.onTouch(finger(1, 7, 0.9f, 0.5f)); }},
  };
  for (const auto& g : gestures) {
    SCOPED_TRACE(g.name);
    // Each row starts with a new viewer and an unmoved camera. From the second row on, the old
    // viewer still has the window and is detached before it is replaced.
    if (viewer_->window()) viewer_->detachWindow();
    makeViewer();
    page();
    attach();
    paint();
    drawRectangle(20, 20, 60, 60);
    // The peer's rectangle spans -60 to -20 and is wholly left of the window. Panned by 80 it
    // covers 20 to 60, where our own rectangle stood before, and ours moves on to 100 to 140.
    // Pixel (40, 40) therefore turns from green to blue, which an image merely shifted from the
    // earlier frame could not supply.
    receive(canvas_comm::SVG_OP_DRAW_FULL, "/1/9_1@u9@Al",
            R"(<rect id="/1/9_1@u9@Al" x="-60" y="20" width="40" height="40" fill="#0000FF"/>)");
    // The idle step comes before the frame so that the received element is on the page when the
    // drag begins.
    viewer_->onIdle();
    auto before = frame();
    EXPECT_EQ(pixel(before, 40, 40), 0xFF00FF00);
    viewer_->setToolKind(Viewer::kPanning);
    g.press(*viewer_);
    g.drag(*viewer_);
    auto moving = frame();
    EXPECT_NE(viewer_->gesturePhase(), 0) << "still dragging";
    EXPECT_EQ(pixel(moving, 120, 40), 0xFF00FF00) << "ours, panned by 80";
    EXPECT_EQ(pixel(moving, 40, 40), 0xFF0000FF)
        << "the peer's, brought in from outside the window";
    g.release(*viewer_);
    EXPECT_EQ(viewer_->gesturePhase(), 0);
    auto ended = frame();
    // The release happens at the last drag position with the clock standing still, so the view is
    // the same and each pixel must match.
    EXPECT_EQ(differingPixels(moving, ended), 0) << "the end of the drag renders nothing new";
    EXPECT_EQ(differingPixels(ended, fullRedraw(*viewer_)), 0);
  }
}

// Each wheel step is a new view, and its frame is the page rendered under it, exactly as a frame
// rendered from nothing.
TEST_F(ViewerTest, EveryFrameOfAWheelZoomRendersThePageUnderItsView) {
  page();
  attach();
  paint();
  drawRectangle(20, 20, 60, 60);
  frame();
  viewer_->setToolKind(Viewer::kPanning);
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(viewer_->onMouseWheel({100, 50, 0, 1}, rodezi::kNone));
    auto zooming = frame();
    const SkMatrix camera = slide()->getLocalCamera();
    ASSERT_GT(camera.getScaleX(), 1.0f);
    // The probes are mapped by the camera so that they follow the zoom: (40, 40) is the middle of
    // the rectangle, and (15, 40) lies 5 units left of its edge at 20.
    const SkPoint centre = camera.mapXY(40, 40), outside = camera.mapXY(15, 40);
    EXPECT_EQ(pixel(zooming, int(centre.fX), int(centre.fY)), 0xFF00FF00) << "step " << i;
    EXPECT_EQ(pixel(zooming, int(outside.fX), int(outside.fY)), 0xFFEDEFF2) << "step " << i;
    // The redraw sets the viewer up anew, and the next wheel step goes on from there with the
    // camera kept.
    EXPECT_EQ(differingPixels(zooming, fullRedraw(*viewer_)), 0) << "step " << i;
  }
}

TEST_F(ViewerTest, ThePageChangingDuringAPanIsRenderedAtOnce) {
  rtc::VirtualClock clock;
  page();
  attach();
  paint();
  drawRectangle(20, 20, 60, 60);
  frame();
  viewer_->setToolKind(Viewer::kPanning);
  viewer_->onMouseButton(button(100, 50, 1), rodezi::kNone);
  viewer_->onMouseMotion({110, 50}, rodezi::kNone);
  // This frame, panned by 10, leaves the layers with an image made during the drag, which is what
  // the element received next could be hidden by.
  frame();
  // A change of the page (here a peer's element) shows at once, not the image kept from before.
  receive(canvas_comm::SVG_OP_DRAW_FULL, "/1/9_1@u9@Al",
          R"(<rect id="/1/9_1@u9@Al" x="120" y="20" width="40" height="40" fill="#0000FF"/>)");
  viewer_->onIdle();
  // The pan is now 120 - 100 = 20. The peer's rectangle moves from 120..160 to 140..180, with 160
  // in its middle, and ours from 20..60 to 40..80, with 60 in its middle.
  viewer_->onMouseMotion({120, 50}, rodezi::kNone);
  auto changed = frame();
  EXPECT_EQ(pixel(changed, 160, 40), 0xFF0000FF) << "the peer's rectangle, panned by 20";
  EXPECT_EQ(pixel(changed, 60, 40), 0xFF00FF00) << "ours, panned by 20";
  // At a pan of 30 the peer's rectangle covers 150 to 190, so the probe moves on to 170.
  viewer_->onMouseMotion({130, 50}, rodezi::kNone);
  auto moved = frame();
  EXPECT_EQ(pixel(moved, 170, 40), 0xFF0000FF);
  viewer_->onMouseButton(button(130, 50, 0), rodezi::kNone);
}

TEST_F(ViewerTest, ARightClickSelectsButADoubleOneDoesNot) {
  page();
  attach();
  paint();
  drawRectangle(20, 20, 60, 60);
  frame();
  ASSERT_TRUE(slide()->setSlideMode("select", Json::object()));
  viewer_->setToolKind(Viewer::kSelecting);
  viewer_->onMouseButton(button(40, 40, 1, 3), rodezi::kNone);
  // The last argument is the click count. A release counted as 2 selects nothing, while the
  // release counted as 1 below selects without another press, so the selection hangs on a
  // single-click release.
  viewer_->onMouseButton(button(40, 40, 0, 3, 2), rodezi::kNone);
  EXPECT_TRUE(slide()->selectedElements().empty()) << "a press and a double release do nothing";
  viewer_->onMouseButton(button(40, 40, 0, 3, 1), rodezi::kNone);
  EXPECT_EQ(slide()->selectedElements().size(), 1u);
}

TEST_F(ViewerTest, ASecondFingerScalesThePressedElementAndTheLiftEndsIt) {
  page();
  attach();
  paint();
  drawRectangle(20, 20, 60, 60);
  frame();
  const auto rect = elementsOf(slide(), SkSVGTag::kRect).at(0);
  ASSERT_TRUE(slide()->setSlideMode("select", Json::object()));
  viewer_->setToolKind(Viewer::kSelecting);
  viewer_->onTouch(finger(0, 1, 0.2f, 0.4f));  // (40, 40)
  viewer_->onTouch(finger(0, 2, 0.3f, 0.4f));  // (60, 40)
  EXPECT_TRUE(logged("<Viewer> ElementScaleGesture begin. fingerId 1 and 2"));
  // The second finger is now at 0.4 * 200 = 80. Its distance to the first one at 40 grows from 20
  // to 40, and 40 / 20 is the scale of 2 that the log and the element's transform must show.
  viewer_->onTouch(finger(2, 2, 0.4f, 0.4f));  // twice as far apart
  // Lifting the first finger, the one that pressed the element, ends the gesture although the
  // second is still down.
  viewer_->onTouch(finger(1, 1, 0.2f, 0.4f));
  EXPECT_TRUE(logged("<Viewer> ElementScaleGesture end. scale 2.000000"));
  EXPECT_FALSE(slide()->pointerDown());
  auto* transformable = static_cast<SkSVGTransformableNode*>(rect.get());
  EXPECT_NEAR(transformable->getTransform().getScaleX(), 2.0f, 1e-4);
  const int lines = countLines("ElementScaleGesture");
  viewer_->onTouch(finger(1, 2, 0.4f, 0.4f));
  EXPECT_EQ(countLines("ElementScaleGesture"), lines) << "the other finger's lift finds no pointer";
}

// ---- pages and received operations

TEST_F(ViewerTest, PageNumbersAreSortedAsNumbers) {
  EXPECT_EQ(viewer_->getAllSlideName(), R"({"pages":[]})");
  // The names are attached out of order, and sorting them as text would put "/10" before "/2".
  for (const char* name : {"/10", "/2", "/1"}) {
    const std::string text = rodezi::ConfigBuilder().content_template();
    viewer_->attachSlide(name, text.data(), text.size());
  }
  EXPECT_EQ(viewer_->getAllSlideName(), R"({"pages":[1,2,10]})");
  EXPECT_EQ(viewer_->clearContent(), 0);
  EXPECT_EQ(viewer_->getAllSlideName(), R"({"pages":[]})");
}

TEST_F(ViewerTest, ZoomToRectClampsTheFitAndStaysBelowOneFromBelow) {
  SkMatrix out = SkMatrix::Translate(3, 3);
  // The left and right edges are both 5, so the width is 0 and no scale can be worked out.
  EXPECT_FALSE(viewer_->zoomToRect(SkRect::MakeLTRB(5, 5, 5, 9), {1010, 510}, 1, out));
  EXPECT_EQ(out, SkMatrix::Translate(3, 3)) << "an empty rectangle leaves out alone";
  // A scale of 10 would take 1000 of the 1010 and 500 of the 510 available; the result is held at
  // 5.
  ASSERT_TRUE(viewer_->zoomToRect(SkRect::MakeWH(100, 50), {1010, 510}, 2, out));
  EXPECT_EQ(out.getScaleX(), 5) << "the fit of 10 is clamped";
  // The scaled rectangle is 500x250 and is centred: (1010 - 500) / 2 = 255 and (510 - 250) / 2 =
  // 130.
  EXPECT_EQ(out.mapXY(0, 0), SkPoint::Make(255, 130));
  // The third argument is the present scale. Coming from 0.5 the result stops at 1, although the
  // same rectangle gave 5 when starting from 2.
  ASSERT_TRUE(viewer_->zoomToRect(SkRect::MakeWH(100, 50), {1010, 510}, 0.5f, out));
  EXPECT_EQ(out.getScaleX(), 1);
  // The present scale of 5 already equals the clamped fit, so there is nothing to change and the
  // call returns false.
  EXPECT_FALSE(viewer_->zoomToRect(SkRect::MakeWH(100, 50), {1010, 510}, 5, out))
      << "already fitted";
}

TEST_F(ViewerTest, ReceivedOperationsGoToTheBackgroundThePageOrTheCursors) {
  page();
  Singleton<RezizodiviRoom>::instance()->userId = "u2";  // the elements below are someone else's
  const char* kRect =
      R"(<rect id="/1/9_1@u9@Al" version="3" x="1" y="1" width="5" height="5" fill="#000"/>)";
  receive(canvas_comm::SVG_OP_DRAW_FULL, "/1/9_1@u9@Al", kRect);
  receive(canvas_comm::SVG_OP_DRAW_FULL, "/1/9_2@u9@Al",
          R"(<rect id="/1/9_2@u9@Al" x="1" y="1" width="5" height="5" fill="#000"/>)");
  viewer_->onIdle();
  ASSERT_EQ(elementsOf(slide(), SkSVGTag::kRect).size(), 2u);

  // The version sent with the delete counts, not the 3 on the element: 7 is recorded as 8. The
  // next delete carries no version and is recorded as -1.
  receive(canvas_comm::SVG_OP_MANIPULATE_DELETE, "/1/9_1@u9@Al", R"(<rect version="7"/>)");
  receive(canvas_comm::SVG_OP_MANIPULATE_DELETE, "/1/9_2@u9@Al", R"(<rect/>)");
  // These three ids are not elements of page "/1"; the checks at the end make sure that the first
  // two do not reach it as deletes.
  receive(canvas_comm::SVG_OP_MANIPULATE_DELETE, "x/bg/1");
  receive(canvas_comm::SVG_OP_MANIPULATE_DELETE, "/cursor/u9");
  receive(canvas_comm::SVG_OP_MANIPULATE_DELETE, "/bg/box");
  receive(canvas_comm::SVG_OP_MANIPULATE_SELECT, "/1/9_1@u9@Al");
  receive(canvas_comm::SVG_OP_REQ, "/cursor/u9");
  receive(canvas_comm::SVG_OP_MANIPULATE_DELETE, "/1/9_3@u9@Al", "<not xml");
  viewer_->onIdle();
  EXPECT_TRUE(elementsOf(slide(), SkSVGTag::kRect).empty());
  // at() throws when the id is absent, so a removal that was not recorded fails here too.
  EXPECT_EQ(slide()->removedVersions().at("/1/9_1@u9@Al"), 8);
  EXPECT_EQ(slide()->removedVersions().at("/1/9_2@u9@Al"), -1);
  EXPECT_EQ(slide()->removedVersions().count("/cursor/u9"), 0u);
  EXPECT_TRUE(logged("<Viewer>: unhandled operation 4. maybe there is incompatibility problem!"));
  EXPECT_TRUE(logged("<Viewer>: getVersion: but parse xml failed. <not xml"));
  EXPECT_TRUE(logged("<Slide>: remote delete element /1/9_3@u9@Al, but not exist."))
      << "a delete whose content does not parse still goes to the page";
  EXPECT_FALSE(logged("remote delete element x/bg/1")) << "no page matches";
  EXPECT_FALSE(logged("remote delete element /cursor/u9"));
}

TEST_F(ViewerTest, ReceivedPagesAreAttachedOrMergedAndBrokenTextIsRefused) {
  EXPECT_EQ(viewer_->receiveContent("<svg", UpdateMode::Full), -1);
  EXPECT_TRUE(logged("<Viewer>: receiveContent: but parse xml failed. <svg"));
  const char* kPage =
      R"(<svg id="/4" zorder="4"><rect id="/4/a@u9@Al" width="5" height="5" fill="#000"/></svg>)";
  // A substitution for a page that is not there is accepted with 0 but creates nothing, as
  // validateSlide() confirms. The same text sent as a full update then attaches the page, and sent
  // once more it updates the existing one.
  EXPECT_EQ(viewer_->receiveContent(kPage, UpdateMode::Substitution), 0);
  EXPECT_TRUE(logged("<Viewer>: receiveContent: update slide camera: /4. But the slide is empty!"));
  EXPECT_FALSE(viewer_->validateSlide("/4"));
  EXPECT_EQ(viewer_->receiveContent(kPage, UpdateMode::Full), 0);
  EXPECT_TRUE(logged("<Viewer>: receiveContent: attach slide SVG DOM : /4"));
  ASSERT_TRUE(viewer_->validateSlide("/4"));
  EXPECT_EQ(viewer_->receiveContent(kPage, UpdateMode::Full), 0);
  EXPECT_TRUE(logged("<Viewer>: receiveContent: update slide SVG DOM: /4"));
  // The id "/bg" sends the text to the background layer and not to a page. The colour has no alpha
  // of its own and comes out opaque, hence the leading FF.
  EXPECT_EQ(viewer_->receiveContent(R"(<svg id="/bg" style="background-color:#102030"></svg>)",
                                    UpdateMode::Full),
            0);
  EXPECT_EQ(viewer_->backgroundLayer()->backgroundColor(), 0xFF102030);
}

TEST_F(ViewerTest, PageEventsReachTheSession) {
  page();
  viewer_->onSlideState("/1", "{}");
  viewer_->onEditState(true);
  viewer_->onGraphReconized("[1]");
  // The first entry comes from page(), which selects "/1"; the other three follow in the order of
  // the calls above.
  EXPECT_EQ(events_.log,
            (std::vector<std::string>{"changed /1", "state /1 {}", "editing", "graph [1]"}));
  EXPECT_FALSE(viewer_->selectSlide("/1")) << "already current";
  viewer_->toggleGraphRecognizer(true, 300);
  // No expectation follows: switching the recognizer on before a window is attached just has to
  // get through the set-up.
  attach();
}

}  // namespace
