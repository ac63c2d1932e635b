/*
 * Drives gradients and patterns through parsed documents and checks the shader that lands on the
 * paint. The rendering tests hand definitions to fillOf, which draws a target filled with url(#g)
 * and returns the recorded paint; gradientOf then reads the gradient parameters out of its shader.
 * Where the class of the shader matters, a test takes its own reference with refShader, because
 * the paint is a temporary. The stop test skips drawing and calls collectColorStops with a context
 * built by hand.
 */
#include "rezizodivi/svg/sk_svg_gradient.h"

#include <gtest/gtest.h>

#include "platform/gfx/shader/sk_gradient_shader.h"
#include "platform/gfx/shader/sk_picture.h"
#include "rezizodivi/svg/sk_svg_pattern.h"
#include "rezizodivi/svg/tests/log_capture.h"
#include "rezizodivi/svg/tests/render_fixture.h"

namespace {

using gfx::testing::RecordingCanvas;

// The fill paint of the element the test draws (its first drawPath).
SkPaint fillOf(const std::string& body, const char* target = "<rect x=\"10\" y=\"20\" width=\"200\" height=\"100\" fill=\"url(#g)\"/>") {
  // The default target refers to url(#g), so the body must define the id g. The 400 x 300 page is
  // also the viewport for userSpaceOnUse percentages.
  auto dom = svgtest::parse("<svg id=\"p\" width=\"400\" height=\"300\"><defs>" + body + "</defs>" + target + "</svg>");
  RecordingCanvas canvas(400, 300);
  dom->render(&canvas);
  for (const auto& c : canvas.calls())
    if (c.name == "drawPath") return c.paint;
  // ADD_FAILURE records the failure and carries on; the fatal form returns without a value and
  // can't be used in a function that returns one.
  ADD_FAILURE() << "nothing drawn";
  return SkPaint();
}

// The parameters come back by value, so a caller may pass a temporary paint. A solid colour shader
// fails the cast, so gradients that collapse to one colour are checked without this helper.
SkGradientShaderNode::Params gradientOf(const SkPaint& p) {
  auto* node = dynamic_cast<SkGradientShaderNode*>(p.getShader());
  EXPECT_TRUE(node);
  return node ? node->params() : SkGradientShaderNode::Params();
}

TEST(SkSVGGradientTest, StopsArePositionedClampedAndCollectedInOrder) {
  auto dom = svgtest::parse(
      "<svg id=\"p\"><linearGradient id=\"g\"><stop offset=\"20%\" stop-color=\"red\"/><stop offset=\"0.5\"/>"
      "<stop offset=\"150%\" stop-color=\"#80ff0000\" stop-opacity=\"0.5\"/><rect/></linearGradient>"
      "<linearGradient id=\"u\"><stop offset=\"0.8\"/><stop offset=\"0.2\"/></linearGradient></svg>");
  SkSVGLengthContext lctx(SkSize::Make(100, 100));
  SkSVGPresentationContext pctx;
  // Collecting stops draws nothing, so the canvas may be null.
  SkSVGRenderContext ctx(nullptr, dom->fontMgr(), dom->resourceProvider(), dom->idMap(), lctx, pctx, {});
  std::vector<float> pos;
  std::vector<SkColor4f> colors;
  static_cast<SkSVGGradient*>(dom->findNodeById("g")->get())->collectColorStops(ctx, &pos, &colors);
  // Four children, three entries: the rect is not a stop and is passed over.
  ASSERT_EQ(pos.size(), 3u);
  EXPECT_NEAR(pos[0], 0.2f, 1e-6);  // a percentage of the unit length
  EXPECT_EQ(pos[1], 0.5f);
  // 150% is 1.5 and is clamped to 1.
  EXPECT_EQ(pos[2], 1.f);
  ASSERT_EQ(colors.size(), 3u);
  EXPECT_EQ(colors[0], (SkColor4f{1, 0, 0, 1}));
  EXPECT_EQ(colors[1], (SkColor4f{0, 0, 0, 1})) << "the stops' initial colour";
  // 0x80 is about 0.502, so multiplying by the stop's 0.5 would give about 0.251 here.
  EXPECT_FLOAT_EQ(colors[2].fA, 0.5f) << "the opacity replaces the colour's own alpha";
  // The vectors are reused, so the first gradient's stops must go before the next comparison.
  pos.clear(), colors.clear();
  static_cast<SkSVGGradient*>(dom->findNodeById("u")->get())->collectColorStops(ctx, &pos, &colors);
  EXPECT_EQ(pos, (std::vector<float>{0.8f, 0.2f})) << "handed on unsorted";
}

TEST(SkSVGGradientTest, ReferencedStopsOnlyAndUnitsAndSpread) {
  // No stops of its own: the referenced gradient's, with its own geometry and spread.
  auto p = gradientOf(fillOf("<linearGradient id=\"base\" x1=\"1\" spreadMethod=\"repeat\"><stop offset=\"0\" stop-color=\"lime\"/>"
                             "<stop offset=\"1\" stop-color=\"blue\"/></linearGradient>"
                             "<linearGradient id=\"g\" xlink:href=\"#base\" spreadMethod=\"reflect\" x2=\"50%\"/>"));
  EXPECT_EQ(p.colors.size(), 2u);
  // The gradient's own "reflect" wins over the "repeat" of the one it names.
  EXPECT_EQ(p.tile, SkTileMode::kMirror);
  // x1="1" on the base is not taken over; otherwise this point would be (1, 0).
  EXPECT_EQ(p.p0, SkPoint::Make(0, 0));
  EXPECT_EQ(p.p1, SkPoint::Make(0.5f, 0));
  // objectBoundingBox: the unit box mapped onto the rectangle (10, 20, 200 x 100).
  EXPECT_EQ(p.localMatrix, SkMatrix::Concat(SkMatrix::Translate(10, 20), SkMatrix::Scale(200, 100)));
  // The scale applies first: 1 * 200 + 10 = 210 and 0 * 100 + 20 = 20. Translating first would
  // give (1 + 10) * 200 = 2200 for x.
  EXPECT_EQ(p.localMatrix.mapXY(1, 0), SkPoint::Make(210, 20)) << "x2 100% spans the element's width";
  // One stop of its own: the reference is not followed.
  sk_sp<SkShader> one = fillOf("<linearGradient id=\"base\"><stop offset=\"0\"/><stop offset=\"1\"/></linearGradient>"
                               "<linearGradient id=\"g\" xlink:href=\"#base\"><stop stop-color=\"red\"/></linearGradient>")
                            .refShader();
  // A single stop gives a plain colour shader. Following the reference would have brought two
  // stops and a gradient.
  ASSERT_TRUE(dynamic_cast<SkColorShader*>(one.get()));
  // "reflect" followed by another word is not taken; the attribute keeps its value.
  auto dom = svgtest::parse("<svg id=\"p\"><linearGradient id=\"g\" spreadMethod=\"repeat\"/></svg>");
  auto* g = static_cast<SkSVGGradient*>(dom->findNodeById("g")->get());
  EXPECT_FALSE(g->parseAndSetAttribute("spreadMethod", "reflect x"));
  EXPECT_EQ(g->getSpreadMethod(), SkSVGSpreadMethod::kRepeat);
  // userSpaceOnUse with percentages of the viewport.
  auto user = gradientOf(fillOf("<linearGradient id=\"g\" gradientUnits=\"userSpaceOnUse\" x2=\"50%\">"
                                "<stop/><stop offset=\"1\" stop-color=\"blue\"/></linearGradient>"));
  // 50% of the page's width of 400 is 200.
  EXPECT_EQ(user.p1, SkPoint::Make(200, 0));
  // User space needs no mapping from the unit box, so there is no local matrix to apply.
  EXPECT_TRUE(user.localMatrix.isIdentity());
}

// The shader depends on the geometry: a zero radius gives a solid colour, a focal point on the
// centre a plain radial gradient, and one off the centre a two-point conical gradient.
TEST(SkSVGGradientTest, RadialForms) {
  const char* stops = "<stop stop-color=\"red\"/><stop offset=\"1\" stop-color=\"blue\"/>";
  // This reference keeps the shader alive; the raw pointer below would dangle once the temporary
  // paint is gone.
  sk_sp<SkShader> zeroShader = fillOf(std::string("<radialGradient id=\"g\" r=\"0\">") + stops + "</radialGradient>").refShader();
  auto* zero = dynamic_cast<SkColorShader*>(zeroShader.get());
  ASSERT_TRUE(zero);
  EXPECT_EQ(zero->color(), (SkColor4f{0, 0, 1, 1})) << "the last stop's colour";
  // 50% is where the centre already lies, so the focal point changes nothing.
  auto plain = gradientOf(fillOf(std::string("<radialGradient id=\"g\" fx=\"50%\">") + stops + "</radialGradient>"));
  EXPECT_EQ(plain.kind, SkGradientShaderNode::Kind::kRadial);
  auto focal = gradientOf(fillOf(std::string("<radialGradient id=\"g\" fx=\"20%\">") + stops + "</radialGradient>"));
  EXPECT_EQ(focal.kind, SkGradientShaderNode::Kind::kTwoPointConical);
  // The start point is the focal point: fx gives 0.2, while fy is not set and follows the centre
  // at 0.5.
  EXPECT_EQ(focal.p0, SkPoint::Make(0.2f, 0.5f));
  EXPECT_EQ(focal.r0, 0);
  // The end radius is the default 50% of the unit box.
  EXPECT_FLOAT_EQ(focal.r1, 0.5f);
}

TEST(SkSVGGradientTest, ChainsThatComeBackEndAndNoStopsGiveNoShader) {
  // Capture has to start before the rendering whose warning is looked for below.
  svgtest::installLogCapture();
  // g and h name each other and neither has stops, so the search has to notice the loop and give
  // up.
  SkPaint p = fillOf("<linearGradient id=\"g\" xlink:href=\"#h\"/><linearGradient id=\"h\" xlink:href=\"#g\"/>");
  EXPECT_FALSE(p.getShader());
  SkPaint inherit = fillOf("<linearGradient id=\"g\"><stop stop-color=\"inherit\"/><stop offset=\"1\"/></linearGradient>");
  // The stop whose colour can't be resolved still counts, so the gradient keeps two colours.
  EXPECT_TRUE(gradientOf(inherit).colors.size() == 2);
  bool warned = false;
  // Other warnings may be captured too, so the exact line is searched for rather than expected at
  // a fixed place.
  for (const auto& m : svgtest::messages('W'))
    warned |= m == "<SVGGradient>: unhandled: stop-color or stop-opacity has no value. id g";
  EXPECT_TRUE(warned);
}

TEST(SkSVGPatternTest, TileAttributesComeAlongTheChainAndEmptyTilesFallBack) {
  // Width without height: an empty tile, so the fallback colour.
  SkPaint fallback = fillOf("<pattern id=\"g\" width=\"10\"><rect width=\"5\" height=\"5\" fill=\"red\"/></pattern>",
                            "<rect width=\"50\" height=\"50\" fill=\"url(#g) lime\"/>");
  EXPECT_FALSE(fallback.getShader());
  // The fallback is set as the paint's colour, opaque lime, and not as a shader.
  EXPECT_EQ(fallback.getColor(), 0xFF00FF00u);
  // A bare pattern takes everything from the one it names; its own width wins.
  const char* base = "<pattern id=\"base\" x=\"1\" y=\"2\" width=\"20\" height=\"30\" patternTransform=\"scale(2)\">"
                     "<rect width=\"5\" height=\"5\" fill=\"red\"/></pattern>";
  sk_sp<SkShader> held = fillOf(std::string(base) + "<pattern id=\"g\" xlink:href=\"#base\"/>").refShader();
  auto* shader = dynamic_cast<SkPictureShader*>(held.get());
  ASSERT_TRUE(shader);
  EXPECT_EQ(shader->tile(), SkRect::MakeXYWH(1, 2, 20, 30));
  EXPECT_EQ(shader->localMatrix(), SkMatrix::Scale(2, 2));
  // The pattern g has no children, so a picture with content shows that the children come along
  // the chain too.
  EXPECT_EQ(shader->picture()->approximateOpCount() > 0, true);
  sk_sp<SkShader> ownHeld = fillOf(std::string(base) + "<pattern id=\"g\" width=\"7\" xlink:href=\"#base\"/>").refShader();
  auto* own = dynamic_cast<SkPictureShader*>(ownHeld.get());
  ASSERT_TRUE(own);
  // Only the width is replaced, 7 for 20; position and height still come from the base.
  EXPECT_EQ(own->tile(), SkRect::MakeXYWH(1, 2, 7, 30));
  // Chains that come back, and content painted with its own pattern, end.
  SkPaint loop = fillOf("<pattern id=\"g\" xlink:href=\"#h\"/><pattern id=\"h\" xlink:href=\"#g\"/>");
  EXPECT_FALSE(loop.getShader());
  sk_sp<SkShader> selfHeld =
      fillOf("<pattern id=\"g\" width=\"10\" height=\"10\"><rect width=\"5\" height=\"5\" fill=\"url(#g) blue\"/></pattern>")
          .refShader();
  auto* self = dynamic_cast<SkPictureShader*>(selfHeld.get());
  ASSERT_TRUE(self);
  RecordingCanvas canvas(10, 10);
  // The tile's content is recorded inside the shader, so it is played onto a fresh canvas to see
  // the paint used within it.
  self->picture()->playback(&canvas);
  for (const auto& c : canvas.calls())
    if (c.name == "drawPath") EXPECT_EQ(c.paint.getColor(), SK_ColorBLUE) << "its own pattern falls back";
}

}  // namespace
