/*
 * Tests the shape elements one by one: how attributes become geometry, how path data is appended
 * in pieces, and what the first drawing changes. The first two tests work on bare nodes without a
 * document. The others parse a page and render it on a recording canvas, since a shape's cache
 * becomes valid, and a line's transform moves into its end points, only through drawing.
 */
#include "rezizodivi/svg/sk_svg_shape.h"

#include <gtest/gtest.h>

#include "platform/gfx/geom/sk_parse_path.h"
#include "rezizodivi/svg/tests/render_fixture.h"

namespace {

TEST(SkSVGShapeTest, AttributesAndRoundedCorners) {
  auto rect = SkSVGRect::Make();
  EXPECT_TRUE(rect->parseAndSetAttribute("width", "100"));
  EXPECT_TRUE(rect->parseAndSetAttribute("height", "50"));
  EXPECT_TRUE(rect->parseAndSetAttribute("rx", "80"));
  EXPECT_FALSE(rect->parseAndSetAttribute("x", "wide"));
  SkSVGLengthContext lctx(SkSize::Make(100, 100));
  SkRRect rr = rect->resolve(lctx);
  // The missing ry takes 80 from rx. Both are then cut to half of their side: 80 to 100 / 2 = 50
  // and 80 to 50 / 2 = 25.
  EXPECT_EQ(rr.getSimpleRadii(), (SkVector{50, 25})) << "rx alone serves both, each capped at half the side";
  auto square = SkSVGRect::Make();
  square->parseAndSetAttribute("width", "10");
  square->parseAndSetAttribute("height", "10");
  EXPECT_TRUE(square->resolve(lctx).isRect());

  auto poly = SkSVGPoly::Make(SkSVGTag::kPolyline);
  ASSERT_TRUE(poly->parseAndSetAttribute("points", "0,0 10,0 10,10"));
  // One move and two lines. The polygon below has the same points and a closing verb in addition.
  EXPECT_EQ(poly->path().countVerbs(), 3) << "open";
  auto gon = SkSVGPoly::Make(SkSVGTag::kPolygon);
  ASSERT_TRUE(gon->parseAndSetAttribute("points", "0,0 10,0 10,10"));
  EXPECT_EQ(gon->path().countVerbs(), 4) << "closed";
  // One class serves both tags, so a clone must carry the tag over; otherwise a polygon could come
  // back open.
  EXPECT_EQ(gon->cloneNode()->tag(), SkSVGTag::kPolygon);
  EXPECT_EQ(poly->cloneNode()->tag(), SkSVGTag::kPolyline);
}

TEST(SkSVGShapeTest, IncrementalPathData) {
  auto path = SkSVGPath::Make();
  ASSERT_TRUE(path->parseAndSetAttribute("d", "M40 40L50 50"));
  EXPECT_TRUE(path->parseAndSetAttributeIncrement("d", "L 10 10"));
  EXPECT_EQ(path->path().getPoint(2), (SkPoint{10, 10}));
  EXPECT_TRUE(path->parseAndSetAttributeIncrement("d", "l 10 10")) << "relative to (0, 0) for each text";
  // The current point is (10, 10), so an ordinary relative line would end at (20, 20). Each
  // appended text starts again from the origin and ends at (10, 10).
  EXPECT_EQ(path->path().getPoint(3), (SkPoint{10, 10}));
  EXPECT_FALSE(path->parseAndSetAttributeIncrement("d", "M 0 0 Z 5"));
  // The rejected text still left its mark: the move and the close read before the stray 5 remain
  // in the path, so false does not mean unchanged.
  EXPECT_EQ(SkParsePath::ToSVGString(path->path()), SkString("M40 40L50 50L10 10L10 10M0 0Z"));
  // A relative close takes no numbers either (a peer's "z9 9" once never ended).
  auto closed = SkSVGPath::Make();
  EXPECT_FALSE(closed->parseAndSetAttributeIncrement("d", "z9 9"));
  EXPECT_FALSE(closed->parseAndSetAttributeIncrement("d", "M 0 0 z 5"));
  EXPECT_TRUE(path->parseAndSetAttributeIncrement("d", "~1 2 3 4"));
  EXPECT_EQ(path->path().getPoint(path->path().countPoints() - 1), (SkPoint{3, 4}));
  // A cubic needs six numbers and gets three here.
  EXPECT_FALSE(path->parseAndSetAttributeIncrement("d", "C 1 2 3"));
  EXPECT_FALSE(path->parseAndSetAttributeIncrement("stroke", "red"));
  EXPECT_TRUE(path->parseAndSetAttributeIncrement("d", ""));

  auto copy = SkSVGPath::Make();
  // A second handle to the same node, as copyAttributes takes the base type. The geometry is
  // copied but the cache is not marked valid, so the copy has to be drawn before it has one.
  sk_sp<SkSVGNode> target = copy;
  path->copyAttributes(target);
  EXPECT_EQ(copy->path(), path->path());
  EXPECT_FALSE(copy->cacheValid());
}

TEST(SkSVGShapeTest, LineMovesItsTransformIntoItsEndsOnFirstDraw) {
  auto dom = svgtest::parse(
      "<svg id=\"p\" width=\"200\" height=\"200\"><line id=\"l\" x1=\"0\" y1=\"0\" x2=\"100\" y2=\"0\" stroke=\"red\" "
      "stroke-width=\"2\" transform=\"translate(10, 20)\" vector-effect=\"non-scaling-stroke\"/></svg>");
  ASSERT_TRUE(dom);
  auto* line = static_cast<SkSVGLine*>(dom->findNodeById("l")->get());
  EXPECT_FALSE(line->cacheValid());
  gfx::testing::RecordingCanvas canvas(200, 200);
  dom->render(&canvas);
  EXPECT_TRUE(line->cacheValid());
  EXPECT_EQ(line->x1(), SkSVGLength(10));
  EXPECT_EQ(line->y1(), SkSVGLength(20));
  EXPECT_EQ(line->x2(), SkSVGLength(110));
  EXPECT_EQ(line->y2(), SkSVGLength(20));
  // With the offset now in the end points, the transform has to be identity, or the next drawing
  // would move the line a second time.
  EXPECT_TRUE(line->getTransform().isIdentity());
  // Bounds grow by half of (stroke width + pick margin 8).
  EXPECT_EQ(line->canvasBounds(), SkRect::MakeLTRB(5, 15, 115, 25));
}

TEST(SkSVGShapeTest, MarkerStampsTheArrowHead) {
  auto dom = svgtest::parse(
      "<svg id=\"p\" width=\"200\" height=\"200\"><defs><marker id=\"m\" markerWidth=\"10\" markerHeight=\"10\" "
      "viewBox=\"0 0 10 10\" refX=\"5\" refY=\"5\"><path d=\"M0 0L10 5L0 10Z\"/></marker></defs>"
      "<line x1=\"0\" y1=\"50\" x2=\"100\" y2=\"50\" stroke=\"red\" stroke-width=\"2\" marker-end=\"url(#m)\" "
      "vector-effect=\"non-scaling-stroke\"/></svg>");
  ASSERT_TRUE(dom);
  gfx::testing::RecordingCanvas canvas(200, 200);
  dom->render(&canvas);
  auto draws = svgtest::draws(canvas.calls());
  ASSERT_EQ(draws.size(), 2u) << "the line, then the line with the marker stamped";
  ASSERT_TRUE(draws[1].paint.getPathEffect());
  SkPath stamped;
  // Applying the effect to the recorded path gives the outline that would really be painted, so
  // the arrow head can be measured.
  ASSERT_TRUE(draws[1].paint.getPathEffect()->filterPath(&stamped, draws[1].path));
  SkRect b = stamped.getBounds();
  // The outline moved so (5, 5) is the origin, then scaled by the stroke width 2, stamped one
  // unit before the end (x = 99).
  EXPECT_NEAR(b.fLeft, 89, 1e-3);
  EXPECT_NEAR(b.fRight, 109, 1e-3);
  EXPECT_NEAR(b.fTop, 40, 1e-3);
  EXPECT_NEAR(b.fBottom, 60, 1e-3);
}

TEST(SkSVGShapeTest, ZeroSizesDrawNothingAndKeepTheCacheInvalid) {
  auto dom = svgtest::parse(
      "<svg id=\"p\" width=\"100\" height=\"100\"><circle id=\"c\" r=\"0\" fill=\"red\" "
      "vector-effect=\"non-scaling-stroke\"/><ellipse rx=\"0\" ry=\"10\" fill=\"red\"/>"
      "<line x1=\"5\" x2=\"5\" stroke=\"red\"/></svg>");
  ASSERT_TRUE(dom);
  gfx::testing::RecordingCanvas canvas(100, 100);
  dom->render(&canvas);
  // The radius is 0 for the circle, one radius is 0 for the ellipse, and the line starts and ends
  // at (5, 0). None of them reaches the canvas.
  EXPECT_TRUE(svgtest::draws(canvas.calls()).empty());
  // The circle is the shape checked here because it has the non-scaling stroke, the case in which
  // a drawing would fill the cache.
  EXPECT_FALSE(static_cast<SkSVGShape*>(dom->findNodeById("c")->get())->cacheValid());
}

}  // namespace
