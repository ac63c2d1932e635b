/*
 * Makes contexts for a Metal device and queue, after asking a process-wide factory whether the
 * device is acceptable, and wraps texture memory as a raster surface. Once a context is abandoned
 * its counters stop and it yields no more surfaces.
 */
#include "platform/gfx/gpu/gr_direct_context.h"

#include <mutex>

#include "platform/gfx/raster/sk_surface.h"

namespace {

std::mutex& factoryLock() {
  static std::mutex lock;
  return lock;
}
// Hold factoryLock while using the returned reference. The object is never destroyed, so it stays
// usable while other statics are torn down at exit.
GrDirectContext::MetalFactory& factorySlot() {
  static auto* factory = new GrDirectContext::MetalFactory();
  return *factory;
}

}  // namespace

void GrDirectContext::SetMetalFactory(MetalFactory factory) {
  std::lock_guard g(factoryLock());
  factorySlot() = std::move(factory);
}

GrDirectContext::GrDirectContext(std::shared_ptr<metal::MTLDevice> device, std::shared_ptr<metal::MTLCommandQueue> queue,
                                 const GrContextOptions& options)
    : device_(std::move(device)), queue_(std::move(queue)), options_(options) {}

sk_sp<GrDirectContext> GrDirectContext::MakeMetal(const std::shared_ptr<metal::MTLDevice>& device,
                                                  const std::shared_ptr<metal::MTLCommandQueue>& queue,
                                                  const GrContextOptions& options) {
  if (!device || !queue) return nullptr;
  MetalFactory factory;
  {
    // Copied under the lock but called after it is released, so a factory may itself call
    // SetMetalFactory without deadlocking.
    std::lock_guard g(factoryLock());
    factory = factorySlot();
  }
  if (factory && !factory(*device, options)) return nullptr;
  return sk_sp<GrDirectContext>(new GrDirectContext(device, queue, options));
}

void GrDirectContext::flushAndSubmit(bool) {
  if (!abandoned_) ++submits_;
}

void GrDirectContext::performDeferredCleanup(std::chrono::milliseconds) {
  if (!abandoned_) ++cleanups_;
}

sk_sp<SkSurface> MakeSurfaceFromBackendRenderTarget(GrDirectContext* context, const GrBackendRenderTarget& target,
                                                    GrSurfaceOrigin, int colorType) {
  if (!context || context->abandoned() || !target.isValid() || colorType != kBGRA_8888_SkColorType) return nullptr;
  const auto& texture = target.textureInfo().fTexture;
  // A target may be smaller than its texture, but a larger one would draw past the texture's
  // memory.
  if (target.width() > texture->width() || target.height() > texture->height()) return nullptr;
  // The surface draws into the texture's own pixels, so the texture must outlive it.
  return SkSurface::MakeRasterDirect(
      SkImageInfo::Make(target.width(), target.height(), kBGRA_8888_SkColorType, kPremul_SkAlphaType), texture->pixels(),
      texture->rowBytes());
}
