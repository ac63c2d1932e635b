// DNG through LibRaw: a TIFF file whose first directory holds the DNGVersion tag. The header is
// found by a reader of our own, so that LibRaw is given only DNG files; LibRaw reads the size,
// and the pixels are developed (demosaiced, white-balanced as shot, sRGB) only when decoded.
#include <libraw/libraw.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/gfx/codec/codec_formats.h"

namespace gfx::codec {
namespace {

constexpr uint16_t kDngVersionTag = 50706;

// Whether the data is a TIFF file whose first directory holds a DNGVersion tag.
bool isDng(const uint8_t* p, size_t size) {
  if (size < 8) return false;
  const bool little = p[0] == 'I' && p[1] == 'I';
  if (!little && !(p[0] == 'M' && p[1] == 'M')) return false;
  auto u16 = [&](size_t at) {
    return little ? uint16_t(p[at] | p[at + 1] << 8) : uint16_t(p[at] << 8 | p[at + 1]);
  };
  auto u32 = [&](size_t at) {
    return little ? uint32_t(p[at]) | uint32_t(p[at + 1]) << 8 | uint32_t(p[at + 2]) << 16 |
                        uint32_t(p[at + 3]) << 24
                  : uint32_t(p[at]) << 24 | uint32_t(p[at + 1]) << 16 | uint32_t(p[at + 2]) << 8 |
                        uint32_t(p[at + 3]);
  };
  if (u16(2) != 42) return false;
  const size_t ifd = u32(4);
  if (ifd > size || size - ifd < 2) return false;
  const size_t entries = u16(ifd);
  if ((size - ifd - 2) / 12 < entries) return false;
  for (size_t i = 0; i < entries; ++i)
    if (u16(ifd + 2 + i * 12) == kDngVersionTag) return true;
  return false;
}

struct RawCloser {
  void operator()(libraw_data_t* raw) const { libraw_close(raw); }
};
using Raw = std::unique_ptr<libraw_data_t, RawCloser>;

// LibRaw reports damaged data on stderr by default; the codec reports it through its result.
void quiet(void*, const char*, const int) {}

Raw openRaw(const sk_sp<SkData>& data) {
  Raw raw(libraw_init(0));
  if (!raw) return nullptr;
  libraw_set_dataerror_handler(raw.get(), quiet, nullptr);
  // LibRaw takes a non-const buffer but only reads it.
  if (libraw_open_buffer(raw.get(), const_cast<uint8_t*>(data->bytes()), data->size()) !=
      LIBRAW_SUCCESS)
    return nullptr;
  return raw;
}

class DngCodec final : public SkCodec {
 public:
  DngCodec(SkISize size, sk_sp<SkData> data)
      : SkCodec(size, true, SkEncodedImageFormat::kDNG, std::move(data)) {}

 protected:
  Result onDecode(SkISize size, uint8_t* bgra, size_t rowBytes) override {
    Raw raw = openRaw(data());
    if (!raw) return kInvalidInput;
    libraw_data_t* r = raw.get();
    r->params.output_bps = 8;
    r->params.use_camera_wb = 1;
    if (libraw_unpack(r) != LIBRAW_SUCCESS || libraw_dcraw_process(r) != LIBRAW_SUCCESS)
      return kErrorInInput;
    int error = 0;
    libraw_processed_image_t* image = libraw_dcraw_make_mem_image(r, &error);
    if (!image) return kErrorInInput;
    std::unique_ptr<libraw_processed_image_t, void (*)(libraw_processed_image_t*)> owned(
        image, libraw_dcraw_clear_mem);
    if (image->type != LIBRAW_IMAGE_BITMAP || image->bits != 8 ||
        (image->colors != 3 && image->colors != 1))
      return kErrorInInput;
    const size_t pixel = image->colors;
    const size_t stride = size_t(image->width) * pixel;
    if (size_t(image->height) * stride > image->data_size) return kErrorInInput;
    // The developed image may differ from the declared size by a margin: its overlap is kept.
    const int width = std::min<int>(size.fWidth, image->width),
              height = std::min<int>(size.fHeight, image->height);
    for (int y = 0; y < height; ++y) {
      const uint8_t* src = image->data + size_t(y) * stride;
      uint8_t* dst = bgra + size_t(y) * rowBytes;
      for (int x = 0; x < width; ++x, src += pixel, dst += 4) {
        const uint8_t red = src[0], green = src[pixel == 3 ? 1 : 0], blue = src[pixel == 3 ? 2 : 0];
        dst[0] = blue, dst[1] = green, dst[2] = red, dst[3] = 0xFF;
      }
    }
    return width == size.fWidth && height == size.fHeight ? kSuccess : kIncompleteInput;
  }
};

}  // namespace

std::unique_ptr<SkCodec> MakeDng(sk_sp<SkData> data, SkCodec::Result* result) {
  if (!isDng(data->bytes(), data->size())) return nullptr;
  Raw raw = openRaw(data);
  if (!raw || raw->idata.dng_version == 0) {
    *result = SkCodec::kErrorInInput;
    return nullptr;
  }
  int64_t width = raw->sizes.width, height = raw->sizes.height;
  // A quarter turn in the file's orientation swaps the developed image's sides.
  if (raw->sizes.flip & 4) std::swap(width, height);
  // The samples are unpacked at the raw size before they are developed: both are checked.
  if (!AcceptSize(width, height, "DNG") ||
      !AcceptSize(raw->sizes.raw_width, raw->sizes.raw_height, "DNG")) {
    *result = SkCodec::kInvalidInput;
    return nullptr;
  }
  return std::make_unique<DngCodec>(SkISize::Make(int(width), int(height)), std::move(data));
}

}  // namespace gfx::codec
