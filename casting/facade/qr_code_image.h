#pragma once
// The QR code a phone scans to open the slide-show remote, drawn crisply at
// the size asked for, and a solid-colour image with rounded corners. The code
// comes from libqrencode, byte mode, with the usual four-module quiet zone
// around it; the enlargement is nearest-neighbour so module edges stay sharp.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace casting {

// An image whose size in points equals its size in pixels.
struct BKImage {
  int width = 0;
  int height = 0;
  int channels = 1;             // 1: 8-bit grey, no alpha; 4: RGBA
  std::vector<uint8_t> pixels;  // rows top to bottom, no padding
};

struct BKSize {
  double width = 0;
  double height = 0;
};

enum class BKTextEncoding { utf8, ascii, isoLatin1 };

class QRCodeGenerator {
 public:
  // 0 the encoder's default ("M"), 1 "L", 2 "M", 3 "Q", 4 "H"; any other
  // value leaves no level set, which is the default as well.
  // A default-made generator is the one of level 0.
  static QRCodeGenerator QRCodeGeneratorWithCorrectionLevel(int64_t level);

  char correctionLevel() const { return level_; }
  // The code of `message` in `encoding`, enlarged to fit `size`; none when
  // the text cannot be represented in the encoding or does not fit a code.
  std::optional<BKImage> QRCodeImageWithMessageString(const std::string& message,
                                                      BKTextEncoding encoding, BKSize size) const;
  // The generator's own small image of the code: one pixel per module.
  std::optional<BKImage> outputImage(const std::string& bytes) const;
  // `image` scaled by the smaller of the two factors that fit `size`.
  static std::optional<BKImage> getHDImgWithCIImage(const BKImage& image, BKSize size);

 private:
  char level_ = 'M';
};

// The code at the generator's default level (level 0).
std::optional<BKImage> QRCodeImageWithMessageString(const std::string& message,
                                                    BKTextEncoding encoding, BKSize size);
std::optional<BKImage> QRCodeImageWithMessageString(const std::string& message,
                                                    BKTextEncoding encoding,
                                                    int64_t correctionLevel, BKSize size);
// RGBA components from 0 to 1; the corners outside the rounded rectangle
// stay transparent. A side that is not positive gives none; one beyond an
// int throws std::length_error.
BKImage makeImageWithColor(const float rgba[4], BKSize size, double radius);

}  // namespace casting
