#include "platform/gfx/raster/sk_surface.h"
#include "rezizodivi/api/logger.h"
#include "rezizodivi/window/window_context.h"

namespace sk_app {

namespace {

// The next power of two at or above n; 0 and 1 give 1.
int roundUpToPowerOfTwo(int n) {
  int p = 1;
  while (p < n && p < (1 << 30)) p <<= 1;
  return p;
}

}  // namespace

MetalWindowContext::MetalWindowContext(const DisplayParams& params) : WindowContext(params) {
  fDisplayParams.fMSAASampleCount = roundUpToPowerOfTwo(fDisplayParams.fMSAASampleCount);
}

MetalWindowContext::~MetalWindowContext() = default;

void MetalWindowContext::initializeContext() {
  for (;;) {
    fDevice = metal::MTLCreateSystemDefaultDevice();
    fQueue = fDevice ? fDevice->newCommandQueue() : nullptr;
    const int requested = fDisplayParams.fMSAASampleCount;
    // Without a device only a multisampled request is refused here; a single-sample context
    // stays valid and simply finds no back buffer when it paints.
    if (requested > 1 && (!fDevice || !fDevice->supportsTextureSampleCount(requested))) return;
    fSampleCount = requested;
    fStencilBits = 8;
    fValid = onInitializeContext();
    GrContextOptions options = fDisplayParams.fGrContextOptions;
    options.fInternalMultisampleCount = requested;
    fContext = GrDirectContext::MakeMetal(fDevice, fQueue, options);
    if (!fContext && requested >= 2) {
      fDisplayParams.fMSAASampleCount = requested / 2;
      continue;
    }
    logger::logW("<MetalWindowContext> initializeContext end!");
    return;
  }
}

void MetalWindowContext::destroyContext() {
  if (fContext) {
    fContext->abandonContext();
    fContext.reset();
  }
  onDestroyContext();
  fMetalLayer = nullptr;
  fValid = false;
  fQueue.reset();
  fDevice.reset();
}

void MetalWindowContext::setDisplayParams(const DisplayParams& params) {
  destroyContext();
  fDisplayParams = params;
  initializeContext();
}

sk_sp<SkSurface> MetalWindowContext::surfaceOver(const std::shared_ptr<metal::MTLTexture>& texture, int width,
                                                 int height, int samples) {
  if (!fContext || !texture) return nullptr;
  const GrBackendRenderTarget target(width, height, samples, GrMtlTextureInfo{texture});
  return MakeSurfaceFromBackendRenderTarget(fContext.get(), target, kTopLeft_GrSurfaceOrigin, kBGRA_8888_SkColorType);
}

}  // namespace sk_app
