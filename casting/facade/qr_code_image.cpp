/*
 * Turns a text into a QR code picture in three steps: the UTF-8 message becomes bytes of the
 * chosen encoding, libqrencode makes a small grey image of them, and that image is enlarged to the
 * requested box. A step that yields nothing ends the chain, and the caller gets no image. The free
 * functions make a generator for a single call, its correction level being the only state. Apart
 * from this, one function paints a rounded rectangle in RGBA.
 */
#include "casting/facade/qr_code_image.h"

#include <qrencode.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>

namespace casting {
namespace {

// Counted in modules on each side, so the smallest code, 21 modules wide, becomes an image of 29
// pixels.
constexpr int kQuietZone = 4;

// The message's bytes in `encoding`; none when a character does not exist there.
std::optional<std::string> encode(const std::string& text, BKTextEncoding encoding) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  std::string out;
  for (size_t i = 0; i < n;) {
    uint32_t cp = s[i];
    size_t len = 1;
    if (cp >= 0x80) {
      // The lead byte gives the length; 0 marks a continuation byte standing where a character
      // should begin. The check against n has to come before the loop reads the following bytes.
      len = cp >= 0xF0 ? 4 : cp >= 0xE0 ? 3 : cp >= 0xC0 ? 2 : 0;
      if (len == 0 || cp > 0xF4 || i + len > n) return std::nullopt;
      // Keeps the lead byte's payload bits: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. For C3 A9
      // this leaves 3, and the loop makes 0xE9, which Latin-1 holds in one byte and ASCII refuses.
      cp &= 0x3F >> (len - 1);
      for (size_t k = 1; k < len; ++k) {
        if ((s[i + k] & 0xC0) != 0x80) return std::nullopt;
        cp = (cp << 6) | (s[i + k] & 0x3F);
      }
      // Smallest code point that needs each length. C0 80 decodes to 0, below 0x80, and is refused
      // as overlong, as are surrogates.
      static const uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
      if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    }
    // UTF-8 is copied only after these checks, so malformed input gives none in this encoding as
    // well.
    if (encoding == BKTextEncoding::utf8)
      out.append(text, i, len);
    else if (cp < (encoding == BKTextEncoding::ascii ? 0x80u : 0x100u))
      out.push_back(static_cast<char>(cp));
    else
      return std::nullopt;
    i += len;
  }
  return out;
}

QRecLevel levelOf(char level) {
  switch (level) {
    case 'L':
      return QR_ECLEVEL_L;
    case 'Q':
      return QR_ECLEVEL_Q;
    case 'H':
      return QR_ECLEVEL_H;
    default:
      return QR_ECLEVEL_M;
  }
}

}  // namespace

QRCodeGenerator QRCodeGenerator::QRCodeGeneratorWithCorrectionLevel(int64_t level) {
  QRCodeGenerator g;
  static const char kLevels[] = {'M', 'L', 'M', 'Q', 'H'};
  g.level_ = level >= 0 && level <= 4 ? kLevels[level] : 'M';
  return g;
}

std::optional<BKImage> QRCodeGenerator::outputImage(const std::string& bytes) const {
  if (bytes.empty()) return std::nullopt;
  // Version 0 lets the library pick the smallest code that holds the data, and a null result means
  // that none does. The explicit length allows zero bytes in the data.
  std::unique_ptr<QRcode, void (*)(QRcode*)> code(
      QRcode_encodeData(static_cast<int>(bytes.size()),
                        reinterpret_cast<const unsigned char*>(bytes.data()), 0, levelOf(level_)),
      QRcode_free);
  if (!code) return std::nullopt;
  const int side = code->width + 2 * kQuietZone;
  // Everything starts white, so the loop writes only dark modules and the quiet zone needs no
  // drawing. Bit 0 of a module's byte is its colour; the other bits describe its role and are
  // masked off.
  BKImage image{side, side, 1, std::vector<uint8_t>(static_cast<size_t>(side) * side, 0xFF)};
  for (int y = 0; y < code->width; ++y)
    for (int x = 0; x < code->width; ++x)
      if (code->data[y * code->width + x] & 1)
        image.pixels[static_cast<size_t>(y + kQuietZone) * side + x + kQuietZone] = 0;
  return image;
}

std::optional<BKImage> QRCodeGenerator::getHDImgWithCIImage(const BKImage& image, BKSize size) {
  if (image.width <= 0 || image.height <= 0 || image.channels != 1) return std::nullopt;
  // One factor for both sides keeps the modules square. The negated test below also turns away a
  // NaN side.
  const double scale = std::min(size.width / image.width, size.height / image.height);
  const double w = std::floor(image.width * scale), h = std::floor(image.height * scale);
  // An empty box gives no picture; a side beyond an int cannot be counted.
  if (!(w >= 1 && h >= 1) || w > std::numeric_limits<int>::max() ||
      h > std::numeric_limits<int>::max())
    return std::nullopt;
  BKImage out{static_cast<int>(w), static_cast<int>(h), 1, {}};
  out.pixels.resize(static_cast<size_t>(out.width) * out.height);
  // Each pixel takes the module under its centre, as drawing the code through
  // the scale with interpolation off does.
  for (int y = 0; y < out.height; ++y) {
    // At scale 5, row 4 gives 4.5 / 5 = 0.9 and takes module row 0, while row 5 gives 1.1 and
    // takes row 1. The min keeps rounding from stepping past the last row.
    const int sy = std::min(image.height - 1, static_cast<int>((y + 0.5) / scale));
    for (int x = 0; x < out.width; ++x) {
      const int sx = std::min(image.width - 1, static_cast<int>((x + 0.5) / scale));
      out.pixels[static_cast<size_t>(y) * out.width + x] =
          image.pixels[static_cast<size_t>(sy) * image.width + sx];
    }
  }
  return out;
}

std::optional<BKImage> QRCodeGenerator::QRCodeImageWithMessageString(const std::string& message,
                                                                     BKTextEncoding encoding,
                                                                     BKSize size) const {
  auto bytes = encode(message, encoding);
  if (!bytes) return std::nullopt;
  auto small = outputImage(*bytes);
  if (!small) return std::nullopt;
  return getHDImgWithCIImage(*small, size);
}

std::optional<BKImage> QRCodeImageWithMessageString(const std::string& message,
                                                    BKTextEncoding encoding, BKSize size) {
  return QRCodeImageWithMessageString(message, encoding, 0, size);
}

std::optional<BKImage> QRCodeImageWithMessageString(const std::string& message,
                                                    BKTextEncoding encoding,
                                                    int64_t correctionLevel, BKSize size) {
  return QRCodeGenerator::QRCodeGeneratorWithCorrectionLevel(correctionLevel)
      .QRCodeImageWithMessageString(message, encoding, size);
}

BKImage makeImageWithColor(const float rgba[4], BKSize size, double radius) {
  const auto side = [](double points) {
    // Written as a negation so that NaN gives 0 too. The upper bound lets 2147483647.5 through,
    // since it truncates to the largest int.
    if (!(points > 0)) return 0;
    if (!(points < std::numeric_limits<int>::max() + 1.0))
      throw std::length_error("image side beyond a pixel count: " + std::to_string(points));
    return static_cast<int>(points);
  };
  const int w = side(size.width);
  const int h = side(size.height);
  BKImage image{w, h, 4, std::vector<uint8_t>(static_cast<size_t>(w) * h * 4, 0)};
  // At most half the shorter side: 100 by 40 with radius 50 gets 20, which makes the short ends
  // half circles.
  const double r = std::clamp(radius, 0.0, std::min(w, h) / 2.0);
  uint8_t px[4];
  for (int k = 0; k < 4; ++k)
    px[k] = static_cast<uint8_t>(std::lround(std::clamp(rgba[k], 0.0f, 1.0f) * 255));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Pixel centres outside a corner's circle stay transparent.
      const double cx = x + 0.5, cy = y + 0.5;
      // Distances from the corner circle's centre, 0 along the straight parts. With r = 2, pixel
      // (0,0) has 1.5 and 1.5, and 4.5 > 4 leaves it transparent; pixel (1,0) has 0.5 and 1.5, and
      // 2.5 gets painted.
      const double dx = cx < r ? r - cx : cx > w - r ? cx - (w - r) : 0;
      const double dy = cy < r ? r - cy : cy > h - r ? cy - (h - r) : 0;
      if (dx * dx + dy * dy > r * r) continue;
      std::copy(px, px + 4, &image.pixels[(static_cast<size_t>(y) * w + x) * 4]);
    }
  return image;
}

}  // namespace casting
