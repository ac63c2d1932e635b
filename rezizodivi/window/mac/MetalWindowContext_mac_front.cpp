// The pixel-buffer target: renders into a Metal texture made from the IOSurface-backed pixel
// buffer in the host's slot; the host reads the buffer itself, nothing is presented.
#include "platform/gfx/raster/sk_surface.h"
#include "rezizodivi/api/logger.h"
#include "rezizodivi/window/window_context_factory.h"

namespace sk_app {

namespace {

using namespace metal;

// Renders into a pixel buffer that the host reads through its slot. Set-up wraps the buffer found
// there in a Metal texture, getBackbufferSurface hands out a surface over that texture, and resize
// puts a buffer of the new size into the slot and wraps that one. The first size is read from the
// buffer, so the host has to fill the slot before it creates the context. Sizes here are pixels of
// the buffer, with no scale factor applied.
class MetalWindowContext_mac_front : public MetalWindowContext {
 public:
  MetalWindowContext_mac_front(CVPixelBufferRef* slot, const DisplayParams& params)
      : MetalWindowContext(params), fPixelBufferSlot(slot) {
    initializeContext();
  }
  ~MetalWindowContext_mac_front() override { destroyContext(); }

  bool onInitializeContext() override {
    if (CVMetalTextureCacheCreate(nullptr, nullptr, fDevice, nullptr, &fTextureCache) != kCVReturnSuccess ||
        !fTextureCache) {
      logger::logE("<MetalWindowContext_mac_front>: CVMetalTextureCacheCreate failed");
      return false;
    }
    CVPixelBufferRef buffer = fPixelBufferSlot ? *fPixelBufferSlot : nullptr;
    fWidth = int(CVPixelBufferGetWidth(buffer));
    fHeight = int(CVPixelBufferGetHeight(buffer));
    std::shared_ptr<CVMetalTexture> wrapper;
    CVMetalTextureCacheCreateTextureFromImage(nullptr, fTextureCache, buffer, nullptr, MTLPixelFormat::BGRA8Unorm,
                                              size_t(fWidth), size_t(fHeight), 0, &wrapper);
    fTexture = CVMetalTextureGetTexture(wrapper);
    if (fTexture) {
      // Core Video ties the texture to this wrapper, so the wrapper is kept for as long as the
      // texture is in use.
      fTextureWrapper = std::move(wrapper);
      logger::logW("<MetalWindowContext_mac_front>: onInitializeContext end! %d*%d", fWidth, fHeight);
      return true;
    }
    // Drops the cache made above, so a failed set-up holds nothing.
    onDestroyContext();
    logger::logE("<MetalWindowContext_mac_front>: CVMetalTextureGetTexture failed");
    return false;
  }

  void onDestroyContext() override {
    logger::logW("<MetalWindowContext_mac_front>: onDestroyContext end!");
    // Released in the reverse order of creation: the texture, its wrapper, then the cache both
    // came from.
    fTexture.reset();
    fTextureWrapper.reset();
    fTextureCache.reset();
  }

  sk_sp<SkSurface> getBackbufferSurface() override {
    return surfaceOver(fTexture, fWidth, fHeight, fDisplayParams.fMSAASampleCount);
  }

  // There is nothing to present; the flush lets the cache recycle textures that are no longer in
  // use.
  void swapBuffers() override { CVMetalTextureCacheFlush(fTextureCache, 0); }

  void resize(int w, int h) override {
    // An unchanged size keeps the buffer, so a pointer the host took from the slot stays current.
    if (w == fWidth && h == fHeight) {
      logger::logI("<MetalWindowContext_mac_front>: no need window resize (%d x %d)", w, h);
      return;
    }
    if (!fPixelBufferSlot) return;
    // The host may still be reading the old buffer on its thread: it is locked while the slot
    // changes hands and released last; a host that retained it keeps it alive.
    CVPixelBufferRef old = *fPixelBufferSlot;
    if (old) CVPixelBufferLockBaseAddress(old, 0);
    *fPixelBufferSlot = nullptr;
    const CVPixelBufferAttributes attributes{true};
    CVPixelBufferCreate(nullptr, size_t(w), size_t(h), kCVPixelFormatType_32BGRA, &attributes, fPixelBufferSlot);
    CVPixelBufferRef fresh = *fPixelBufferSlot;
    // The create call writes straight into the slot, so the host can already find the new buffer;
    // it stays locked until its texture has been made.
    if (fresh) CVPixelBufferLockBaseAddress(fresh, 0);
    fWidth = w;
    fHeight = h;
    logger::logW("<MetalWindowContext_mac_front>: resize begin(%d x %d)", w, h);
    CVMetalTextureCacheFlush(fTextureCache, 0);
    // Dropped before the new texture is tried, so a failure leaves no texture rather than one over
    // the old buffer.
    fTexture.reset();
    std::shared_ptr<CVMetalTexture> wrapper;
    const CVReturn result = CVMetalTextureCacheCreateTextureFromImage(
        nullptr, fTextureCache, fresh, nullptr, MTLPixelFormat::BGRA8Unorm, size_t(w), size_t(h), 0, &wrapper);
    std::shared_ptr<MTLTexture> texture = CVMetalTextureGetTexture(wrapper);
    if (fresh) CVPixelBufferUnlockBaseAddress(fresh, 0);
    // The return code and the texture are both checked, and the fields change only when both are
    // good.
    if (result != kCVReturnSuccess || !texture) {
      logger::logW("<MetalWindowContext_mac_front>: CVMetalTextureCacheCreateTextureFromImage failed");
    } else {
      fTexture = std::move(texture);
      fTextureWrapper = std::move(wrapper);
      logger::logW("<MetalWindowContext_mac_front>: resize mainview(%d x %d)", w, h);
    }
    if (old) {
      // Unlocked first, because the release may free the buffer. It gives up the reference the
      // slot held.
      CVPixelBufferUnlockBaseAddress(old, 0);
      CVPixelBufferRelease(old);
    }
  }

 private:
  // The slot is the host's variable and has to outlive this context; resize changes which buffer
  // it points to.
  CVPixelBufferRef* fPixelBufferSlot;
  std::shared_ptr<CVMetalTextureCache> fTextureCache;
  std::shared_ptr<CVMetalTexture> fTextureWrapper;
  std::shared_ptr<MTLTexture> fTexture;
};

}  // namespace

namespace window_context_factory {

std::unique_ptr<WindowContext> MakeMetalForMacFront(CVPixelBufferRef* slot, const DisplayParams& params) {
  auto context = std::make_unique<MetalWindowContext_mac_front>(slot, params);
  // If set-up failed, the half-made context is destroyed here and the caller gets null.
  if (!context->isValid()) return nullptr;
  return context;
}

}  // namespace window_context_factory

}  // namespace sk_app
