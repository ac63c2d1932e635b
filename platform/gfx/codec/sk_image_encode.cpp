// Encoding of images: PNG through libpng's simplified writer, JPEG through libjpeg-turbo.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>

#include "platform/gfx/raster/sk_image.h"

namespace {

// The pixels as unpremultiplied RGBA rows.
bool unpremulRGBA(const SkImage& image, std::vector<uint8_t>* out) {
  SkImageInfo info = SkImageInfo::Make(image.width(), image.height(), kRGBA_8888_SkColorType, kPremul_SkAlphaType);
  out->resize(info.minRowBytes() * size_t(image.height()));
  if (!image.readPixels(info, out->data(), info.minRowBytes(), 0, 0)) return false;
  // Dividing by alpha rounds to nearest by adding a / 2: a stored 64 at alpha 128 gives (16320 +
  // 64) / 128 = 128. The clamp catches a colour above its alpha: 200 at alpha 100 would give 510
  // and wrap in a byte.
  for (size_t i = 0; i < out->size(); i += 4) {
    unsigned a = (*out)[i + 3];
    // Alpha 0 would divide by zero and alpha 255 changes nothing, so both keep their bytes.
    if (a == 0 || a == 255) continue;
    for (int c = 0; c < 3; ++c) (*out)[i + c] = uint8_t(std::min(255u, ((*out)[i + c] * 255 + a / 2) / a));
  }
  return true;
}

sk_sp<SkData> encodePng(const SkImage& image) {
  std::vector<uint8_t> rgba;
  if (!unpremulRGBA(image, &rgba)) return nullptr;
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = png_uint_32(image.width());
  png.height = png_uint_32(image.height());
  png.format = image.imageInfo().alphaType() == kOpaque_SkAlphaType ? PNG_FORMAT_RGB : PNG_FORMAT_RGBA;
  std::vector<uint8_t> rgb;
  const void* rows = rgba.data();
  // The rows must match the three-channel format, so the alpha bytes are left out: 4 x 3 pixels
  // shrink from 48 to 36 bytes.
  if (png.format == PNG_FORMAT_RGB) {
    rgb.reserve(rgba.size() / 4 * 3);
    for (size_t i = 0; i < rgba.size(); i += 4) rgb.insert(rgb.end(), rgba.begin() + long(i), rgba.begin() + long(i) + 3);
    rows = rgb.data();
  }
  png_alloc_size_t size = 0;
  // Without a buffer libpng only reports the size needed; the second call fills that memory and
  // sets size to the bytes written, to which the result is cut. Row stride 0 means tightly packed
  // rows.
  if (!png_image_write_to_memory(&png, nullptr, &size, 0, rows, 0, nullptr)) return nullptr;
  auto data = SkData::MakeUninitialized(size);
  if (!png_image_write_to_memory(&png, data->writable_data(), &size, 0, rows, 0, nullptr)) return nullptr;
  return SkData::MakeSubset(data.get(), 0, size);
}

// pub must stay first, because jpegFail casts libjpeg's pointer to it back to the whole struct.
struct JpegError {
  jpeg_error_mgr pub;
  jmp_buf jump;
};

// libjpeg's default handler exits the process and a replacement must not return, so this jumps to
// the setjmp in encodeJpeg.
void jpegFail(j_common_ptr cinfo) { longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1); }

sk_sp<SkData> encodeJpeg(const SkImage& image, int quality) {
  SkImageInfo info = SkImageInfo::Make(image.width(), image.height(), kRGBA_8888_SkColorType, kPremul_SkAlphaType);
  std::vector<uint8_t> rgba(info.minRowBytes() * size_t(image.height()));
  if (!image.readPixels(info, rgba.data(), info.minRowBytes(), 0, 0)) return nullptr;
  jpeg_compress_struct cinfo;
  JpegError err;
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = jpegFail;
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&cinfo);
    free(out);
    return nullptr;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, &out, &outSize);
  cinfo.image_width = JDIMENSION(image.width());
  cinfo.image_height = JDIMENSION(image.height());
  cinfo.input_components = 4;
  cinfo.in_color_space = JCS_EXT_RGBX;  // premultiplied colour over black; alpha is dropped
  // The defaults depend on in_color_space, set above, and they reset the quality, so
  // jpeg_set_quality has to follow.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, std::min(std::max(quality, 0), 100), TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = rgba.data() + size_t(cinfo.next_scanline) * info.minRowBytes();
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  // Finishing flushes the last bytes and settles out and outSize, so the copy waits for it. The
  // buffer is libjpeg's malloc and is freed here.
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  auto data = SkData::MakeWithCopy(out, outSize);
  free(out);
  return data;
}

}  // namespace

sk_sp<SkData> SkImage::encodeToData(SkEncodedImageFormat format, int quality) const {
  switch (format) {
    case SkEncodedImageFormat::kPNG: return encodePng(*this);
    case SkEncodedImageFormat::kJPEG: return encodeJpeg(*this, quality);
    default: return nullptr;
  }
}
