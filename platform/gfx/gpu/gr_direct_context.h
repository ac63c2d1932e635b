#pragma once
// The GPU side of the graphics layer for the board's Metal window: a context over a Metal
// device and queue, and surfaces that render into a texture's BGRA memory. Drawing itself is
// the raster canvas's; the context counts the submissions and can be abandoned. Whether a
// device takes a context is decided by a replaceable factory, as the real driver would.
#include <chrono>
#include <functional>
#include <memory>

#include "platform/gfx/core/sk_ref_cnt.h"
#include "platform/gfx/gpu/gr_context_options.h"
#include "platform/metal/metal.h"

class SkSurface;

enum GrSurfaceOrigin { kTopLeft_GrSurfaceOrigin, kBottomLeft_GrSurfaceOrigin };

struct GrMtlTextureInfo {
  std::shared_ptr<metal::MTLTexture> fTexture;
};

class GrBackendRenderTarget {
 public:
  GrBackendRenderTarget() = default;
  GrBackendRenderTarget(int width, int height, int sampleCount, GrMtlTextureInfo info)
      : width_(width), height_(height), sampleCount_(sampleCount), info_(std::move(info)) {}
  bool isValid() const { return width_ > 0 && height_ > 0 && info_.fTexture; }
  int width() const { return width_; }
  int height() const { return height_; }
  int sampleCnt() const { return sampleCount_; }
  const GrMtlTextureInfo& textureInfo() const { return info_; }

 private:
  int width_ = 0, height_ = 0, sampleCount_ = 1;
  GrMtlTextureInfo info_;
};

class GrDirectContext : public SkRefCnt {
 public:
  // Whether a device and queue take a context with these options.
  using MetalFactory = std::function<bool(const metal::MTLDevice&, const GrContextOptions&)>;
  // Null restores the default, which takes every device.
  static void SetMetalFactory(MetalFactory factory);

  // Null without a device or queue, or when the factory refuses.
  static sk_sp<GrDirectContext> MakeMetal(const std::shared_ptr<metal::MTLDevice>& device,
                                          const std::shared_ptr<metal::MTLCommandQueue>& queue,
                                          const GrContextOptions& options);

  // Submits what was drawn; syncCpu waits for the GPU, which has nothing to wait for here.
  void flushAndSubmit(bool syncCpu = false);
  void performDeferredCleanup(std::chrono::milliseconds notUsedFor);
  // The device was lost or the window goes: no more surfaces are made.
  void abandonContext() { abandoned_ = true; }
  bool abandoned() const { return abandoned_; }
  int submits() const { return submits_; }
  int cleanups() const { return cleanups_; }
  const GrContextOptions& options() const { return options_; }

 private:
  GrDirectContext(std::shared_ptr<metal::MTLDevice> device, std::shared_ptr<metal::MTLCommandQueue> queue,
                  const GrContextOptions& options);
  std::shared_ptr<metal::MTLDevice> device_;
  std::shared_ptr<metal::MTLCommandQueue> queue_;
  GrContextOptions options_;
  bool abandoned_ = false;
  int submits_ = 0, cleanups_ = 0;
};

// A surface drawing straight into the render target's texture (BGRA); null for an abandoned
// context, an invalid target, another colour type or a target larger than its texture.
sk_sp<SkSurface> MakeSurfaceFromBackendRenderTarget(GrDirectContext* context, const GrBackendRenderTarget& target,
                                                    GrSurfaceOrigin origin, int colorType);
