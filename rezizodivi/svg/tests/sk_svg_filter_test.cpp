/*
 * Builds image filter graphs from SVG filter elements applied to a rectangle and walks them node
 * by node. A graph is read backwards: its root is the final result, input(0) leads to the step
 * before it, and a null input stands for the source graphic. Primitives work in linearRGB unless
 * told otherwise, so many tests set color-interpolation-filters to sRGB just to keep conversion
 * nodes out of the way. Other tests check the attribute grammars of the primitives, the colour
 * matrices and the messages logged for bad input.
 */
#include "rezizodivi/svg/sk_svg_filter.h"

#include <gtest/gtest.h>

#include "platform/gfx/filter/sk_image_filters.h"
#include "platform/gfx/shader/sk_color_matrix.h"
#include "platform/gfx/shader/sk_perlin_noise_shader.h"
#include "rezizodivi/svg/sk_svg_fe.h"
#include "rezizodivi/svg/tests/image_fixture.h"
#include "rezizodivi/svg/tests/log_capture.h"
#include "rezizodivi/svg/tests/render_fixture.h"

namespace {

using Node = SkImageFilterNode;
using Kind = SkImageFilterNode::Kind;
using CF = SkColorFilterNode::Kind;

// The graph of filter "f" for a 100 x 100 rectangle at (0, 0).
struct Graph {
  // Kept for as long as the graph, because the pointers handed out by fe() belong to nodes owned
  // by this document.
  sk_sp<SkSVGDOM> dom;
  sk_sp<SkImageFilter> filter;
  // Parses the page, then builds the filter for its rectangle. The contexts are locals that end
  // with the constructor; only the document and the graph remain for the checks.
  explicit Graph(const std::string& primitives, const std::string& filterAttrs = "") {
    dom = svgtest::parseWithResources("<svg id=\"p\" width=\"200\" height=\"200\"><filter id=\"f\" " + filterAttrs + ">" +
                                      primitives + "</filter><rect id=\"r\" width=\"100\" height=\"100\"/></svg>");
    SkSVGLengthContext lctx(SkSize::Make(200, 200));
    SkSVGPresentationContext pctx;
    SkSVGRenderContext root(nullptr, dom->fontMgr(), dom->resourceProvider(), dom->idMap(), lctx, pctx, {});
    // Scoping the context to the rectangle supplies the 100 x 100 box that bounding-box units and
    // the default filter region are measured against.
    SkSVGRenderContext scoped(root, dom->findNodeById("r")->get());
    filter = static_cast<const SkSVGFilter*>(dom->findNodeById("f")->get())->buildFilterDAG(scoped);
  }
  // Null when no filter was built, so tests that go on to walk the graph assert on it or know that
  // their markup yields one.
  const Node* root() const { return static_cast<const Node*>(filter.get()); }
  template <typename T>
  T* fe(const char* id) const {
    // The cast is unchecked: the id must exist and T must be the class of that element.
    return static_cast<T*>(dom->findNodeById(id)->get());
  }
};

// Edges that come from percentages are computed in floating point, hence the tolerance.
void expectRect(const SkRect& a, const SkRect& b) {
  EXPECT_NEAR(a.fLeft, b.fLeft, 1e-4);
  EXPECT_NEAR(a.fTop, b.fTop, 1e-4);
  EXPECT_NEAR(a.fRight, b.fRight, 1e-4);
  EXPECT_NEAR(a.fBottom, b.fBottom, 1e-4);
}

// Repeats its test after the expectation, because a failed EXPECT does not return. On a mismatch
// it gives kLuma, which no caller here expects, so the caller's comparison fails too instead of
// dereferencing something absent.
CF colorFilterKind(const Node* n) {
  EXPECT_TRUE(n && n->kind() == Kind::kColorFilter);
  if (!n || n->kind() != Kind::kColorFilter || !n->params().colorFilter) return CF::kLuma;
  return static_cast<const SkColorFilterNode*>(n->params().colorFilter.get())->kind();
}

// Both primitives use the default linear space, so the colours are converted once where the source
// enters and once where the result leaves, with nothing in between.
TEST(SkSVGFilterTest, LinearConversionsAtTheBlursInputAndAtTheEnd) {
  Graph g("<feGaussianBlur stdDeviation=\"2\"/><feOffset dx=\"3\"/>");
  ASSERT_TRUE(g.root());
  EXPECT_EQ(colorFilterKind(g.root()), CF::kLinearToSRGB);
  const Node* offset = g.root()->input(0);
  ASSERT_EQ(offset->kind(), Kind::kOffset);
  const Node* blur = offset->input(0);
  ASSERT_EQ(blur->kind(), Kind::kBlur) << "the offset reads the blur unconverted";
  EXPECT_EQ(colorFilterKind(blur->input(0)), CF::kSRGBToLinear);
  EXPECT_EQ(blur->input(0)->input(0), nullptr) << "the source graphic";
  // Default subregions: the filter region, -10 % to 120 % of the box.
  expectRect(*offset->crop(), SkRect::MakeLTRB(-10, -10, 110, 110));
}

// A conversion depends on the reader and on what it reads: one is put in only where the two spaces
// differ, and at the end only if the last primitive worked in linearRGB.
TEST(SkSVGFilterTest, SrgbPrimitivesAndTheirReaders) {
  Graph g("<feFlood color-interpolation-filters=\"sRGB\" result=\"a\"/><feOffset in=\"a\"/>"
          "<feOffset in=\"a\" color-interpolation-filters=\"sRGB\"/>");
  // The last works in sRGB: no final conversion; it reads a unconverted.
  ASSERT_EQ(g.root()->kind(), Kind::kOffset);
  EXPECT_EQ(g.root()->input(0)->kind(), Kind::kShader);
  Graph linear("<feFlood color-interpolation-filters=\"sRGB\" result=\"a\"/><feOffset in=\"a\"/>");
  EXPECT_EQ(colorFilterKind(linear.root()), CF::kLinearToSRGB);
  EXPECT_EQ(colorFilterKind(linear.root()->input(0)->input(0)), CF::kSRGBToLinear) << "sRGB a read in linear";
  // Only light sources or other elements: no filter.
  EXPECT_FALSE(Graph("<feDistantLight/><rect/>").filter);
}

TEST(SkSVGFilterTest, TheFilterElementsOwnPropertiesDoNotReachItsPrimitives) {
  // The offset keeps the initial linearRGB working space: it converts its input and the graph
  // ends converting back, whatever the filter element says.
  Graph g("<feOffset dx=\"3\"/>", "color-interpolation-filters=\"sRGB\"");
  ASSERT_TRUE(g.root());
  EXPECT_EQ(colorFilterKind(g.root()), CF::kLinearToSRGB);
  ASSERT_EQ(g.root()->input(0)->kind(), Kind::kOffset);
}

// Results are looked up as the primitives are walked in order, so a name refers to the latest one
// registered so far, never to one that comes later.
TEST(SkSVGFilterTest, NamedRepeatedAndUnregisteredResults) {
  // Installed before the graphs are built, so that the error from the unsupported input below is
  // caught.
  svgtest::installLogCapture();
  Graph twice("<feOffset dx=\"1\" result=\"a\" color-interpolation-filters=\"sRGB\"/>"
              "<feOffset dx=\"2\" result=\"a\" color-interpolation-filters=\"sRGB\"/>"
              "<feOffset in=\"a\" color-interpolation-filters=\"sRGB\"/>");
  EXPECT_EQ(twice.root()->input(0)->params().offset.fX, 2) << "the most recent wins";
  // A name registered only later: the source graphic, in sRGB.
  Graph later("<feOffset in=\"b\" result=\"o\" color-interpolation-filters=\"sRGB\"/><feFlood result=\"b\"/>"
              "<feOffset in=\"o\" color-interpolation-filters=\"sRGB\"/>");
  // The root reads the offset named o, whose own input is null because b did not exist yet when o
  // was built.
  EXPECT_EQ(later.root()->input(0)->input(0), nullptr);
  Graph unregistered("<feOffset in=\"nothing\" color-interpolation-filters=\"sRGB\"/>");
  EXPECT_EQ(unregistered.root()->input(0), nullptr) << "an unknown name is the source graphic";
  expectRect(*unregistered.root()->crop(), SkRect::MakeLTRB(-10, -10, 110, 110));
  Graph background("<feOffset in=\"BackgroundAlpha\" color-interpolation-filters=\"sRGB\"/>");
  EXPECT_EQ(background.root()->input(0), nullptr);
  bool logged = false;
  // Searches all messages instead of comparing the list, as the other graphs may have logged
  // errors as well.
  for (const auto& m : svgtest::messages('E')) logged |= m == "<SVGFilterContext>: unhandled filter input type 3";
  EXPECT_TRUE(logged);
}

TEST(SkSVGFilterTest, SubregionsTakeOnlyTheAttributesThatAreSet) {
  // Inputs giving a default subregion from 0 to 50: x 10 keeps that width.
  Graph g("<feFlood x=\"0\" y=\"0\" width=\"50\" height=\"50\" result=\"s\" color-interpolation-filters=\"sRGB\"/>"
          "<feOffset in=\"s\" x=\"10\" color-interpolation-filters=\"sRGB\"/>",
          "primitiveUnits=\"userSpaceOnUse\"");
  // The x attribute moves the left edge while the width still comes from the default of 50, so the
  // region runs from 10 to 60 and not from 10 to 50.
  EXPECT_EQ(*g.root()->crop(), SkRect::MakeXYWH(10, 0, 50, 50));
}

// Sets attributes on the primitives directly, without building a graph. Refused values must leave
// the earlier or initial one alone, which several checks read back.
TEST(SkSVGFilterTest, ValueGrammars) {
  auto dom = svgtest::parse("<svg id=\"p\"><filter id=\"f\"><feOffset id=\"o\"/><feColorMatrix id=\"m\"/>"
                            "<feBlend id=\"b\"/><feComposite id=\"c\"/><feGaussianBlur id=\"g\"/>"
                            "<feTurbulence id=\"t\"/></filter></svg>");
  auto get = [&](const char* id) { return dom->findNodeById(id)->get(); };
  SkSVGNode* o = get("o");
  EXPECT_FALSE(o->parseAndSetAttribute("in", "SourceGraphic "));
  EXPECT_EQ(static_cast<SkSVGFe*>(o)->getIn().type(), SkSVGFeInputType::Type::kUnspecified);
  EXPECT_TRUE(o->parseAndSetAttribute("in", " SourceGraphic"));
  // The leading blank keeps this from being the keyword, so it is stored as the name of a result,
  // blank included.
  EXPECT_STREQ(static_cast<SkSVGFe*>(o)->getIn().id().c_str(), " SourceGraphic");
  EXPECT_FALSE(o->parseAndSetAttribute("result", ""));
  EXPECT_TRUE(o->parseAndSetAttribute("dx", "5px"));
  // The number ends at the unit, which is accepted and has no effect.
  EXPECT_EQ(static_cast<SkSVGFeOffset*>(o)->getDx(), 5);
  auto* m = static_cast<SkSVGFeColorMatrix*>(get("m"));
  std::string twentyOne, twentyTwo;
  for (int i = 0; i < 21; ++i) twentyOne += std::to_string(i) + " ";
  // The first string already ends in a blank, so this adds a twenty-second number.
  twentyTwo = twentyOne + "21";
  EXPECT_TRUE(m->parseAndSetAttribute("values", twentyOne.c_str()));
  // One number too many is tolerated and dropped; with two too many the list is refused and the
  // twenty stored before, ending in 19, stay.
  EXPECT_EQ(m->getValues().size(), 20u);
  EXPECT_FALSE(m->parseAndSetAttribute("values", twentyTwo.c_str()));
  EXPECT_EQ(m->getValues().back(), 19);
  EXPECT_FALSE(get("b")->parseAndSetAttribute("mode", "overlay"));
  EXPECT_EQ(static_cast<SkSVGFeBlend*>(get("b"))->getMode(), SkSVGFeBlend::Mode::kNormal);
  EXPECT_FALSE(get("c")->parseAndSetAttribute("operator", "lighter"));
  EXPECT_FALSE(get("c")->parseAndSetAttribute("operator", "inside"));
  auto* g = static_cast<SkSVGFeGaussianBlur*>(get("g"));
  EXPECT_TRUE(g->parseAndSetAttribute("stdDeviation", "3"));
  EXPECT_EQ(g->getStdDeviation(), SkVector::Make(3, 3));
  EXPECT_TRUE(g->parseAndSetAttribute("stdDeviation", "3 1 7"));
  // A third number is ignored here, whereas baseFrequency below refuses it. In both, a single
  // number serves for x and y alike.
  EXPECT_EQ(g->getStdDeviation(), SkVector::Make(3, 1));
  EXPECT_FALSE(g->parseAndSetAttribute("stdDeviation", ""));
  auto* t = static_cast<SkSVGFeTurbulence*>(get("t"));
  EXPECT_TRUE(t->parseAndSetAttribute("baseFrequency", "0.05,0.2"));
  EXPECT_EQ(t->getBaseFrequency(), SkVector::Make(0.05f, 0.2f));
  EXPECT_TRUE(t->parseAndSetAttribute("baseFrequency", "0.05"));
  EXPECT_EQ(t->getBaseFrequency(), SkVector::Make(0.05f, 0.05f));
  EXPECT_FALSE(t->parseAndSetAttribute("baseFrequency", "0.1 0.2 0.3"));
}

// The matrices hold 20 numbers, four rows of five, the rows giving red, green, blue and alpha. A
// list of the wrong length or a missing value falls back to the identity.
TEST(SkSVGFilterTest, ColorMatricesByType) {
  auto matrixOf = [](const char* attrs) {
    Graph g(std::string("<feColorMatrix id=\"m\" ") + attrs + "/>");
    return g.fe<SkSVGFeColorMatrix>("m")->makeMatrixForType();
  };
  SkColorMatrix identity;
  std::vector<float> id(identity.data(), identity.data() + 20);
  EXPECT_EQ(matrixOf("values=\"1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19\""), id) << "19 numbers";
  EXPECT_EQ(matrixOf("type=\"saturate\""), id);
  auto hue = matrixOf("type=\"hueRotate\" values=\"180\"");
  // At 180 degrees the cosine is -1 and the sine 0, so the first entry is 0.213 - 0.787 = -0.574,
  // the second 0.715 + 0.715 = 1.430 and the third 0.072 + 0.072 = 0.144.
  EXPECT_NEAR(hue[0], -0.574f, 1e-3);
  EXPECT_NEAR(hue[1], 1.430f, 1e-3);
  EXPECT_NEAR(hue[2], 0.144f, 1e-3);
  auto luma = matrixOf("type=\"luminanceToAlpha\" values=\"9 9\"");
  // Index 15 is 3 * 5 + 0, the red column of the alpha row. The colour rows are zero, and the
  // values attribute has no say for this type.
  EXPECT_FLOAT_EQ(luma[15], 0.2126f);
  EXPECT_FLOAT_EQ(luma[0], 0);
}

TEST(SkSVGFilterTest, FloodsCompositesLightsAndDisplacement) {
  svgtest::installLogCapture();
  struct Flood {
    const char* opacity;
    // Opacity is clamped to 0 to 1 before scaling: 0.5 * 255 = 127.5 rounds to 128, 2 gives 255
    // and -1 gives 0.
    unsigned alpha;
  } floods[] = {{"0.5", 128}, {"2", 255}, {"-1", 0}};
  for (const Flood& f : floods) {
    Graph g(std::string("<feFlood id=\"x\" flood-color=\"red\" flood-opacity=\"") + f.opacity + "\"/>");
    // The flood works in linear space here, so the root is the final conversion and the shader
    // sits one step below it.
    auto* shader = dynamic_cast<SkColorShader*>(g.root()->input(0)->params().shader.get());
    ASSERT_TRUE(shader);
    EXPECT_EQ(SkColorGetA(shader->color().toSkColor()), f.alpha) << f.opacity;
  }
  Graph inherit("<feFlood flood-color=\"inherit\" color-interpolation-filters=\"sRGB\"/>");
  // Nothing above sets a flood colour, so inherit ends at opaque black. The root is the shader
  // itself because the sRGB setting removes the conversion.
  EXPECT_EQ(static_cast<SkColorShader*>(inherit.root()->params().shader.get())->color(), (SkColor4f{0, 0, 0, 1}));
  Graph arith("<feComposite operator=\"arithmetic\" k2=\"1\" color-interpolation-filters=\"sRGB\"/>");
  ASSERT_EQ(arith.root()->kind(), Kind::kArithmetic);
  // The array counts from 0, so k2 is found at index 1.
  EXPECT_EQ(arith.root()->params().k[1], 1);
  EXPECT_TRUE(arith.root()->params().enforcePremul);
  Graph lights("<feDiffuseLighting color-interpolation-filters=\"sRGB\"><fePointLight x=\"1\"/><feSpotLight/></feDiffuseLighting>");
  // With two light sources the point light, which comes first, is the one used.
  EXPECT_EQ(lights.root()->params().light, Node::Light::kPoint);
  Graph spot("<feSpecularLighting color-interpolation-filters=\"sRGB\"><feSpotLight/></feSpecularLighting>");
  // A spot light without a limiting angle gets 180 degrees, which cuts nothing off.
  EXPECT_EQ(spot.root()->params().cutoffAngle, 180);
  EXPECT_FALSE(Graph("<feDiffuseLighting/>").filter);
  bool warned = false;
  for (const auto& m : svgtest::messages('W')) warned |= m == "<SVGFeLighting>: lighting filter effect needs exactly one light source";
  EXPECT_TRUE(warned);
  Graph disp("<feDisplacementMap scale=\"50\" color-interpolation-filters=\"sRGB\"/>", "primitiveUnits=\"objectBoundingBox\"");
  // The scale is taken as written even in bounding-box units; multiplied by the 100 wide box it
  // would be 5000.
  EXPECT_FLOAT_EQ(disp.root()->params().scale, 50);
  // An image that cannot be loaded yields nothing; the next primitive reads the source.
  Graph image("<feImage xlink:href=\"data:image/png;base64,AAAA\"/><feOffset dx=\"1\" color-interpolation-filters=\"sRGB\"/>");
  EXPECT_EQ(image.root()->input(0), nullptr);
}

}  // namespace
