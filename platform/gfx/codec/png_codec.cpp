// PNG through libpng's simplified reader, which handles every bit depth, palette, gamma and
// interlacing, and reads the header before any pixel memory is taken.
#include <png.h>

#include <cstring>

#include "platform/gfx/codec/codec_formats.h"

namespace gfx::codec {
namespace {

class PngCodec final : public SkCodec {
 public:
  PngCodec(SkISize size, bool opaque, sk_sp<SkData> data) : SkCodec(size, opaque, SkEncodedImageFormat::kPNG, std::move(data)) {}

 protected:
  Result onDecode(SkISize size, uint8_t* bgra, size_t rowBytes) override {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data()->data(), data()->size())) return kInvalidInput;
    image.format = PNG_FORMAT_BGRA;
    if (int64_t(image.width) != size.fWidth || int64_t(image.height) != size.fHeight) {
      png_image_free(&image);
      return kInvalidScale;
    }
    bool ok = png_image_finish_read(&image, nullptr, bgra, png_int_32(rowBytes), nullptr);
    png_image_free(&image);
    if (!ok) return kInvalidInput;  // the simplified reader keeps nothing of a damaged image
    for (int y = 0; y < size.fHeight; ++y) PremultiplyRow(bgra + size_t(y) * rowBytes, size.fWidth);
    return kSuccess;
  }
};

}  // namespace

std::unique_ptr<SkCodec> MakePng(sk_sp<SkData> data, SkCodec::Result* result) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (data->size() < 8 || std::memcmp(data->data(), kSignature, 8) != 0) return nullptr;
  // The size from IHDR first, before libpng reads (and allocates for) anything else.
  const uint8_t* p = data->bytes();
  if (data->size() < 24 || std::memcmp(p + 12, "IHDR", 4) != 0) {
    *result = SkCodec::kErrorInInput;
    return nullptr;
  }
  auto be32 = [](const uint8_t* b) { return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3]; };
  if (!AcceptSize(be32(p + 16), be32(p + 20), "PNG")) {
    *result = SkCodec::kInvalidInput;
    return nullptr;
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data->data(), data->size())) {
    *result = SkCodec::kErrorInInput;
    return nullptr;
  }
  int64_t w = image.width, h = image.height;
  bool opaque = !(image.format & PNG_FORMAT_FLAG_ALPHA);
  png_image_free(&image);
  if (!AcceptSize(w, h, "PNG")) {
    *result = SkCodec::kInvalidInput;
    return nullptr;
  }
  return std::make_unique<PngCodec>(SkISize{int(w), int(h)}, opaque, std::move(data));
}

}  // namespace gfx::codec
