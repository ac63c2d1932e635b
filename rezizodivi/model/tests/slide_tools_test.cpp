// Gestures of each tool: what is created, sent (with batch stamps) and recorded.
#include <regex>

#include "rezizodivi/model/tests/slide_fixture.h"
#include "rezizodivi/svg/sk_svg_shape.h"

namespace slidetest {
namespace {

// The generated part of ids ("/0/<seconds>_<n>@u1@Me") as "#n", so tables stay readable.
std::vector<std::string> plain(std::vector<std::string> lines) {
  // Compiled once and shared by later calls. The list comes in by value, so the caller's record
  // keeps its real ids. "/0/1700_3@u1@Me" becomes "#3", while an id with another user's part stays
  // as it is.
  static const std::regex id(R"(/0/\d+_(\d+)@u1@Me)");
  for (auto& l : lines) l = std::regex_replace(l, id, "#$1");
  return lines;
}

// One gesture and its expected traces. In modifiers, bit 1 is shift. The size of the history
// doubles as the number of children the root must have afterwards: 1 for a kept element, 0 for a
// deleted one.
struct ToolCase {
  const char* name;
  const char* mode;
  Json attrs;
  std::vector<SkPoint> points;
  int modifiers;
  std::vector<std::string> created;
  std::vector<std::string> sent;
  size_t historySize;
};

// Rows worth tracing: the square's drag from (50,50) to (40,20) spans 10 by 30, so the larger span
// is the side and the corner moves to 50 - 30 = 20 on both axes. A circle takes the drag as its
// diameter: 10 across gives centre 55 and radius 5, whereas 1 across would give radius 0.5 and
// sends nothing. A line of length 2.83 is deleted and one of 3 is kept. A rectangle is deleted
// only if both sides are short, so 2 by 50 survives.
std::vector<ToolCase> toolCases() {
  return {
      {"rectangle takes tool attributes in place and after the geometry",
       "rectangle",
       {{"stroke", "#3377FF"}, {"x", 5}},
       {{10, 20}, {40, 60}, {45, 70}},
       0,
       {R"(rect {"x":5,"y":20.0,"width":"0","height":"0","stroke":"#3377FF","id":"#1"})"},
       {"full #1 v0 @1", R"(sub #1 {"x":10.0,"y":20.0,"width":30.0,"height":40.0} v0 @2)",
        R"(sub #1 {"x":10.0,"y":20.0,"width":35.0,"height":50.0} v0 @3)", "full #1 v0 @4"},
       1},
      {"rectangle smaller than the touch tolerance is deleted",
       "rectangle",
       Json::object(),
       {{10, 20}, {12, 22}},
       0,
       {R"(rect {"x":10.0,"y":20.0,"width":"0","height":"0","id":"#1"})"},
       {"full #1 v0 @1", R"(sub #1 {"x":10.0,"y":20.0,"width":2.0,"height":2.0} v0 @2)", "delete #1 v1 @3"},
       0},
      {"rectangle of 2 by 50 is kept",
       "rectangle",
       Json::object(),
       {{10, 20}, {12, 70}},
       0,
       {R"(rect {"x":10.0,"y":20.0,"width":"0","height":"0","id":"#1"})"},
       {"full #1 v0 @1", R"(sub #1 {"x":10.0,"y":20.0,"width":2.0,"height":50.0} v0 @2)", "full #1 v0 @3"},
       1},
      {"square grows up and left from the press corner",
       "square",
       Json::object(),
       {{50, 50}, {40, 20}},
       0,
       {R"(rect {"x":50.0,"y":50.0,"width":"0","height":"0","id":"#1"})"},
       {"full #1 v0 @1", R"(sub #1 {"x":20.0,"y":20.0,"width":30.0,"height":30.0} v0 @2)", "full #1 v0 @3"},
       1},
      {"rectangle with shift and another modifier stays free",
       "rectangle",
       Json::object(),
       {{0, 0}, {10, 30}},
       3,
       {R"(rect {"x":0.0,"y":0.0,"width":"0","height":"0","id":"#1"})"},
       {"full #1 v0 @1", R"(sub #1 {"x":0.0,"y":0.0,"width":10.0,"height":30.0} v0 @2)", "full #1 v0 @3"},
       1},
      {"arrow carries its marker before the tool attributes",
       "arrow",
       {{"stroke", "#000"}},
       {{0, 0}, {30, 40}},
       0,
       {R"j(line {"x1":0.0,"y1":0.0,"x2":0.0,"y2":0.0,"marker-end":"url(#//defs/arrowStyle)","stroke":"#000","id":"#1"})j"},
       {"full #1 v0 @1", R"(sub #1 {"x2":30.0,"y2":40.0} v0 @2)", "full #1 v0 @3"},
       1},
      {"line shorter than the touch tolerance is deleted",
       "line",
       Json::object(),
       {{0, 0}, {2, 2}},
       0,
       {R"(line {"x1":0.0,"y1":0.0,"x2":0.0,"y2":0.0,"id":"#1"})"},
       {"full #1 v0 @1", R"(sub #1 {"x2":2.0,"y2":2.0} v0 @2)", "delete #1 v1 @3"},
       0},
      {"line exactly the touch tolerance long is kept",
       "line",
       Json::object(),
       {{0, 0}, {3, 0}},
       0,
       {R"(line {"x1":0.0,"y1":0.0,"x2":0.0,"y2":0.0,"id":"#1"})"},
       {"full #1 v0 @1", R"(sub #1 {"x2":3.0,"y2":0.0} v0 @2)", "full #1 v0 @3"},
       1},
      {"circle radius below one leaves the element as it was",
       "circle",
       Json::object(),
       {{50, 50}, {51, 50}, {60, 50}},
       0,
       {R"(circle {"cx":50.0,"cy":50.0,"r":0.0,"id":"#1"})"},
       {"full #1 v0 @1", R"(sub #1 {"cx":55.0,"cy":50.0,"r":5.0} v0 @2)", "full #1 v0 @3"},
       1},
      {"ellipse with shift keeps the centre between press and pointer",
       "ellipse",
       Json::object(),
       {{0, 0}, {20, 8}},
       1,
       {R"(ellipse {"cx":0.0,"cy":0.0,"rx":0.0,"ry":0.0,"id":"#1"})"},
       {"full #1 v0 @1", R"(sub #1 {"cx":10.0,"cy":4.0,"rx":10.0,"ry":10.0} v0 @2)", "full #1 v0 @3"},
       1},
      {"star that never got points is deleted",
       "star",
       {{"polygon-side-count", 5}},
       {{10, 10}, {10, 40}},
       0,
       {R"(polygon {"polygon-side-count":5,"id":"#1"})"},
       {"full #1 v0 @1", "delete #1 v1 @2"},
       0},
  };
}

class SlideToolsTest : public SlideTest {};

// Runs the table through press, moves and release, then checks that nothing of the gesture stays
// open: no current node and no pointer held down.
TEST_F(SlideToolsTest, GesturesOfTheDrawingTools) {
  for (const auto& c : toolCases()) {
    // Called by hand so that each row gets a new slide and its first id is "#1" again. The
    // framework also calls SetUp before and TearDown after the whole test, so both have to bear
    // repeated calls.
    SetUp();
    mode(c.mode, c.attrs);
    // Drops what choosing the mode recorded, so that the expected lists begin with the press and
    // stamps count from @1.
    forget();
    gesture(c.points, c.modifiers);
    EXPECT_EQ(plain(slide->created), c.created) << c.name;
    EXPECT_EQ(plain(signal->sent), c.sent) << c.name;
    EXPECT_EQ(slide->undoManager().historySize(), c.historySize) << c.name;
    EXPECT_FALSE(slide->currentNode()) << c.name;
    EXPECT_FALSE(slide->pointerDown()) << c.name;
    // Catches an element that was deleted for peers or left out of the history but still hangs in
    // the tree, and the reverse.
    EXPECT_EQ(slide->root()->countChildNodes(), c.historySize) << c.name;
    TearDown();
  }
}

// The last motion ends at (40,60) and the release comes at (70,90), so a tool that only finished
// what the motion left would fail. From the press at (10,20) the spans are 60 and 70: the square
// takes 70 for both sides, and the ellipse gets centre (40,55) with radii 30 and 35.
TEST_F(SlideToolsTest, ShapesEndAtTheReleasePointNotTheLastMotion) {
  const struct {
    const char* mode;
    std::string last_sub;  // what the release sends before the element in full
  } cases[] = {
      {"rectangle", R"(sub #1 {"x":10.0,"y":20.0,"width":60.0,"height":70.0} v0 @3)"},
      {"square", R"(sub #1 {"x":10.0,"y":20.0,"width":70.0,"height":70.0} v0 @3)"},
      {"line", R"(sub #1 {"x2":70.0,"y2":90.0} v0 @3)"},
      {"ellipse", R"(sub #1 {"cx":40.0,"cy":55.0,"rx":30.0,"ry":35.0} v0 @3)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    SetUp();
    mode(c.mode);
    forget();
    GraphEvent e;
    e.fDownPos = e.fLastPos = e.fPos = {10, 20};
    slide->onMouseDown(&e);
    e.fPos = {40, 60};
    slide->onMouseMove(&e);
    // The release comes at another position than the last motion.
    e.fLastPos = e.fPos;
    e.fPos = {70, 90};
    slide->onMouseUp(&e);
    const std::vector<std::string> sent = plain(signal->sent);
    // Four sends are expected: the element in full at the press, one sub for the motion, one for
    // the release, and the element in full again. The assertion leaves the test on another count,
    // so the indexes below stay in range.
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[2], c.last_sub);
    EXPECT_EQ(sent[3], "full #1 v0 @4");
    TearDown();
  }
}

// Five sides give twelve points, sent as one string of "x,y" pairs with six decimals and a space
// after each pair, the last included. The drag has to move sideways as well: the straight vertical
// drag in the table above yields no points at all.
TEST_F(SlideToolsTest, StarPointsAreStreamedAsText) {
  mode("star", {{"polygon-side-count", 5}});
  forget();
  gesture({{0, 0}, {100, 80}});
  ASSERT_EQ(signal->sent.size(), 3u);
  EXPECT_TRUE(std::regex_match(signal->sent[1], std::regex(R"re(sub \S+ \{"points":"(-?\d+\.\d{6},-?\d+\.\d{6} ){12}"\} v0 @2)re")))
      << signal->sent[1];
  // The new element is the root's last child, and the cast holds because the star tool creates a
  // polygon node. Counting its points shows that the local element holds as many as the text that
  // was sent.
  auto* poly = static_cast<SkSVGPoly*>(slide->root()->lastChild().get());
  EXPECT_EQ(poly->points().count(), 12);
}

// Each coordinate goes to the nearest multiple of ten: 13.7 to 10, 26.2 to 30, 52 to 50 and 58 to
// 60. The start is already snapped when the element is created, so peers never get the raw press
// position.
TEST_F(SlideToolsTest, GridSnapsShapeToolsAtPressMoveAndRelease) {
  grid->shown = true;
  mode("line");
  forget();
  gesture({{13.7f, 26.2f}, {52, 58}});
  EXPECT_EQ(plain(slide->created), (std::vector<std::string>{R"(line {"x1":10.0,"y1":30.0,"x2":10.0,"y2":30.0,"id":"#1"})"}));
  EXPECT_EQ(plain(signal->sent)[1], R"(sub #1 {"x2":50.0,"y2":60.0} v0 @2)");
}

// The drag to (10,9) points at about 42 degrees and turns to 45 while keeping its length, the root
// of 181 or 13.454. Both coordinates become 9.513. Projecting the pointer onto the diagonal would
// give 9.5 instead, which the tolerance of 1e-4 tells apart.
TEST_F(SlideToolsTest, LineWithShiftSnapsToFortyFiveDegrees) {
  mode("line");
  forget();
  gesture({{0, 0}, {10, 9}}, 1);
  auto* line = static_cast<SkSVGLine*>(slide->root()->lastChild().get());
  const float len = std::sqrt(181.0f);
  EXPECT_NEAR(line->x2().value(), len * std::cos(0.7853982f), 1e-4f);
  EXPECT_NEAR(line->y2().value(), len * std::sin(0.7853982f), 1e-4f);
}

// While drawing, both opacities are halved on the local element: the unset stroke opacity counts
// as 1 and becomes 0.5, and the fill goes from 0.8 to 0.4.
TEST_F(SlideToolsTest, TranslucentDrawingIsLocalAndRestoredBeforeTheFinalSend) {
  Singleton<rodezi::ConfigAttrs>::instance()->TranslucentPainting = true;
  mode("rectangle", {{"fill-opacity", 0.8}});
  forget();
  GraphEvent e;
  e.fDownPos = e.fLastPos = e.fPos = {10, 10};
  slide->onMouseDown(&e);
  const auto& attrs = slide->currentNode()->presentationAttributes();
  EXPECT_FLOAT_EQ(*attrs.fStrokeOpacity, 0.5f);
  EXPECT_FLOAT_EQ(*attrs.fFillOpacity, 0.4f);
  // A full send is recorded without its attributes, so this loop would catch the halved values
  // going out as a sub.
  for (const auto& s : signal->sent) EXPECT_EQ(s.find("opacity"), std::string::npos) << s;
  e.fLastPos = e.fPos;
  e.fPos = {50, 50};
  slide->onMouseMove(&e);
  // Holds its own reference, because the release clears the current node and the restored values
  // are read after that.
  sk_sp<SkSVGNode> rect = slide->currentNode();
  slide->onMouseUp(&e);
  EXPECT_FLOAT_EQ(*rect->presentationAttributes().fStrokeOpacity, 1.0f);
  EXPECT_FLOAT_EQ(*rect->presentationAttributes().fFillOpacity, 0.8f);
}

// Motions only mark the slide as stale; the path data goes out when a frame is painted. Two
// motions followed by one paint therefore make a single sub, and a tool that sent on every motion
// would fail the count of two.
TEST_F(SlideToolsTest, PenStreamsItsPathOncePerPaintedFrame) {
  mode("freehand", {{"stroke", "#000"}, {"stroke-width", 2}});
  forget();
  GraphEvent e;
  e.fDownPos = e.fLastPos = e.fPos = {10, 10};
  slide->onMouseDown(&e);
  EXPECT_EQ(plain(slide->created), (std::vector<std::string>{R"(path {"stroke":"#000","stroke-width":2,"id":"#1"})"}));
  for (SkPoint p : {SkPoint{20, 10}, SkPoint{30, 15}}) {
    e.fLastPos = e.fPos;
    e.fPos = p;
    slide->onMouseMove(&e);
  }
  EXPECT_TRUE(slide->checkStale());
  paint();
  paint();  // nothing new: no second send
  ASSERT_EQ(signal->sent.size(), 2u);
  // With a start position of 0, rfind can match only at the beginning, so this is a prefix test.
  // The real id is needed here because this record was not passed through plain().
  EXPECT_EQ(signal->sent[1].rfind(std::string("sub ") + slide->currentNode()->getId().c_str() + " {\"d\":\"M10 10C", 0), 0u)
      << signal->sent[1];
  sk_sp<SkSVGNode> path = slide->currentNode();
  e.fLastPos = e.fPos;
  e.fPos = {40, 20};
  slide->onMouseUp(&e);
  EXPECT_FALSE(slide->freehandSession());
  EXPECT_EQ(plain(signal->sent).back(), "full #1 v0 @3");
  auto* p = static_cast<SkSVGPath*>(path.get());
  // The last motion was at (30,15), so the path ending at (40,20) shows that the release position
  // is added to the stroke.
  EXPECT_EQ(p->path().getPoint(p->path().countPoints() - 1), (SkPoint{40, 20}));
  EXPECT_EQ(slide->undoManager().historySize(), 1u);
}

// Unlike the shape tools, the pen does not apply the touch tolerance: a press and release on one
// spot leaves an element and a history entry.
TEST_F(SlideToolsTest, PenClickWithoutMovementIsAKeptDot) {
  mode("freehand", {{"stroke-width", 2}});
  gesture({{5, 5}});
  EXPECT_EQ(slide->root()->countChildNodes(), 1u);
  EXPECT_EQ(slide->undoManager().historySize(), 1u);
}

// The stylus draws an outline that is filled, so stroke becomes fill and stroke-opacity becomes
// fill-opacity, and stroke-width does not reach the element. The long decimal is 0.6 after passing
// through a float and being printed as a double; comparing with 0.6 would fail.
TEST_F(SlideToolsTest, StylusFillsWithTheStrokeColour) {
  mode("freehand-stylus", {{"stroke", "#f00"}, {"stroke-opacity", 0.6}, {"stroke-width", 4}});
  forget();
  gesture({{10, 10}, {30, 10}, {50, 20}});
  ASSERT_EQ(slide->created.size(), 1u);
  EXPECT_EQ(plain(slide->created)[0], R"(path {"fill":"#f00","fill-opacity":0.6000000238418579,"id":"#1"})");
  EXPECT_FALSE(slide->recognitionPending());
  EXPECT_EQ(slide->undoManager().historySize(), 1u);
}

// The path crosses the user's own rect, then empty space, then a rect created by "u2". Only the
// first may go, so exactly one delete is sent and the other's rect can still be found by id.
TEST_F(SlideToolsTest, EraserTakesElementsOutAndUndoBringsThemBack) {
  auto rect = add("rect", {{"x", 10}, {"y", 10}, {"width", 40}, {"height", 40}, {"fill", "#000"}});
  auto other = add("rect", {{"x", 200}, {"y", 10}, {"width", 40}, {"height", 40}, {"fill", "#000"}}, "u2");
  paint();
  mode("erasing");
  forget();
  gesture({{20, 20}, {100, 100}, {210, 20}});
  // Copied into a string so the id can still be used for lookups and expected messages once the
  // element is out of the tree.
  const std::string id = rect->getId().c_str();
  EXPECT_EQ(signal->sent, (std::vector<std::string>{"delete " + id + " v1 @1"}));
  EXPECT_EQ(cursor->cursors, (std::vector<std::string>{"eraser", "eraser"}));  // the other's rect is out of reach
  EXPECT_FALSE(rect->parentElement());
  EXPECT_FALSE(slide->findElementById(id.c_str()));
  EXPECT_TRUE(slide->findElementById(other->getId().c_str()));
  ASSERT_EQ(slide->undoManager().historySize(), 1u);
  forget();
  // Undo puts back the very same node, not a copy, and makes it findable by id again. It goes out
  // in full because the delete removed it for peers, with version 2 after the delete's 1.
  slide->undo();
  EXPECT_EQ(rect->parentElement(), slide->root().get());
  EXPECT_EQ(slide->findElementById(id.c_str()), rect);
  EXPECT_EQ(signal->sent, (std::vector<std::string>{"full " + id + " v2 @1"}));
}

// Coordinates are cut towards zero: 100.7 gives 100 and -3.7 gives -3, where rounding down would
// give -4. A font size of 24 adds a little over 31 to y, so 50.2 gives 81 and 10 gives 41. Only
// fPos changes after the first press, so the place is taken from there.
TEST_F(SlideToolsTest, TextToolPlacesTheInputMethodBelowTheFirstLine) {
  mode("text", {{"font-size", 24}});
  GraphEvent e;
  e.fDownPos = e.fLastPos = e.fPos = {100.7f, 50.2f};
  slide->onMouseDown(&e);
  e.fPos = {-3.7f, 10.0f};
  slide->onMouseDown(&e);
  // This size still fits a float but lies far beyond int. Converting such a value directly is
  // undefined in C++, so the result must be clamped to INT32_MAX.
  mode("text", {{"font-size", 3e38}});
  e.fPos = {1, 1};
  slide->onMouseDown(&e);
  EXPECT_EQ(textPos, (std::vector<std::pair<int, int>>{{100, 81}, {-3, 41}, {1, INT32_MAX}}));
}

TEST_F(SlideToolsTest, IdleAndMultiselectPressesStartNoGesture) {
  for (const char* m : {"idle", "multiselect"}) {
    mode(m);
    GraphEvent e;
    slide->onMouseDown(&e);
    EXPECT_FALSE(slide->pointerDown()) << m;
  }
}

// The pens need a numeric stroke-width, side counts must be numbers within bounds, and opacities
// must fit a float. Attributes given as an array are refused, while null is accepted like an empty
// set. An unknown tool name is not an error: it leads to Idle.
TEST_F(SlideToolsTest, ToolAttributesAreCheckedWhenTheModeIsChosen) {
  const struct {
    const char* mode;
    Json attrs;
    bool accepted;
  } cases[] = {
      {"freehand", Json::object(), false},
      {"freehand", {{"stroke-width", "2"}}, false},
      {"freehand-stylus", {{"stroke-width", 2}, {"stroke-linecap", 1}}, false},
      {"freehand", {{"stroke-width", 2}}, true},
      {"star", {{"polygon-side-count", 0}}, false},
      {"polygon", {{"polygon-side-count", "5"}}, false},
      {"polygon", {{"polygon-side-count", 2000000000}}, false},
      {"polygon", {{"polygon-side-count", 6}}, true},
      {"rectangle", {{"stroke-opacity", "half"}}, false},
      {"rectangle", {{"fill-opacity", 1e300}}, false},  // not a float
      {"rectangle", Json::array(), false},
      {"rectangle", nullptr, true},
      {"no such tool", {{"stroke", "#000"}}, true},
  };
  for (const auto& c : cases) {
    // Each row starts from Select, which no row asks for, so the mode afterwards tells whether the
    // call took effect: a refused call must leave Select in place.
    ASSERT_TRUE(slide->setSlideMode("select", Json::object()));
    EXPECT_EQ(slide->setSlideMode(c.mode, c.attrs), c.accepted) << c.mode << " " << c.attrs.dump();
    EXPECT_EQ(slide->mode() == SlideMode::Select, !c.accepted) << c.mode;
  }
  // These two checks read the state left by the last row of the table, so the unknown tool has to
  // stay last.
  EXPECT_EQ(slide->mode(), SlideMode::Idle);
  EXPECT_EQ(slide->modeAttrs().dump(), R"({"stroke":"#000"})");
  // A given id would give every new element the same one.
  mode("rectangle", {{"id", "/0/fixed"}, {"stroke", "#111"}});
  gesture({{0, 0}, {20, 20}});
  gesture({{30, 30}, {50, 50}});
  EXPECT_FALSE(slide->findElementById("/0/fixed"));
  EXPECT_EQ(slide->root()->countChildNodes(), 2u);
}

}  // namespace
}  // namespace slidetest

namespace slidetest {
namespace {

// Drives grips through the fake selector. resize() never releases the pointer, so a test sees the
// element in the middle of the drag and can interrupt it there.
class SlideDragTest : public SlideTest {
 protected:
  // Presses the grip at F and moves once to `to`, with Q the grip that stays.
  sk_sp<SkSVGNode> resize(const std::string& tag, Json attrs, SkPoint F, SkPoint Q, SkPoint to) {
    auto e = add(tag, std::move(attrs));
    paint();
    mode("select");
    slide->addToSelection({e});
    // The grip and its three positions must be in place before the press, because it is the press
    // that finds the grip and switches the slide to Resize.
    selector->grip = add("rect", {{"id", "grip"}, {"width", 1}, {"height", 1}});
    selector->gripAt = F;
    selector->focal = F;
    selector->pivot = Q;
    GraphEvent g;
    g.fDownPos = g.fLastPos = g.fPos = F;
    slide->onMouseDown(&g);
    EXPECT_EQ(slide->mode(), SlideMode::Resize);
    // Cleared after the press so that the count covers the single motion alone.
    selector->reshapes = 0;
    g.fLastPos = g.fPos;
    g.fPos = to;
    slide->onMouseMove(&g);
    return e;
  }
  SkMatrix transformOf(const sk_sp<SkSVGNode>& e) { return static_cast<SkSVGTransformableNode*>(e.get())->getTransform(); }
};

// The grips span (40,20) and the pointer moves to (50,25) from the fixed one. Projected on the
// grip axis that is (50*40 + 25*20) / 2000 = 1.25. Scaling about (100,100) needs the translation
// 100 - 125 = -25 on both axes.
TEST_F(SlideDragTest, ResizeScalesAlongTheGripAxisAboutTheFixedGrip) {
  auto r = resize("rect", {{"x", 100}, {"y", 100}, {"width", 40}, {"height", 20}, {"fill", "#000"}}, {140, 120},
                  {100, 100}, {150, 125});
  SkMatrix expected = SkMatrix::Scale(1.25f, 1.25f);
  expected.postTranslate(-25, -25);
  EXPECT_EQ(transformOf(r), expected);
  EXPECT_EQ(selector->reshapes, 1);
  EXPECT_TRUE(signal->sent.size() <= 2u) << "nothing of the drag is sent";
}

// The grips are 40 apart. Pulling to 150 would mean a factor of 50/40 and is ignored; pushing to
// 130 gives 30/40 = 0.75 and is applied.
TEST_F(SlideDragTest, CircleByAnEdgeGripShrinksButDoesNotGrow) {
  auto grow = resize("circle", {{"cx", 120}, {"cy", 100}, {"r", 20}, {"fill", "#000"}}, {140, 100}, {100, 100},
                     {150, 100});
  EXPECT_TRUE(transformOf(grow).isIdentity());
  // The first drag is still open, so the second one needs a new slide with no selection or gesture
  // left over.
  SetUp();
  auto shrink = resize("circle", {{"cx", 120}, {"cy", 100}, {"r", 20}, {"fill", "#000"}}, {140, 100}, {100, 100},
                       {130, 100});
  // The common factor 0.75 applies along the grip axis; across it the distance between the
  // grips is 0, within the touch tolerance, so that axis keeps its size.
  EXPECT_FLOAT_EQ(transformOf(shrink).getScaleX(), 0.75f);
  EXPECT_FLOAT_EQ(transformOf(shrink).getScaleY(), 1.0f);
}

// The grips are 2 apart, under the tolerance of 3, so the factor 0.5 that the motion asks for is
// not applied.
TEST_F(SlideDragTest, GripsCloserThanTheTouchToleranceDoNotShrink) {
  auto r = resize("rect", {{"x", 100}, {"y", 100}, {"width", 2}, {"height", 20}, {"fill", "#000"}}, {102, 100},
                  {100, 100}, {101, 100});
  EXPECT_TRUE(transformOf(r).isIdentity());
  EXPECT_EQ(selector->reshapes, 0) << "an early return does not reshape";
}

// A line gets new end coordinates instead of being scaled. The end at the fixed grip (10,10)
// stays, and the other goes straight to the pointer, off the original axis too.
TEST_F(SlideDragTest, LineResizeMovesTheFreeEnd) {
  auto line = resize("line", {{"x1", 10}, {"y1", 10}, {"x2", 50}, {"y2", 10}, {"stroke", "#000"}, {"stroke-width", 4}},
                     {50, 10}, {10, 10}, {60, 30});
  auto* l = static_cast<SkSVGLine*>(line.get());
  EXPECT_EQ(l->x2().value(), 60);
  EXPECT_EQ(l->y2().value(), 30);
  EXPECT_EQ(l->x1().value(), 10);
}

// The pointer circles the centre at a distance of 40, starting at angle 0. Turns are rounded to
// the nearest 45 degrees: 20 gives none and 50 gives one step.
TEST_F(SlideDragTest, ShiftRotationTurnsOnlyByWholeEighths) {
  auto r = add("rect", {{"x", 100}, {"y", 100}, {"width", 40}, {"height", 20}, {"fill", "#000"}});
  paint();
  mode("rotate");
  slide->addToSelection({r});
  selector->center = {120, 110};
  GraphEvent g;
  g.fDownPos = g.fLastPos = g.fPos = {160, 110};
  g.fGrip = r;
  g.fModifiers = 1;
  slide->onMouseDown(&g);
  const float small = 20 * 3.1415927f / 180, large = 50 * 3.1415927f / 180;
  g.fLastPos = g.fPos;
  g.fPos = {120 + 40 * std::cos(small), 110 + 40 * std::sin(small)};
  slide->onMouseMove(&g);
  EXPECT_TRUE(transformOf(r).isIdentity()) << "20 degrees round to none";
  // The turn is measured from the previous position to the current one. Setting it back to angle 0
  // makes this motion a full 50 degrees rather than the 30 left after the first.
  g.fLastPos = {160, 110};
  g.fPos = {120 + 40 * std::cos(large), 110 + 40 * std::sin(large)};
  slide->onMouseMove(&g);
  // Mapping a vector ignores the translation that turning about the centre brings in, so its
  // direction is the angle of rotation alone.
  SkVector v = transformOf(r).mapVector(1, 0);
  EXPECT_NEAR(std::atan2(v.fY, v.fX) * 180 / 3.1415927f, 45, 1e-3f);
  // The pointer on the centre has no direction and turns nothing.
  const SkMatrix before = transformOf(r);
  g.fLastPos = {120, 110};
  // Seen from the centre this lies at about 53 degrees. If a missing direction were treated as
  // angle 0, the motion would turn the element by another 45.
  g.fPos = {150, 150};
  slide->onMouseMove(&g);
  EXPECT_EQ(transformOf(r), before);
}

// The resize is still in progress when the peer's update arrives. The slide must drop back to
// Select and empty the selection, so that later motions do not go on reshaping an element that has
// changed underneath.
TEST_F(SlideDragTest, PeerChangingTheResizedElementEndsTheResize) {
  auto r = resize("rect", {{"x", 100}, {"y", 100}, {"width", 40}, {"height", 20}, {"fill", "#000"}}, {140, 120},
                  {100, 100}, {150, 125});
  SkDOM dom;
  std::string xml = "<rect id=\"" + std::string(r->getId().c_str()) + "\" x=\"3\"/>";
  dom.build(xml.data(), xml.size());
  slide->remoteUpdateElement(dom, dom.getRootNode(), UpdateMode::Substitution);
  EXPECT_EQ(slide->mode(), SlideMode::Select);
  EXPECT_TRUE(slide->selectedElements().empty());
}

}  // namespace
}  // namespace slidetest
