/*
 * Computes pixel buffer sizes, reads single colours and converts between pixel layouts. Row
 * strides may exceed the pixel bytes of a row, and the padding is never treated as pixels.
 */
#include "platform/gfx/raster/sk_image_info.h"

#include <algorithm>
#include <cstring>
#include <limits>

// The last row counts without padding: 3 rows of 40 pixel bytes at a stride of 64 need 2 * 64 + 40
// = 168. SIZE_MAX reports overflow, and the image factories test for it.
size_t SkImageInfo::computeByteSize(size_t rowBytes) const {
  if (height_ <= 0) return 0;
  size_t last = size_t(height_ - 1);
  // Dividing keeps the test itself from overflowing. A single row skips it, since last is then 0
  // and cannot be a divisor.
  if (last && rowBytes > (std::numeric_limits<size_t>::max() - minRowBytes()) / last) return SIZE_MAX;
  return last * rowBytes + minRowBytes();
}

SkColor SkPixmap::getColor(int x, int y) const {
  if (!addr_ || x < 0 || y < 0 || x >= width() || y >= height()) return SK_ColorTRANSPARENT;
  const uint8_t* p = addr8(x, y);
  unsigned r, g, b, a;
  switch (info_.colorType()) {
    case kBGRA_8888_SkColorType:
      b = p[0], g = p[1], r = p[2], a = p[3];
      break;
    case kRGBA_8888_SkColorType:
      r = p[0], g = p[1], b = p[2], a = p[3];
      break;
    case kAlpha_8_SkColorType:
      return SkColorSetARGB(p[0], 0, 0, 0);
    default:
      return SK_ColorTRANSPARENT;
  }
  // Leaving here also keeps the divisions below from dividing by zero.
  if (a == 0) return SK_ColorTRANSPARENT;
  if (info_.alphaType() == kPremul_SkAlphaType && a < 255) {
    // Undoes premultiplication, rounding to nearest: 64 at alpha 128 gives (64 * 255 + 64) / 128 =
    // 128. The clamp covers a channel larger than its alpha.
    r = std::min(255u, (r * 255 + a / 2) / a);
    g = std::min(255u, (g * 255 + a / 2) / a);
    b = std::min(255u, (b * 255 + a / 2) / a);
  }
  return SkColorSetARGB(a, r, g, b);
}

bool SkConvertPixels(const SkImageInfo& dstInfo, void* dst, size_t dstRowBytes, const SkImageInfo& srcInfo,
                     const void* src, size_t srcRowBytes) {
  if (dstInfo.dimensions() != srcInfo.dimensions() || !dst || !src) return false;
  if (dstInfo.bytesPerPixel() == 0 || srcInfo.bytesPerPixel() == 0) return false;
  if (dstRowBytes < dstInfo.minRowBytes() || srcRowBytes < srcInfo.minRowBytes()) return false;
  for (int y = 0; y < srcInfo.height(); ++y) {
    const uint8_t* s = static_cast<const uint8_t*>(src) + size_t(y) * srcRowBytes;
    uint8_t* d = static_cast<uint8_t*>(dst) + size_t(y) * dstRowBytes;
    if (dstInfo.colorType() == srcInfo.colorType()) {
      // Padding at the end of a destination row is left untouched.
      std::memcpy(d, s, dstInfo.minRowBytes());
      continue;
    }
    for (int x = 0; x < srcInfo.width(); ++x) {
      uint8_t r = 0, g = 0, b = 0, a;
      switch (srcInfo.colorType()) {
        case kBGRA_8888_SkColorType:
          b = s[0], g = s[1], r = s[2], a = s[3];
          s += 4;
          break;
        case kRGBA_8888_SkColorType:
          r = s[0], g = s[1], b = s[2], a = s[3];
          s += 4;
          break;
        default:
          // The single byte is taken as alpha and the colour stays 0, so such pixels become black
          // with that alpha.
          a = *s++;
          break;
      }
      switch (dstInfo.colorType()) {
        case kBGRA_8888_SkColorType:
          d[0] = b, d[1] = g, d[2] = r, d[3] = a;
          d += 4;
          break;
        case kRGBA_8888_SkColorType:
          d[0] = r, d[1] = g, d[2] = b, d[3] = a;
          d += 4;
          break;
        default:
          *d++ = a;
          break;
      }
    }
  }
  return true;
}
