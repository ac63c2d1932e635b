#pragma once
// Raster surfaces: a canvas drawing (through Cairo) into pixels the surface owns or the caller
// lends. Factories give null for empty, unsupported or oversized layouts.
#include <memory>

#include "platform/gfx/raster/sk_canvas.h"

class SkSurface : public SkRefCnt {
 public:
  // Cairo's limit on either side.
  static constexpr int kMaxDimension = 32767;

  static sk_sp<SkSurface> MakeRaster(const SkImageInfo& info);
  static sk_sp<SkSurface> MakeRasterN32Premul(int width, int height) {
    return MakeRaster(SkImageInfo::MakeN32Premul(width, height));
  }
  // Draws into the caller's pixels, which must outlive the surface. RGBA pixels are kept in
  // step after every draw.
  static sk_sp<SkSurface> MakeRasterDirect(const SkImageInfo& info, void* pixels, size_t rowBytes);

  ~SkSurface() override;
  int width() const { return info_.width(); }
  int height() const { return info_.height(); }
  const SkImageInfo& imageInfo() const { return info_; }
  SkCanvas* getCanvas() { return canvas_.get(); }
  // A copy of the pixels as they are now. The last snapshot's block is written over when
  // nothing but the surface holds that snapshot any more, so that a surface snapshotted after
  // every render does not take (and fault in) a fresh block each time.
  sk_sp<SkImage> makeImageSnapshot();
  sk_sp<SkSurface> makeSurface(const SkImageInfo& info) { return MakeRaster(info); }
  bool peekPixels(SkPixmap* pixmap);
  // The pixels peekPixels gave were written from outside the canvas (gfx::BandRenderer).
  void notifyPixelsChanged();
  bool readPixels(const SkImageInfo& dstInfo, void* dstPixels, size_t dstRowBytes, int srcX, int srcY);
  // Draws the snapshot of this surface onto another canvas.
  void draw(SkCanvas* canvas, SkScalar x, SkScalar y, const SkPaint* paint = nullptr);

  struct Impl;

 private:
  SkSurface(const SkImageInfo& info, std::unique_ptr<Impl> impl);
  SkImageInfo info_;
  std::unique_ptr<Impl> impl_;
  std::unique_ptr<SkCanvas> canvas_;
};
