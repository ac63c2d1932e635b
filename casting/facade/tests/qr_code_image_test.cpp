/*
 * Follows a message through the QR code path: text is encoded to a small grey picture with one
 * pixel per module, enlarged to fit a box by nearest neighbour, and in two tests read back by the
 * zbarimg program. Those two need zbarimg on the path, since without it the scan is empty and the
 * comparison fails. Other tests pin the scaling arithmetic, the choice of level and encoding, and
 * the sizes that are refused. The last one covers the plain coloured picture with rounded corners.
 */
#include "casting/facade/qr_code_image.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

namespace casting {
namespace {

// The text zbar reads from a grey picture, as a phone's scanner would.
std::string scan(const BKImage& image) {
  // The process number keeps test programs running side by side apart. Within one process the name
  // repeats, so two scans must not overlap.
  const auto path =
      std::filesystem::temp_directory_path() / ("qr-" + std::to_string(::getpid()) + ".pgm");
  {
    // The inner block closes the stream, and so flushes it, before zbarimg opens the file.
    std::ofstream out(path, std::ios::binary);
    // P5 is the binary grey format with one byte per pixel, so the picture must have a single
    // channel.
    out << "P5\n" << image.width << " " << image.height << "\n255\n";
    out.write(reinterpret_cast<const char*>(image.pixels.data()),
              static_cast<std::streamsize>(image.pixels.size()));
  }
  std::string text;
  if (FILE* p = ::popen(("zbarimg --quiet --raw " + path.string() + " 2>/dev/null").c_str(), "r")) {
    char buffer[512];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, p)) text.append(buffer, n);
    ::pclose(p);
  }
  std::filesystem::remove(path);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  // Trailing newlines are gone by now, so a message that itself ends in one would not compare
  // equal.
  return text;
}

TEST(QRCodeImageTest, TheRemotesAddressScansBackFromTheEnlargedCode) {
  const std::string message = "https://ppt.example/remote?id=7?boxip=127.0.0.1";
  auto image = QRCodeImageWithMessageString(message, BKTextEncoding::utf8, 4, {200, 200});
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 200);
  EXPECT_EQ(image->height, 200);
  std::set<uint8_t> shades(image->pixels.begin(), image->pixels.end());
  EXPECT_EQ(shades, (std::set<uint8_t>{0, 255}));  // nearest neighbour: no smoothing
  EXPECT_EQ(scan(*image), message);
}

TEST(QRCodeImageTest, TheSmallerFactorWinsAndTheQuietZoneStays) {
  // Twenty bytes at level "M" make a version-2 code: 25 modules and the
  // quiet zone, 33 pixels in all.
  auto generator = QRCodeGenerator();
  // The digits are encoded as bytes: in the denser numeric mode twenty of them would fit a
  // version-1 code. The 33 is 25 modules plus 4 of quiet zone on either side.
  auto small = generator.outputImage("01234567890123456789");
  ASSERT_TRUE(small);
  EXPECT_EQ(small->width, 33);
  // Without the quiet zone this corner would be the dark edge of a finder pattern.
  EXPECT_EQ(small->pixels.front(), 255);
  // The factors are 300 / 33 = 9.09 and 150 / 33 = 4.55; the smaller serves both directions, so
  // the code stays square.
  auto wide = QRCodeGenerator::getHDImgWithCIImage(*small, {300, 150});
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->width, 150);
  EXPECT_EQ(wide->height, 150);
  auto odd = QRCodeGenerator::getHDImgWithCIImage(*small, {200, 200});
  EXPECT_EQ(odd->width, 200);  // 33 × 6.06, truncated
  EXPECT_FALSE(QRCodeGenerator::getHDImgWithCIImage(*small, {120, 0}));
  EXPECT_FALSE(QRCodeGenerator::getHDImgWithCIImage(BKImage{}, {200, 200}));
}

TEST(QRCodeImageTest, EachPixelTakesTheModuleUnderItsCentre) {
  // 33 columns of alternating shade, enlarged by 200 / 33 (about 6.06): the
  // module k covers [6.06 k, 6.06 (k + 1)), so pixel 5 (centre 5.5) is
  // module 0, pixel 6 (centre 6.5) module 1, pixel 12 (12.5) module 2 and
  // pixel 199 (199.5) module 32.
  BKImage stripes{33, 33, 1, std::vector<uint8_t>(33 * 33)};
  for (int y = 0; y < 33; ++y)
    for (int x = 0; x < 33; ++x) stripes.pixels[y * 33 + x] = x % 2 ? 255 : 0;
  auto big = QRCodeGenerator::getHDImgWithCIImage(stripes, {200, 200});
  ASSERT_TRUE(big);
  // The lookup below uses 200 as its row length, so another width would make it read the wrong
  // pixels.
  ASSERT_EQ(big->width, 200);
  auto at = [&](int x, int y) { return big->pixels[static_cast<size_t>(y) * 200 + x]; };
  // Columns 6 and 12 tell centre from left edge: 6.5 / 6.06 is in module 1 and 12.5 / 6.06 in
  // module 2, whereas 6 / 6.06 and 12 / 6.06 would still be in modules 0 and 1.
  const std::pair<int, uint8_t> columns[] = {{0, 0}, {5, 0}, {6, 255}, {11, 255}, {12, 0}, {199, 0}};
  for (const auto& [x, shade] : columns) {
    EXPECT_EQ(at(x, 0), shade) << "column " << x;
    EXPECT_EQ(at(x, 199), shade) << "column " << x;
  }
}

TEST(QRCodeImageTest, LevelsAndEncodings) {
  struct Case {
    int64_t level;
    // Levels 1 to 4 are L, M, Q and H; the values tried outside that range fall back to M.
    char expected;
  } cases[] = {{0, 'M'}, {1, 'L'}, {2, 'M'}, {3, 'Q'}, {4, 'H'}, {9, 'M'}, {-1, 'M'}};
  for (const auto& c : cases)
    EXPECT_EQ(QRCodeGenerator::QRCodeGeneratorWithCorrectionLevel(c.level).correctionLevel(), c.expected);
  // The last letter has no ASCII code, so there is no picture; Latin-1 holds it in one byte.
  EXPECT_FALSE(QRCodeImageWithMessageString("caf\xC3\xA9", BKTextEncoding::ascii, 4, {100, 100}));
  EXPECT_TRUE(
      QRCodeImageWithMessageString("caf\xC3\xA9", BKTextEncoding::isoLatin1, 4, {100, 100}));
  // C3 opens a two-byte UTF-8 sequence that never ends, so the text is invalid.
  EXPECT_FALSE(QRCodeImageWithMessageString("bad \xC3", BKTextEncoding::utf8, 4, {100, 100}));
  EXPECT_FALSE(QRCodeImageWithMessageString("", BKTextEncoding::utf8, 4, {100, 100}));

  // Without a level the default applies: the same code as level 0 ("M"),
  // another than level "H".
  const std::string message = "https://ppt.example/remote?id=7?boxip=127.0.0.1";
  auto plain = QRCodeImageWithMessageString(message, BKTextEncoding::utf8, {132, 132});
  // Level 2 is "M", just as 0 is in the table above, so it can stand for the default.
  auto medium = QRCodeImageWithMessageString(message, BKTextEncoding::utf8, 2, {132, 132});
  auto high = QRCodeImageWithMessageString(message, BKTextEncoding::utf8, 4, {132, 132});
  ASSERT_TRUE(plain && medium && high);
  EXPECT_EQ(plain->pixels, medium->pixels);
  EXPECT_NE(plain->pixels, high->pixels);
  EXPECT_EQ(scan(*plain), message);
}

TEST(QRCodeImageTest, ALargeBoxIsDrawnAtItsSize) {
  // 33 modules enlarged to 9000 points a side: about 81 MB of grey.
  auto small = QRCodeGenerator().outputImage("01234567890123456789");
  ASSERT_TRUE(small);
  auto large = QRCodeGenerator::getHDImgWithCIImage(*small, {9000, 9000});
  ASSERT_TRUE(large);
  EXPECT_EQ(large->width, 9000);
  EXPECT_EQ(large->height, 9000);
  EXPECT_EQ(large->pixels.size(), 9000u * 9000u);
  // An impossible size gives no picture here, while makeImageWithColor throws std::length_error
  // for one.
  EXPECT_FALSE(QRCodeGenerator::getHDImgWithCIImage(*small, {1e12, 1e12}));
}

TEST(SolidImageTest, RoundedCornersStayTransparent) {
  const float red[4] = {1, 0, 0, 1};
  BKImage image = makeImageWithColor(red, {20, 10}, 4);
  ASSERT_EQ(image.width, 20);
  ASSERT_EQ(image.channels, 4);
  auto alpha = [&](int x, int y) {
    // Four bytes per pixel, with alpha the last of them.
    return image.pixels[(static_cast<size_t>(y) * 20 + x) * 4 + 3];
  };
  // The pixel's centre (0.5, 0.5) lies about 4.95 from the arc's centre (4, 4), beyond the radius
  // of 4.
  EXPECT_EQ(alpha(0, 0), 0);
  EXPECT_EQ(alpha(19, 9), 0);
  EXPECT_EQ(alpha(10, 5), 255);
  // On the left edge but opaque: with radius 4 the corners take rows 0 to 3 and 6 to 9, which
  // leaves rows 4 and 5 straight.
  EXPECT_EQ(alpha(0, 5), 255);
  EXPECT_EQ(image.pixels[(5 * 20 + 10) * 4], 255);
  // A negative side counts as 0 instead of failing.
  EXPECT_EQ(makeImageWithColor(red, {-3, 10}, 4).width, 0);
  EXPECT_THROW(makeImageWithColor(red, {1e12, 1}, 0), std::length_error);
  EXPECT_EQ(makeImageWithColor(red, {20000, 1}, 0).width, 20000);
}

}  // namespace
}  // namespace casting
