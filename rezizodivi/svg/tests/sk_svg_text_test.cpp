/*
 * Lays out small SVG texts and checks where each glyph lands and how far it is turned. Most tests
 * pass markup to layOut, which renders it on a recording canvas and flattens the text blobs into
 * one glyph list. Expected advances are measured with advanceOf rather than written as numbers, so
 * they follow the installed font. The last test asks a text node for its box and outline without
 * rendering.
 */
#include "rezizodivi/svg/sk_svg_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "rezizodivi/svg/tests/render_fixture.h"

namespace {

using gfx::testing::RecordingCanvas;

struct Glyph {
  SkGlyphID id;
  float x, y, degrees;
};

struct Laid {
  std::vector<Glyph> glyphs;
  std::vector<SkPaint> paints;
};

// Glyphs are listed in drawing order across blobs and runs, so an index counts through the whole
// text even where a tspan or a new chunk splits it.
Laid layOut(const std::string& body) {
  auto dom = svgtest::parse("<svg id=\"p\" width=\"400\" height=\"200\">" + body + "</svg>");
  RecordingCanvas canvas(400, 200);
  dom->render(&canvas);
  Laid out;
  for (const auto& c : canvas.calls()) {
    // Some documents also contain a path element, so other draw calls are passed over.
    if (c.name != "drawTextBlob") continue;
    out.paints.push_back(c.paint);
    for (const auto& run : c.blob->runs())
      for (size_t i = 0; i < run.glyphs.size(); ++i) {
        SkMatrix m = run.glyphMatrix(i);
        // For a turned and evenly scaled glyph, skewY is s·sin and scaleX is s·cos, so atan2 gives
        // the angle whatever the scale.
        out.glyphs.push_back({run.glyphs[i], m.getTranslateX(), m.getTranslateY(),
                              std::atan2(m.getSkewY(), m.getScaleX()) * 180 / float(M_PI)});
      }
  }
  return out;
}

const char* kFont = "font-family=\"DejaVu Sans\" font-size=\"20\" fill=\"black\"";

// The family and the size of 20 have to match kFont, or the expected positions drift from the
// rendered ones.
float advanceOf(const char* text) {
  SkFont font(SkFontMgr::RefDefault()->legacyMakeTypeface("DejaVu Sans", SkFontStyle()), 20);
  return font.measureText(text, std::strlen(text), SkTextEncoding::kUTF8);
}

TEST(SkSVGTextTest, AbsolutePositionsStartChunksAndDxAccumulates) {
  auto laid = layOut(std::string("<text ") + kFont + " x=\"10 20\" y=\"50\">abc</text>");
  ASSERT_EQ(laid.glyphs.size(), 3u);
  EXPECT_FLOAT_EQ(laid.glyphs[0].x, 10);
  EXPECT_FLOAT_EQ(laid.glyphs[1].x, 20);
  // Two x values serve three characters: "a" starts at 10, "b" opens a new chunk at 20, and "c"
  // has no value of its own.
  EXPECT_NEAR(laid.glyphs[2].x, 20 + advanceOf("b"), 1e-3) << "the third follows the second";
  EXPECT_FLOAT_EQ(laid.glyphs[2].y, 50);
  // dx 5 5: the first moves 5, the second and third 10; what follows moves with them.
  auto dx = layOut(std::string("<text ") + kFont + " x=\"0\" y=\"50\" dx=\"5 5\">abc<tspan>d</tspan></text>");
  ASSERT_EQ(dx.glyphs.size(), 4u);
  EXPECT_NEAR(dx.glyphs[0].x, 5, 1e-3);
  EXPECT_NEAR(dx.glyphs[1].x, advanceOf("a") + 10, 1e-3);
  EXPECT_NEAR(dx.glyphs[2].x, advanceOf("ab") + 10, 1e-3);
  EXPECT_NEAR(dx.glyphs[3].x, advanceOf("abc") + 10, 1e-3) << "the chunk advance grew by 10";
}

TEST(SkSVGTextTest, RotateListsAndTheImplicitLastValue) {
  auto one = layOut(std::string("<text ") + kFont + " y=\"50\"><tspan rotate=\"30\">abc</tspan></text>");
  ASSERT_EQ(one.glyphs.size(), 3u);
  for (const auto& g : one.glyphs) EXPECT_NEAR(g.degrees, 30, 1e-3);
  auto two = layOut(std::string("<text ") + kFont + " y=\"50\" rotate=\"10 20\">abcd</text>");
  ASSERT_EQ(two.glyphs.size(), 4u);
  EXPECT_NEAR(two.glyphs[0].degrees, 10, 1e-3);
  EXPECT_NEAR(two.glyphs[1].degrees, 20, 1e-3);
  // The list has two values for four characters, so its last one carries on to the end.
  EXPECT_NEAR(two.glyphs[3].degrees, 20, 1e-3);
  // An explicit value of an ancestor wins over a tspan's implicit last value.
  auto nested = layOut(std::string("<text ") + kFont + " y=\"50\" rotate=\"1 2 3\"><tspan rotate=\"40\">ab</tspan>c</text>");
  ASSERT_EQ(nested.glyphs.size(), 3u);
  // The tspan's 40 is explicit for "a" only. For "b" it is merely repeated, so the ancestor's
  // second value wins, and "c" takes the third because the ancestor's list also counts characters
  // inside the tspan.
  EXPECT_NEAR(nested.glyphs[0].degrees, 40, 1e-3);
  EXPECT_NEAR(nested.glyphs[1].degrees, 2, 1e-3);
  EXPECT_NEAR(nested.glyphs[2].degrees, 3, 1e-3);
}

TEST(SkSVGTextTest, AnchorsShiftEachChunk) {
  // The shift depends on the width of the whole chunk: none for start, half for middle, all of it
  // for end.
  float w = advanceOf("abc");
  struct Case {
    const char* anchor;
    float start;
  } cases[] = {{"start", 100}, {"middle", 100 - w / 2}, {"end", 100 - w}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.anchor);
    auto laid = layOut(std::string("<text ") + kFont + " x=\"100\" y=\"50\" text-anchor=\"" + c.anchor + "\">abc</text>");
    ASSERT_EQ(laid.glyphs.size(), 3u);
    EXPECT_NEAR(laid.glyphs[0].x, c.start, 1e-3);
  }
}

TEST(SkSVGTextTest, WhiteSpaceRules) {
  // Default: a line feed, two spaces and a tab between words become one space; leading
  // spaces go.
  auto def = layOut(std::string("<text ") + kFont + " y=\"50\">  a\n  \tb</text>");
  ASSERT_EQ(def.glyphs.size(), 3u);
  EXPECT_NEAR(def.glyphs[0].x, 0, 1e-3);
  EXPECT_NEAR(def.glyphs[2].x, advanceOf("a "), 1e-3);
  auto keep = layOut(std::string("<text ") + kFont + " y=\"50\" xml:space=\"preserve\">a\n \tb</text>");
  // With preserve, the line feed, the space and the tab each become one space glyph, so "b"
  // follows "a" and three spaces.
  ASSERT_EQ(keep.glyphs.size(), 5u);
  EXPECT_NEAR(keep.glyphs[4].x, advanceOf("a   "), 1e-3);
  // Nested text is dropped; invalid UTF-8 ends the character data.
  auto nested = layOut(std::string("<text ") + kFont + " y=\"50\">a<text>b</text></text>");
  EXPECT_EQ(nested.glyphs.size(), 1u);
}

TEST(SkSVGTextTest, OnAPathGlyphsSitWhereTheirCentreFalls) {
  const std::string path = "<path id=\"line\" d=\"M0 100L200 100\"/>";
  auto half = layOut(path + "<text " + kFont + "><textPath xlink:href=\"#line\" startOffset=\"50%\">ab</textPath></text>");
  ASSERT_EQ(half.glyphs.size(), 2u);
  // The path is 200 long, so 50% puts the start at 100.
  EXPECT_NEAR(half.glyphs[0].x, 100, 1e-2);
  EXPECT_NEAR(half.glyphs[0].y, 100, 1e-3);
  EXPECT_NEAR(half.glyphs[0].degrees, 0, 1e-3);
  // Past the end: out of sight.
  auto past = layOut(path + "<text " + kFont + "><textPath xlink:href=\"#line\" startOffset=\"199\">ab</textPath></text>");
  ASSERT_EQ(past.glyphs.size(), 2u);
  // A hidden glyph stays in the blob, so the count is still 2 and only its non-finite position
  // shows that it is out of sight.
  EXPECT_FALSE(std::isfinite(past.glyphs[1].x));
  // A vertical path turns the glyphs; dy moves them across it.
  auto down = layOut("<path id=\"v\" d=\"M50 0L50 200\"/><text " + std::string(kFont) +
                     "><textPath xlink:href=\"#v\" dy=\"5\">a</textPath></text>");
  ASSERT_EQ(down.glyphs.size(), 1u);
  EXPECT_NEAR(down.glyphs[0].degrees, 90, 1e-3);
  // The glyph's own down axis points left after a quarter turn, so a dy of 5 gives 50 - 5 = 45.
  EXPECT_NEAR(down.glyphs[0].x, 45, 1e-3);
  // A path naming its own text, or nothing: every glyph out of sight, no recursion.
  auto self = layOut(std::string("<text id=\"t\" ") + kFont + "><textPath xlink:href=\"#t\">ab</textPath></text>");
  ASSERT_EQ(self.glyphs.size(), 2u);
  EXPECT_FALSE(std::isfinite(self.glyphs[0].x));
}

TEST(SkSVGTextTest, BoundsAndOutlines) {
  // The box is measured in the caller's context, so the text takes the inherited font here.
  auto dom = svgtest::parse(
      "<svg id=\"p\"><text id=\"t\" x=\"10\" y=\"50\" transform=\"translate(5 0)\">H</text><text id=\"e\"/></svg>");
  SkSVGLengthContext lctx(SkSize::Make(400, 200));
  SkSVGPresentationContext pctx;
  SkSVGRenderContext ctx(nullptr, dom->fontMgr(), dom->resourceProvider(), dom->idMap(), lctx, pctx, {});
  // The document owns the node, so the raw pointer is good only while dom lives. The lookup result
  // is used unchecked, so the id has to exist.
  SkSVGNode* text = dom->findNodeById("t")->get();
  SkRect box = text->objectBoundingBox(ctx);
  // "H" has no descender, so the box ends on the baseline at 50. The left edge lies beyond 10 by
  // the glyph's side bearing, and the element's own transform is not in the box.
  EXPECT_NEAR(box.fBottom, 50, 1e-3);
  EXPECT_GT(box.fLeft, 10);
  EXPECT_LT(box.fTop, 40);
  SkPath outline = text->asPath(ctx);
  EXPECT_NEAR(outline.getBounds().fLeft, box.fLeft + 5, 1e-2) << "the outline is mapped by the element's transform";
  EXPECT_TRUE(dom->findNodeById("e")->get()->objectBoundingBox(ctx).isEmpty());
}

}  // namespace
