#pragma once
// Immutable pixels.
#include "platform/gfx/core/sk_data.h"
#include "platform/gfx/core/sk_ref_cnt.h"
#include "platform/gfx/raster/sk_image_info.h"

class SkImage : public SkRefCnt {
 public:
  // Null for an empty or unsupported layout or too few bytes.
  static sk_sp<SkImage> MakeRasterCopy(const SkPixmap& pixmap);
  static sk_sp<SkImage> MakeRasterData(const SkImageInfo& info, sk_sp<SkData> pixels, size_t rowBytes);

  int width() const { return info_.width(); }
  int height() const { return info_.height(); }
  SkISize dimensions() const { return info_.dimensions(); }
  SkIRect bounds() const { return info_.bounds(); }
  const SkImageInfo& imageInfo() const { return info_; }
  bool peekPixels(SkPixmap* pixmap) const;
  // Copies the pixels at (srcX, srcY) into dst, converting the format.
  bool readPixels(const SkImageInfo& dstInfo, void* dstPixels, size_t dstRowBytes, int srcX, int srcY) const;

 private:
  SkImage(const SkImageInfo& info, sk_sp<SkData> data, size_t rowBytes)
      : info_(info), data_(std::move(data)), rowBytes_(rowBytes) {}
  SkImageInfo info_;
  sk_sp<SkData> data_;
  size_t rowBytes_;
};

struct SkSamplingOptions {
  enum class Filter { kNearest, kLinear };
  Filter filter = Filter::kNearest;
  SkSamplingOptions() = default;
  explicit SkSamplingOptions(Filter f) : filter(f) {}
};
