/*
 * Checks the selection overlay: the box around a selected element, its nine grips, the creator's
 * name label and the rubber band. Most tests add an element to a page, select it through the
 * fixture, and compare the resulting polygon, grip positions and grip points with worked numbers.
 * Boxes come from a pool owned by the manager, so some tests follow which box an element gets and
 * what is logged. Results are read only after the page is drawn and the manager has reshaped and
 * drawn, since the geometry is recomputed there and not when an attribute changes.
 */
#include "rezizodivi/view/selector_manager.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/gfx/raster/sk_surface.h"
#include "rezizodivi/svg/sk_svg_paragraph.h"
#include "rezizodivi/svg/sk_svg_shape.h"
#include "rezizodivi/svg/tests/log_capture.h"
#include "rezizodivi/view/tests/overlay_page.h"

namespace {

using Json = SVGModel::Json;

using overlaytest::Page;

// A grip's "x" or "y" as printf "%f" writes the value the node parsed.
std::string attr(const sk_sp<SkSVGNode>& n, const char* name) {
  // The cast is unchecked, so the node must be a rect, as the grips are. A name other than "x"
  // reads y.
  auto* r = static_cast<SkSVGRect*>(n.get());
  char text[64];
  std::snprintf(text, sizeof text, "%f", double(std::string(name) == "x" ? r->x().value() : r->y().value()));
  return text;
}

class SelectorManagerTest : public ::testing::Test {
 protected:
  // The tests that compare log lines read them back through this capture.
  void SetUp() override { svgtest::installLogCapture(); }
  // Selects the element alone, with grips, as the page does, and recomputes.
  std::shared_ptr<SelectorManager::Selector> selectOne(const sk_sp<SkSVGNode>& e) {
    // The page is drawn first, then the box is requested and its grips switched on, and only then
    // are reshape and draw run. The box stays requested on return, so a test that wants it back in
    // the pool must release it.
    page.draw();
    auto box = manager.requestSelector(e);
    box->showGrips(true);
    manager.reshape();
    manager.draw(surface->getCanvas());
    return box;
  }
  // The part of the id after the last @ is the nickname that the label shows. The default id suits
  // a test with one element; tests with several pass distinct ids.
  sk_sp<SkSVGNode> rect(float x, float y, float w, float h, const char* id = "/0/1_1@u1@Alice") {
    return page.add("rect", Json{{"id", id}, {"x", x}, {"y", y}, {"width", w}, {"height", h}, {"fill", "red"}});
  }

  Page page;
  SelectorManager manager;
  sk_sp<SkSurface> surface = SkSurface::MakeRasterN32Premul(300, 200);
};

// The polygon's points in the shortest form, as the overlay writes them.
std::string pointsOf(const sk_sp<SkSVGNode>& polygon) {
  // An element without an outline leaves the polygon without points, which gives an empty string
  // here.
  std::string text;
  for (const SkPoint& p : static_cast<SkSVGPoly*>(polygon.get())->points())
    text += (text.empty() ? "" : " ") + fmt::format("{},{}", p.fX, p.fY);
  return text;
}

TEST_F(SelectorManagerTest, TheDocumentHasItsIdsAndTheCentreGripStartsHidden) {
  ASSERT_TRUE(manager.root());
  EXPECT_STREQ(manager.root()->getId().c_str(), "select layer");
  for (const char* id : {"selectorLayer", "selectorGripsGroup", "selectorGrip_resize_0", "selectorGrip_resize_8",
                         "selectorGrip_name"})
    EXPECT_TRUE(manager.findElementById(id)) << id;
  EXPECT_FALSE(manager.gripsShown());
  // Fatal, because the lines below index grip 8.
  ASSERT_EQ(manager.grips().size(), 9u);
  const auto& centre = manager.grips()[8]->presentationAttributes().fDisplay;
  EXPECT_TRUE(centre.isValue() && *centre == SkSVGDisplay::kNone);
  EXPECT_TRUE(manager.isResizeGrips(manager.grips()[8]));
  EXPECT_FALSE(manager.isResizeGrips(manager.nameLabel()));
  EXPECT_FALSE(manager.isResizeGrips(nullptr));
  // Drops what the fixture's own manager logged. The inner scope then makes and destroys a second
  // manager, so both of its lines are in the capture before it is read.
  svgtest::clearCapturedLines();
  { SelectorManager another; }
  std::vector<std::string> own;
  // Other classes may log at the same level, so only lines that start with the manager's prefix
  // are compared.
  for (const auto& line : svgtest::messages('I'))
    if (line.rfind("<SelectorManager>", 0) == 0) own.push_back(line);
  EXPECT_EQ(own, (std::vector<std::string>{"<SelectorManager>: create select manager.",
                                                              "<SelectorManager>: dispose select manager."}));
}

TEST_F(SelectorManagerTest, ARectangleGetsItsPaddedBoxGripsAndGripPoints) {
  auto e = rect(0, 0, 100, 50);
  auto box = selectOne(e);
  // The padding is 4 units laid along the box's diagonal, with the larger component used on both
  // axes. For 100 by 50 the diagonal is 111.8, so the components are 4 * 100 / 111.8 = 3.5777 and
  // 1.7889, and 3.5777 is taken.
  EXPECT_EQ(pointsOf(box->box()),
            "-3.5777087,-3.5777087 103.577705,-3.5777087 103.577705,53.57771 -3.5777087,53.57771");
  EXPECT_TRUE(manager.gripsShown());
  EXPECT_EQ(manager.resizeGripCount(), 8u);
  // A grip is placed by its corner, 5 units left of and above its anchor on the padded box:
  // 103.577705 - 5 = 98.577705 and 25 - 5 = 20.
  EXPECT_EQ(attr(manager.grips()[3], "x"), "98.577705");
  EXPECT_EQ(attr(manager.grips()[3], "y"), "20.000000");
  // Grip points lie on the element's own outline, without the padding, so a resize works from
  // (100, 25) and not from where the grip is drawn.
  EXPECT_EQ(manager.gripPoints()[3], (SkPoint{100, 25}));
  EXPECT_EQ(manager.gripPoints()[8], (SkPoint{50, 25}));
  EXPECT_EQ(manager.getGripsCenter(), (SkPoint{50, 25}));
  for (size_t g = 0; g < 9; ++g) {
    const auto& d = manager.grips()[g]->presentationAttributes().fDisplay;
    EXPECT_EQ(d.isValue() && *d == SkSVGDisplay::kNone, g == 8) << g;
  }
  // The creator's nickname labels the grips, above the topmost grip.
  auto* label = static_cast<SkSVGParagraph*>(manager.nameLabel().get());
  EXPECT_STREQ(label->getContent().c_str(), "Alice");
  ASSERT_TRUE(label->editor());
  const SkRect bounds = label->editor()->getTightBounds();
  // The padded top edge is at -3.5777 and a grip reaches 5 higher, to about -8.58, so the label
  // has to end above that.
  EXPECT_LT(bounds.fBottom, -8.5f);
  // The conversion cuts towards zero, so a left edge above -9 and up to -8 passes.
  EXPECT_EQ(int(bounds.fLeft), -8);

  // A visible grip gives its index and its point; the hidden centre grip gives -1.
  EXPECT_EQ(manager.getFocal(manager.grips()[3]), (std::pair<int, SkPoint>{3, {100, 25}}));
  EXPECT_EQ(manager.getFocal(manager.grips()[8]).first, -1);
  // The pivot is the opposite grip, half the count further on: 1 + 4 = 5, the middle of the bottom
  // edge. A null grip counts as -1, and -1 + 4 gives 3.
  EXPECT_EQ(manager.getPivot(manager.grips()[1]), (std::pair<int, SkPoint>{5, {50, 50}}));
  EXPECT_EQ(manager.getPivot(nullptr).first, 3);
  // An index past the end wraps by the grip count: 11 % 8 = 3. A negative one wraps as an unsigned
  // 64-bit value, so -1 lands on 7.
  EXPECT_EQ(manager.getResizablePoint(11), (SkPoint{100, 25}));
  EXPECT_EQ(manager.getResizablePoint(-1), manager.gripPoints()[uint64_t(int64_t(-1)) % 8]);
}

TEST_F(SelectorManagerTest, ResizeCursorsFollowTheGripDirection) {
  auto e = rect(0, 0, 100, 100);
  selectOne(e);
  // Opposite grips share an axis, so the names repeat after four. They are also the names of
  // cursor shapes in the resource page, so a change here must be matched there.
  const std::pair<int, const char*> cases[] = {{0, "resize-NWSE"}, {1, "resize-NS"},   {2, "resize-NESW"},
                                               {3, "resize-EW"},   {4, "resize-NWSE"}, {5, "resize-NS"},
                                               {6, "resize-NESW"}, {7, "resize-EW"}};
  for (const auto& [grip, name] : cases) EXPECT_EQ(manager.getResizeCursor(manager.grips()[size_t(grip)]), name) << grip;
  // Not an active grip: the point (0, 0) seen from the centre (50, 50).
  EXPECT_EQ(manager.getResizeCursor(nullptr), "resize-NWSE");
}

TEST_F(SelectorManagerTest, ALineGetsTwoGripsAnUnpaddedBoxAndNoCursorName) {
  auto line = page.add("line", Json{{"id", "/0/1_2@u2@Bob"}, {"x1", 10}, {"y1", 20}, {"x2", 110}, {"y2", 70},
                                    {"stroke", "black"}, {"stroke-width", 4}});
  auto box = selectOne(line);
  // The box of a line is just its two ends, without padding in spite of the stroke width of 4.
  EXPECT_EQ(pointsOf(box->box()), "10,20 110,70");
  EXPECT_EQ(manager.resizeGripCount(), 2u);
  EXPECT_EQ(manager.getResizeCursor(manager.grips()[0]), "");
  // With two grips the opposite one is simply the other end, so dragging one end holds the other.
  EXPECT_EQ(manager.getPivot(manager.grips()[0]), (std::pair<int, SkPoint>{1, {110, 70}}));
  // Grip 2 exists but is not in use for a line, so it is answered like no grip at all.
  EXPECT_EQ(manager.getFocal(manager.grips()[2]).first, -1);
  for (size_t g = 0; g < 9; ++g) {
    const auto& d = manager.grips()[g]->presentationAttributes().fDisplay;
    EXPECT_EQ(d.isValue() && *d == SkSVGDisplay::kNone, g >= 2) << g;
  }
}

TEST_F(SelectorManagerTest, AStrokeWidensThePadding) {
  auto e = page.add("rect", Json{{"id", "/0/1_3@u1@Alice"}, {"x", 0}, {"y", 0}, {"width", 100}, {"height", 100},
                                 {"stroke", "blue"}, {"stroke-width", 4}});
  auto box = selectOne(e);
  // pad 4 + 2 along the diagonal: 6 / sqrt(2) on each axis.
  EXPECT_EQ(pointsOf(box->box()).substr(0, 20), "-4.2426405,-4.242640");
}

TEST_F(SelectorManagerTest, WhileGripsAreHiddenOnlyThePointsAreRewritten) {
  auto a = rect(0, 0, 100, 50);
  auto box = selectOne(a);
  // A copy, so the comparison further down is with the values from before the change.
  const auto points = manager.gripPoints();
  box->showGrips(false);
  EXPECT_FALSE(manager.gripsShown());
  // The new width reaches the overlay only through the page's draw and the reshape that follow.
  static_cast<SkSVGNode*>(a.get())->setAttribute("width", "200");
  page.draw();
  manager.reshape();
  manager.draw(surface->getCanvas());
  // (200, 50) now: the larger component of 4 along the diagonal is 3.88057.
  EXPECT_EQ(pointsOf(box->box()).substr(0, 26), "-3.88057,-3.88057 203.8805");
  // Grip points, grip count and grip positions still describe the 100-wide rectangle, although the
  // box above already follows the 200-wide one. Code that shows the grips again can't assume they
  // are current before the next reshape.
  EXPECT_EQ(manager.gripPoints(), points);
  EXPECT_EQ(manager.resizeGripCount(), 8u);
  EXPECT_EQ(attr(manager.grips()[3], "x"), "98.577705");
}

TEST_F(SelectorManagerTest, BoxesAreReusedFromThePoolInOrder) {
  auto a = rect(0, 0, 10, 10, "/0/1_1@u1@A");
  auto b = rect(20, 0, 10, 10, "/0/1_2@u1@A");
  auto c = rect(40, 0, 10, 10, "/0/1_3@u1@A");
  auto d = rect(60, 0, 10, 10, "/0/1_4@u1@A");
  auto boxA = manager.requestSelector(a);
  // Asking again for an element that already has a box returns that box and takes no second one.
  EXPECT_EQ(manager.requestSelector(a), boxA);
  EXPECT_STREQ(boxA->group()->getId().c_str(), "selectorGroup0");
  EXPECT_STREQ(boxA->box()->getId().c_str(), "selectedBox0");
  manager.releaseSelector(a);
  // The box outlives its release: the pointer stays valid and only the lock is gone, which is what
  // makes the box available to b.
  EXPECT_FALSE(boxA->locked());
  auto boxB = manager.requestSelector(b);
  EXPECT_EQ(boxB, boxA);
  EXPECT_EQ(boxB->target(), b);
  EXPECT_STREQ(boxB->group()->getId().c_str(), "selectorGroup0");

  // b holds box 0, so c and a take boxes 1 and 2. Nothing is free when d comes, and the pool grows
  // to a fourth box, number 3.
  manager.requestSelector(c);
  manager.requestSelector(a);
  // Requests before this one may have logged too, so the capture is emptied to test the request
  // for d alone.
  svgtest::clearCapturedLines();
  auto boxD = manager.requestSelector(d);
  EXPECT_STREQ(boxD->group()->getId().c_str(), "selectorGroup3");
  EXPECT_EQ(manager.pool().size(), 4u);
  EXPECT_EQ(svgtest::messages('D'),
            std::vector<std::string>{"<SelectorManager>: no available selectors were found, we create one."});
  EXPECT_EQ(manager.requestSelector(nullptr), nullptr);
}

TEST_F(SelectorManagerTest, ReleasingTwiceLogsThatTheBoxIsGone) {
  auto a = rect(0, 0, 10, 10);
  manager.requestSelector(a);
  manager.releaseSelector(a);
  svgtest::clearCapturedLines();
  manager.releaseSelector(a);
  manager.releaseSelector(nullptr);
  // One line is expected for the two calls, so releasing null passes silently.
  EXPECT_EQ(svgtest::messages('E'), std::vector<std::string>{"<SelectorManager>: WARNING! selector not found."});
}

TEST_F(SelectorManagerTest, RepaintIsAskedOncePerChange) {
  // A new manager asks for its first paint. Taking the request clears it, so the second call gives
  // false until something changes.
  EXPECT_TRUE(manager.takeRepaint());
  EXPECT_FALSE(manager.takeRepaint());
  manager.reshape();
  EXPECT_TRUE(manager.takeRepaint());
  manager.updateRubberBox(Json{{"x", 5}, {"y", 6}, {"width", 30}, {"height", 40}, {"display", "inline"}});
  EXPECT_TRUE(manager.takeRepaint());
  // Width and height become right and bottom edges: 5 + 30 = 35 and 6 + 40 = 46.
  EXPECT_EQ(manager.getRubberBandBoxBBOX(), SkRect::MakeLTRB(5, 6, 35, 46));
  EXPECT_TRUE(manager.findElementById("selectorRubberBand"));
}

TEST_F(SelectorManagerTest, AnElementWithoutOutlineGetsNoBoxAndNoGrips) {
  auto g = page.add("g", Json{{"id", "/0/1_9@u1@A"}});
  auto box = selectOne(g);
  // A group has no outline of its own, so even with grips requested there are no points to place
  // them on, and the nine stay hidden.
  EXPECT_EQ(pointsOf(box->box()), "");
  EXPECT_EQ(manager.resizeGripCount(), 0u);
  for (const auto& grip : manager.grips()) {
    const auto& d = grip->presentationAttributes().fDisplay;
    EXPECT_TRUE(d.isValue() && *d == SkSVGDisplay::kNone);
  }
  // No resize grips: the centre instead of a division by zero.
  EXPECT_EQ(manager.getResizablePoint(3), manager.getGripsCenter());
}

TEST_F(SelectorManagerTest, GripsAreHitWhereTheyAreDrawn) {
  auto e = rect(0, 0, 100, 50);
  selectOne(e);
  const SkSVGLengthContext lctx = manager.dom()->getLengthContext();
  // The point is outside the element, whose right edge is at 100, but inside the drawn grip, which
  // starts at x = 98.58.
  EXPECT_EQ(manager.selectGrips(lctx, {103.5f, 25}), manager.grips()[3]);
  EXPECT_EQ(manager.selectGrips(lctx, {50, 25}), nullptr);  // the hidden centre grip
  EXPECT_EQ(manager.selectGrips(lctx, {200, 180}), nullptr);
}

}  // namespace
