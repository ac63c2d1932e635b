// The native-view target: renders into the view's Metal layer and presents its drawables.
#include "platform/gfx/raster/sk_surface.h"
#include "rezizodivi/api/logger.h"
#include "rezizodivi/window/window_context_factory.h"

namespace sk_app {

namespace {

// Renders a frame in two calls that belong together: getBackbufferSurface takes the layer's next
// drawable and wraps its texture, and swapBuffers presents that drawable and lets it go.
// fDrawableHandle holds it in between, so asking for a second surface first would replace it
// unpresented. resize keeps the layer's pixel size in step with the view, while fWidth and fHeight
// stay in view units.
class MetalWindowContext_mac : public MetalWindowContext {
 public:
  MetalWindowContext_mac(const window_context_factory::MacWindowInfo& info, const DisplayParams& params)
      : MetalWindowContext(params), fMainView(info.fMainView) {
    // Called from this constructor because a virtual call made in the base constructor would not
    // reach the overrides here. The destructor calls destroyContext itself for the same reason.
    initializeContext();
  }
  ~MetalWindowContext_mac() override { destroyContext(); }

  bool onInitializeContext() override {
    fMetalLayer = fMainView ? fMainView->layer.get() : nullptr;
    if (fMetalLayer) fMetalLayer->device = fDevice;
    // The arguments are ignored; the call reads the first size from the view.
    resize(0, 0);
    logger::logW("<MetalWindowContext_mac>: onInitializeContext end!");
    return true;
  }

  void onDestroyContext() override { logger::logW("<MetalWindowContext_mac>: onDestroyContext end!"); }

  float scaleFactor() override { return float(backingScale()); }

  // The size always comes from the view's frame: the host resizes the view, not the layer.
  void resize(int, int) override {
    const double scale = backingScale();
    const metal::CGRect frame = fMainView ? fMainView->frame : metal::CGRect{};
    if (fMetalLayer) {
      // The layer is sized in pixels: a frame of 800x600 at scale 2 gives 1600x1200, while fWidth
      // stays 800.
      fMetalLayer->drawableSize = {frame.width * scale, frame.height * scale};
      fMetalLayer->contentsScale = scale;
      fMetalLayer->framebufferOnly = true;
    }
    fWidth = int(frame.width);
    fHeight = int(frame.height);
    logger::logW("<MetalWindowContext_mac>: resize mainview(%d x %d), DPI scale %f", fWidth, fHeight, scale);
  }

  sk_sp<SkSurface> getBackbufferSurface() override {
    if (!fContext || !fMetalLayer) return nullptr;
    auto drawable = fMetalLayer->nextDrawable();
    if (!drawable) return nullptr;
    const double scale = backingScale();
    sk_sp<SkSurface> surface =
        surfaceOver(drawable->texture(), int(fWidth * scale), int(fHeight * scale), fSampleCount);
    // Kept after the wrapping, since swapBuffers needs the drawable itself and not the surface.
    fDrawableHandle = std::move(drawable);
    return surface;
  }

  void swapBuffers() override {
    auto buffer = fQueue ? fQueue->commandBuffer() : nullptr;
    if (buffer) {
      buffer->setLabel("Present");
      buffer->presentDrawable(fDrawableHandle);
      buffer->commit();
    }
    // Let go even when there was no command buffer.
    fDrawableHandle.reset();
  }

 private:
  double backingScale() const { return fMainView ? fMainView->backingScaleFactor() : metal::NSView().backingScaleFactor(); }

  // Not owned: the view has to outlive this context.
  metal::NSView* fMainView;
};

}  // namespace

namespace window_context_factory {

std::unique_ptr<WindowContext> MakeMetalForMac(const MacWindowInfo& info, const DisplayParams& params) {
  auto context = std::make_unique<MetalWindowContext_mac>(info, params);
  if (!context->isValid()) return nullptr;
  return context;
}

}  // namespace window_context_factory

}  // namespace sk_app
