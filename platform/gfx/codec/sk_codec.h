#pragma once
// Decoding of encoded images: PNG, JPEG, WebP, GIF (first frame) and DNG through their
// libraries, BMP, ICO and WBMP through readers of our own. The header is read when the codec is
// made, so an image's size is known, and checked, before any pixel memory is taken.
#include <memory>
#include <tuple>

#include "platform/gfx/core/sk_data.h"
#include "platform/gfx/raster/sk_image.h"

class SkCodec {
 public:
  enum Result {
    kSuccess,
    kIncompleteInput,  // the data ended early; what was decoded is kept, the rest transparent
    kErrorInInput,     // the data is damaged; as above
    kInvalidConversion,
    kInvalidScale,
    kInvalidParameters,
    kInvalidInput,  // not an image this codec reads, larger than kMaxPixels, or nothing decodable
    kCouldNotRewind,
    kInternalError,
    kUnimplemented,
  };

  // Images with more pixels than this are refused before anything is allocated: a peer's
  // image declaring 60000 x 60000 pixels would otherwise make every participant allocate
  // gigabytes. Each side is also limited to what a surface can draw.
  static constexpr int64_t kMaxPixels = 50'000'000;
  static constexpr int kMaxDimension = 32767;

  // Where refusals and decoding failures are reported, one line each (none by default).
  using ErrorReporter = void (*)(const char* message);
  static void SetErrorReporter(ErrorReporter reporter);

  // Null (with *result set when given) for data no codec reads or an image that is too large.
  static std::unique_ptr<SkCodec> MakeFromData(sk_sp<SkData> data, Result* result = nullptr);

  virtual ~SkCodec() = default;
  // Premultiplied BGRA at the encoded size; opaque for formats without transparency.
  SkImageInfo getInfo() const { return info_; }
  SkISize dimensions() const { return info_.dimensions(); }
  SkEncodedImageFormat getEncodedFormat() const { return format_; }
  // The size nearest to, and not below, desiredScale times the full size among those the
  // format decodes directly: JPEG's 1/8 to 8/8, the full size for the others.
  SkISize getScaledDimensions(float desiredScale) const;
  // Decodes at info's size (the full size or one getScaledDimensions gives) into RGBA or BGRA,
  // premultiplied or opaque.
  Result getPixels(const SkImageInfo& info, void* pixels, size_t rowBytes);
  // The image at full size or at info's size; null unless the result is kSuccess or a
  // partial decode (kIncompleteInput, kErrorInInput).
  std::tuple<sk_sp<SkImage>, Result> getImage();
  std::tuple<sk_sp<SkImage>, Result> getImage(const SkImageInfo& info);

  static const char* ResultToString(Result result);

  // Reports a line through the installed reporter.
  static void ReportError(const char* format, ...);

 protected:
  SkCodec(SkISize size, bool opaque, SkEncodedImageFormat format, sk_sp<SkData> data);
  virtual SkISize onGetScaledDimensions(float) const { return dimensions(); }
  // Decodes at size into premultiplied BGRA (zeroed beforehand by the caller).
  virtual Result onDecode(SkISize size, uint8_t* bgra, size_t rowBytes) = 0;
  const sk_sp<SkData>& data() const { return data_; }

 private:
  SkImageInfo info_;
  SkEncodedImageFormat format_;
  sk_sp<SkData> data_;
};

namespace SkImages {
// An image decoded at its first read; null when no codec reads the data.
sk_sp<SkImage> DeferredFromEncodedData(sk_sp<SkData> data);
}  // namespace SkImages
