#include "rezizodivi/model/offscreen_surface.h"

#include "platform/gfx/raster/sk_canvas.h"
#include "platform/gfx/raster/sk_surface.h"

sk_sp<SkSurface> makeOffscreenSurface(SkCanvas* canvas, sk_app::Window::BackendType backend) {
  const SkISize size = canvas->getBaseLayerSize();
  // Premultiplied 8-bit channels in the raster canvas's own byte order: RGBA would be converted
  // after every draw into the surface and again for every draw of its picture.
  const SkImageInfo info = SkImageInfo::Make(size.width(), size.height(), kN32_SkColorType, kPremul_SkAlphaType);
  return backend == sk_app::Window::kRaster_BackendType ? SkSurface::MakeRaster(info) : canvas->makeSurface(info);
}
