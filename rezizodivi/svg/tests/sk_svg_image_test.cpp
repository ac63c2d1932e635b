/*
 * Renders image and use elements into a recording canvas and checks what is drawn, what is loaded
 * and what is logged. A test wraps its markup with page, parses it, renders through renderCalls or
 * directly, and then looks at the recorded calls or at the node itself. The picture of a data URI
 * is there only after a render, so tests that read it from the node render first. Server pictures
 * go through a TransceiverScope, which notes the requested address and delivers the answer when
 * the test says so.
 */
#include "rezizodivi/svg/sk_svg_image.h"

#include <gtest/gtest.h>

#include "rezizodivi/svg/sk_svg_use.h"
#include "rezizodivi/svg/tests/image_fixture.h"
#include "rezizodivi/svg/tests/log_capture.h"
#include "rezizodivi/svg/tests/render_fixture.h"

namespace {

using gfx::testing::RecordedCall;
using gfx::testing::RecordingCanvas;

// Each call renders again onto a new canvas, so results don't add up between calls, and the copies
// returned outlive that canvas. Some tests call it only to get the picture loaded and ignore the
// result.
std::vector<RecordedCall> renderCalls(const sk_sp<SkSVGDOM>& dom, const char* name) {
  RecordingCanvas canvas(300, 300);
  dom->render(&canvas);
  std::vector<RecordedCall> out;
  for (const auto& c : canvas.calls())
    if (c.name == name) out.push_back(c);
  return out;
}

// The root has the size of the canvas in renderCalls and of the length contexts built below, so
// one unit is the same in all of them.
std::string page(const std::string& body) { return "<svg id=\"p\" width=\"300\" height=\"300\">" + body + "</svg>"; }

// Matches part of a line, so the expected text may leave out what surrounds it. It finds only
// lines captured since the log capture was installed.
bool anyLine(char level, const std::string& text) {
  for (const auto& m : svgtest::messages(level))
    if (m.find(text) != std::string::npos) return true;
  return false;
}

TEST(SkSVGImageTest, RasterPicturesAreFittedIntoTheirViewport) {
  std::string uri = svgtest::pngDataUri(200, 100, SK_ColorRED);
  // The picture is 200 x 100 and the viewport 100 x 100 at (10, 20). Meet scales by min(0.5, 1) =
  // 0.5 to 100 x 50, and half of the 50 left over puts the top at 20 + 25 = 45. Slice scales by
  // max(0.5, 1) = 1, so the picture keeps its 200 x 100 and runs past the viewport to x = 210.
  struct Case {
    const char* par;
    SkRect dst;
  } cases[] = {
      {"", SkRect::MakeLTRB(10, 45, 110, 95)},           // meet, centred vertically
      {"none", SkRect::MakeLTRB(10, 20, 110, 120)},      // stretched
      {"xMinYMin slice", SkRect::MakeLTRB(10, 20, 210, 120)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.par);
    // The attribute is written only when the case names a value; otherwise the element's default
    // applies.
    std::string par = *c.par ? std::string(" preserveAspectRatio=\"") + c.par + "\"" : "";
    auto dom = svgtest::parseWithResources(
        page("<image id=\"i\" x=\"10\" y=\"20\" width=\"100\" height=\"100\"" + par + " xlink:href=\"" + uri + "\"/>"));
    ASSERT_TRUE(dom);
    auto draws = renderCalls(dom, "drawImageRect");
    // Fatal, because the lines below index the first draw.
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].rect, c.dst);
    EXPECT_EQ(draws[0].image->width(), 200);
    auto* image = static_cast<SkSVGImage*>(dom->findNodeById("i")->get());
    // The source is the whole picture in each case; fitting changes only the destination.
    EXPECT_EQ(image->srcRect(), SkRect::MakeWH(200, 100));
    // Later attribute changes neither reload nor move the picture.
    image->setAttribute("x", "50");
    // With x at 50 a fresh layout would move the picture 40 to the right; the rectangle stays as
    // it was worked out when the picture loaded.
    EXPECT_EQ(renderCalls(dom, "drawImageRect")[0].rect, c.dst);
  }
}

TEST(SkSVGImageTest, NothingToShowMeansNothingLoadedAndClearLines) {
  svgtest::installLogCapture();
  std::string uri = svgtest::pngDataUri(4, 4, SK_ColorRED);
  auto zero = svgtest::parseWithResources(page("<image id=\"z\" width=\"0\" height=\"10\" xlink:href=\"" + uri + "\"/>"));
  EXPECT_TRUE(renderCalls(zero, "drawImageRect").empty());
  // The address holds a good picture, so a null image shows that a zero width stops the loading
  // itself and not just the drawing.
  EXPECT_FALSE(static_cast<SkSVGImage*>(zero->findNodeById("z")->get())->image());

  auto local = svgtest::parseWithResources(page("<rect id=\"r\"/><image id=\"l\" width=\"10\" height=\"10\" xlink:href=\"#r\"/>"));
  EXPECT_TRUE(renderCalls(local, "drawImageRect").empty());
  // A reference to an element of the same document is no picture source. The loader reports the
  // kind of address and the element then adds its own line with its id.
  EXPECT_TRUE(anyLine('E', "<SVGImage>: error loading image: unhandled iri type 0."));
  EXPECT_TRUE(anyLine('E', "<SVGImage>: can't render image: load image failed. id l"));

  auto broken = svgtest::parseWithResources(
      page("<image id=\"b\" width=\"10\" height=\"10\" xlink:href=\"data:image/png;base64,iVBORw0KGgo=\"/>"));
  EXPECT_TRUE(renderCalls(broken, "drawImageRect").empty());
  EXPECT_TRUE(anyLine('E', "<SkSVGImage>: parse binary image data uri failed!!!"));
}

TEST(SkSVGImageTest, ASizelessSvgDocumentFillsTheViewport) {
  svgtest::installLogCapture();
  std::string inner = "<svg id=\"inner\"><rect width=\"100%\" height=\"100%\" fill=\"blue\"/></svg>";
  auto dom = svgtest::parseWithResources(page("<image id=\"s\" x=\"10\" y=\"10\" width=\"80\" height=\"40\" xlink:href=\"" +
                                              svgtest::svgDataUri(inner) + "\"/>"));
  RecordingCanvas canvas(300, 300);
  dom->render(&canvas);
  auto* image = static_cast<SkSVGImage*>(dom->findNodeById("s")->get());
  ASSERT_TRUE(image->document());
  // The inner document names no size, so it gets the viewport's 80 x 40, and its 100% rectangle
  // resolves against that.
  EXPECT_EQ(image->document()->containerSize(), SkSize::Make(80, 40));
  EXPECT_EQ(image->dstRect(), SkRect::MakeLTRB(10, 10, 90, 50));
  // Without this flag the loop would pass when no path was drawn at all.
  bool drew = false;
  for (const auto& c : canvas.calls())
    if (c.name == "drawPath") {
      drew = true;
      // Bounds are in the path's own coordinates, so they go through the recorded matrix before
      // being compared with page coordinates.
      EXPECT_EQ(c.matrix.mapRect(c.path.getBounds()), SkRect::MakeLTRB(10, 10, 90, 50));
    }
  EXPECT_TRUE(drew);
  // The line gives the size the document came with, 0x0, and not the 80 x 40 it is given for
  // drawing.
  EXPECT_TRUE(anyLine('I', "<SkSVGImage>: parse svg \"inner\" data uri done. dom container size 0x0"));
}

TEST(SkSVGImageTest, AServerPictureIsDrawnOnceTheTransceiverHoldsIt) {
  svgtest::installLogCapture();
  // Has to exist before parsing, as the request goes out before the first render. Being declared
  // first, it is also destroyed after the document that uses it.
  svgtest::TransceiverScope scope;
  auto dom = svgtest::parseWithResources(
      page("<image id=\"srv\" width=\"100\" height=\"100\" xlink:href=\"mqz://res/abc\"/>"));
  EXPECT_EQ(scope.transport->requested, "mqz://res/abc");
  // Rendering before the answer draws nothing and must leave the element able to draw later.
  EXPECT_TRUE(renderCalls(dom, "drawImageRect").empty());
  EXPECT_TRUE(svgtest::messages('E').empty()) << "a picture on its way is no error";
  scope.answer(svgtest::pngDataUri(50, 50, SK_ColorGREEN));
  auto draws = renderCalls(dom, "drawImageRect");
  ASSERT_EQ(draws.size(), 1u);
  // The 50 x 50 picture is scaled by 2 to fill the viewport.
  EXPECT_EQ(draws[0].rect, SkRect::MakeWH(100, 100));
  EXPECT_TRUE(anyLine('I', "<ImageTransceiver>: loadFromCache: uri mqz://res/abc, ref 1"));
}

TEST(SkSVGImageTest, ClonesShareTheCacheReferenceUntilTheLastGoes) {
  svgtest::TransceiverScope scope;
  std::string doc = page("<image id=\"a\" width=\"10\" height=\"10\" xlink:href=\"mqz://res/shared\"/>");
  auto dom = svgtest::parseWithResources(doc);
  scope.answer(svgtest::pngDataUri(4, 4, SK_ColorBLUE));
  // Rendered only to make the element take the picture from the cache, so that there is a
  // reference to share.
  renderCalls(dom, "drawImageRect");
  // Copies the smart pointer out of the document, so the node lives on after dom.reset().
  sk_sp<SkSVGNode> original = *dom->findNodeById("a");
  sk_sp<SkSVGNode> clone = original->cloneNode();
  ASSERT_TRUE(clone);
  // Same pointer: the clone shares the picture instead of loading a second one.
  EXPECT_EQ(static_cast<SkSVGImage*>(clone.get())->image(), static_cast<SkSVGImage*>(original.get())->image());
  svgtest::installLogCapture();
  dom.reset();
  original.reset();  // the clone still shares the picture
  EXPECT_FALSE(anyLine('I', "unloadFromCache"));
  // The last holder goes here, and only now does the count reach 0 and the cache entry get
  // released.
  clone.reset();
  EXPECT_TRUE(anyLine('I', "<ImageTransceiver>: unloadFromCache: uri mqz://res/shared, ref 0"));
}

// Turning by 45 degrees about (50, 50) makes the square a diamond whose corners lie 50 * sqrt(2),
// about 70.7, from the centre. It reaches from about -20.7 to 120.7 on both axes.
TEST(SkSVGImageTest, PickingFollowsTheTransformedOutline) {
  std::string uri = svgtest::pngDataUri(100, 100, SK_ColorRED);
  auto dom = svgtest::parseWithResources(page("<image id=\"r\" x=\"0\" y=\"0\" width=\"100\" height=\"100\" "
                                              "transform=\"rotate(45 50 50)\" xlink:href=\"" + uri + "\"/>"));
  auto* image = static_cast<SkSVGImage*>(dom->findNodeById("r")->get());
  SkSVGLengthContext lctx(SkSize::Make(300, 300));
  EXPECT_FALSE(image->isMouseTarget(lctx, {50, 50})) << "nothing loaded before the first render";
  renderCalls(dom, "drawImageRect");
  EXPECT_TRUE(image->isMouseTarget(lctx, {50, 50}));
  EXPECT_TRUE(image->isMouseTarget(lctx, {50, -15}));    // the top corner, turned up
  // The distances to the centre add up to 50 + 50 = 100, more than the diamond's 70.7.
  EXPECT_FALSE(image->isMouseTarget(lctx, {0, 0}));      // in the bounding box, outside the picture
  SkRect box = image->canvasCoordsBBox();
  EXPECT_NEAR(box.fLeft, 50 - 50 * std::sqrt(2.f), 1e-3);
  EXPECT_TRUE(image->isContainedInBBox(lctx, box.makeOutset(1, 1)));
  // The untransformed square is too small, as each corner sticks out of it by about 20.7.
  EXPECT_FALSE(image->isContainedInBBox(lctx, SkRect::MakeWH(100, 100)));
  auto outline = image->canvasCoordsOutline(lctx);
  // Four corners and a closing point; both ends of the outline are at x = 50.
  ASSERT_EQ(outline.size(), 5u);
  EXPECT_NEAR(outline[0].fX, 50, 1e-3);  // the top-left corner turned to the top
  EXPECT_NEAR(outline[4].fX, 50, 1e-3);
  // The prompt starts at the left edge of the turned box, not at the element's own x of 0.
  EXPECT_NEAR(image->promptPosition(lctx).fX, box.fLeft, 1e-4);
  image->setAttribute("visibility", "hidden");
  // The same point was a hit above; hiding the element takes it out of picking although its
  // picture is loaded.
  EXPECT_FALSE(image->isMouseTarget(lctx, {50, 50}));
}

// The rectangle sits in defs and shows only through a use element. The second use names an id that
// doesn't exist, so a single draw is expected.
TEST(SkSVGUseTest, DrawsTheReferenceMovedByItsOffset) {
  auto dom = svgtest::parse(page("<defs><rect id=\"r\" width=\"10\" height=\"10\" fill=\"red\"/></defs>"
                                 "<use id=\"u\" x=\"5\" xlink:href=\"#r\"/><use id=\"m\" xlink:href=\"#missing\"/>"));
  auto draws = svgtest::draws([&] {
    RecordingCanvas canvas(300, 300);
    dom->render(&canvas);
    return canvas.calls();
  }());
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].matrix, SkMatrix::Translate(5, 0));
  auto* use = static_cast<SkSVGUse*>(dom->findNodeById("u")->get());
  SkSVGLengthContext lctx(SkSize::Make(300, 300));
  SkSVGPresentationContext pctx;
  SkSVGRenderContext ctx(nullptr, dom->fontMgr(), dom->resourceProvider(), dom->idMap(), lctx, pctx, {});
  // The box does include the offset, 0..10 becoming 5..15, unlike the path checked next.
  EXPECT_EQ(use->objectBoundingBox(ctx), SkRect::MakeLTRB(5, 0, 15, 10));
  EXPECT_EQ(use->asPath(ctx).getBounds(), SkRect::MakeWH(10, 10)) << "the offset is not part of the path";
  auto* missing = static_cast<SkSVGUse*>(dom->findNodeById("m")->get());
  // A reference that leads nowhere gives an empty box and an empty path instead of failing.
  EXPECT_TRUE(missing->objectBoundingBox(ctx).isEmpty());
  EXPECT_TRUE(missing->asPath(ctx).isEmpty());
  use->setAttribute("xlink:href", "");
  EXPECT_TRUE(use->getHref().iri().isEmpty());
  RecordingCanvas canvas(300, 300);
  dom->render(&canvas);
  EXPECT_TRUE(svgtest::draws(canvas.calls()).empty());
}

TEST(SkSVGUseTest, ReferencesBackIntoWhatIsBeingDrawnDrawNothing) {
  // Itself, an ancestor, and a chain that comes back: each draws the real content once.
  const char* cases[] = {
      "<use id=\"u\" xlink:href=\"#u\"/><rect width=\"1\" height=\"1\" fill=\"red\"/>",
      "<g id=\"g\"><rect width=\"1\" height=\"1\" fill=\"red\"/><use xlink:href=\"#g\"/></g>",
      "<g id=\"a\"><rect width=\"1\" height=\"1\" fill=\"red\"/><use xlink:href=\"#b\"/></g>"
      "<defs><g id=\"b\"><use xlink:href=\"#a\"/></g></defs>",
  };
  for (const char* body : cases) {
    SCOPED_TRACE(body);
    auto dom = svgtest::parse(page(body));
    RecordingCanvas canvas(300, 300);
    dom->render(&canvas);
    // Each body holds one rectangle, so a second draw would mean that the loop was entered again.
    EXPECT_EQ(svgtest::draws(canvas.calls()).size(), 1u);
    SkSVGLengthContext lctx(SkSize::Make(300, 300));
    SkSVGPresentationContext pctx;
    SkSVGRenderContext ctx(nullptr, dom->fontMgr(), dom->resourceProvider(), dom->idMap(), lctx, pctx, {});
    // Path and box follow references without drawing, so they have to end on a loop as well. The
    // repeated content adds nothing to the 1 x 1 result.
    EXPECT_EQ(dom->getRoot()->asPath(ctx).getBounds(), SkRect::MakeWH(1, 1));
    EXPECT_EQ(dom->getRoot()->objectBoundingBox(ctx), SkRect::MakeWH(1, 1));
  }
}

}  // namespace
