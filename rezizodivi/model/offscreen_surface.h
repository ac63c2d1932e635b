#pragma once
// The offscreen picture a cached layer draws through: rendered into a surface of the target
// canvas's size once, then copied until the layer drops it. In memory for the raster back end
// and made by the target canvas otherwise, so that a GPU target keeps its layers on the GPU.
#include <functional>

#include "platform/gfx/core/sk_ref_cnt.h"
#include "platform/gfx/geom/sk_blend_mode.h"
#include "platform/gfx/geom/sk_rect.h"
#include "rezizodivi/window/sk_app_window.h"

class SkCanvas;
class SkImage;
class SkMatrix;
class SkSurface;
namespace gfx {
class BandRenderer;
}

// Null when the canvas can make none (the layer then draws straight onto it).
sk_sp<SkSurface> makeOffscreenSurface(SkCanvas* canvas, sk_app::Window::BackendType backend);

class OffscreenPicture {
 public:
  struct Options {
    const SkRect* clip = nullptr;  // offscreen rendering is clipped to it
    bool clear = true;             // offscreen rendering starts transparent
    SkBlendMode blend = SkBlendMode::kSrcOver;
    // Renders in bands on the renderer's threads, render called once a band at once: it must
    // then only read what the bands share.
    gfx::BandRenderer* bands = nullptr;
  };
  explicit OffscreenPicture(sk_app::Window::BackendType backend);
  ~OffscreenPicture();

  // Draws the picture, rendering it first when there is none; without a surface render draws
  // straight onto the canvas (between a save and a restore), every time.
  void draw(SkCanvas* canvas, const Options& options, const std::function<void(SkCanvas*)>& render);
  void drop();
  // Drops the surface too, so that the next one follows the canvas's size.
  void free();
  bool cached() const { return fImage != nullptr; }

 private:
  sk_app::Window::BackendType fBackendType;
  sk_sp<SkSurface> fSurface;
  sk_sp<SkImage> fImage;
};
