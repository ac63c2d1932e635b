/*
 * Renders small svg documents and checks the canvas calls or pixels that come out. Most tests pass
 * a body to record, which wraps it in an svg, draws it on a recording canvas and returns the
 * calls; svgtest::draws then reduces these to the drawing calls and layers that are compared. The
 * pixel and mask tests draw on a raster surface instead. The later tests build render contexts by
 * hand, to look at id lookup, mask bounds and marker outlines without drawing a page.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "rezizodivi/svg/tests/log_capture.h"
#include "rezizodivi/svg/sk_svg_clip_path.h"
#include "rezizodivi/svg/tests/render_fixture.h"

namespace {

using gfx::testing::RecordingCanvas;

std::vector<gfx::testing::RecordedCall> record(const std::string& body, int size = 100) {
  auto dom = svgtest::parse("<svg id=\"p\" width=\"" + std::to_string(size) + "\" height=\"" + std::to_string(size) +
                            "\">" + body + "</svg>");
  EXPECT_TRUE(dom);
  // The EXPECT above has already recorded the failure. Callers get an empty list, so those that
  // index into the result assert its size first.
  if (!dom) return {};
  RecordingCanvas canvas(size, size);
  dom->render(&canvas);
  // A fresh canvas has a save count of 1, so any other value means that a save was left open or
  // one restore too many was made.
  EXPECT_EQ(canvas.getSaveCount(), 1) << "every context restores what it did";
  return canvas.calls();
}

TEST(SkSVGRenderTest, OpacityFoldsIntoTheOnePaintOrOpensALayer) {
  auto leaf = svgtest::draws(record("<rect width=\"10\" height=\"10\" fill=\"red\" opacity=\"0.5\"/>"));
  ASSERT_EQ(leaf.size(), 1u);
  EXPECT_EQ(leaf[0].name, "drawPath");
  // With a fill and no stroke there is a single paint, so the opacity can go into its alpha and no
  // layer is needed.
  EXPECT_NEAR(leaf[0].paint.getAlphaf(), 0.5f, 1e-6);

  auto both = svgtest::draws(record("<rect width=\"10\" height=\"10\" fill=\"red\" stroke=\"blue\" opacity=\"0.5\"/>"));
  ASSERT_EQ(both.size(), 3u);
  // Fill and stroke overlap along the edge. Halving both paints would let the fill show through
  // the stroke, so the two are drawn opaque into one layer that is faded as a whole.
  EXPECT_EQ(both[0].name, "saveLayer");
  EXPECT_NEAR(both[0].paint.getAlphaf(), 0.5f, 1e-6);
  EXPECT_EQ(both[1].paint.getColor(), SK_ColorRED) << "fill below the stroke";
  EXPECT_EQ(both[2].paint.getColor(), SK_ColorBLUE);
  EXPECT_EQ(both[2].paint.getStyle(), SkPaint::kStroke_Style);

  auto group = svgtest::draws(record("<g opacity=\"-1\"><rect width=\"10\" height=\"10\" fill=\"red\"/></g>"));
  ASSERT_EQ(group.size(), 2u);
  EXPECT_EQ(group[0].name, "saveLayer");
  // An opacity below 0 is clamped to 0. The group still opens its layer, and its child is still
  // drawn into it.
  EXPECT_EQ(group[0].paint.getAlphaf(), 0);
  EXPECT_TRUE(svgtest::draws(record("<rect width=\"10\" height=\"10\" fill=\"red\" opacity=\"1.5\"/>"))[0].name ==
              "drawPath");
}

TEST(SkSVGRenderTest, StrokePaintsFromTheInheritedProperties) {
  auto calls = svgtest::draws(record(
      "<g stroke=\"#00ff00\" stroke-width=\"3\" stroke-linejoin=\"inherit\" stroke-dasharray=\"5 10 15\">"
      "<path d=\"M0 0L50 0\" stroke-linecap=\"square\" stroke-miterlimit=\"7\"/></g>"));
  ASSERT_EQ(calls.size(), 1u) << "the initial fill is none";
  const SkPaint& p = calls[0].paint;
  // Colour, width and dashes come from the group, cap and miter limit from the path itself. The
  // group's join asks to inherit but has no value above it, so the initial one applies.
  EXPECT_EQ(p.getColor(), 0xFF00FF00u);
  EXPECT_EQ(p.getStrokeWidth(), 3);
  EXPECT_EQ(p.getStrokeCap(), SkPaint::kSquare_Cap);
  EXPECT_EQ(p.getStrokeJoin(), SkPaint::kRound_Join) << "the initial join is round";
  EXPECT_EQ(p.getStrokeMiter(), 7);
  ASSERT_TRUE(p.getPathEffect());
  // Three dashes repeat to six: 5 on, 10 off, 15 on, 5 off, 10 on, 15 off.
  SkPath dashed;
  ASSERT_TRUE(p.getPathEffect()->filterPath(&dashed, SkPath::Line({0, 0}, {60, 0})));
  // The doubled pattern is 60 long, the length of the test line, so the line holds exactly three
  // dashes of one move and one line each. Point 2 begins the second dash, after 5 on and 10 off.
  EXPECT_EQ(dashed.countVerbs(), 2 * 3);
  EXPECT_EQ(dashed.getPoint(2), (SkPoint{15, 0}));
}

TEST(SkSVGRenderTest, MissingPaintServersFallBackAndReferencesAreLocal) {
  svgtest::installLogCapture();
  auto calls = svgtest::draws(record("<rect width=\"5\" height=\"5\" fill=\"url(#nothing) red\"/>"
                                     "<rect width=\"5\" height=\"5\" fill=\"url(#nothing)\"/>"
                                     "<rect id=\"r\" width=\"5\" height=\"5\"/>"
                                     "<rect width=\"5\" height=\"5\" fill=\"blue\" clip-path=\"url(#r)\"/>"
                                     "<rect width=\"5\" height=\"5\" fill=\"blue\" clip-path=\"url(other.svg#c)\"/>"));
  // Five rects give four draws, as the one with id r has no fill and serves just as a wrong target
  // for the clip path.
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].paint.getColor(), SK_ColorRED);
  // A missing paint server without a fallback colour paints black; the shape is not dropped.
  EXPECT_EQ(calls[1].paint.getColor(), SK_ColorBLACK);
  EXPECT_EQ(calls[2].paint.getColor(), SK_ColorBLUE) << "a clip path naming a rect draws unclipped";
  auto errors = svgtest::messages('E');
  // The unresolved local ids and the clip path of the wrong kind add no error to the log. The
  // reference into another document adds the single one.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "<SVGRenderContext>: non-local iri references not currently supported. iri:other.svg#c");
}

TEST(SkSVGRenderTest, NonScalingStrokeDrawsInCanvasCoordinates) {
  auto scaled = svgtest::draws(record(
      "<circle cx=\"10\" cy=\"10\" r=\"5\" transform=\"scale(2)\" stroke=\"red\" stroke-width=\"1\" "
      "vector-effect=\"non-scaling-stroke\"/>"));
  ASSERT_EQ(scaled.size(), 1u);
  EXPECT_TRUE(scaled[0].matrix.isIdentity()) << "the transform went into the geometry";
  // Centre (10, 10) and radius 5 become (20, 20) and 10 under the scale. The stroke width checked
  // next stays at 1, which is the point of the effect.
  EXPECT_EQ(scaled[0].path.getBounds(), SkRect::MakeLTRB(10, 10, 30, 30));
  EXPECT_EQ(scaled[0].paint.getStrokeWidth(), 1);
  auto plain = svgtest::draws(record(
      "<circle cx=\"10\" cy=\"10\" r=\"5\" transform=\"scale(2)\" stroke=\"red\" stroke-width=\"1\"/>"));
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_EQ(plain[0].matrix, SkMatrix::Scale(2, 2)) << "user space under the canvas transform";
  EXPECT_EQ(plain[0].path.getBounds(), SkRect::MakeLTRB(5, 5, 15, 15));
}

TEST(SkSVGRenderTest, ClipPathsInBoundingBoxUnits) {
  auto calls = record(
      "<defs><clipPath id=\"c\" clipPathUnits=\"objectBoundingBox\"><rect width=\"0.5\" height=\"1\"/></clipPath>"
      "</defs><rect x=\"10\" y=\"10\" width=\"200\" height=\"100\" fill=\"red\" clip-path=\"url(#c)\"/>",
      300);
  const gfx::testing::RecordedCall* clip = nullptr;
  // The pointer refers to an element of calls and stays valid because the vector is not changed
  // afterwards. If there were several clips, the last would win.
  for (const auto& c : calls)
    if (c.name == "clipPath") clip = &c;
  ASSERT_TRUE(clip);
  EXPECT_TRUE(clip->antiAlias);
  SkRect b = clip->path.getBounds();
  // Bounding box units map 0 to 1 onto the rect being clipped. Width 0.5 of 200 gives 100, so x
  // runs from 10 to 110; height 1 of 100 gives y from 10 to 110.
  EXPECT_NEAR(b.fLeft, 10, 1e-3);
  EXPECT_NEAR(b.fTop, 10, 1e-3);
  EXPECT_NEAR(b.fRight, 110, 1e-3);
  EXPECT_NEAR(b.fBottom, 110, 1e-3);
}

TEST(SkSVGRenderTest, SmallPageMatchesExpectedPixels) {
  auto dom = svgtest::parse(
      "<svg id=\"p\" width=\"64\" height=\"64\" viewBox=\"0 0 32 32\">"
      "<rect width=\"32\" height=\"32\" fill=\"white\"/>"
      "<rect x=\"2\" y=\"2\" width=\"12\" height=\"12\" fill=\"#ff0000\"/>"
      "<circle cx=\"24\" cy=\"8\" r=\"6\" fill=\"blue\" opacity=\"0.5\"/>"
      "<g transform=\"translate(0 16)\"><path d=\"M2 2L14 2L14 14Z\" fill=\"#00ff00\"/></g>"
      "<line x1=\"18\" y1=\"24\" x2=\"30\" y2=\"24\" stroke=\"black\" stroke-width=\"2\" stroke-linecap=\"butt\" "
      "vector-effect=\"non-scaling-stroke\"/>"
      "<rect x=\"100\" y=\"100\" width=\"5\" height=\"5\" fill=\"black\" visibility=\"hidden\"/>"
      "</svg>");
  ASSERT_TRUE(dom);
  auto surface = SkSurface::MakeRasterN32Premul(64, 64);
  dom->render(surface->getCanvas());
  SkPixmap pm;
  surface->peekPixels(&pm);
  // Positions are in pixels, two for each viewBox unit. (48, 16) is the circle's centre (24, 8).
  // (8, 52) is (4, 26) on the page and (4, 10) inside the translated group, which is on the empty
  // side of the triangle's slanted edge x = y.
  struct Expect {
    int x, y;
    SkColor color;
    const char* what;
  } cases[] = {
      {1, 1, 0xFFFFFFFF, "background"},
      {10, 10, 0xFFFF0000, "red square (page units doubled)"},
      {48, 16, 0xFF7F7FFF, "half-transparent blue over white"},
      {20, 36, 0xFF00FF00, "green triangle below its group's translation"},
      {8, 52, 0xFFFFFFFF, "outside the triangle"},
      {48, 48, 0xFF000000, "line, 2 units wide in canvas coordinates"},
      {48, 44, 0xFFFFFFFF, "above the line"},
  };
  for (const auto& c : cases) {
    SkColor got = pm.getColor(c.x, c.y);
    // Alpha, red, green and blue are compared one at a time, and a difference of 2 is let through
    // for rounding in the blend.
    for (int shift : {0, 8, 16, 24})
      EXPECT_LE(std::abs(int((got >> shift) & 0xFF) - int((c.color >> shift) & 0xFF)), 2)
          << c.what << std::hex << " got 0x" << got;
  }
}

}  // namespace

namespace {

TEST(SkSVGRenderContextTest, LinkedDocumentsBorrowingAndCanvaslessContexts) {
  auto page = svgtest::parse("<svg id=\"page7\"><g id=\"page7-clip\"/><g id=\"other\"/></svg>");
  auto own = svgtest::parse("<svg id=\"mine\"><g id=\"other\"/></svg>");
  ASSERT_TRUE(page && own);
  SkSVGLengthContext lctx(SkSize::Make(10, 10));
  SkSVGPresentationContext pctx;
  sk_sp<SkSVGDOM> linked = page;
  // This context has the own document's id map and the linked page as well, so the lookups below
  // show which of the two is searched.
  SkSVGRenderContext ctx(nullptr, own->fontMgr(), own->resourceProvider(), own->idMap(), lctx, pctx, {}, &linked);
  {
    // The result holds the node only until the end of this block. The same lookup is repeated
    // after the block to show that the node can be found again.
    auto found = ctx.findNodeById(SkSVGIRI(SkSVGIRI::Type::kLocal, SkString("page7-clip")));
    ASSERT_TRUE(found);
    EXPECT_STREQ(found->getId().c_str(), "page7-clip");
    // While borrowed, a second lookup (a reference cycle) finds nothing.
    EXPECT_FALSE(ctx.findNodeById(SkSVGIRI(SkSVGIRI::Type::kLocal, SkString("page7-clip"))));
  }
  EXPECT_TRUE(ctx.findNodeById(SkSVGIRI(SkSVGIRI::Type::kLocal, SkString("page7-clip")))) << "put back";
  // Both documents have a node called other, yet neither is returned: the id does not begin with
  // the linked root's id, page7.
  EXPECT_FALSE(ctx.findNodeById(SkSVGIRI(SkSVGIRI::Type::kLocal, SkString("other"))))
      << "outside the linked page's naming; the own map is not asked";

  gfx::testing::RecordingCanvas canvas(10, 10);
  {
    // The context has no canvas. The inner block makes its destructor run before the final check,
    // so cleaning up without a canvas is exercised too.
    SkSVGRenderContext plain(nullptr, own->fontMgr(), own->resourceProvider(), own->idMap(), lctx, pctx, {});
    plain.saveOnce();
    auto attrs = SkSVGPresentationAttributes();
    attrs.fOpacity.set(0.5f);
    plain.applyPresentationAttributes(attrs, 0);
  }
  EXPECT_TRUE(canvas.calls().empty());
}

TEST(SkSVGRenderContextTest, MasksTurnLuminanceIntoCoverage) {
  auto draw = [](const char* fill, const char* interpolation) {
    std::string text = std::string("<svg id=\"p\" width=\"20\" height=\"20\"><defs><mask id=\"m\"") + interpolation +
                       "><rect width=\"20\" height=\"20\" fill=\"" + fill +
                       "\"/></mask></defs><rect width=\"20\" height=\"20\" fill=\"black\" mask=\"url(#m)\"/></svg>";
    auto dom = svgtest::parse(text);
    auto surface = SkSurface::MakeRasterN32Premul(20, 20);
    dom->render(surface->getCanvas());
    SkPixmap pm;
    surface->peekPixels(&pm);
    // The surface starts out transparent and the masked rect is opaque black, so the alpha at the
    // centre is the coverage that the mask let through.
    return int(SkColorGetA(pm.getColor(10, 10)));
  };
  EXPECT_EQ(draw("white", ""), 255);
  EXPECT_EQ(draw("black", ""), 0);
  EXPECT_EQ(draw("white", " display=\"none\""), 255) << "display does not apply to a mask";
  int grey = draw("#808080", "");
  EXPECT_NEAR(grey, 128, 2);
  // sRGB 128 is about 0.22 in linear light, so the coverage drops to roughly 55, well under 128 -
  // 60 = 68.
  EXPECT_LT(draw("#808080", " color-interpolation=\"linearRGB\""), grey - 60) << "linear grey is darker";
}

TEST(SkSVGRenderContextTest, MaskBoundsAndMarkerUnits) {
  auto dom = svgtest::parse(
      "<svg id=\"p\" width=\"200\" height=\"200\"><defs><mask id=\"m\"/>"
      "<marker id=\"none\"><path d=\"M0 0L1 1\"/></marker>"
      "<marker id=\"user\" markerWidth=\"10\" markerHeight=\"10\" viewBox=\"0 0 10 10\" refX=\"5\" refY=\"5\" "
      "markerUnits=\"userSpaceOnUse\"><path d=\"M0 0L10 10\"/></marker></defs>"
      "<rect id=\"r\" width=\"100\" height=\"100\"/></svg>");
  ASSERT_TRUE(dom);
  SkSVGLengthContext lctx(SkSize::Make(200, 200));
  SkSVGPresentationContext pctx;
  // A stroke width other than 1 makes scaling visible: a marker measured in stroke widths would
  // come out twice as large.
  pctx.fInherited.fStrokeWidth.set(SkSVGLength(2));
  SkSVGRenderContext base(nullptr, dom->fontMgr(), dom->resourceProvider(), dom->idMap(), lctx, pctx, {});
  const SkSVGNode* rect = dom->findNodeById("r")->get();
  // Scoping the context to the rect supplies the bounding box against which the mask's default
  // region is worked out.
  SkSVGRenderContext scoped(base, rect);
  auto* mask = static_cast<const SkSVGMask*>(dom->findNodeById("m")->get());
  SkRect b = mask->bounds(scoped);
  // The default region starts 10% before the box and is 120% of its size: for a side of 100 it
  // runs from -10 to 110.
  EXPECT_NEAR(b.fLeft, -10, 1e-4);
  EXPECT_NEAR(b.fTop, -10, 1e-4);
  EXPECT_NEAR(b.fRight, 110, 1e-4);
  EXPECT_NEAR(b.fBottom, 110, 1e-4);
  EXPECT_TRUE(dom->findNodeById("none")->get()->asPath(base).isEmpty()) << "no marker size, no outline";
  SkPath user = dom->findNodeById("user")->get()->asPath(base);
  // The path's 0 to 10 less the reference point 5 gives -5 to 5. Scaled by the stroke width it
  // would be -10 to 10.
  EXPECT_EQ(user.getBounds(), SkRect::MakeLTRB(-5, -5, 5, 5)) << "moved to the reference point, not scaled";
}

}  // namespace
