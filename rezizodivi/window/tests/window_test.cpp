// The render window over the Metal stand-in: sample counts, both targets' sizes and buffers,
// the layers' event order and what a paint does.
#include "rezizodivi/window/sk_app_window.h"

#include <gtest/gtest.h>

#include "platform/gfx/raster/sk_surface.h"
#include "rezizodivi/api/rezizodivi_room.h"
#include "rezizodivi/api/singleton.h"
#include "rezizodivi/svg/tests/log_capture.h"
#include "rezizodivi/window/mac/Window_mac.h"
#include "rezizodivi/window/window_context_factory.h"

namespace {

using namespace sk_app;
using metal::CVPixelBufferRef;

// Records what it is told and fills what it paints.
class Recorder : public Window::Layer {
 public:
  Recorder(std::string name, std::vector<std::string>* log, bool handles = false)
      : name_(std::move(name)), log_(log), handles_(handles) {}
  void onBackendCreated() override { note("backend"); }
  void onPrePaint() override { note("prepaint"); }
  void onPaint(SkSurface* s) override {
    note("paint");
    s->getCanvas()->clear(0xFF2040C0);
  }
  void onClear(SkSurface*) override { note("clear"); }
  void onResize(int w, int h) override { note("resize " + std::to_string(w) + "x" + std::to_string(h)); }
  bool onMouseButton(rodezi::MouseButtonEvent e, rodezi::ModifierKey) override {
    note("button " + std::to_string(e.x));
    return handles_;
  }
  bool onKey(rodezi::Key, rodezi::ModifierKey) override {
    note("key");
    return handles_;
  }

 private:
  void note(const std::string& what) { log_->push_back(name_ + " " + what); }
  std::string name_;
  std::vector<std::string>* log_;
  bool handles_;
};

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    svgtest::installLogCapture();
    metal::MTLDevice::setSystemDefault(std::make_shared<metal::MTLDevice>());
    metal::NSScreen::setMainScreen(std::make_shared<metal::NSScreen>(1.0));
    view_.frame = {0, 0, 200, 100};
    view_.window = std::make_shared<metal::NSWindow>();
    view_.window->screen = std::make_shared<metal::NSScreen>(2.0);
  }
  void TearDown() override {
    GrDirectContext::SetMetalFactory(nullptr);
    metal::CVMetalTextureCache::setCreationFails(false);
    if (slot_) metal::CVPixelBufferRelease(slot_);
    Singleton<RezizodiviRoom>::replace(nullptr);
  }
  std::unique_ptr<WindowContext> viewContext(int samples) {
    DisplayParams params;
    params.fMSAASampleCount = samples;
    return window_context_factory::MakeMetalForMac({&view_}, params);
  }
  // A host buffer in the slot, as the host makes it before attaching.
  void hostBuffer(int w, int h) {
    const metal::CVPixelBufferAttributes attributes{true};
    ASSERT_EQ(metal::CVPixelBufferCreate(nullptr, w, h, metal::kCVPixelFormatType_32BGRA, &attributes, &slot_), 0);
  }

  metal::NSView view_;
  CVPixelBufferRef slot_ = nullptr;
};

TEST_F(WindowTest, SampleCountsAreRoundedUpAndHalvedUntilAContextIsMade) {
  auto context = viewContext(3);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(context->sampleCount(), 4);
  EXPECT_EQ(context->stencilBits(), 8);
  EXPECT_NE(context->directContext(), nullptr);
  EXPECT_EQ(viewContext(0)->sampleCount(), 1);

  // A device without 4 samples: no context at all.
  metal::MTLDevice::systemDefault()->setSupportedSampleCounts({1, 2});
  EXPECT_EQ(viewContext(3), nullptr);
  metal::MTLDevice::systemDefault()->setSupportedSampleCounts({1, 2, 4});

  // A GPU that refuses 4 and 2 samples: retried with 2, then 1.
  std::vector<int> asked;
  GrDirectContext::SetMetalFactory([&](const metal::MTLDevice&, const GrContextOptions& options) {
    asked.push_back(options.fInternalMultisampleCount);
    return options.fInternalMultisampleCount == 1;
  });
  context = viewContext(4);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(asked, (std::vector<int>{4, 2, 1}));
  EXPECT_EQ(context->sampleCount(), 1);
  EXPECT_NE(context->directContext(), nullptr);
}

TEST_F(WindowTest, WithoutAGpuContextTheWindowStaysAttachedAndFindsNoBackBuffer) {
  struct Case {
    const char* name;
    bool skiaRefuses;
    bool noDevice;
  };
  for (const Case& c : {Case{"skia refuses the device", true, false},
                        Case{"no metal device at all", false, true}}) {
    SCOPED_TRACE(c.name);
    if (c.skiaRefuses)
      GrDirectContext::SetMetalFactory([](const metal::MTLDevice&, const GrContextOptions&) { return false; });
    if (c.noDevice) metal::MTLDevice::setSystemDefault(nullptr);
    Window* window = Window::AttachWindow(&view_, Window::kMetal_BackendType);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->directContext(), nullptr);
    svgtest::clearCapturedLines();
    window->onPaint();
    EXPECT_EQ(svgtest::messages('E'), std::vector<std::string>{"<Window>: no backbuffer!?"});
    Window::DetachWindow(&window);
    EXPECT_EQ(window, nullptr);
    GrDirectContext::SetMetalFactory(nullptr);
    metal::MTLDevice::setSystemDefault(std::make_shared<metal::MTLDevice>());
  }
}

TEST_F(WindowTest, TheNativeViewTakesItsSizeFromTheViewsFrame) {
  auto context = viewContext(1);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(context->width(), 200);
  EXPECT_EQ(context->height(), 100);
  EXPECT_EQ(context->scaleFactor(), 2.0f) << "the window's screen";
  const metal::CAMetalLayer& layer = *view_.layer;
  EXPECT_EQ(layer.drawableSize.width, 400);
  EXPECT_EQ(layer.drawableSize.height, 200);
  EXPECT_EQ(layer.contentsScale, 2.0);
  EXPECT_TRUE(layer.framebufferOnly);
  EXPECT_EQ(layer.device, metal::MTLDevice::systemDefault());

  view_.frame = {0, 0, 321.7, 80.2};
  view_.window->screen.reset();  // off screen: the main screen's factor
  context->resize(5, 5);
  EXPECT_EQ(context->width(), 321) << "the arguments are not used";
  EXPECT_EQ(context->height(), 80);
  EXPECT_EQ(context->scaleFactor(), 1.0f);
  EXPECT_NEAR(layer.drawableSize.width, 321.7, 1e-9);
  const auto warnings = svgtest::messages('W');
  EXPECT_EQ(warnings.back(), "<MetalWindowContext_mac>: resize mainview(321 x 80), DPI scale 1.000000");
}

TEST_F(WindowTest, APaintPresentsTheDrawableItFilled) {
  Window* window = Window::AttachWindow(&view_, Window::kMetal_BackendType);
  ASSERT_NE(window, nullptr);
  std::vector<std::string> log;
  Recorder layer("A", &log);
  window->pushLayer(&layer);
  window->onPaint();
  EXPECT_EQ(log, (std::vector<std::string>{"A prepaint", "A paint"}));
  ASSERT_EQ(view_.layer->drawables().size(), 1u);
  const auto& drawable = view_.layer->drawables()[0];
  EXPECT_EQ(drawable->presented(), 1);
  const auto& texture = *drawable->texture();
  EXPECT_EQ(texture.width(), 400) << "pixels, not window units";
  const uint32_t pixel = static_cast<const uint32_t*>(texture.pixels())[399 + 199 * 400];
  EXPECT_EQ(pixel, 0xFF2040C0u) << "BGRA memory read as a little-endian word is ARGB";
  EXPECT_EQ(window->directContext()->submits(), 1);

  // Off the screen's pixels the window paints nothing.
  view_.frame = {0, 0, 0, 0};
  window->onResize(0, 0);
  svgtest::clearCapturedLines();
  window->onPaint();
  window->onClear();
  EXPECT_EQ(svgtest::messages('E'), (std::vector<std::string>{"<Window>: onPaint: invalid window dimension 0x0",
                                                              "<Window>: onClear: invalid window dimension 0x0"}));
  EXPECT_EQ(view_.layer->drawables().size(), 1u);
  Window::DetachWindow(&window);
}

TEST_F(WindowTest, ResultEventsGoFromTheLastLayerAndStopAtTheFirstThatHandlesThem) {
  Window* window = Window::AttachWindow(&view_, Window::kMetal_BackendType);
  ASSERT_NE(window, nullptr);
  std::vector<std::string> log;
  Recorder first("first", &log), last("last", &log, true);
  window->pushLayer(&first);
  window->pushLayer(&last);
  EXPECT_TRUE(window->onMouseButton({7, 8, 1, 1, 1}, rodezi::kNone));
  EXPECT_EQ(log, std::vector<std::string>{"last button 7"});
  log.clear();
  window->onResize(10, 20);
  EXPECT_EQ(log, (std::vector<std::string>{"first resize 10x20", "last resize 10x20"}));
  log.clear();
  last.fActive = false;
  EXPECT_FALSE(window->onKey(rodezi::kTab, rodezi::kShift)) << "an inactive layer is skipped";
  EXPECT_EQ(log, std::vector<std::string>{"first key"});
  Window::DetachWindow(&window);
}

TEST_F(WindowTest, ThePixelBufferTargetReplacesTheHostsBufferOnlyForANewSize) {
  Singleton<RezizodiviRoom>::instance()->isFrontRender = true;
  hostBuffer(64, 32);
  CVPixelBufferRef first = slot_;
  metal::CVPixelBufferRetain(first);  // the host still shows it
  Window* window = Window::AttachWindow(&slot_, Window::kMetal_BackendType);
  ASSERT_NE(window, nullptr);
  EXPECT_NE(dynamic_cast<Window_mac_front*>(window), nullptr);
  EXPECT_EQ(window->width(), 64);
  EXPECT_EQ(window->scaleFactor(), 1.0f);

  std::vector<std::string> log;
  Recorder layer("A", &log);
  window->pushLayer(&layer);
  window->onPaint();
  auto* pixels = static_cast<const uint32_t*>(metal::CVPixelBufferGetBaseAddress(slot_));
  EXPECT_EQ(pixels[63 + 31 * 64], 0xFF2040C0u) << "the host reads what was painted";
  const auto cache = metal::CVMetalTextureCache::lastMade();
  EXPECT_EQ(cache->flushes(), 1);

  svgtest::clearCapturedLines();
  window->onResize(64, 32);
  EXPECT_EQ(slot_, first);
  EXPECT_EQ(svgtest::messages('I').back(), "<MetalWindowContext_mac_front>: no need window resize (64 x 32)");

  window->onResize(100, 50);
  ASSERT_NE(slot_, first);
  EXPECT_EQ(metal::CVPixelBufferGetWidth(slot_), 100u);
  EXPECT_TRUE(slot_->ioSurfaceBacked());
  EXPECT_EQ(slot_->lockCount(), 0);
  EXPECT_EQ(first->lockCount(), 0) << "locked only while the slot changed hands";
  EXPECT_EQ(first->retainCount(), 1) << "alive for the host, which still holds it";
  EXPECT_EQ(window->width(), 100);
  window->onPaint();
  pixels = static_cast<const uint32_t*>(metal::CVPixelBufferGetBaseAddress(slot_));
  EXPECT_EQ(pixels[99 + 49 * 100], 0xFF2040C0u);
  metal::CVPixelBufferRelease(first);

  // A texture that cannot be made leaves the context without one until the next resize.
  cache->setTexturesFail(true);
  window->onResize(30, 30);
  EXPECT_EQ(svgtest::messages('W').back(),
            "<MetalWindowContext_mac_front>: CVMetalTextureCacheCreateTextureFromImage failed");
  svgtest::clearCapturedLines();
  window->onPaint();
  EXPECT_EQ(svgtest::messages('E'), std::vector<std::string>{"<Window>: no backbuffer!?"});
  cache->setTexturesFail(false);
  window->onResize(40, 30);
  window->onPaint();
  EXPECT_EQ(static_cast<const uint32_t*>(metal::CVPixelBufferGetBaseAddress(slot_))[0], 0xFF2040C0u);
  Window::DetachWindow(&window);
  EXPECT_EQ(metal::CVPixelBuffer::live(), 1) << "only the host's current buffer is left";
}

TEST_F(WindowTest, AttachFailsForOtherBackendsAndWithoutATextureCache) {
  EXPECT_EQ(Window::AttachWindow(&view_, Window::kRaster_BackendType), nullptr);
  Singleton<RezizodiviRoom>::instance()->isFrontRender = true;
  hostBuffer(8, 8);
  metal::CVMetalTextureCache::setCreationFails(true);
  EXPECT_EQ(Window::AttachWindow(&slot_, Window::kMetal_BackendType), nullptr);
  EXPECT_EQ(svgtest::messages('E').back(), "<MetalWindowContext_mac_front>: CVMetalTextureCacheCreate failed");
  metal::CVMetalTextureCache::setCreationFails(false);
  CVPixelBufferRef none = nullptr;
  EXPECT_EQ(Window::AttachWindow(&none, Window::kMetal_BackendType), nullptr) << "no host buffer, no texture";
  EXPECT_EQ(svgtest::messages('E').back(), "<MetalWindowContext_mac_front>: CVMetalTextureGetTexture failed");
}

}  // namespace
