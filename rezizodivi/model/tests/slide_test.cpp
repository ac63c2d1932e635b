// The page object: state, camera, selection, clipboard, ordering, clearing, history and
// received operations.
#include <regex>

#include "rezizodivi/model/tests/slide_fixture.h"
#include "rezizodivi/svg/sk_svg_paragraph.h"
#include "rezizodivi/svg/sk_svg_shape.h"
#include "rezizodivi/sync/image_transceiver.h"

namespace slidetest {
namespace {

std::string id(const sk_sp<SkSVGNode>& e) { return e->getId().c_str(); }

// The nodes live inside the caller's SkDOM, so it must outlive every use of its root node; the
// returned pointer is the same object.
SkDOM* parse(SkDOM& dom, const std::string& xml) {
  dom.build(xml.data(), xml.size());
  return &dom;
}

// Tests of the page through its public calls, checked against the recording doubles for signals,
// events, prompts, selector and cursor. The three rectangles give a known stacking and ownership:
// a and b belong to the local user, c to u2.
class SlidePageTest : public SlideTest {
 protected:
  // Two own rectangles side by side and another user's on top of the first.
  void threeRects() {
    a = add("rect", {{"x", 10}, {"y", 10}, {"width", 40}, {"height", 40}, {"fill", "#000"}});
    b = add("rect", {{"x", 100}, {"y", 10}, {"width", 40}, {"height", 40}, {"fill", "#000"}});
    // c covers 20 to 30 on both axes, wholly inside a (10 to 50), and is added last, so it is
    // drawn above a.
    c = add("rect", {{"x", 20}, {"y", 20}, {"width", 10}, {"height", 10}, {"fill", "#000"}}, "u2");
    paint();
  }
  GraphEvent at(SkPoint p) {
    GraphEvent e;
    // All three positions are equal, so the event stands for a pointer at rest with no drag
    // distance.
    e.fDownPos = e.fLastPos = e.fPos = p;
    return e;
  }
  sk_sp<SkSVGNode> a, b, c;
};

TEST_F(SlidePageTest, FreshPageStateAndRenamedLoad) {
  EXPECT_EQ(slide->getSlideState(), R"({"zoom":1.000000,"undo stack size":0,"redo stack size":0})");
  EXPECT_EQ(slide->mode(), SlideMode::Idle);
  const char other[] = "<svg id=\"/7\"><rect id=\"/7/1_1@u1@Me\" width=\"5\" height=\"5\"/></svg>";
  // The length leaves out the terminating zero of the array. The document calls itself /7 but is
  // loaded as /3, so its element ids must be rewritten too.
  ASSERT_TRUE(slide->setSVG("/3", other, sizeof other - 1));
  EXPECT_EQ(slide->name(), "/3");
  EXPECT_TRUE(slide->findElementById("/3/1_1@u1@Me"));
  auto warnings = svgtest::messages('W');
  EXPECT_NE(std::find(warnings.begin(), warnings.end(), "<Slide>: rename DOM from /7 to /3"),
            warnings.end());
  // Every loaded element draws its stroke unscaled.
  EXPECT_TRUE(
      slide->findElementById("/3/1_1@u1@Me")->presentationAttributes().fVectorEffect.isValue());
  // The four bytes are an unclosed tag, which cannot be parsed.
  EXPECT_FALSE(slide->setSVG("/3", "<svg", 4));
  EXPECT_EQ(svgtest::messages('E').back(), "<Slide>: load svg failed!!! do something now!!!");
  EXPECT_TRUE(slide->findElementById("/3/1_1@u1@Me")) << "a failed load keeps the page";
}

TEST_F(SlidePageTest, LoadingUploadsTheImagesThatCarryTheirOwnData) {
  const std::string data = "data:image/png;base64,iVBORw0KGgo=";
  const std::string page =
      "<svg id=\"/5\" xmlns:xlink=\"http://www.w3.org/1999/xlink\"><g id=\"/5/g\">"
      "<image id=\"/5/1_1@u1@Me\" width=\"4\" height=\"4\" xlink:href=\"" +
      data +
      "\"/></g><image id=\"/5/1_2@u1@Me\" width=\"4\" height=\"4\" "
      "xlink:href=\"mqz://res/abc\"/></svg>";
  ASSERT_TRUE(slide->setSVG("/5", page.data(), page.size()));
  auto* transceiver = Singleton<ImageTransceiver>::instance();
  // The nested one too: the walk covers the whole tree.
  EXPECT_EQ(std::string(transceiver->loadFromCache(SkString("/5/1_1@u1@Me")).c_str()), data);
  // The transceiver is a singleton, so the entry would otherwise stay in its cache after this
  // test.
  transceiver->unloadFromCache(SkString("/5/1_1@u1@Me"));
  EXPECT_TRUE(transceiver->loadFromCache(SkString("/5/1_2@u1@Me")).isEmpty())
      << "a server name is not uploaded";
}

TEST_F(SlidePageTest, CameraReportsZoomAndTheMasterPublishesIt) {
  // The camera is already the identity, so neither a zoom report nor a signal follows; the single
  // message counted below comes from the translation alone.
  slide->setCamera(SkMatrix::I());
  EXPECT_TRUE(events.states.empty());
  slide->setCamera(SkMatrix::Translate(5, 6));
  EXPECT_TRUE(events.states.empty()) << "same scale";
  ASSERT_EQ(signal->sent.size(), 1u);
  EXPECT_EQ(signal->sent[0], R"j(sub /0 {"camera":"matrix(1 0 0 1 5 6)"} v0 @1)j");
  SkMatrix zoom = SkMatrix::Scale(2, 2);
  // postTranslate acts after the scale, so the offset is not doubled and the published matrix ends
  // in -10.5 3.
  zoom.postTranslate(-10.5f, 3);
  slide->setCamera(zoom);
  EXPECT_EQ(events.states, (std::vector<std::string>{R"(/0 {"zoom":2.000000})"}));
  EXPECT_EQ(signal->sent.back(), R"j(sub /0 {"camera":"matrix(2 0 0 2 -10.5 3)"} v0 @2)j");
  EXPECT_EQ(slide->getRemoteCamera(), zoom);
  EXPECT_EQ(slide->getLocalCamera(), zoom);
  // From here another user is the master. The local camera may still move, but the remote camera
  // keeps the last published matrix.
  Singleton<RezizodiviRoom>::instance()->masterId = "u9";
  forget();
  slide->setCamera(SkMatrix::I());
  EXPECT_TRUE(signal->sent.empty()) << "a participant never writes the camera";
  EXPECT_EQ(slide->getRemoteCamera(), zoom);
}

// The master writes its camera on the page's root like any local change, so the page is painted
// again; a participant's camera writes nothing and leaves the page as it was.
TEST_F(SlidePageTest, TheMastersCameraMakesThePageStaleAndAParticipantsDoesNot) {
  slide->checkStale();  // a new page has never been painted
  slide->setCamera(SkMatrix::Translate(1, 2));
  ASSERT_FALSE(signal->sent.empty()) << "the master publishes it";
  EXPECT_TRUE(slide->checkStale());
  EXPECT_FALSE(slide->checkStale()) << "reported once";
  Singleton<RezizodiviRoom>::instance()->masterId = "u9";
  slide->setCamera(SkMatrix::Translate(3, 4));
  EXPECT_FALSE(slide->checkStale());
}

// The camera draws nothing: the changes that draw count every other change that makes the page
// stale, the ones that come with a camera change too.
TEST_F(SlidePageTest, TheChangesThatDrawLeaveTheCameraOut) {
  uint64_t last = slide->drawingChanges();
  // Whether the changes that draw grew since the last call.
  auto grew = [&] {
    // Each call moves the baseline to the current count, so a result covers just the changes since
    // the previous call, and a call left out would blur the next answer.
    const uint64_t now = slide->drawingChanges();
    const bool more = now > last;
    last = now;
    return more;
  };
  slide->setCamera(SkMatrix::Translate(1, 2));
  // The page is stale although the drawing count stands still: the two are tracked apart.
  EXPECT_FALSE(slide->upToDate());
  EXPECT_FALSE(grew()) << "the master's camera";
  // The page is already stale from the camera and has not been painted since. The count must grow
  // all the same, so it cannot depend on the page turning from fresh to stale.
  auto r = add("rect", Json{{"width", 5}, {"height", 5}});
  EXPECT_TRUE(grew()) << "an element made after the camera, before a paint";
  slide->setCamera(SkMatrix::Translate(3, 4));
  EXPECT_FALSE(grew());
  slide->localUpdateElement(r, Json{{"fill", "#00ff00"}}, UpdateMode::Substitution);
  EXPECT_TRUE(grew());
  // Taking the stale state clears it but is no drawing change, so the count stays where it was.
  slide->checkStale();
  EXPECT_FALSE(grew());
  slide->addToSelection({r});
  EXPECT_TRUE(grew()) << "the selection is drawn above the page";
  Singleton<RezizodiviRoom>::instance()->masterId = "u9";
  slide->setCamera(SkMatrix::Translate(5, 6));
  EXPECT_FALSE(grew());
}

// The point (25,25) lies in both a and c, so the answer shows which rule decided: ownership,
// stacking or selection.
TEST_F(SlidePageTest, HitTestsPreferSelectionThenTopmostOwnElement) {
  threeRects();
  struct Case {
    SkPoint p;
    bool others;
    sk_sp<SkSVGNode> expected;
  } cases[] = {
      {{25, 25}, false, a},   // the other's rect on top is out of reach
      {{25, 25}, true, c},    // unless allowed
      {{120, 20}, false, b},  //
      {{300, 200}, false, nullptr},
  };
  for (const auto& k : cases) {
    // The permission is a process-wide singleton, so it is set anew for each case.
    Singleton<rodezi::PermissionAttr>::instance()->CanManipulateOthersElement = k.others;
    GraphEvent e = at(k.p);
    EXPECT_EQ(slide->getMouseTarget(&e), k.expected) << k.p.fX << "," << k.p.fY;
  }
  Singleton<rodezi::PermissionAttr>::instance()->CanManipulateOthersElement = true;
  // c is now reachable and lies on top, yet a wins because the selection is searched before the
  // rest of the page.
  slide->addToSelection({a});
  GraphEvent e = at({25, 25});
  EXPECT_EQ(slide->getMouseTarget(&e), a) << "the selection is tested first";
  // The bounding box is half-open: the right edge belongs to the next pixel.
  e = at({50, 30});
  EXPECT_NE(slide->getMouseTarget(&e), c);
  Singleton<rodezi::PermissionAttr>::instance()->CanManipulateOthersElement = false;
  // The rectangle holds all three, but c is left out because others' elements are barred again.
  // The list runs from the topmost down: b, then a.
  auto list = slide->getContainedList(SkRect::MakeLTRB(0, 0, 200, 100));
  EXPECT_EQ(list, (std::vector<sk_sp<SkSVGNode>>{b, a}));
}

TEST_F(SlidePageTest, HoverShowsTheCursorOfTheMode) {
  threeRects();
  mode("erasing");
  GraphEvent empty = at({300, 200}), onA = at({15, 15});
  slide->onMouseHovering(&empty);
  slide->onMouseHovering(&onA);
  mode("select");
  slide->onMouseHovering(&onA);
  mode("line");
  slide->onMouseHovering(&onA);
  // Four hovers give three cursors: plain over empty space, highlighted over a for erasing and for
  // selecting, and none in line mode.
  EXPECT_EQ(cursor->cursors,
            (std::vector<std::string>{"eraser", "eraser-highlight", "select-highlight"}));
}

TEST_F(SlidePageTest, SelectPressesTable) {
  threeRects();
  mode("select");
  // The steps share one page, so each starts from the selection the one before left: a, then b
  // with a, then b alone, then a again, then nothing.
  struct Step {
    SkPoint p;
    int modifiers;
    std::vector<sk_sp<SkSVGNode>> selection;
    SlideMode::Value mode;
  } steps[] = {
      {{15, 15}, 0, {a}, SlideMode::Select},
      {{120, 20}, 1, {b, a}, SlideMode::Select},  // topmost first
      {{15, 15}, 1, {b}, SlideMode::Select},      // shift on a selected one drops it
      {{15, 15}, 0, {a}, SlideMode::Select},
      {{300, 200}, 1, {}, SlideMode::MultiSelect},
  };
  for (const auto& s : steps) {
    GraphEvent e = at(s.p);
    e.fModifiers = s.modifiers;
    slide->onMouseDown(&e);
    EXPECT_EQ(slide->selectedElements(), s.selection) << s.p.fX;
    EXPECT_EQ(slide->mode(), s.mode) << s.p.fX;
    // In select mode the press must also record the element it hit in the event; a press on empty
    // space has none to record.
    if (s.mode == SlideMode::Select) EXPECT_TRUE(e.fTarget) << s.p.fX;
    slide->onMouseUp(&e);
    if (s.mode == SlideMode::MultiSelect) mode("select");
  }
}

TEST_F(SlidePageTest, MovingTheSelectionIsOneBatchAndOneUndoStep) {
  // The line is added before the rectangles and is therefore the lowest, which lets the test tell
  // stacking order from the order of selection.
  auto line = add("line", {{"x1", 200},
                           {"y1", 100},
                           {"x2", 260},
                           {"y2", 100},
                           {"stroke", "#000"},
                           {"stroke-width", 4}});
  threeRects();
  // The selection is passed with the line first, while the messages below start with b, the upper
  // one.
  slide->addToSelection({line, b});
  mode("select");
  forget();
  // The drag runs from (120,20) to (130,25) in two moves, but each element sends one message with
  // the total shift of 10 and 5. A rectangle takes it in its transform, a line in its end points:
  // 200 becomes 210 and 100 becomes 105.
  gesture({{120, 20}, {125, 22}, {130, 25}});
  EXPECT_EQ(signal->sent,
            (std::vector<std::string>{
                "sub " + id(b) + R"j( {"transform":"matrix(1 0 0 1 10 5)"} v1 @1)j",
                "sub " + id(line) + R"( {"x1":210.0,"x2":270.0,"y1":105.0,"y2":105.0} v1 @1)"}))
      << "the topmost is first; both share the batch stamp";
  EXPECT_EQ(slide->undoManager().historySize(), 1u);
  // Own elements show no nickname prompt only when moved alone.
  EXPECT_EQ(prompts->prompts.size(), 2u);
  forget();
  slide->undo();
  auto* l = static_cast<SkSVGLine*>(line.get());
  EXPECT_EQ(l->x1().value(), 200);
  EXPECT_TRUE(static_cast<SkSVGRect*>(b.get())->getTransform().isIdentity());
  ASSERT_EQ(signal->sent.size(), 2u);
  // The last three characters are the batch stamp; the undo sends both elements back under one
  // stamp, as the move did.
  EXPECT_EQ(signal->sent[0].substr(signal->sent[0].size() - 3), " @1");
  EXPECT_EQ(signal->sent[1].substr(signal->sent[1].size() - 3), " @1");
  EXPECT_TRUE(slide->selectedElements().empty()) << "undo deselects what it touches";
}

TEST_F(SlidePageTest, MovingOneOwnElementShowsNoPromptAndKeepsTheFlag) {
  threeRects();
  // The id is given explicitly so that it carries the local user's own modifier, which makes the
  // element count as the user's own for the prompt.
  auto own = add("rect", {{"id", std::string("/0/x@") + slide->idGenerator().modifier()},
                          {"x", 200},
                          {"y", 200},
                          {"width", 20},
                          {"height", 20},
                          {"fill", "#000"}});
  paint();
  slide->addToSelection({own});
  mode("select");
  forget();
  gesture({{205, 205}, {215, 215}});
  EXPECT_TRUE(prompts->prompts.empty());
  // The move must leave the global nickname setting on, or later drawing would show no names
  // either.
  EXPECT_TRUE(Singleton<rodezi::PermissionAttr>::instance()->ShowNickNameWhenIDrawing);
  EXPECT_EQ(selector->calls.back(), "show " + id(own));
  // A release at the press point sends and records nothing.
  forget();
  gesture({{205, 205}});
  EXPECT_TRUE(signal->sent.empty());
  // The one entry is from the earlier move; forget() clears the recorded messages but not the undo
  // history.
  EXPECT_EQ(slide->undoManager().historySize(), 1u);
}

TEST_F(SlidePageTest, RubberBandSelectsWhatItHolds) {
  threeRects();
  mode("select");
  // The selector double answers with this band whatever path the pointer takes. It holds a
  // completely; c lies in it as well but belongs to u2, and b starts at x 100, outside.
  selector->band = SkRect::MakeLTRB(0, 0, 60, 60);
  gesture({{300, 200}, {0, 0}});
  EXPECT_EQ(selector->calls.front().rfind("rubber {\"x\":300.0", 0), 0u);
  // The last thing the rubber band is told is to hide, so it does not stay on screen after the
  // release.
  EXPECT_EQ(selector->rubber.dump(), R"({"display":"none"})");
  EXPECT_EQ(slide->selectedElements(), (std::vector<sk_sp<SkSVGNode>>{a}));
  EXPECT_EQ(slide->mode(), SlideMode::Select);
}

TEST_F(SlidePageTest, RotationSnapsNearMultiplesOfFortyFive) {
  // A turn of 38, -170 or 100 degrees is at most 10 away from a multiple of 45 and snaps. One of
  // 20 is 20 away from 0 and 25 from 45, so it stays.
  const struct {
    float degrees;
    float expected;
    bool snapped;
  } cases[] = {{38, 45, true}, {20, 20, false}, {-170, -180, true}, {100, 90, true}};
  for (const auto& k : cases) {
    // A fresh page for each case makes the counts of one message and one undo step below hold per
    // case.
    SetUp();
    auto r = add("rect", {{"x", 100}, {"y", 100}, {"width", 40}, {"height", 20}, {"fill", "#000"}});
    paint();
    mode("rotate");
    slide->addToSelection({r});
    // This is the rectangle's middle, 100 + 40 / 2 and 100 + 20 / 2. The press at (160,110) lies
    // level with it, 40 to the right, so the drag starts at angle 0.
    selector->center = {120, 110};
    forget();
    GraphEvent e;
    e.fDownPos = e.fLastPos = e.fPos = {160, 110};
    e.fGrip = r;  // the rotation grip
    slide->onMouseDown(&e);
    const float rad = k.degrees * 3.1415927f / 180;
    e.fLastPos = e.fPos;
    // The pointer is put on the circle of radius 40 round the centre, so its angle there is the
    // turn asked for.
    e.fPos = {120 + 40 * std::cos(rad), 110 + 40 * std::sin(rad)};
    slide->onMouseMove(&e);
    e.fLastPos = e.fPos;
    slide->onMouseUp(&e);
    auto* t = static_cast<SkSVGRect*>(r.get());
    // Mapping a vector ignores the translation that turning about a centre adds, so atan2 gives
    // the pure rotation.
    SkVector v = t->getTransform().mapVector(1, 0);
    const float turned = std::atan2(v.fY, v.fX) * 180 / 3.1415927f;
    // An angle of 180 and one of -180 are the same turn; remainder takes whole circles out of the
    // difference, so 180 - (-180) = 360 counts as 0.
    EXPECT_NEAR(std::remainder(turned - k.expected, 360.0f), 0, 1e-3f) << k.degrees;
    auto warnings = svgtest::messages('W');
    EXPECT_EQ(!warnings.empty() && warnings.back().find("snap it to") != std::string::npos,
              k.snapped)
        << k.degrees;
    EXPECT_EQ(slide->mode(), SlideMode::Select);
    ASSERT_EQ(signal->sent.size(), 1u) << k.degrees;
    EXPECT_EQ(signal->sent[0].rfind("sub " + id(r) + " {\"transform\":\"matrix(", 0), 0u);
    EXPECT_EQ(slide->undoManager().historySize(), 1u);
    TearDown();
  }
}

TEST_F(SlidePageTest, ResizeReleasedWhereItWasPressedStillCommitsItsChange) {
  auto r = add("rect", {{"x", 100}, {"y", 100}, {"width", 40}, {"height", 20}, {"fill", "#000"}});
  paint();
  slide->addToSelection({r});
  mode("select");
  selector->grip = add("rect", {{"id", "grip"}, {"width", 1}, {"height", 1}});
  // The grip is the rectangle's lower right corner and the pivot its upper left one. The double
  // keeps both fixed while the rectangle changes.
  selector->gripAt = {140, 120};
  selector->focal = {140, 120};
  selector->pivot = {100, 100};
  forget();
  // The pointer ends exactly where it was pressed. Comparing press and release points would
  // therefore take this for a click and lose the resize, so the commit has to depend on the change
  // itself.
  gesture({{140, 120}, {160, 130}, {140, 120}});
  EXPECT_EQ(slide->mode(), SlideMode::Select);
  auto* t = static_cast<SkSVGRect*>(r.get());
  ASSERT_FALSE(t->getTransform().isIdentity()) << "the drag scaled it twice by the fixed grips";
  ASSERT_EQ(signal->sent.size(), 1u);
  EXPECT_EQ(signal->sent[0].rfind("sub " + id(r) + " {\"transform\":", 0), 0u);
  EXPECT_EQ(slide->undoManager().historySize(), 1u);
  // Without any change nothing is committed.
  forget();
  // A press and release with no move between leaves the element as it was; the one history entry
  // is the resize before.
  gesture({{140, 120}});
  EXPECT_TRUE(signal->sent.empty());
  EXPECT_EQ(slide->undoManager().historySize(), 1u);
}

TEST_F(SlidePageTest, TextBoxesAreResizedAndMovedByTheirBox) {
  auto box = add("paragraph", {{"x", 10}, {"y", 10}, {"width", 100}, {"content", "hello"}});
  auto* p = static_cast<SkSVGParagraph*>(box.get());
  paint();
  slide->addToSelection({box});
  mode("select");
  selector->grip = add("rect", {{"id", "grip"}, {"width", 1}, {"height", 1}});
  selector->gripAt = selector->focal = {110, 40};
  selector->focalIndex = 2;  // a corner
  selector->pivot = {10, 10};
  selector->pivotIndex = 6;
  forget();
  // The width is the pointer's distance from the fixed left edge, 150.4 - 10 = 140.4, rounded to
  // 140.
  GraphEvent e = pressAndMove({{110, 40}, {150.4f, 50}});
  EXPECT_EQ(p->getWidth().value(), 140) << "the right edge follows the pointer, rounded";
  EXPECT_EQ(p->getX().value(), 10);
  // Across the fixed grip nothing changes.
  e.fLastPos = e.fPos;
  // At x 5 the pointer is left of the fixed edge at 10, where the width would be negative, so the
  // box keeps its last width.
  e.fPos = {5, 50};
  slide->onMouseMove(&e);
  EXPECT_EQ(p->getWidth().value(), 140);
  // Last and current position are both set, so the release itself adds no further movement.
  e.fLastPos = e.fPos = {150.4f, 50};
  slide->onMouseUp(&e);
  ASSERT_EQ(signal->sent.size(), 1u);
  EXPECT_EQ(signal->sent[0], "sub " + id(box) + R"j( {"x":"10","y":"10","width":"140"} v1 @1)j");
  EXPECT_TRUE(p->getTransform().isIdentity());
  slide->undo();
  EXPECT_EQ(p->getWidth().value(), 100) << "undo restores the box";

  // A move shifts the position, not the transform.
  selector->grip = nullptr;
  paint();
  forget();
  // Without a grip the press lands on the box and drags it by 20 and -5, from (10,10) to (30,5).
  // The version in the message is 3 because the resize took 1 and its undo 2.
  gesture({{20, 15}, {40, 10}});
  ASSERT_EQ(signal->sent.size(), 1u);
  EXPECT_EQ(signal->sent[0], "sub " + id(box) + R"j( {"x":30.0,"y":5.0} v3 @1)j");
  EXPECT_TRUE(p->getTransform().isIdentity());
  slide->undo();
  EXPECT_EQ(p->getX().value(), 10);
  EXPECT_EQ(p->getY().value(), 10);
}

TEST_F(SlidePageTest, DeleteSelectedIsOneStepAndUndoRestoresWholeGroups) {
  threeRects();
  Json groupAttrs = {{"id", "/0/g@u1@Me"}};
  auto group = add("g", groupAttrs);
  auto inner =
      slide->createElement("rect", Json{{"id", "/0/g@u1@Me/r"}, {"width", 5}, {"height", 5}});
  // The child is attached to the group directly, so it is not selected and gets no message of its
  // own; it leaves and returns with its parent.
  group->appendChild(inner);
  slide->selectOnly({a, b, group});
  forget();
  // The count is of selected elements: a, b and the group make 3, though four nodes leave the
  // page.
  EXPECT_EQ(slide->deleteSelectedElements(), 3);
  ASSERT_EQ(signal->sent.size(), 3u);
  for (const auto& s : signal->sent) EXPECT_EQ(s.substr(s.size() - 3), " @1") << s;
  EXPECT_FALSE(slide->findElementById("/0/g@u1@Me/r"));
  EXPECT_TRUE(slide->selectedElements().empty());
  ASSERT_EQ(slide->undoManager().historySize(), 1u);
  slide->undo();
  // Undo puts back the very same node, not a copy, so pointers held before the deletion are valid
  // on the page again.
  EXPECT_EQ(slide->findElementById("/0/g@u1@Me/r"), inner);
  EXPECT_EQ(group->firstChild(), inner) << "the group comes back with its child";
  EXPECT_EQ(slide->root()->countChildNodes(), 4u);
}

TEST_F(SlidePageTest, PasteClonesWithNewIdsAndOffsets) {
  threeRects();
  slide->selectOnly({a});
  EXPECT_EQ(slide->copySelectedElements(), 1u);
  forget();
  EXPECT_EQ(slide->pasteCopiedElements(20, -20), 1u);
  ASSERT_EQ(slide->selectedElements().size(), 1u);
  auto clone = slide->selectedElements()[0];
  EXPECT_NE(clone, a);
  // The original has no transform, so the clone's is exactly the paste offset; its x and y
  // attributes stay those of a.
  EXPECT_EQ(static_cast<SkSVGRect*>(clone.get())->getTransform(), SkMatrix::Translate(20, -20));
  EXPECT_EQ(signal->sent, (std::vector<std::string>{"full " + id(clone) + " v0 @1"}));
  EXPECT_EQ(slide->clearCopiedElements(), 1u);
}

TEST_F(SlidePageTest, PastedTextBoxesMoveByTheirPosition) {
  auto box = add("paragraph", {{"x", 30}, {"y", 40}, {"width", 100}});
  slide->selectOnly({box});
  slide->copySelectedElements();
  ASSERT_EQ(slide->pasteCopiedElements(20, -20), 1u);
  ASSERT_EQ(slide->selectedElements().size(), 1u);
  auto* clone = static_cast<SkSVGParagraph*>(slide->selectedElements()[0].get());
  ASSERT_NE(clone, box.get());
  // The offset goes into the position, 30 + 20 = 50 and 40 - 20 = 20, and the transform stays the
  // identity, as it does when a text box is moved.
  EXPECT_EQ(clone->getX().value(), 50);
  EXPECT_EQ(clone->getY().value(), 20);
  EXPECT_TRUE(clone->getTransform().isIdentity());
}

TEST_F(SlidePageTest, ClearingRemovesByCreatorAsOneStep) {
  threeRects();
  // An empty list of users matches nobody and leaves no undo step, which is why the history below
  // holds 2 entries and not 3.
  EXPECT_EQ(slide->clearSomeone({}), 0u);
  EXPECT_EQ(slide->clearOthers(), 1u);
  EXPECT_EQ(slide->root()->countChildNodes(), 2u);
  EXPECT_FALSE(slide->findElementById(id(c).c_str()));
  EXPECT_EQ(slide->clearSomeone({"u1"}), 2u);
  EXPECT_EQ(slide->undoManager().historySize(), 2u);
  // Undo takes back only the latest clearing, so a and b return while c stays removed.
  slide->undo();
  EXPECT_EQ(slide->root()->countChildNodes(), 2u);
  EXPECT_EQ(slide->findElementById(id(a).c_str()), a);
}

// An element whose id names no creator is nobody's own, even for a local user without a name.
TEST_F(SlidePageTest, AnElementWithoutCreatorIsNeverOwn) {
  // The creator is the part between the two @ signs, as u1 in the last id. The critical rows pair
  // an empty local user with an id that yields an empty creator: comparing the two as text alone
  // would make them match.
  const struct {
    const char* localUser;
    const char* id;
    bool own;
  } cases[] = {
      {"", "/0/9_1@@N", false},  // an empty creator
      {"", "/0/9_2@N", false},   // a single "@"
      {"", "/0/9_3", false},     // no "@"
      {"u1", "/0/9_4@@N", false}, {"u1", "/0/9_5@u1@N", true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.id);
    // The framework has already run SetUp and will run TearDown at the end, so each round tears
    // down first and then sets up, which keeps the pairs balanced.
    TearDown();
    SetUp();
    Singleton<RezizodiviRoom>::instance()->userId = k.localUser;
    Singleton<rodezi::PermissionAttr>::instance()->CanManipulateOthersElement = false;
    auto e =
        add("rect",
            {{"id", k.id}, {"x", 10}, {"y", 10}, {"width", 40}, {"height", 40}, {"fill", "#000"}});
    paint();
    GraphEvent hit = at({20, 20});
    // Hit test, area selection and clearing must agree on ownership: an element not the user's own
    // can be neither hit nor gathered, and clearOthers removes it.
    EXPECT_EQ(slide->getMouseTarget(&hit), k.own ? e : nullptr);
    EXPECT_EQ(slide->getContainedList(SkRect::MakeLTRB(0, 0, 100, 100)).size(), k.own ? 1u : 0u);
    EXPECT_EQ(slide->clearOthers(), k.own ? 0u : 1u);
  }
}

TEST_F(SlidePageTest, OrderOperations) {
  threeRects();
  slide->selectOnly({a});
  forget();
  // Moving to the top changes nothing but the stacking value, so a small update goes out instead
  // of the whole element.
  slide->moveToTopSelectedElem();
  EXPECT_EQ(slide->root()->lastChild(), a);
  EXPECT_EQ(signal->sent, (std::vector<std::string>{"sub " + id(a) + " {\"zorder\":" +
                                                    std::to_string(a->getZOrder()) + "} v0 @1"}));
  slide->moveToBottomSelectedElem();
  EXPECT_EQ(slide->root()->firstChild(), a);
  // false moves up. From the order a, b, c it passes b, which does not touch a, and lands just
  // above c, the overlapping one.
  slide->moveUpDownSelected(false);  // c overlaps a and is drawn above it
  EXPECT_EQ(slide->root()->nextSibling(c), a);
  // true moves down again, to directly below c.
  slide->moveUpDownSelected(true);
  EXPECT_EQ(slide->root()->nextSibling(a), c);
}

TEST_F(SlidePageTest, UndoRedoTable) {
  mode("rectangle");
  gesture({{10, 10}, {50, 50}});
  const std::string r = id(slide->root()->lastChild());
  forget();
  struct Step {
    bool undo;
    const char* state;
    std::vector<std::string> sent;
  } steps[] = {
      {true, R"({"undo stack size":0,"redo stack size":1})", {"delete " + r + " v1 @1"}},
      {true, R"({"undo stack size":0,"redo stack size":1})", {}},
      {false, R"({"undo stack size":1,"redo stack size":0})", {"full " + r + " v2 @1"}},
      {false, R"({"undo stack size":1,"redo stack size":0})", {}},
  };
  for (const auto& s : steps) {
    // Messages and states are cleared before each step, so each expected list holds what that one
    // call produced.
    signal->reset();
    events.states.clear();
    if (s.undo)
      slide->undo();
    else
      slide->redo();
    EXPECT_EQ(events.states, (std::vector<std::string>{std::string("/0 ") + s.state}));
    EXPECT_EQ(signal->sent, s.sent);
  }
  EXPECT_EQ(svgtest::messages('I').back(), "<History>: redo. stack pointer 1, stack size 1");
  slide->clearHistory();
  EXPECT_EQ(events.states.back(), R"(/0 {"undo stack size":0,"redo stack size":0})");
}

TEST_F(SlidePageTest, RedoAfterARemoteDeleteLiftsTheVersionAboveIt) {
  // The redo must outrank both sides: it takes the higher of the local version 5 and the remote
  // one, plus 1. So 7 gives 8, and 4 gives 5 + 1 = 6.
  const struct {
    int remoteVersion;
    int expected;
  } cases[] = {{7, 8}, {4, 6}};
  for (const auto& k : cases) {
    SetUp();
    mode("rectangle");
    gesture({{10, 10}, {50, 50}});
    auto r = slide->root()->lastChild();
    slide->updateSVGNodeVersion(r, 5);
    slide->remoteDeleteElement(id(r), k.remoteVersion);
    // The version of the remote delete is kept after the element is gone; the redo needs it to go
    // above it.
    EXPECT_EQ(slide->removedVersions().at(id(r)), k.remoteVersion);
    forget();
    slide->undo();
    EXPECT_EQ(svgtest::messages('W').back(), "<Slide>: abort undo InsertElementCommand, as " +
                                                 id(r) + " has already been removed");
    // The element is already off the page, so the undo has nothing to delete and tells the peers
    // nothing, yet it still counts as undone and can be redone.
    EXPECT_TRUE(signal->sent.empty());
    slide->redo();
    EXPECT_EQ(r->getVersion(), k.expected);
    EXPECT_EQ(signal->sent, (std::vector<std::string>{"full " + id(r) + " v" +
                                                      std::to_string(k.expected) + " @1"}));
    // Redo attaches the original node again, so the pointer taken before the delete is the one on
    // the page.
    EXPECT_EQ(r->parentElement(), slide->root().get());
    TearDown();
  }
}

TEST_F(SlidePageTest, UndoOfARemovalAfterARemoteRecreationTakesOverTheElement) {
  threeRects();
  slide->selectOnly({a});
  slide->deleteSelectedElements();
  SkDOM dom;
  // A peer creates an element anew under the id of the deleted a, so one id now stands for two
  // different nodes.
  parse(dom, "<rect id=\"" + id(a) + "\" x=\"70\" width=\"5\" height=\"5\"/>");
  slide->remoteUpdateElement(dom, dom.getRootNode(), UpdateMode::Full);
  auto remote = slide->findElementById(id(a).c_str());
  ASSERT_TRUE(remote);
  ASSERT_NE(remote, a);
  forget();
  slide->undo();
  // Putting a back would place two elements with one id on the page, so undo leaves the peer's in
  // place, keeps a detached and sends nothing.
  EXPECT_TRUE(signal->sent.empty());
  EXPECT_FALSE(a->parentElement());
  slide->redo();
  EXPECT_FALSE(slide->findElementById(id(a).c_str())) << "redo removes the remote element";
  EXPECT_FALSE(remote->parentElement());
}

TEST_F(SlidePageTest, ReceivedOperationsSpareTheElementBeingDrawn) {
  mode("rectangle");
  GraphEvent e = at({10, 10});
  // There is no release in this test, so the element stays the one being drawn throughout.
  slide->onMouseDown(&e);
  auto drawn = slide->currentNode();
  SkDOM dom;
  parse(dom, "<rect id=\"" + id(drawn) + "\" version=\"3\" x=\"99\"/>");
  slide->remoteUpdateElement(dom, dom.getRootNode(), UpdateMode::Substitution);
  // The peer's x of 99 is refused, but its version counts: 3 becomes 4 here, and the delete with 7
  // below becomes 8. That keeps the local element ahead of what the peers have seen.
  EXPECT_EQ(drawn->getVersion(), 4);
  EXPECT_EQ(static_cast<SkSVGRect*>(drawn.get())->x().value(), 10);
  EXPECT_STREQ(drawn->getModifier().c_str(), "u1@Me");
  slide->remoteDeleteElement(id(drawn), 7);
  EXPECT_EQ(drawn->getVersion(), 8);
  EXPECT_EQ(drawn->parentElement(), slide->root().get());
}

TEST_F(SlidePageTest, ReceivedOperationsTable) {
  threeRects();
  slide->selectOnly({b});
  mode("select");
  forget();
  SkDOM update, increment, full;
  parse(update, "<rect id=\"" + id(b) + "\" x=\"120\"/>");
  slide->remoteUpdateElement(update, update.getRootNode(), UpdateMode::Substitution);
  EXPECT_TRUE(slide->selectedElements().empty())
      << "a selected element changed by a peer is deselected";
  EXPECT_EQ(static_cast<SkSVGRect*>(b.get())->x().value(), 120);
  // The path data holds only the added part and the page has no such path, so it cannot be
  // applied. The page asks for the whole element and creates nothing until that arrives.
  parse(increment, "<path id=\"/0/5_1@u2@P\" d=\"L1 1\"/>");
  slide->remoteUpdateElement(increment, increment.getRootNode(), UpdateMode::Increment);
  EXPECT_EQ(signal->sent, (std::vector<std::string>{"request /0/5_1@u2@P"}));
  EXPECT_FALSE(slide->findElementById("/0/5_1@u2@P"));
  parse(full, "<path id=\"/0/5_1@u2@P\" d=\"M0 0L1 1\"/>");
  slide->remoteUpdateElement(full, full.getRootNode(), UpdateMode::Full);
  EXPECT_TRUE(slide->findElementById("/0/5_1@u2@P"));
  // Names are shown for the two updates that took effect; the increment that could not be applied
  // shows none.
  EXPECT_EQ(prompts->prompts, (std::vector<std::string>{id(b), "/0/5_1@u2@P"}));

  slide->remoteDeleteElement(id(c), -1);
  EXPECT_FALSE(slide->findElementById(id(c).c_str()));
  // A delete with version -1 is carried out and its version recorded as it came.
  EXPECT_EQ(slide->removedVersions().at(id(c)), -1);
  slide->remoteDeleteElement("/0/none", 3);
  EXPECT_EQ(svgtest::messages('W').back(),
            "<Slide>: remote delete element /0/none, but not exist.");
  // The page itself cannot be deleted by a peer.
  slide->remoteDeleteElement("/0", 9);
  // The three left are a, b and the received path; the delete aimed at the root took nothing with
  // it.
  EXPECT_EQ(slide->root()->countChildNodes(), 3u);
  EXPECT_TRUE(slide->findElementById(id(a).c_str()));
  signal->reset();
  slide->remoteRequestElement(id(a));
  // A request for an element the page does not have gets no answer, so the one message below is
  // for a.
  slide->remoteRequestElement("/0/none");
  EXPECT_EQ(signal->sent, (std::vector<std::string>{"full " + id(a) + " v0 @1"}));
}

TEST_F(SlidePageTest, MergeSendsTheOwnElementsTheServerLacks) {
  threeRects();
  slide->selectOnly({a, c});
  SkDOM server;
  // The server knows only a. b is the local user's own and is sent to it, while c is another
  // user's and is taken off the page.
  parse(server, "<svg id=\"/0\"><rect id=\"" + id(a) + "\" x=\"1\"/></svg>");
  forget();
  slide->remoteMergeDOM(server, server.getRootNode());
  EXPECT_EQ(signal->sent, (std::vector<std::string>{"full " + id(b) + " v0 @1"}));
  EXPECT_FALSE(slide->findElementById(id(c).c_str()));
  EXPECT_EQ(slide->selectedElements(), (std::vector<sk_sp<SkSVGNode>>{a}))
      << "the deleted element left the selection";
  SkDOM same;
  // Both remaining elements are now on the server, so the merge has nothing to send.
  parse(same, "<svg id=\"/0\"><rect id=\"" + id(a) + "\"/><rect id=\"" + id(b) + "\"/></svg>");
  signal->reset();
  slide->remoteMergeDOM(same, same.getRootNode());
  EXPECT_TRUE(signal->sent.empty());
  EXPECT_EQ(svgtest::messages('W').back(), "<Slide>: merge remote svg DOM succeed.");
}

TEST_F(SlidePageTest, ModeChangesDropTheSelectionExceptForSelecting) {
  threeRects();
  slide->selectOnly({a, b});
  mode("multiselect");
  EXPECT_EQ(slide->selectedElements().size(), 2u);
  mode("circle");
  EXPECT_TRUE(slide->selectedElements().empty());
  // With nothing selected the box is empty, not the last one shown.
  EXPECT_EQ(slide->getSelectionBBOX(), SkRect::MakeEmpty());
  // Changing the mode mid-gesture abandons the element being drawn.
  GraphEvent e = at({5, 5});
  slide->onMouseDown(&e);
  auto drawn = slide->currentNode();
  forget();
  mode("line");
  EXPECT_FALSE(slide->currentNode());
  // The press had already announced the new element, so abandoning it must send a delete, or the
  // peers would keep a half-drawn shape.
  EXPECT_EQ(signal->sent, (std::vector<std::string>{"delete " + id(drawn) + " v1 @1"}));
}

}  // namespace
}  // namespace slidetest

namespace slidetest {
namespace {

// Pinch scaling and the context click act on an element or a point directly, without the press,
// move and release of a drag.
class SlideScalingTest : public SlideTest {};

TEST_F(SlideScalingTest, PinchScalesAboutTheCentreAndCommitsAtTheEnd) {
  auto r = add("rect", {{"x", 0},
                        {"y", 0},
                        {"width", 20},
                        {"height", 20},
                        {"fill", "#000"},
                        {"transform", "matrix(2 0 0 2 10 10)"}});
  paint();
  forget();
  slide->elementScaleBegin(r);
  // The argument is the scale to reach, not a factor on the present one: from 2 to 3 means growing
  // by 1.5. The offset follows from the fixed centre, 30 + (10 - 30) * 1.5 = 0.
  slide->elementScaling(r, 3);
  auto* t = static_cast<SkSVGRect*>(r.get());
  // Box (10,10)-(50,50), centre (30,30): scaled by 1.5 about it.
  EXPECT_EQ(t->getTransform(), SkMatrix::MakeAll(3, 0, 0, 0, 3, 0, 0, 0, 1));
  EXPECT_EQ(selector->reshapes, 1);
  slide->elementScaling(r, 3);
  EXPECT_EQ(selector->reshapes, 1) << "already at that scale";
  // Scaling changes only the local element; the message and the undo step wait for
  // elementScaleEnd, so a long pinch makes one of each.
  EXPECT_TRUE(signal->sent.empty());
  slide->elementScaleEnd(r);
  EXPECT_EQ(signal->sent,
            (std::vector<std::string>{"sub " + std::string(r->getId().c_str()) +
                                      R"j( {"transform":"matrix(3 0 0 3 0 0)"} v1 @1)j"}));
  // Undo goes back to the matrix from before elementScaleBegin, scale 2 and offset 10, not to an
  // identity.
  slide->undo();
  EXPECT_EQ(t->getTransform(), SkMatrix::MakeAll(2, 0, 10, 0, 2, 10, 0, 0, 1));
}

TEST_F(SlideScalingTest, LinesAreNeverPinched) {
  auto line = add("line", {{"x1", 0}, {"y1", 0}, {"x2", 10}, {"y2", 0}, {"stroke", "#000"}});
  // The whole begin, scale and end sequence runs, and each call must leave the line alone, so
  // there is neither a message nor an undo step.
  slide->elementScaleBegin(line);
  slide->elementScaling(line, 2);
  slide->elementScaleEnd(line);
  EXPECT_TRUE(signal->sent.empty());
  EXPECT_EQ(slide->undoManager().historySize(), 0u);
}

TEST_F(SlideScalingTest, ContextClickSelectsWhatIsUnderThePointer) {
  auto a = add("rect", {{"x", 10}, {"y", 10}, {"width", 40}, {"height", 40}, {"fill", "#000"}});
  auto b = add("rect", {{"x", 100}, {"y", 10}, {"width", 40}, {"height", 40}, {"fill", "#000"}});
  paint();
  GraphEvent e;
  // The current position is the only one set, since a context click has no press point or drag.
  e.fPos = {20, 20};
  slide->onRightButtonClick(&e);
  EXPECT_TRUE(slide->selectedElements().empty()) << "only in select mode";
  mode("select");
  slide->onRightButtonClick(&e);
  EXPECT_EQ(slide->selectedElements(), (std::vector<sk_sp<SkSVGNode>>{a}));
  e.fPos = {120, 20};
  slide->onRightButtonClick(&e);
  EXPECT_EQ(slide->selectedElements(), (std::vector<sk_sp<SkSVGNode>>{b}));
  e.fPos = {300, 200};
  slide->onRightButtonClick(&e);
  // A context click on empty space keeps the selection, unlike a plain press there, so a menu can
  // still act on b.
  EXPECT_EQ(slide->selectedElements(), (std::vector<sk_sp<SkSVGNode>>{b}));
}

}  // namespace
}  // namespace slidetest

namespace slidetest {
namespace {

class SlideClearTest : public SlideTest {};

TEST_F(SlideClearTest, ClearAllIsOneStepAndPasteSkipsWhatCannotBeCopied) {
  auto a = add("rect", {{"x", 10}, {"y", 10}, {"width", 40}, {"height", 40}, {"fill", "#000"}});
  auto g = add("g", Json{{"id", "/0/g@u1@Me"}});
  auto b = add("circle", {{"cx", 100}, {"cy", 100}, {"r", 10}, {"fill", "#000"}}, "u7");
  paint();
  slide->selectOnly({a, g});
  slide->copySelectedElements();
  forget();
  // The return value counts the copied entries, 2 with the group, while just one clone is made,
  // selected and sent.
  EXPECT_EQ(slide->pasteCopiedElements(5, 5), 2u);
  EXPECT_EQ(slide->selectedElements().size(), 1u) << "the group cannot be copied";
  EXPECT_EQ(signal->sent.size(), 1u);
  EXPECT_EQ(slide->undoManager().historySize(), 1u);
  forget();
  // Four elements go: a, the group, the other user's circle and the pasted clone. Clearing
  // everything does not ask who created them.
  EXPECT_EQ(slide->clearAll(), 4u);
  EXPECT_EQ(slide->root()->countChildNodes(), 0u);
  EXPECT_EQ(signal->sent.size(), 4u);
  for (const auto& s : signal->sent) EXPECT_EQ(s.substr(s.size() - 3), " @1") << s;
  EXPECT_FALSE(slide->findElementById(b->getId().c_str()));
  slide->undo();
  EXPECT_EQ(slide->root()->countChildNodes(), 4u);
  // The other user's circle also comes back as the same node, found again under its id, after one
  // undo of the whole clearing.
  EXPECT_EQ(slide->findElementById(b->getId().c_str()), b);
}

}  // namespace
}  // namespace slidetest
