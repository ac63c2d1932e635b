/*
 * Renders a layer's content once into an offscreen surface, then copies the snapshot onto the
 * target canvas with the chosen blend mode. The surface is made on the first draw and kept between
 * renderings; the snapshot alone decides whether render runs again. Dropping the snapshot
 * therefore repaints into the same surface, while freeing both makes the next draw allocate again.
 */
#include "rezizodivi/model/offscreen_surface.h"

#include "platform/gfx/raster/band_renderer.h"
#include "platform/gfx/raster/sk_canvas.h"
#include "platform/gfx/raster/sk_image.h"
#include "platform/gfx/raster/sk_surface.h"

sk_sp<SkSurface> makeOffscreenSurface(SkCanvas* canvas, sk_app::Window::BackendType backend) {
  const SkISize size = canvas->getBaseLayerSize();
  // Premultiplied 8-bit channels in the raster canvas's own byte order: RGBA would be converted
  // after every draw into the surface and again for every draw of its picture.
  const SkImageInfo info =
      SkImageInfo::Make(size.width(), size.height(), kN32_SkColorType, kPremul_SkAlphaType);
  return backend == sk_app::Window::kRaster_BackendType ? SkSurface::MakeRaster(info)
                                                        : canvas->makeSurface(info);
}

OffscreenPicture::OffscreenPicture(sk_app::Window::BackendType backend) : fBackendType(backend) {}

OffscreenPicture::~OffscreenPicture() = default;

void OffscreenPicture::draw(SkCanvas* canvas, const Options& options,
                            const std::function<void(SkCanvas*)>& render) {
  if (!canvas) return;
  if (!fSurface) fSurface = makeOffscreenSurface(canvas, fBackendType);
  if (!fSurface) {
    canvas->save();
    render(canvas);
    canvas->restore();
    return;
  }
  // While a snapshot exists, render, clear, clip and bands are not looked at, so a change to them
  // shows after drop() or free().
  if (!fImage) {
    auto paint = [&](SkCanvas* c) {
      // Clearing comes before the clip, since clear() respects it and would otherwise leave old
      // pixels outside.
      if (options.clear) c->clear(SK_ColorTRANSPARENT);
      if (options.clip) c->clipRect(*options.clip, SkClipOp::kIntersect, false);
      render(c);
    };
    const SkIRect whole = SkIRect::MakeWH(fSurface->width(), fSurface->height());
    if (!options.bands || !options.bands->draw(fSurface.get(), whole,
                                               [&](SkCanvas* c, const SkIRect&) { paint(c); })) {
      SkCanvas* offscreen = fSurface->getCanvas();
      // The surface's canvas outlives this call: without the restore, the clip would still narrow
      // the next rendering after drop().
      offscreen->save();
      paint(offscreen);
      offscreen->restore();
    }
    fImage = fSurface->makeImageSnapshot();
  }
  SkPaint paint;
  paint.setBlendMode(options.blend);
  canvas->drawImage(fImage, 0, 0, SkSamplingOptions(), &paint);
}

void OffscreenPicture::drop() { fImage.reset(); }

void OffscreenPicture::free() {
  fImage.reset();
  fSurface.reset();
}
