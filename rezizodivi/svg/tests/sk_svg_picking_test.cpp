/*
 * Checks which points pick a shape, and the bounds, outlines and prompt positions that go with
 * picking. A Page parses a body into a 400 by 400 svg and renders it once, because shapes with a
 * non-scaling stroke answer from a cache in canvas coordinates that drawing fills. Tests then
 * fetch elements by id and pass points through expectPicks. Changing an attribute without drawing
 * again leaves the old answers in place, which the line test relies on.
 */
#include <gtest/gtest.h>

#include "rezizodivi/api/config_attrs.h"
#include "rezizodivi/svg/sk_svg_shape.h"
#include "rezizodivi/svg/tests/render_fixture.h"

namespace {

// Draws the page once (which fills the canvas-coordinate caches) and returns the element.
class Page {
 public:
  explicit Page(const std::string& body) {
    dom_ = svgtest::parse("<svg id=\"p\" width=\"400\" height=\"400\">" + body + "</svg>");
    EXPECT_TRUE(dom_);
    gfx::testing::RecordingCanvas canvas(400, 400);
    // A failed parse is reported by the EXPECT above but does not stop the constructor, so the
    // null document has to be skipped here.
    if (dom_) dom_->render(&canvas);
  }
  SkSVGNode* get(const char* id) {
    auto* slot = dom_->findNodeById(id);
    return slot ? slot->get() : nullptr;
  }
  SkSVGLengthContext lctx() const { return dom_->getLengthContext(); }

 private:
  sk_sp<SkSVGDOM> dom_;
};

// Starts with a space so that it can be appended straight after a closing quote in the markup.
const char* kNS = " vector-effect=\"non-scaling-stroke\"";

struct PickCase {
  SkPoint p;
  bool picks;
};

void expectPicks(SkSVGNode* n, const SkSVGLengthContext& l, std::initializer_list<PickCase> cases, const char* what) {
  // A fatal assertion leaves only this helper; the calling test goes on with its next check.
  ASSERT_TRUE(n) << what;
  for (const auto& c : cases)
    EXPECT_EQ(n->isMouseTarget(l, c.p), c.picks) << what << " at " << c.p.fX << "," << c.p.fY;
}

TEST(SkSVGPickingTest, Circles) {
  Page page(std::string("<g transform=\"translate(100 100)\">") + "</g>" + "<circle id=\"f\" cx=\"100\" cy=\"100\" r=\"10\" fill=\"red\"" + kNS +
            "/><circle id=\"s\" cx=\"200\" cy=\"200\" r=\"30\" stroke=\"red\" stroke-width=\"2\"" + kNS + "/>");
  // (107, 107) is about 9.9 from the centre and inside the radius of 10. (110, 100) is exactly 10
  // away, and the edge does not count as inside.
  expectPicks(page.get("f"), page.lctx(), {{{107, 107}, true}, {{110, 100}, false}, {{95, 100}, true}}, "filled");
  // Without a fill, only a band around the outline picks. The points lie 25, 15 and 0 from the
  // centre of a circle of radius 30: 25 is near enough to the outline, 15 and the centre are not.
  expectPicks(page.get("s"), page.lctx(), {{{225, 200}, true}, {{215, 200}, false}, {{200, 200}, false}}, "stroked");
}

TEST(SkSVGPickingTest, ACirclesFrameIsWhereItIsDrawn) {
  // Its transform scales it twice about the origin: drawn at (20, 20) with radius 10.
  Page page(std::string("<circle id=\"c\" cx=\"10\" cy=\"10\" r=\"5\" fill=\"red\" transform=\"scale(2)\"") + kNS +
            "/>");
  SkSVGNode* circle = page.get("c");
  ASSERT_TRUE(circle);
  const std::vector<SkPoint> expected = {{10, 10}, {30, 10}, {30, 30}, {10, 30}, {20, 20}};
  EXPECT_EQ(circle->canvasCoordsOutline(page.lctx()), expected);
  EXPECT_EQ(circle->canvasCoordsBBox(), SkRect::MakeLTRB(10, 10, 30, 30));
}

TEST(SkSVGPickingTest, Ellipses) {
  Page page(std::string("<ellipse id=\"e\" cx=\"100\" cy=\"100\" rx=\"50\" ry=\"30\" stroke=\"red\" stroke-width=\"2\"") +
            kNS + "/>");
  expectPicks(page.get("e"), page.lctx(),
              {{{149, 100}, true}, {{140, 100}, false}, {{150, 100}, false}, {{154, 100}, false}, {{100, 71}, true}},
              "stroked ellipse");
}

TEST(SkSVGPickingTest, LinesAndTheirBounds) {
  Page page(std::string("<line id=\"l\" x1=\"0\" y1=\"0\" x2=\"100\" y2=\"0\" stroke=\"red\" stroke-width=\"3\"") + kNS +
            "/>");
  SkSVGNode* line = page.get("l");
  // Bounds grow by half of stroke width plus pick margin, (3 + 8) / 2 = 5.5, on all four sides.
  // That is why y = 5 picks below and y = 6 does not, and why x = -5 still picks before the start.
  EXPECT_EQ(line->canvasCoordsBBox(), SkRect::MakeLTRB(-5.5f, -5.5f, 105.5f, 5.5f));
  expectPicks(line, page.lctx(), {{{50, 5}, true}, {{50, 6}, false}, {{-5, 0}, true}}, "line");
  // Changed but not drawn again: still picked where it was.
  ASSERT_TRUE(line->parseAndSetAttribute("y1", "300"));
  ASSERT_TRUE(line->parseAndSetAttribute("y2", "300"));
  EXPECT_TRUE(line->isMouseTarget(page.lctx(), {50, 0}));
  auto outline = line->canvasCoordsOutline(page.lctx());
  ASSERT_EQ(outline.size(), 3u);
  // A line's outline is its two ends followed by the midpoint. The midpoint still has y = 0, so
  // the outline comes from the last drawing too and not from the new attributes.
  EXPECT_EQ(outline[2], (SkPoint{50, 0}));
}

TEST(SkSVGPickingTest, PathsPickTheirEnclosedArea) {
  Page page(std::string("<path id=\"u\" d=\"M100 100L100 200L200 200L200 100\" stroke=\"red\" stroke-width=\"2\"") + kNS +
            "/>");
  expectPicks(page.get("u"), page.lctx(),
              {{{150, 150}, true}, {{95, 150}, true}, {{85, 150}, false}, {{100, 95}, false}, {{300, 300}, false}},
              "U-shaped stroke (butt ends)");
}

TEST(SkSVGPickingTest, RectsPolygonsVisibilityAndContainment) {
  Page page(std::string("<rect id=\"filled\" x=\"10\" y=\"10\" width=\"50\" height=\"50\" fill=\"red\"") + kNS +
            "/><rect id=\"bare\" x=\"100\" y=\"10\" width=\"50\" height=\"50\"" + kNS +
            "/><rect id=\"hidden\" x=\"200\" y=\"10\" width=\"50\" height=\"50\" fill=\"red\" visibility=\"hidden\"" +
            kNS + "/><g visibility=\"hidden\"><rect id=\"inherits\" x=\"300\" y=\"10\" width=\"50\" height=\"50\" " +
            "fill=\"red\"" + kNS + "/></g><rect id=\"framed\" x=\"10\" y=\"100\" width=\"50\" height=\"50\" " +
            "stroke=\"red\" stroke-width=\"2\"" + kNS + "/><polygon id=\"tri\" points=\"100,100 200,100 100,200\" " +
            "fill=\"blue\"" + kNS + "/>");
  auto l = page.lctx();
  expectPicks(page.get("filled"), l, {{{30, 30}, true}, {{70, 30}, false}}, "filled rect");
  expectPicks(page.get("bare"), l, {{{120, 30}, false}}, "rect without fill or stroke");
  expectPicks(page.get("hidden"), l, {{{220, 30}, false}}, "hidden itself");
  // Drawing skips the hidden group, so its child never gets a cache.
  expectPicks(page.get("inherits"), l, {{{320, 30}, false}}, "never drawn");
  expectPicks(page.get("framed"), l, {{{11, 125}, true}, {{30, 125}, false}}, "stroked rect band");
  // The slanted side runs along x + y = 300. (180, 180) adds up to 360, so it misses the triangle
  // although it is inside its bounding box.
  expectPicks(page.get("tri"), l, {{{120, 120}, true}, {{180, 180}, false}}, "filled polygon");

  SkSVGNode* filled = page.get("filled");
  SkRect b = filled->canvasCoordsBBox();
  EXPECT_EQ(b, SkRect::MakeLTRB(10, 10, 60, 60));
  // Containment includes the edges: a box equal to the element's own bounds contains it, while one
  // smaller by 1 on each side does not.
  EXPECT_TRUE(filled->isContainedInBBox(l, b));
  EXPECT_FALSE(filled->isContainedInBBox(l, SkRect::MakeEmpty()));
  EXPECT_FALSE(filled->isContainedInBBox(l, b.makeInset(1, 1)));
  auto outline = filled->canvasCoordsOutline(l);
  ASSERT_EQ(outline.size(), 5u);
  // The four corners come first and the centre is the fifth point.
  EXPECT_EQ(outline[4], (SkPoint{35, 35}));
  EXPECT_EQ(filled->promptPosition(l), (SkPoint{10, 10}));
}

TEST(SkSVGPickingTest, PromptPositions) {
  auto poly = SkSVGPoly::Make(SkSVGTag::kPolyline);
  ASSERT_TRUE(poly->parseAndSetAttribute("points", "10,20 30,5"));
  ASSERT_TRUE(poly->parseAndSetAttribute("vector-effect", "non-scaling-stroke"));
  poly->setTransform(SkMatrix::Translate(5, 5));
  SkSVGLengthContext l(SkSize::Make(100, 100));
  EXPECT_EQ(poly->promptPosition(l), (SkPoint{0, 0})) << "no cache before the first draw";
  Page page("<polyline id=\"pl\" points=\"10,20 30,5\" stroke=\"red\" stroke-width=\"1\" transform=\"translate(5 5)\"" +
            std::string(kNS) + "/>");
  // The prompt sits at the top left of the drawn bounds, not at the first point: the smallest x is
  // 10 and the smallest y is 5, each moved by 5.
  EXPECT_EQ(page.get("pl")->promptPosition(page.lctx()), (SkPoint{15, 10}));
  auto circle = SkSVGCircle::Make();
  circle->parseAndSetAttribute("cx", "10");
  circle->parseAndSetAttribute("cy", "10");
  circle->parseAndSetAttribute("r", "5");
  circle->setTransform(SkMatrix::Scale(2, 2));
  // This circle has no non-scaling stroke and needs no drawing first. Its bounds start at 10 - 5 =
  // 5, which the scale doubles to 10; the centre would have mapped to 20.
  EXPECT_EQ(circle->promptPosition(l), (SkPoint{10, 10})) << "user space mapped through the transform";
}

}  // namespace

namespace {

TEST(SkSVGPickingTest, DebugOverlayShowsThePickBand) {
  auto* config = Singleton<rodezi::ConfigAttrs>::instance();
  config->DebugPickShape = true;
  auto dom = svgtest::parse(
      "<svg id=\"p\" width=\"400\" height=\"400\"><path d=\"M10 10L50 10\" stroke=\"black\" stroke-width=\"2\" "
      "vector-effect=\"non-scaling-stroke\"/></svg>");
  gfx::testing::RecordingCanvas canvas(400, 400);
  dom->render(&canvas);
  // The configuration is shared by the whole process. It is reset before the first assertion,
  // because a failing ASSERT returns at once and would leave the overlay on for later tests.
  config->DebugPickShape = false;
  auto draws = svgtest::draws(canvas.calls());
  ASSERT_EQ(draws.size(), 3u) << "the path, the pick band, the bounds";
  // The pick band is drawn 100 units to the right of the path, while the bounds, checked last,
  // stay in place.
  EXPECT_EQ(draws[1].matrix, SkMatrix::Translate(100, 0));
  EXPECT_EQ(draws[1].paint.getColor(), 0xFFFF0000u);
  EXPECT_EQ(draws[1].paint.getStrokeWidth(), 0);
  // The band reaches sw / 2 + margin = 9 on each side of the path.
  EXPECT_NEAR(draws[1].path.getBounds().fTop, 1, 1e-3);
  EXPECT_NEAR(draws[1].path.getBounds().fBottom, 19, 1e-3);
  EXPECT_TRUE(draws[2].matrix.isIdentity());
}

}  // namespace
