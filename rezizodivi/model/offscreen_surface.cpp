#include "rezizodivi/model/offscreen_surface.h"

#include "platform/gfx/raster/sk_canvas.h"
#include "platform/gfx/raster/sk_surface.h"

sk_sp<SkSurface> makeOffscreenSurface(SkCanvas* canvas, sk_app::Window::BackendType backend) {
  const SkISize size = canvas->getBaseLayerSize();
  const SkImageInfo info = SkImageInfo::Make(size.width(), size.height(), kRGBA_8888_SkColorType, kPremul_SkAlphaType);
  return backend == sk_app::Window::kRaster_BackendType ? SkSurface::MakeRaster(info) : canvas->makeSurface(info);
}
