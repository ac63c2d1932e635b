// WebP still images through libwebp, decoded straight into premultiplied BGRA. Animated
// files are not read here.
#include <webp/decode.h>

#include <cstring>

#include "platform/gfx/codec/codec_formats.h"

namespace gfx::codec {
namespace {

class WebpCodec final : public SkCodec {
 public:
  WebpCodec(SkISize size, bool opaque, sk_sp<SkData> data) : SkCodec(size, opaque, SkEncodedImageFormat::kWEBP, std::move(data)) {}

 protected:
  // Lets libwebp write into the caller's pixels, so no copy follows. The buffer must hold rowBytes
  // * height bytes.
  Result onDecode(SkISize size, uint8_t* bgra, size_t rowBytes) override {
    WebPDecoderConfig config;
    // Fails when the libwebp headers and the linked library have incompatible versions.
    if (!WebPInitDecoderConfig(&config)) return kInternalError;
    config.output.colorspace = MODE_bgrA;  // premultiplied
    // Marks the pixels as the caller's, so WebPFreeDecBuffer below does not free them.
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = bgra;
    config.output.u.RGBA.stride = int(rowBytes);
    config.output.u.RGBA.size = rowBytes * size_t(size.fHeight);
    VP8StatusCode status = WebPDecode(data()->bytes(), data()->size(), &config);
    WebPFreeDecBuffer(&config.output);
    if (status == VP8_STATUS_OK) return kSuccess;
    return kInvalidInput;  // libwebp's one-shot decoder keeps nothing of a damaged image
  }
};

}  // namespace

// Returns null and leaves *result alone when the data is not WebP; for WebP that cannot be used it
// sets *result as well.
std::unique_ptr<SkCodec> MakeWebp(sk_sp<SkData> data, SkCodec::Result* result) {
  // The container starts with "RIFF", a 4-byte size and "WEBP". The length test comes first so
  // that the comparisons stay within the data.
  if (data->size() < 12 || std::memcmp(data->bytes(), "RIFF", 4) != 0 || std::memcmp(data->bytes() + 8, "WEBP", 4) != 0)
    return nullptr;
  WebPBitstreamFeatures features;
  // Reads only the header, so the size can be judged before any pixels are decoded.
  if (WebPGetFeatures(data->bytes(), data->size(), &features) != VP8_STATUS_OK) {
    *result = SkCodec::kErrorInInput;
    return nullptr;
  }
  if (features.has_animation) {
    SkCodec::ReportError("animated WebP images are not read");
    *result = SkCodec::kErrorInInput;
    return nullptr;
  }
  if (!AcceptSize(features.width, features.height, "WebP")) {
    *result = SkCodec::kInvalidInput;
    return nullptr;
  }
  return std::make_unique<WebpCodec>(SkISize{features.width, features.height}, !features.has_alpha, std::move(data));
}

}  // namespace gfx::codec
