#pragma once
// Immutable pixels, held in memory or decoded on first use (lazy images).
#include <memory>
#include <mutex>

#include "platform/gfx/core/sk_data.h"
#include "platform/gfx/core/sk_ref_cnt.h"
#include "platform/gfx/raster/sk_image_info.h"

enum class SkEncodedImageFormat { kBMP, kGIF, kICO, kJPEG, kPNG, kWBMP, kWEBP, kDNG };

// Makes an image's pixels when they are first needed.
class SkImageGenerator {
 public:
  virtual ~SkImageGenerator() = default;
  const SkImageInfo& getInfo() const { return info_; }
  // Writes the pixels in info's layout (the generator's own size); false on failure.
  virtual bool getPixels(const SkImageInfo& info, void* pixels, size_t rowBytes) = 0;

 protected:
  explicit SkImageGenerator(const SkImageInfo& info) : info_(info) {}

 private:
  SkImageInfo info_;
};

class SkImage : public SkRefCnt {
 public:
  // Null for an empty or unsupported layout or too few bytes.
  static sk_sp<SkImage> MakeRasterCopy(const SkPixmap& pixmap);
  static sk_sp<SkImage> MakeRasterData(const SkImageInfo& info, sk_sp<SkData> pixels,
                                       size_t rowBytes);
  // An image whose pixels the generator makes at the first read; null for an empty or
  // unsupported layout. A generator that fails leaves an image that cannot be read or drawn.
  static sk_sp<SkImage> MakeFromGenerator(std::unique_ptr<SkImageGenerator> generator);

  int width() const { return info_.width(); }
  int height() const { return info_.height(); }
  SkISize dimensions() const { return info_.dimensions(); }
  SkIRect bounds() const { return info_.bounds(); }
  const SkImageInfo& imageInfo() const { return info_; }
  bool isLazyGenerated() const { return generator_ != nullptr; }
  // False when a lazy image could not be decoded.
  bool peekPixels(SkPixmap* pixmap) const;
  // Copies the pixels at (srcX, srcY) into dst, converting the format.
  bool readPixels(const SkImageInfo& dstInfo, void* dstPixels, size_t dstRowBytes, int srcX,
                  int srcY) const;
  // PNG, or JPEG at quality 0 to 100; null for other formats or when the pixels cannot be
  // read. Defined by the codec layer (gfx_codec).
  sk_sp<SkData> encodeToData(SkEncodedImageFormat format, int quality) const;
  sk_sp<SkData> encodeToData() const { return encodeToData(SkEncodedImageFormat::kPNG, 100); }

 private:
  SkImage(const SkImageInfo& info, sk_sp<SkData> data, size_t rowBytes)
      : info_(info), data_(std::move(data)), rowBytes_(rowBytes) {}
  explicit SkImage(std::unique_ptr<SkImageGenerator> generator);
  // Decodes a lazy image once; false when that failed.
  bool ensurePixels() const;

  SkImageInfo info_;
  mutable sk_sp<SkData> data_;
  mutable size_t rowBytes_;
  std::unique_ptr<SkImageGenerator> generator_;
  mutable std::once_flag decoded_;
};

enum class SkFilterMode { kNearest, kLinear };
enum class SkMipmapMode { kNone, kNearest, kLinear };

struct SkSamplingOptions {
  enum class Filter { kNearest, kLinear };
  Filter filter = Filter::kNearest;
  SkMipmapMode mipmap = SkMipmapMode::kNone;
  SkSamplingOptions() = default;
  explicit SkSamplingOptions(Filter f) : filter(f) {}
  explicit SkSamplingOptions(SkFilterMode f, SkMipmapMode m = SkMipmapMode::kNone)
      : filter(f == SkFilterMode::kLinear ? Filter::kLinear : Filter::kNearest), mipmap(m) {}
  bool operator==(const SkSamplingOptions& o) const {
    return filter == o.filter && mipmap == o.mipmap;
  }
};
