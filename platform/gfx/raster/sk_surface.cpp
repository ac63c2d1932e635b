/*
 * Implements raster surfaces on Cairo image surfaces, which draw BGRA only. BGRA surfaces draw
 * straight into their final memory, while RGBA ones draw into a BGRA buffer that afterDraw
 * converts into the caller's pixels or into rgbaMirror. Reads go through peekPixels, which first
 * makes the canvas put down whatever it holds back; snapshots, readPixels and draw all build on
 * it. The canvas points into Impl, so Impl has to outlive it.
 */
#include "platform/gfx/raster/sk_surface.h"

#include <cairo.h>

#include <cstring>
#include <vector>

#include "platform/gfx/raster/cairo_canvas.h"

struct SkSurface::Impl {
  std::vector<uint8_t> own;     // BGRA pixels Cairo draws into when they are not the caller's
  cairo_surface_t* target = nullptr;
  void* external = nullptr;     // the caller's RGBA pixels, kept in step after every draw
  size_t externalRowBytes = 0;
  std::vector<uint8_t> rgbaMirror;  // RGBA view of an owned RGBA surface
  SkImageInfo info;
  sk_sp<SkData> snapshotPixels;  // the last snapshot's block, reused once it is the surface's alone
  sk_sp<SkImage> snapshot;

  ~Impl() {
    // This body runs before the members are destroyed, so Cairo lets go of the buffer while own
    // still exists.
    if (target) cairo_surface_destroy(target);
  }
  uint8_t* bgra() const { return cairo_image_surface_get_data(target); }
  size_t bgraRowBytes() const { return size_t(cairo_image_surface_get_stride(target)); }
  SkImageInfo bgraInfo() const { return SkImageInfo::MakeN32Premul(info.width(), info.height()); }

  void afterDraw() {
    // For BGRA, Cairo's target is already the final memory. For RGBA the whole surface is
    // converted, however small the draw was.
    if (info.colorType() != kRGBA_8888_SkColorType) return;
    // Cairo may hold drawing back, and the bytes are current only after a flush.
    cairo_surface_flush(target);
    void* dst = external ? external : rgbaMirror.data();
    size_t row = external ? externalRowBytes : info.minRowBytes();
    SkConvertPixels(info, dst, row, bgraInfo(), bgra(), bgraRowBytes());
  }
};

namespace {
bool validInfo(const SkImageInfo& info) {
  return info.width() > 0 && info.height() > 0 && info.width() <= SkSurface::kMaxDimension &&
         info.height() <= SkSurface::kMaxDimension &&
         (info.colorType() == kBGRA_8888_SkColorType || info.colorType() == kRGBA_8888_SkColorType);
}
}  // namespace

SkSurface::SkSurface(const SkImageInfo& info, std::unique_ptr<Impl> impl) : info_(info), impl_(std::move(impl)) {
  // Moving the unique_ptr does not move the Impl, so raw stays valid for the canvas and its
  // callback. Holding strokes back is allowed only for MakeRaster surfaces: BGRA pixels lent by
  // the caller leave own empty, and lent RGBA pixels set external.
  Impl* raw = impl_.get();
  // Pixels the surface owns are read only through it, so its canvas may hold strokes back
  // until then; the caller's own pixels must be current after every draw.
  canvas_ = std::make_unique<gfx::CairoCanvas>(
      raw->target, info.width(), info.height(), [raw] { raw->afterDraw(); },
      raw->external == nullptr && !raw->own.empty());
}

// The canvas goes first, since it was given the target and a callback into the Impl.
SkSurface::~SkSurface() { canvas_.reset(); }

sk_sp<SkSurface> SkSurface::MakeRaster(const SkImageInfo& info) {
  if (!validInfo(info)) return nullptr;
  auto impl = std::make_unique<Impl>();
  impl->info = info;
  int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, info.width());
  if (stride <= 0) return nullptr;
  // Zero bytes are transparent pixels. From here on own must not be resized, because the target
  // keeps a pointer to its data.
  impl->own.assign(size_t(stride) * size_t(info.height()), 0);
  impl->target = cairo_image_surface_create_for_data(impl->own.data(), CAIRO_FORMAT_ARGB32, info.width(),
                                                     info.height(), stride);
  // On this early return Impl's destructor still releases the target.
  if (cairo_surface_status(impl->target) != CAIRO_STATUS_SUCCESS) return nullptr;
  if (info.colorType() == kRGBA_8888_SkColorType) impl->rgbaMirror.assign(info.minRowBytes() * size_t(info.height()), 0);
  return sk_sp<SkSurface>(new SkSurface(info, std::move(impl)));
}

sk_sp<SkSurface> SkSurface::MakeRasterDirect(const SkImageInfo& info, void* pixels, size_t rowBytes) {
  // A stride may be longer than a row but has to hold whole 4-byte pixels: at width 4, 16 and 20
  // pass, while 12 and 18 are refused.
  if (!validInfo(info) || !pixels || rowBytes < info.minRowBytes() || rowBytes % 4 != 0) return nullptr;
  auto impl = std::make_unique<Impl>();
  impl->info = info;
  if (info.colorType() == kBGRA_8888_SkColorType) {
    impl->target = cairo_image_surface_create_for_data(static_cast<unsigned char*>(pixels), CAIRO_FORMAT_ARGB32,
                                                       info.width(), info.height(), int(rowBytes));
  } else {
    // Cairo draws BGRA; the caller's RGBA copy follows every draw.
    int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, info.width());
    impl->own.resize(size_t(stride) * size_t(info.height()));
    impl->external = pixels;
    impl->externalRowBytes = rowBytes;
    // The caller's existing picture is brought in first, so that drawing blends over it and the
    // first afterDraw, which writes every pixel, does not wipe it.
    SkConvertPixels(SkImageInfo::MakeN32Premul(info.width(), info.height()), impl->own.data(), size_t(stride), info,
                    pixels, rowBytes);
    impl->target = cairo_image_surface_create_for_data(impl->own.data(), CAIRO_FORMAT_ARGB32, info.width(),
                                                       info.height(), stride);
  }
  if (cairo_surface_status(impl->target) != CAIRO_STATUS_SUCCESS) return nullptr;
  return sk_sp<SkSurface>(new SkSurface(info, std::move(impl)));
}

bool SkSurface::peekPixels(SkPixmap* pixmap) {
  // The order matters: the canvas hands its held strokes to Cairo, then Cairo finishes them in
  // memory.
  canvas_->flush();
  cairo_surface_flush(impl_->target);
  if (info_.colorType() == kBGRA_8888_SkColorType) {
    *pixmap = SkPixmap(info_, impl_->bgra(), impl_->bgraRowBytes());
  } else if (impl_->external) {
    *pixmap = SkPixmap(info_, impl_->external, impl_->externalRowBytes);
  } else {
    *pixmap = SkPixmap(info_, impl_->rgbaMirror.data(), info_.minRowBytes());
  }
  return true;
}

void SkSurface::notifyPixelsChanged() {
  // Cairo has to be told of writes it did not make before it uses the surface again.
  cairo_surface_mark_dirty(impl_->target);
  impl_->afterDraw();
}

sk_sp<SkImage> SkSurface::makeImageSnapshot() {
  SkPixmap pm;
  peekPixels(&pm);
  Impl& i = *impl_;
  const size_t row = info_.minRowBytes();
  // Someone else still holding the last snapshot must keep seeing its old pixels, so the surface
  // drops its own reference and takes a new block. Otherwise the same image object is refilled and
  // returned again.
  if (!i.snapshot || !i.snapshot->unique()) {
    i.snapshot.reset();
    i.snapshotPixels = SkData::MakeUninitialized(row * size_t(info_.height()));
  }
  auto* to = static_cast<uint8_t*>(i.snapshotPixels->writable_data());
  // Snapshot rows are packed. An unpadded source goes over in one copy; a padded one goes row by
  // row, leaving the padding behind.
  if (pm.rowBytes() == row) {
    std::memcpy(to, pm.addr(), row * size_t(info_.height()));
  } else {
    for (int y = 0; y < info_.height(); ++y) std::memcpy(to + size_t(y) * row, pm.addr8(0, y), row);
  }
  if (!i.snapshot) i.snapshot = SkImage::MakeRasterData(info_, i.snapshotPixels, row);
  return i.snapshot;
}

bool SkSurface::readPixels(const SkImageInfo& dstInfo, void* dstPixels, size_t dstRowBytes, int srcX, int srcY) {
  auto image = makeImageSnapshot();
  return image && image->readPixels(dstInfo, dstPixels, dstRowBytes, srcX, srcY);
}

void SkSurface::draw(SkCanvas* canvas, SkScalar x, SkScalar y, const SkPaint* paint) {
  if (canvas) canvas->drawImage(makeImageSnapshot(), x, y, SkSamplingOptions(), paint);
}
