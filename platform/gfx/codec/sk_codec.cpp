/*
 * Picks a decoder for encoded image data and brings its pixels into the layout the caller asked
 * for. MakeFromData offers the data to the format makers in turn, and the codec it returns holds
 * the data and decodes only on request. getPixels checks layout and size, lets the format's
 * onDecode fill a cleared BGRA buffer, and converts that when RGBA or unpremultiplied colour is
 * wanted. getImage and the generator behind DeferredFromEncodedData both go through getPixels.
 * Messages about refused sizes go to one reporter shared by the whole process.
 */
#include "platform/gfx/codec/sk_codec.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/gfx/codec/codec_formats.h"

namespace {

// Null until a reporter is set, and messages are dropped meanwhile. It is atomic so that it can be
// changed while other threads decode.
std::atomic<SkCodec::ErrorReporter> gReporter{nullptr};

// kOpaque is accepted for images with alpha too; their pixels are then written just as for
// kPremul.
bool acceptedLayout(const SkImageInfo& info) {
  return (info.colorType() == kBGRA_8888_SkColorType ||
          info.colorType() == kRGBA_8888_SkColorType) &&
         (info.alphaType() == kPremul_SkAlphaType || info.alphaType() == kOpaque_SkAlphaType ||
          info.alphaType() == kUnpremul_SkAlphaType);
}

class CodecGenerator final : public SkImageGenerator {
 public:
  // The base class is initialised first, so getInfo is read before the codec is moved into codec_.
  explicit CodecGenerator(std::unique_ptr<SkCodec> codec)
      : SkImageGenerator(codec->getInfo()), codec_(std::move(codec)) {}
  bool getPixels(const SkImageInfo& info, void* pixels, size_t rowBytes) override {
    SkCodec::Result r = codec_->getPixels(info, pixels, rowBytes);
    // Partly decoded pixels count as success, so a damaged image still shows what could be read.
    return r == SkCodec::kSuccess || r == SkCodec::kIncompleteInput || r == SkCodec::kErrorInInput;
  }

 private:
  std::unique_ptr<SkCodec> codec_;
};

}  // namespace

namespace gfx::codec {

bool AcceptSize(int64_t width, int64_t height, const char* format) {
  if (width <= 0 || height <= 0) return false;
  // The sides are tested before their product: two sides near 2^32, which a PNG header can
  // declare, would overflow int64_t when multiplied.
  if (width > SkCodec::kMaxDimension || height > SkCodec::kMaxDimension ||
      width * height > SkCodec::kMaxPixels) {
    SkCodec::ReportError(
        "%s image of %lldx%lld pixels refused: more than %lld pixels or %d on a side", format,
        (long long)width, (long long)height, (long long)SkCodec::kMaxPixels,
        SkCodec::kMaxDimension);
    return false;
  }
  return true;
}

void PremultiplyRow(uint8_t* p, int width) {
  for (int x = 0; x < width; ++x, p += 4) {
    unsigned a = p[3];
    if (a == 255) continue;
    // Adding 127 rounds to the nearest value: 200 at alpha 128 gives 25727 / 255 = 100. At alpha 0
    // the colour becomes 0.
    p[0] = uint8_t((p[0] * a + 127) / 255);
    p[1] = uint8_t((p[1] * a + 127) / 255);
    p[2] = uint8_t((p[2] * a + 127) / 255);
  }
}

}  // namespace gfx::codec

void SkCodec::SetErrorReporter(ErrorReporter reporter) { gReporter.store(reporter); }

void SkCodec::ReportError(const char* format, ...) {
  ErrorReporter reporter = gReporter.load();
  if (!reporter) return;
  // Longer messages are cut to 511 characters. The reporter gets a pointer into this stack buffer,
  // so it must copy the text if it keeps it.
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  reporter(line);
}

SkCodec::SkCodec(SkISize size, bool opaque, SkEncodedImageFormat format, sk_sp<SkData> data)
    : info_(SkImageInfo::MakeN32(size.fWidth, size.fHeight,
                                 opaque ? kOpaque_SkAlphaType : kPremul_SkAlphaType)),
      format_(format),
      data_(std::move(data)) {}

std::unique_ptr<SkCodec> SkCodec::MakeFromData(sk_sp<SkData> data, Result* result) {
  Result local = kInvalidInput;
  Result* r = result ? result : &local;
  *r = kInvalidInput;
  if (!data || data->isEmpty()) return nullptr;
  using Maker = std::unique_ptr<SkCodec> (*)(sk_sp<SkData>, Result*);
  static constexpr Maker kMakers[] = {
      gfx::codec::MakePng, gfx::codec::MakeJpeg, gfx::codec::MakeWebp, gfx::codec::MakeGif,
      gfx::codec::MakeBmp, gfx::codec::MakeIco,  gfx::codec::MakeWbmp, gfx::codec::MakeDng};
  // A maker leaves kUnimplemented when the data is not of its format.
  for (Maker make : kMakers) {
    *r = kUnimplemented;
    // data is passed as a copy of the reference, so a maker that declines it leaves it intact for
    // the next one.
    if (auto codec = make(data, r)) {
      *r = kSuccess;
      return codec;
    }
    if (*r != kUnimplemented) return nullptr;  // recognised, but damaged or too large
  }
  *r = kInvalidInput;
  return nullptr;
}

SkISize SkCodec::getScaledDimensions(float desiredScale) const {
  // Written as a negated comparison so that NaN, like zero and negative scales, gives the full
  // size.
  if (!(desiredScale > 0) || desiredScale >= 1) return dimensions();
  return onGetScaledDimensions(desiredScale);
}

SkCodec::Result SkCodec::getPixels(const SkImageInfo& info, void* pixels, size_t rowBytes) {
  if (!pixels || !acceptedLayout(info) || rowBytes < info.minRowBytes()) return kInvalidParameters;
  SkISize size = info.dimensions();
  bool supported = size == dimensions();
  // Only the full size and the sizes the format gives for 1/8 to 7/8 are accepted; any other size
  // is refused before the pixels are touched.
  for (int eighths = 1; eighths < 8 && !supported; ++eighths)
    supported = size == onGetScaledDimensions(eighths / 8.f);
  if (!supported) return kInvalidScale;
  bool direct =
      info.colorType() == kBGRA_8888_SkColorType && info.alphaType() != kUnpremul_SkAlphaType;
  std::vector<uint8_t> temp;
  uint8_t* out = static_cast<uint8_t*>(pixels);
  size_t outRow = rowBytes;
  if (!direct) {
    temp.assign(size_t(size.fWidth) * 4 * size_t(size.fHeight), 0);
    out = temp.data();
    outRow = size_t(size.fWidth) * 4;
  } else {
    // Decoders may stop early or skip pixels, as GIF does for transparent ones, and count on zeros
    // there. Clearing row by row leaves the caller's padding beyond each row alone.
    for (int y = 0; y < size.fHeight; ++y)
      std::memset(out + size_t(y) * rowBytes, 0, size_t(size.fWidth) * 4);
  }
  Result r = onDecode(size, out, outRow);
  // After such a failure a converted request leaves the caller's pixels untouched, while a direct
  // one has already cleared them.
  if (r != kSuccess && r != kIncompleteInput && r != kErrorInInput) return r;
  if (!direct) {
    for (int y = 0; y < size.fHeight; ++y) {
      const uint8_t* s = out + size_t(y) * outRow;
      uint8_t* d = static_cast<uint8_t*>(pixels) + size_t(y) * rowBytes;
      for (int x = 0; x < size.fWidth; ++x, s += 4, d += 4) {
        uint8_t b = s[0], g = s[1], rr = s[2], a = s[3];
        // Division by alpha undoes the premultiplication, with a / 2 added for rounding: 100 at
        // alpha 128 gives 25564 / 128 = 199. The cap at 255 catches colours larger than their
        // alpha. Alpha 0 is left out, as it would divide by zero.
        if (info.alphaType() == kUnpremul_SkAlphaType && a && a < 255) {
          b = uint8_t(std::min(255, (b * 255 + a / 2) / a));
          g = uint8_t(std::min(255, (g * 255 + a / 2) / a));
          rr = uint8_t(std::min(255, (rr * 255 + a / 2) / a));
        }
        if (info.colorType() == kRGBA_8888_SkColorType) {
          d[0] = rr, d[1] = g, d[2] = b, d[3] = a;
        } else {
          d[0] = b, d[1] = g, d[2] = rr, d[3] = a;
        }
      }
    }
  }
  return r;
}

std::tuple<sk_sp<SkImage>, SkCodec::Result> SkCodec::getImage() { return getImage(getInfo()); }

std::tuple<sk_sp<SkImage>, SkCodec::Result> SkCodec::getImage(const SkImageInfo& info) {
  size_t size = info.computeMinByteSize();
  // computeMinByteSize returns SIZE_MAX when the size overflows, so this check must come before
  // the allocation.
  if (info.isEmpty() || size == SIZE_MAX) return {nullptr, kInvalidParameters};
  auto pixels = SkData::MakeUninitialized(size);
  Result r = getPixels(info, pixels->writable_data(), info.minRowBytes());
  // A damaged image can come back together with kIncompleteInput or kErrorInInput, so a non-null
  // image alone does not mean a full decode.
  if (r != kSuccess && r != kIncompleteInput && r != kErrorInInput) return {nullptr, r};
  return {SkImage::MakeRasterData(info, std::move(pixels), info.minRowBytes()), r};
}

const char* SkCodec::ResultToString(Result result) {
  switch (result) {
    case kSuccess:
      return "success";
    case kIncompleteInput:
      return "incomplete input";
    case kErrorInInput:
      return "error in input";
    case kInvalidConversion:
      return "invalid conversion";
    case kInvalidScale:
      return "invalid scale";
    case kInvalidParameters:
      return "invalid parameters";
    case kInvalidInput:
      return "invalid input";
    case kCouldNotRewind:
      return "could not rewind";
    case kInternalError:
      return "internal error";
    case kUnimplemented:
      return "unimplemented";
  }
  return "unknown";
}

// The header is read here, so unrecognised or refused data gives null at once, without the reason.
// Pixels are decoded only when the generator is asked for them.
sk_sp<SkImage> SkImages::DeferredFromEncodedData(sk_sp<SkData> data) {
  auto codec = SkCodec::MakeFromData(std::move(data));
  if (!codec) return nullptr;
  return SkImage::MakeFromGenerator(std::make_unique<CodecGenerator>(std::move(codec)));
}
