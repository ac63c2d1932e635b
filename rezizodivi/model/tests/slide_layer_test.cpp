#include "rezizodivi/model/slide_layer.h"

#include <algorithm>
#include <cstdlib>

#include "platform/gfx/core/sk_base64.h"
#include "platform/gfx/raster/sk_image_info.h"
#include "rezizodivi/model/tests/slide_fixture.h"

namespace slidetest {
namespace {

// Counts the page documents sent.
class DocumentSignal : public RecordingSignal {
 public:
  // Keeps the root's id alone, in the order of sending, which is enough to see duplicates.
  void sendDOMOnly(sk_sp<SkSVGDOM>& dom) override { documents.push_back(dom->getRoot()->getId().c_str()); }
  std::vector<std::string> documents;
};

class SlideLayerTest : public SlideTest {
 protected:
  void SetUp() override {
    SlideTest::SetUp();
    // Uses docs instead of the fixture's signal, so sends through the layer do not mix with those
    // of the fixture's own page. The view callback leaves its arguments as they are, and text
    // positions are dropped.
    layer = std::make_unique<SlideLayer>(
        &events, sk_app::Window::kRaster_BackendType, docs, resources, cursor, grid, prompts, selector,
        [](int, int) {}, [](int&, int&, SkMatrix&) {});
  }
  void TearDown() override {
    layer.reset();
    SlideTest::TearDown();
  }
  // The name serves both as the page's name and as the root's id. It and the body are pasted in
  // without escaping, which lets a test produce malformed text.
  void attach(const std::string& name, const std::string& body = "") {
    std::string text = "<svg id=\"" + name + "\" width=\"100\" height=\"100\">" + body + "</svg>";
    layer->attachSlide(name.c_str(), text.data(), text.size());
  }
  // Reads the surface's memory directly, so the target has to be a raster surface. Colours come
  // back as alpha, red, green, blue: opaque red is 0xFFFF0000.
  SkColor pixel(const sk_sp<SkSurface>& target, int x, int y) {
    SkPixmap pm;
    EXPECT_TRUE(target->peekPixels(&pm));
    return pm.getColor(x, y);
  }
  std::shared_ptr<DocumentSignal> docs = std::make_shared<DocumentSignal>();
  std::unique_ptr<SlideLayer> layer;
};

// The order comes from the number in the name: "/3" gets 3, while "page" has none and stays at 0.
TEST_F(SlideLayerTest, AttachSetsTheOrderFromTheNameAndSendsEachPageOnce) {
  attach("/3");
  attach("/3", "<rect id=\"/3/x\" width=\"5\" height=\"5\"/>");
  attach("page");
  // A "<" inside an attribute value is not well-formed XML, so this page must not show up in the
  // names or among the sent documents.
  attach("/bad-doc/<");
  // Cut off inside the opening tag, which is a second kind of text that must be refused.
  std::string broken = "<svg id=\"/9\"";
  layer->attachSlide("/9", broken.data(), broken.size());
  EXPECT_EQ(layer->getAllSlideName(), (std::vector<std::string>{"/3", "page"}));
  EXPECT_EQ(docs->documents, (std::vector<std::string>{"/3", "page"})) << "a duplicate is not sent";
  EXPECT_EQ(layer->getSlide("/3")->getZOrder(), 3);
  // The second "/3" carried this rect, so its absence shows that the duplicate did not replace the
  // first page.
  EXPECT_FALSE(layer->getSlide("/3")->findElementById("/3/x")) << "the first page stays";
  EXPECT_EQ(layer->getSlide("page")->getZOrder(), 0);
  auto warnings = svgtest::messages('W');
  // Searched for in the whole list, as other warnings may be logged around it.
  EXPECT_NE(std::find(warnings.begin(), warnings.end(), "<SlideLayer>: set slide /3 zorder to 3, which is server required."),
            warnings.end());
  EXPECT_FALSE(layer->getCurrentSlide()) << "attaching selects nothing";
}

TEST_F(SlideLayerTest, SelectionCarriesTheToolOver) {
  attach("/1");
  attach("/2");
  EXPECT_FALSE(layer->selectSlide("/7"));
  EXPECT_FALSE(layer->selectSlide("")) << "nothing current: the empty name is the current one";
  EXPECT_TRUE(layer->selectSlide("/2"));
  // With "/2" current the empty name is accepted and leads to "/1"; a moment ago, with no current
  // page, it was refused.
  EXPECT_TRUE(layer->selectSlide(""));
  EXPECT_EQ(layer->getCurrentSlideName(), "/1");
  // Selecting the page that is already current reports false.
  EXPECT_FALSE(layer->selectSlide("/1"));
  // carried is the mode expected on the page switched to. Rectangle and idle go over unchanged,
  // while rotate arrives as select and text edit as text.
  const struct {
    const char* mode;
    SlideMode::Value carried;
  } cases[] = {{"rectangle", SlideMode::Rectangle}, {"rotate", SlideMode::Select}, {"text edit", SlideMode::Text},
               {"idle", SlideMode::Idle}};
  // Tracks which page is current, so that every switch leads to the other one: /1 to /2, back to
  // /1, to /2 and to /1 again.
  bool onFirst = true;
  for (const auto& c : cases) {
    ASSERT_TRUE(layer->getCurrentSlide()->setSlideMode(c.mode, Json{{"stroke", "#123"}}));
    ASSERT_TRUE(layer->selectSlide(onFirst ? "/2" : "/1"));
    onFirst = !onFirst;
    EXPECT_EQ(layer->getCurrentSlide()->mode(), c.carried) << c.mode;
    // The attributes must arrive unchanged even where the mode itself is replaced by another.
    EXPECT_EQ(layer->getCurrentSlide()->modeAttrs().dump(), R"({"stroke":"#123"})") << c.mode;
  }
  // After four switches "/1" is current. Detaching it leaves "/2" in the layer, but no page takes
  // over as current.
  layer->detachSlide(layer->getCurrentSlideName().c_str());
  EXPECT_FALSE(layer->getCurrentSlide());
  EXPECT_EQ(layer->getAllSlideName().size(), 1u);
}

// The names are chosen so that "/1" is a text prefix of the others. Comparing prefixes alone would
// give "/13/5_1@u@n" to "/1", whereas the lookup has to find no page.
TEST_F(SlideLayerTest, ElementIdsFindTheirPage) {
  attach("/1");
  attach("/10");
  attach("/12");
  const struct {
    const char* text;
    const char* page;
  } cases[] = {{"/10/5_1@u@n", "/10"}, {"/12/5_1@u@n", "/12"}, {"/1/5_1@u@n", "/1"},
               {"/12", "/12"},         {"/13", nullptr},         {"/13/5_1@u@n", nullptr}};
  for (const auto& c : cases) {
    Slide* s = layer->getSlide(c.text);
    // A missing page is written as "none" on both sides, so null and found pages go through one
    // comparison.
    EXPECT_EQ(s ? s->name() : std::string("none"), c.page ? c.page : "none") << c.text;
  }
  EXPECT_TRUE(layer->validateSlide("/10"));
  // Unlike getSlide, this wants the exact name; a trailing slash is enough to fail.
  EXPECT_FALSE(layer->validateSlide("/10/"));
  EXPECT_EQ(layer->getAllSlideDOMs().size(), 3u);
}

// The rect covers 10 to 40 both ways, so 20,20 lies inside it and 60,60 outside.
TEST_F(SlideLayerTest, PaintsThroughACachedImageUntilThePageChanges) {
  attach("/0", "<rect id=\"/0/r\" x=\"10\" y=\"10\" width=\"30\" height=\"30\" fill=\"#ff0000\"/>");
  ASSERT_TRUE(layer->selectSlide("/0"));
  auto target = SkSurface::MakeRasterN32Premul(100, 100);
  const SkRect clip = SkRect::MakeWH(100, 100);
  EXPECT_TRUE(layer->animate()) << "a new page is stale";
  layer->draw(target->getCanvas(), SkMatrix::I(), clip);
  EXPECT_EQ(pixel(target, 20, 20), 0xFFFF0000u);
  // The page paints no background, so the rest of the target stays transparent.
  EXPECT_EQ(pixel(target, 60, 60), 0x00000000u);
  // Nothing has changed since the draw, so there is no reason for another frame.
  EXPECT_FALSE(layer->animate());
  // Changed behind the page's back: the cached image is still shown.
  layer->getCurrentSlide()->findElementById("/0/r")->setAttribute("fill", "#0000ff");
  layer->draw(target->getCanvas(), SkMatrix::I(), clip);
  EXPECT_EQ(pixel(target, 20, 20), 0xFFFF0000u);
  // Gives up the cached image, so the blue set directly on the node appears at last.
  layer->forceRedraw();
  layer->draw(target->getCanvas(), SkMatrix::I(), clip);
  EXPECT_EQ(pixel(target, 20, 20), 0xFF0000FFu);
  // A change through the page makes it stale; the view matrix moves the page.
  auto r = layer->getCurrentSlide()->findElementById("/0/r");
  layer->getCurrentSlide()->localUpdateElement(r, Json{{"fill", "#00ff00"}}, UpdateMode::Substitution);
  EXPECT_TRUE(layer->animate());
  // The target still holds the previous frame. Clearing it makes sure that what is read at 20,20
  // comes from the next draw.
  target->getCanvas()->clear(SK_ColorTRANSPARENT);
  // The shift by 50 puts the rect at 60 to 90, so 70,70 is now inside and 20,20 outside.
  layer->draw(target->getCanvas(), SkMatrix::Translate(50, 50), clip);
  EXPECT_EQ(pixel(target, 70, 70), 0xFF00FF00u);
  EXPECT_EQ(pixel(target, 20, 20), 0x00000000u);
}

// A gradient PNG of 24 by 16 as a data URI.
std::string pngDataUri() {
  // Red grows by 10 per column and green by 15 per row, with blue fixed at 0x80. The largest
  // values, 230 and 225, fit a byte, so no channel spills into the next. Column 12 has red 120, a
  // value the band test looks for.
  std::vector<uint32_t> px(24 * 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 24; ++x)
      px[size_t(y * 24 + x)] = 0xFF000000u | uint32_t(x * 10) << 16 | uint32_t(y * 15) << 8 | 0x80;
  auto png =
      SkImage::MakeRasterCopy(SkPixmap(SkImageInfo::MakeN32Premul(24, 16), px.data(), 24 * 4))
          ->encodeToData();
  // The first call has no output buffer and returns the length; the second writes into the string
  // of that size.
  std::string text(SkBase64::Encode(png->data(), png->size(), nullptr), '\0');
  SkBase64::Encode(png->data(), png->size(), text.data());
  return "data:image/png;base64," + text;
}

// A board of pen strokes (each as the freehand pen writes it), shapes, text and an image.
std::string boardBody() {
  // Ids count up in the order the elements are written: the strokes take 1 to 1200 and the box is
  // 1202. The band test looks up 1202 and 1207, so an element added before those would shift them.
  std::string body;
  int n = 0;
  auto id = [&] { return "\"/0/1_" + std::to_string(++n) + "@u1@Me\""; };
  // Forty strokes a row in thirty rows, 8 apart: stroke 41 starts at 13,13 and the last at
  // 317,237. They fill the 320 by 240 window, so every band has something to draw.
  for (int i = 0; i < 1200; ++i) {
    const int x = 5 + (i % 40) * 8, y = 5 + (i / 40) * 8;
    body += "<path id=" + id() + " stroke=\"#1F6FEB\" stroke-width=\"2\" fill=\"none\" d=\"M" +
            std::to_string(x) + " " + std::to_string(y) + "C" + std::to_string(x) + " " +
            std::to_string(y) + " " + std::to_string(x + 0.98) + " " + std::to_string(y + 1.15) +
            " " + std::to_string(x + 1.73) + " " + std::to_string(y + 1.15) + "C" +
            std::to_string(x + 2.98) + " " + std::to_string(y + 1.15) + " " +
            std::to_string(x + 5) + " " + std::to_string(y) + " " + std::to_string(x + 5) + " " +
            std::to_string(y) + "\"/>";
  }
  // Half transparent and wide, it crosses many strokes, so blending is compared as well as
  // coverage.
  body += "<path id=" + id() +
          " stroke=\"#D93025\" stroke-width=\"6\" stroke-opacity=\"0.5\" fill=\"none\" "
          "stroke-linecap=\"round\" d=\"M10 200Q150 20 310 230\"/>";
  body += "<rect id=" + id() +
          " x=\"30\" y=\"150\" width=\"90\" height=\"50\" fill=\"#FBBC04\" stroke=\"#1A73E8\" "
          "stroke-width=\"3\"/>";
  body += "<circle id=" + id() +
          " cx=\"200\" cy=\"120\" r=\"40\" fill=\"#34A853\" fill-opacity=\"0.6\"/>";
  body += "<ellipse id=" + id() +
          " cx=\"250\" cy=\"60\" rx=\"50\" ry=\"20\" fill=\"none\" stroke=\"#9334E6\" "
          "stroke-width=\"4\"/>";
  body += "<line id=" + id() +
          " x1=\"0\" y1=\"239\" x2=\"319\" y2=\"0\" stroke=\"#000000\" stroke-width=\"1\"/>";
  body += "<polygon id=" + id() +
          " points=\"160,180 190,230 130,230\" fill=\"#EA4335\" stroke=\"#202124\" "
          "stroke-width=\"2\" stroke-linejoin=\"miter\"/>";
  // The matrix turns its content by about 18 degrees and shrinks it to about 0.95, so edges fall
  // between pixels.
  body += "<g id=" + id() + " transform=\"matrix(0.9 0.3 -0.3 0.9 40 10)\"><rect id=" + id() +
          " width=\"40\" height=\"25\" fill=\"#00897B\"/></g>";
  body += "<text id=" + id() +
          " x=\"20\" y=\"130\" font-size=\"18\" fill=\"#202124\">Bands of one board</text>";
  body += "<paragraph id=" + id() +
          " x=\"180\" y=\"170\" width=\"120\" font-size=\"14\" content=\"Hello there, board\"/>";
  return body;
}

// Views of the board: none, zooms in and out about a point, pans by fractions of a pixel.
std::vector<SkMatrix> boardViews() {
  // The translation is applied after the scale, so it counts in window pixels. Board x from 96.5
  // to 224.5 fills the 320 wide window: 96.5 * 2.5 - 241.3 is about 0.
  SkMatrix in = SkMatrix::Scale(2.5f, 2.5f);
  in.postTranslate(-241.3f, -150.7f);
  SkMatrix out = SkMatrix::Scale(0.45f, 0.45f);
  out.postTranslate(60.25f, 40.5f);
  // The same zoom moved by a fraction of a pixel, so edges fall on other parts of the pixels than
  // before.
  SkMatrix inPanned = in;
  inPanned.postTranslate(17.6f, -9.3f);
  return {SkMatrix::I(),
          in,
          inPanned,
          out,
          SkMatrix::Translate(13.37f, -7.5f),
          SkMatrix::Translate(-40.8f, 21.06f)};
}

// The page as one canvas renders it straight from the document, without a kept drawing or
// bands: cleared, clipped, under the view, through an offscreen image as the page set draws it.
sk_sp<SkSurface> singleCanvasRender(Slide* slide, const SkMatrix& view, const SkRect& clip,
                                    int width, int height) {
  auto offscreen = SkSurface::MakeRasterN32Premul(width, height);
  SkCanvas* c = offscreen->getCanvas();
  c->save();
  c->clear(SK_ColorTRANSPARENT);
  // Set before the view is applied, so the clip is in window pixels. After concat it would be
  // scaled and moved along with the page.
  c->clipRect(clip, SkClipOp::kIntersect, false);
  c->concat(view);
  slide->draw(c);
  c->restore();
  auto target = SkSurface::MakeRasterN32Premul(width, height);
  target->getCanvas()->drawImage(offscreen->makeImageSnapshot(), 0, 0);
  return target;
}

// Draws one crowded page twice under each pair of clip and view, once through the layer and once
// on a single canvas, and compares the results. Strokes, shapes, text, images and a selected
// element are all on the page, because each may behave differently at the edge between two bands.
TEST_F(SlideLayerTest, ThePageRenderedInBandsIsTheSingleCanvasPicture) {
  constexpr int kW = 320, kH = 240;
  attach("/0", boardBody());
  ASSERT_TRUE(layer->selectSlide("/0"));
  Slide* page = layer->getCurrentSlide();
  auto image = [&](const char* id, int x, int y, int width, int height) {
    return page->createElement("image", Json{{"id", id},
                                             {"x", x},
                                             {"y", y},
                                             {"width", width},
                                             {"height", height},
                                             {"xlink:href", pngDataUri()}});
  };
  // Drawn at 48 by 32, twice the size of the picture, so one source pixel covers two by two on the
  // page.
  page->root()->appendChild(image("/0/9_1@u1@Me", 100, 30, 48, 32));
  // And one turned, with the group around it.
  page->findElementById("/0/1_1207@u1@Me")->appendChild(image("/0/9_2@u1@Me", 60, 0, 24, 16));
  // A selected element is drawn above the others.
  page->addToSelection({page->findElementById("/0/1_1202@u1@Me")});
  layer->animate();
  // The whole window, and a viewport inside it as a participant's frame has.
  for (const SkRect clip : {SkRect::MakeWH(kW, kH), SkRect::MakeLTRB(10.5f, 20, 300, 215.25f)}) {
    for (const SkMatrix& view : boardViews()) {
      auto banded = SkSurface::MakeRasterN32Premul(kW, kH);
      // The page itself is unchanged from one pass to the next, so the layer has to be told of the
      // new view before it draws.
      layer->viewChanged();
      layer->draw(banded->getCanvas(), view, clip);
      auto single = singleCanvasRender(page, view, clip, kW, kH);
      SkPixmap a, b;
      ASSERT_TRUE(banded->peekPixels(&a));
      ASSERT_TRUE(single->peekPixels(&b));
      int drawn = 0, off = 0, beyondOne = 0;
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
          drawn += a.getColor(x, y) != SK_ColorTRANSPARENT;
          int most = 0;
          for (int k = 0; k < 4; ++k)
            most = std::max(most, std::abs(int(a.addr8(x, y)[k]) - int(b.addr8(x, y)[k])));
          off += most > 0;
          beyondOne += most > 1;
        }
      // Guards against two empty pictures agreeing: more than 7680 of the 76800 pixels must be
      // covered.
      EXPECT_GT(drawn, kW * kH / 10) << "the board is in view";
      // Pixel for pixel, but for one level in a few pixels of the turned image, which Cairo
      // samples from where each band's rows start.
      EXPECT_EQ(beyondOne, 0) << "pixels differ by more than a level under (" << view.getScaleX()
                              << ", " << view.getTranslateX() << ", " << view.getTranslateY()
                              << ") clipped to " << clip.fLeft << "," << clip.fTop;
      // The limit works out as 76800 / 1000 = 76, so 75 counted pixels pass and 76 fail.
      EXPECT_LT(off, kW * kH / 1000);
      // The places below are in page coordinates, which match window pixels only without a view.
      // The left edge tells the whole window from the inner clip, which starts at 10.5.
      if (view.isIdentity() && clip.fLeft == 0) {
        // Each kind is on the board: the image's middle, the text's and the box's letters.
        const SkColor middle = a.getColor(124, 46);
        // The image starts at 100,30 and is doubled, so 124,46 falls on source pixel 12,8, where
        // red is 12 * 10 = 120. The tolerance of 12 leaves room for smoothing with a neighbouring
        // column, which differs by 10.
        EXPECT_EQ(SkColorGetB(middle), 0x80u);
        EXPECT_NEAR(int(SkColorGetR(middle)), 120, 12);
        // Looks for one pixel with both red and green below 0x50 in a half-open box. The text
        // colour #202124 passes, while the pen strokes, #1F6FEB, fail on green, so they cannot
        // stand in for letters.
        auto dark = [&](int left, int top, int right, int bottom) {
          for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
              if (SkColorGetR(a.getColor(x, y)) < 0x50 && SkColorGetG(a.getColor(x, y)) < 0x50)
                return true;
          return false;
        };
        EXPECT_TRUE(dark(20, 114, 60, 132)) << "the text";
        EXPECT_TRUE(dark(182, 172, 250, 190)) << "the box's text";
      }
    }
  }
}

// A change of view renders the page's drawing again without building it from the document;
// the document is drawn again once the page changes in anything but the master's camera.
TEST_F(SlideLayerTest, TheDrawingOutlivesTheViewAndTheCameraButNoOtherChange) {
  // One rect whose colour is changed step by step; the pixel inside it shows which state of the
  // document a frame was made from.
  attach("/0", "<rect id=\"/0/r\" x=\"10\" y=\"10\" width=\"30\" height=\"30\" fill=\"#ff0000\"/>");
  ASSERT_TRUE(layer->selectSlide("/0"));
  Slide* page = layer->getCurrentSlide();
  auto r = page->findElementById("/0/r");
  auto target = SkSurface::MakeRasterN32Premul(100, 100);
  const SkRect clip = SkRect::MakeWH(100, 100);
  // Clears first, so that a pixel is never left over from an earlier frame.
  auto frame = [&](const SkMatrix& view) {
    target->getCanvas()->clear(SK_ColorTRANSPARENT);
    layer->draw(target->getCanvas(), view, clip);
  };
  layer->animate();
  frame(SkMatrix::I());
  EXPECT_EQ(pixel(target, 20, 20), 0xFFFF0000u);
  // Changed behind the page's back, so only a drawing made again shows it.
  r->setAttribute("fill", "#0000ff");
  // Asks for a new rendering without marking the page as changed, so the kept drawing, still red,
  // is used under the new matrix.
  layer->viewChanged();
  frame(SkMatrix::Translate(50, 50));
  EXPECT_EQ(pixel(target, 70, 70), 0xFFFF0000u)
      << "the view's change renders the kept drawing, moved";
  EXPECT_EQ(pixel(target, 20, 20), 0x00000000u);
  page->setCamera(SkMatrix::Translate(5, 5));
  EXPECT_TRUE(layer->animate()) << "the master's camera makes the page stale";
  // The node has been blue since before the view moved, so red here means that the document was
  // not drawn again.
  frame(SkMatrix::I());
  EXPECT_EQ(pixel(target, 20, 20), 0xFFFF0000u) << "and draws nothing: the drawing stays";
  // A change after the camera, before the next tick, is drawn.
  page->setCamera(SkMatrix::Translate(6, 6));
  // Both changes are pending at the same tick. Were the camera's exception applied to the pair,
  // the frame would still be red instead of green.
  page->localUpdateElement(r, Json{{"fill", "#00ff00"}}, UpdateMode::Substitution);
  EXPECT_TRUE(layer->animate());
  frame(SkMatrix::I());
  EXPECT_EQ(pixel(target, 20, 20), 0xFF00FF00u);
  // A stroke being drawn has its path made as the page is drawn: the page is drawn again.
  r->setAttribute("fill", "#0000ff");
  ASSERT_TRUE(page->setSlideMode("freehand", Json{{"stroke", "#000000"}, {"stroke-width", 2}}));
  GraphEvent e;
  // Far from 20,20, so the stroke cannot cover the pixel that is read.
  e.fDownPos = e.fLastPos = e.fPos = {80, 80};
  page->onMouseDown(&e);
  // Without an open stroke the camera change below would be the ordinary case, in which the
  // drawing is kept.
  ASSERT_TRUE(page->freehandSession());
  page->setCamera(SkMatrix::Translate(7, 7));
  EXPECT_TRUE(layer->animate());
  frame(SkMatrix::I());
  // Blue was set directly on the node, so it can only come from drawing the document again.
  EXPECT_EQ(pixel(target, 20, 20), 0xFF0000FFu);
  e.fLastPos = e.fPos;
  page->onMouseUp(&e);
  // Another page, and the same page set up again, are drawn from their documents.
  r->setAttribute("fill", "#ff0000");
  // No animate() or viewChanged() follows: after this call the next frame has neither a cached
  // image nor a kept drawing to use, and the red set directly on the node shows.
  layer->freeOffscreenResources();
  frame(SkMatrix::I());
  EXPECT_EQ(pixel(target, 20, 20), 0xFFFF0000u);
  // The rect sits in the same place as on "/0" but is yellow, so a drawing kept from the other
  // page would show up as red.
  attach("/1", "<rect id=\"/1/r\" x=\"10\" y=\"10\" width=\"30\" height=\"30\" fill=\"#ffff00\"/>");
  ASSERT_TRUE(layer->selectSlide("/1"));
  layer->viewChanged();
  frame(SkMatrix::I());
  EXPECT_EQ(pixel(target, 20, 20), 0xFFFFFF00u);
}

}  // namespace
}  // namespace slidetest
