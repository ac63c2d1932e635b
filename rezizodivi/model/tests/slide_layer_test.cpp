#include "rezizodivi/model/slide_layer.h"

#include "platform/gfx/raster/sk_image_info.h"
#include "rezizodivi/model/tests/slide_fixture.h"

namespace slidetest {
namespace {

// Counts the page documents sent.
class DocumentSignal : public RecordingSignal {
 public:
  void sendDOMOnly(sk_sp<SkSVGDOM>& dom) override { documents.push_back(dom->getRoot()->getId().c_str()); }
  std::vector<std::string> documents;
};

class SlideLayerTest : public SlideTest {
 protected:
  void SetUp() override {
    SlideTest::SetUp();
    layer = std::make_unique<SlideLayer>(
        &events, sk_app::Window::kRaster_BackendType, docs, resources, cursor, grid, prompts, selector,
        [](int, int) {}, [](int&, int&, SkMatrix&) {});
  }
  void TearDown() override {
    layer.reset();
    SlideTest::TearDown();
  }
  void attach(const std::string& name, const std::string& body = "") {
    std::string text = "<svg id=\"" + name + "\" width=\"100\" height=\"100\">" + body + "</svg>";
    layer->attachSlide(name.c_str(), text.data(), text.size());
  }
  SkColor pixel(const sk_sp<SkSurface>& target, int x, int y) {
    SkPixmap pm;
    EXPECT_TRUE(target->peekPixels(&pm));
    return pm.getColor(x, y);
  }
  std::shared_ptr<DocumentSignal> docs = std::make_shared<DocumentSignal>();
  std::unique_ptr<SlideLayer> layer;
};

TEST_F(SlideLayerTest, AttachSetsTheOrderFromTheNameAndSendsEachPageOnce) {
  attach("/3");
  attach("/3", "<rect id=\"/3/x\" width=\"5\" height=\"5\"/>");
  attach("page");
  attach("/bad-doc/<");
  std::string broken = "<svg id=\"/9\"";
  layer->attachSlide("/9", broken.data(), broken.size());
  EXPECT_EQ(layer->getAllSlideName(), (std::vector<std::string>{"/3", "page"}));
  EXPECT_EQ(docs->documents, (std::vector<std::string>{"/3", "page"})) << "a duplicate is not sent";
  EXPECT_EQ(layer->getSlide("/3")->getZOrder(), 3);
  EXPECT_FALSE(layer->getSlide("/3")->findElementById("/3/x")) << "the first page stays";
  EXPECT_EQ(layer->getSlide("page")->getZOrder(), 0);
  auto warnings = svgtest::messages('W');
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
  EXPECT_TRUE(layer->selectSlide(""));
  EXPECT_EQ(layer->getCurrentSlideName(), "/1");
  EXPECT_FALSE(layer->selectSlide("/1"));
  const struct {
    const char* mode;
    SlideMode::Value carried;
  } cases[] = {{"rectangle", SlideMode::Rectangle}, {"rotate", SlideMode::Select}, {"text edit", SlideMode::Text},
               {"idle", SlideMode::Idle}};
  bool onFirst = true;
  for (const auto& c : cases) {
    ASSERT_TRUE(layer->getCurrentSlide()->setSlideMode(c.mode, Json{{"stroke", "#123"}}));
    ASSERT_TRUE(layer->selectSlide(onFirst ? "/2" : "/1"));
    onFirst = !onFirst;
    EXPECT_EQ(layer->getCurrentSlide()->mode(), c.carried) << c.mode;
    EXPECT_EQ(layer->getCurrentSlide()->modeAttrs().dump(), R"({"stroke":"#123"})") << c.mode;
  }
  layer->detachSlide(layer->getCurrentSlideName().c_str());
  EXPECT_FALSE(layer->getCurrentSlide());
  EXPECT_EQ(layer->getAllSlideName().size(), 1u);
}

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
    EXPECT_EQ(s ? s->name() : std::string("none"), c.page ? c.page : "none") << c.text;
  }
  EXPECT_TRUE(layer->validateSlide("/10"));
  EXPECT_FALSE(layer->validateSlide("/10/"));
  EXPECT_EQ(layer->getAllSlideDOMs().size(), 3u);
}

TEST_F(SlideLayerTest, PaintsThroughACachedImageUntilThePageChanges) {
  attach("/0", "<rect id=\"/0/r\" x=\"10\" y=\"10\" width=\"30\" height=\"30\" fill=\"#ff0000\"/>");
  ASSERT_TRUE(layer->selectSlide("/0"));
  auto target = SkSurface::MakeRasterN32Premul(100, 100);
  const SkRect clip = SkRect::MakeWH(100, 100);
  EXPECT_TRUE(layer->animate()) << "a new page is stale";
  layer->draw(target->getCanvas(), SkMatrix::I(), clip);
  EXPECT_EQ(pixel(target, 20, 20), 0xFFFF0000u);
  EXPECT_EQ(pixel(target, 60, 60), 0x00000000u);
  EXPECT_FALSE(layer->animate());
  // Changed behind the page's back: the cached image is still shown.
  layer->getCurrentSlide()->findElementById("/0/r")->setAttribute("fill", "#0000ff");
  layer->draw(target->getCanvas(), SkMatrix::I(), clip);
  EXPECT_EQ(pixel(target, 20, 20), 0xFFFF0000u);
  layer->forceRedraw();
  layer->draw(target->getCanvas(), SkMatrix::I(), clip);
  EXPECT_EQ(pixel(target, 20, 20), 0xFF0000FFu);
  // A change through the page makes it stale; the view matrix moves the page.
  auto r = layer->getCurrentSlide()->findElementById("/0/r");
  layer->getCurrentSlide()->localUpdateElement(r, Json{{"fill", "#00ff00"}}, UpdateMode::Substitution);
  EXPECT_TRUE(layer->animate());
  target->getCanvas()->clear(SK_ColorTRANSPARENT);
  layer->draw(target->getCanvas(), SkMatrix::Translate(50, 50), clip);
  EXPECT_EQ(pixel(target, 70, 70), 0xFF00FF00u);
  EXPECT_EQ(pixel(target, 20, 20), 0x00000000u);
}

}  // namespace
}  // namespace slidetest
