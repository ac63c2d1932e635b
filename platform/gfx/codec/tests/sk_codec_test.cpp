/*
 * Checks the image codecs by decoding small encoded samples and comparing pixels, sizes and result
 * codes with known values. A test takes bytes from codectest, wraps them with dataOf and hands
 * them to SkCodec::MakeFromData, which can already refuse them; getImage then does the decoding,
 * and decode flattens its image into one vector of colours, row by row. Damaged input is made by
 * editing or shortening the same sample bytes. The error reporter is set through a static call and
 * outlives a test, so the test that installs one also removes it.
 */
#include "platform/gfx/codec/sk_codec.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/gfx/codec/tests/codec_samples.h"

namespace {

using codectest::Bytes;

sk_sp<SkData> dataOf(const Bytes& b) { return SkData::MakeWithCopy(b.data(), b.size()); }

// Unpremultiplied ARGB of every pixel.
std::vector<uint32_t> decode(const Bytes& b, SkCodec::Result expected = SkCodec::kSuccess) {
  SkCodec::Result r;
  auto codec = SkCodec::MakeFromData(dataOf(b), &r);
  EXPECT_TRUE(codec) << SkCodec::ResultToString(r);
  // The empty vector makes a failed decode visible to callers, which check the size before they
  // index into the result.
  if (!codec) return {};
  // The expected result is a parameter because getImage can return an image together with a code
  // other than success.
  auto [image, result] = codec->getImage();
  EXPECT_EQ(result, expected);
  std::vector<uint32_t> out;
  SkPixmap pm;
  if (!image || !image->peekPixels(&pm)) return out;
  // Rows are the outer loop, so pixel (x, y) ends up at index y * width + x, which the tests below
  // rely on.
  for (int y = 0; y < pm.height(); ++y)
    for (int x = 0; x < pm.width(); ++x) out.push_back(pm.getColor(x, y));
  return out;
}

// Compares the four 8-bit channels one by one, alpha included, so a difference in one cannot carry
// into the next. With tolerance 1, 0x80FF8000 matches 0x80FE8000 but not 0x80FD8000, whose red is
// off by 2.
bool near(uint32_t a, uint32_t b, int tolerance) {
  for (int shift = 0; shift < 32; shift += 8)
    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
  return true;
}

// One sample with what its decoding must give; the name only labels failures.
struct Case {
  const char* name;
  Bytes bytes;
  SkEncodedImageFormat format;
  bool alpha;     // the bottom row is half transparent
  int tolerance;  // per channel
};

TEST(SkCodecTest, EveryFormatDecodesThePicture) {
  // The samples with a half-transparent row get a tolerance of 1, since going through
  // premultiplied 8-bit values and back can round a channel. The BMP samples are compared as
  // opaque pictures and must match exactly.
  const Case cases[] = {
      {"png", codectest::png(), SkEncodedImageFormat::kPNG, true, 1},
      {"webp", codectest::webp(), SkEncodedImageFormat::kWEBP, true, 1},
      {"bmp24", codectest::bmp24(), SkEncodedImageFormat::kBMP, false, 0},
      {"bmp32", codectest::bmp32(), SkEncodedImageFormat::kBMP, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Format and size are checked on a codec that has not decoded anything, so they must come from
    // the header alone.
    auto codec = SkCodec::MakeFromData(dataOf(c.bytes));
    ASSERT_TRUE(codec);
    EXPECT_EQ(codec->getEncodedFormat(), c.format);
    EXPECT_EQ(codec->dimensions(), (SkISize{codectest::kW, codectest::kH}));
    std::vector<uint32_t> px = decode(c.bytes);
    // An ASSERT, because the loops below would read past the end of a shorter vector.
    ASSERT_EQ(px.size(), size_t(codectest::kW * codectest::kH));
    for (int y = 0; y < codectest::kH; ++y)
      for (int x = 0; x < codectest::kW; ++x)
        EXPECT_TRUE(
            near(px[size_t(y * codectest::kW + x)], codectest::pixel(x, y, c.alpha), c.tolerance))
            << x << "," << y << ": " << std::hex << px[size_t(y * codectest::kW + x)];
  }
}

// Expects a 40 x 30 picture that is dark near its left edge and bright near its right one.
TEST(SkCodecTest, DngIsDevelopedFromItsRawSamples) {
  const Bytes dng = codectest::dng();
  SkCodec::Result r;
  auto codec = SkCodec::MakeFromData(dataOf(dng), &r);
  ASSERT_TRUE(codec) << SkCodec::ResultToString(r);
  EXPECT_EQ(codec->getEncodedFormat(), SkEncodedImageFormat::kDNG);
  EXPECT_EQ(codec->dimensions(), (SkISize{40, 30}));
  EXPECT_EQ(codec->getInfo().alphaType(), kOpaque_SkAlphaType);
  const std::vector<uint32_t> px = decode(dng);
  ASSERT_EQ(px.size(), 40u * 30u);
  // Columns 5 and 34 are sampled in the first, middle and last row, so that a shifted or
  // incomplete picture is noticed. The tolerance of 16 leaves room for the arithmetic of raw
  // development.
  for (int y : {0, 15, 29}) {
    EXPECT_TRUE(near(px[size_t(y * 40 + 5)], 0xFF000000, 16)) << std::hex << px[size_t(y * 40 + 5)];
    EXPECT_TRUE(near(px[size_t(y * 40 + 34)], 0xFFFFFFFF, 16))
        << std::hex << px[size_t(y * 40 + 34)];
  }
  // A TIFF without the DNG version is no image of ours; one cut before its samples is damaged.
  Bytes plain = dng;
  // In little-endian order 0x12 0xC6 is 0xC612, tag 50706, and 0x01 0x00 is the field type.
  // Changing the first byte to 0x10 gives 0xC610, which is 50704, and leaves the rest of the file
  // as it was.
  const uint8_t version[] = {0x12, 0xC6, 0x01, 0x00};  // the DNGVersion tag, a byte field
  const auto tag = std::search(plain.begin(), plain.end(), std::begin(version), std::end(version));
  ASSERT_NE(tag, plain.end());
  *tag = 0x10;  // tag 50704, which no reader knows
  EXPECT_FALSE(SkCodec::MakeFromData(dataOf(plain), &r));
  EXPECT_EQ(r, SkCodec::kInvalidInput);
  // The first 600 bytes are kept. The damage may show when the codec is made or only when it
  // decodes, and both are accepted as long as the code is kErrorInInput.
  const Bytes cut(dng.begin(), dng.begin() + 600);
  auto damaged = SkCodec::MakeFromData(dataOf(cut), &r);
  if (damaged) {
    EXPECT_EQ(std::get<1>(damaged->getImage()), SkCodec::kErrorInInput);
  } else {
    EXPECT_EQ(r, SkCodec::kErrorInInput);
  }
}

// The pictures have 12 pixels in three rows of four, so index 3 is the top right, 5 the second
// pixel of the middle row, 8 the start of the bottom row and 11 its end.
TEST(SkCodecTest, PalettesMasksRunsAndTransparency) {
  // JPEG's chroma subsampling blurs one-pixel colours, so only its size and opacity are exact.
  auto jpeg = SkCodec::MakeFromData(dataOf(codectest::jpeg()));
  ASSERT_TRUE(jpeg);
  EXPECT_EQ(jpeg->getEncodedFormat(), SkEncodedImageFormat::kJPEG);
  EXPECT_EQ(jpeg->getInfo().alphaType(), kOpaque_SkAlphaType);
  EXPECT_EQ(decode(codectest::jpeg()).size(), 12u);
  // Palette BMP (top-down): the bottom row is opaque orange.
  auto bmp8 = decode(codectest::bmp8());
  ASSERT_EQ(bmp8.size(), 12u);
  EXPECT_EQ(bmp8[0], 0xFFFF0000u);
  EXPECT_EQ(bmp8[11], 0xFFFF8000u);
  // Run lengths: red, black, orange rows.
  auto rle = decode(codectest::bmpRle8());
  ASSERT_EQ(rle.size(), 12u);
  EXPECT_EQ(rle[0], 0xFFFF0000u);
  EXPECT_EQ(rle[5], 0xFF000000u);
  EXPECT_EQ(rle[11], 0xFFFF8000u);
  // GIF: index 6 is transparent.
  auto gif = decode(codectest::gif());
  ASSERT_EQ(gif.size(), 12u);
  EXPECT_EQ(gif[0], 0xFFFF0000u);
  EXPECT_EQ(gif[8], 0xFFFF8000u);
  // A transparent pixel must come back as all zeros, without the colour its palette entry may
  // hold.
  EXPECT_EQ(gif[9], 0x00000000u);
  // ICO: the AND mask hides the bottom-right pixel only.
  auto ico = decode(codectest::ico());
  ASSERT_EQ(ico.size(), 12u);
  EXPECT_EQ(ico[10], 0xFFFF8000u);
  EXPECT_EQ(ico[11], 0x00000000u);
  EXPECT_EQ(ico[3], 0xFFFFFFFFu);
  // ICO with a PNG entry keeps the PNG's alpha.
  auto icoPng = decode(codectest::icoPng());
  ASSERT_EQ(icoPng.size(), 12u);
  // Alpha 0x80 must survive here; the tolerance of 1 allows for premultiplied rounding.
  EXPECT_TRUE(near(icoPng[8], 0x80FF8000, 1));
  // WBMP: 1 is white.
  auto wbmp = decode(codectest::wbmp());
  ASSERT_EQ(wbmp.size(), 12u);
  EXPECT_EQ(wbmp[0], 0xFFFFFFFFu);
  EXPECT_EQ(wbmp[1], 0xFF000000u);
  EXPECT_EQ(wbmp[5], 0xFFFFFFFFu);
  EXPECT_EQ(wbmp[11], 0xFFFFFFFFu);
}

TEST(SkCodecTest, JpegDecodesDirectlyAtEighths) {
  // 40 x 24 grey picture.
  std::vector<uint8_t> rgba(40 * 24 * 4, 128);
  // The buffer holds 128 in its alpha bytes too, but the opaque alpha type declares the picture
  // solid.
  SkImageInfo info = SkImageInfo::Make(40, 24, kRGBA_8888_SkColorType, kOpaque_SkAlphaType);
  auto image = SkImage::MakeRasterData(info, SkData::MakeWithCopy(rgba.data(), rgba.size()),
                                       info.minRowBytes());
  auto jpeg = image->encodeToData(SkEncodedImageFormat::kJPEG, 80);
  ASSERT_TRUE(jpeg);
  auto codec = SkCodec::MakeFromData(jpeg);
  ASSERT_TRUE(codec);
  // One half is 4/8, a scale the decoder offers exactly.
  EXPECT_EQ(codec->getScaledDimensions(0.5f), (SkISize{20, 12}));
  // 0.3 is 2.4 eighths, so 3 are taken: 40 * 3 / 8 = 15 and 24 * 3 / 8 = 9.
  EXPECT_EQ(codec->getScaledDimensions(0.3f), (SkISize{15, 9}));  // 3/8, rounded up
  EXPECT_EQ(codec->getScaledDimensions(0.01f), (SkISize{5, 3}));  // never below 1/8
  // A scale above 1 does not enlarge; the full size is returned.
  EXPECT_EQ(codec->getScaledDimensions(2.f), (SkISize{40, 24}));
  auto [half, r] = codec->getImage(SkImageInfo::MakeN32Premul(20, 12));
  ASSERT_EQ(r, SkCodec::kSuccess);
  SkPixmap pm;
  ASSERT_TRUE(half->peekPixels(&pm));
  // The grey value 128 is 0x80 in each colour channel, and scaling a flat picture must not change
  // it beyond JPEG's small loss.
  EXPECT_TRUE(near(pm.getColor(10, 6), 0xFF808080, 3));
  // 21 of 40 columns is 4.2 eighths, so no scale fits and no image may be returned.
  auto [odd, r2] = codec->getImage(SkImageInfo::MakeN32Premul(21, 12));
  EXPECT_FALSE(odd);
  EXPECT_EQ(r2, SkCodec::kInvalidScale);
  // Other formats decode only at their full size.
  auto png = SkCodec::MakeFromData(dataOf(codectest::png()));
  EXPECT_EQ(png->getScaledDimensions(0.5f), (SkISize{codectest::kW, codectest::kH}));
}

// A PNG header (signature and IHDR) declaring the size, with no image data.
Bytes pngHeader(uint32_t w, uint32_t h) {
  // The 8 signature bytes are followed by the chunk length, 13, and the chunk type.
  Bytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  auto be32 = [&](uint32_t v) {
    // PNG stores its integers with the highest byte first, so 60000 is written as 00 00 EA 60.
    b.insert(b.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
  };
  be32(w), be32(h);
  // Bit depth 8 and colour type 6, which is RGBA, then the compression, filter and interlace
  // methods, all 0.
  b.insert(b.end(), {8, 6, 0, 0, 0});
  // A PNG checksum covers the chunk type and its data but not the length. That is 4 + 13 = 17
  // bytes, starting after the signature and the length at offset 12.
  uint32_t crc = uint32_t(crc32(0, b.data() + 12, 17));
  be32(crc);
  return b;
}

// Holds the lines the reporter received. The lambda captures nothing and reaches them through this
// function; they stay from one case to the next, so each check clears them first.
std::vector<std::string>& reported() {
  static std::vector<std::string> lines;
  return lines;
}

// 60000 x 60000 is 3600000000 pixels, more than a signed 32-bit integer can hold, so the size
// check must not overflow either.
TEST(SkCodecTest, HugeImagesAreRefusedBeforeAnyPixelMemory) {
  SkCodec::SetErrorReporter([](const char* line) { reported().push_back(line); });
  Bytes bmp = codectest::bmp24();
  // 60000 is 0xEA60, stored with its low byte first. BMP keeps width and height as four bytes each
  // at offsets 18 and 22.
  bmp[18] = 0x60, bmp[19] = 0xEA, bmp[20] = 0, bmp[21] = 0;  // width 60000
  bmp[22] = 0x60, bmp[23] = 0xEA, bmp[24] = 0, bmp[25] = 0;  // height 60000
  Bytes gif = codectest::gif();
  // GIF keeps its screen size as two 16-bit little-endian numbers at offsets 6 and 8.
  gif[6] = 0x60, gif[7] = 0xEA, gif[8] = 0x60, gif[9] = 0xEA;
  // WBMP sizes carry 7 bits a byte, with the top bit set on all but the last: 83 D4 60 is 3 *
  // 16384 + 84 * 128 + 96 = 60000.
  const std::pair<const char*, Bytes> cases[] = {
      {"PNG", pngHeader(60000, 60000)},
      {"BMP", bmp},
      {"GIF", gif},
      {"WBMP", Bytes{0, 0, 0x83, 0xD4, 0x60, 0x83, 0xD4, 0x60, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& [format, bytes] : cases) {
    SCOPED_TRACE(format);
    reported().clear();
    SkCodec::Result r = SkCodec::kSuccess;
    EXPECT_FALSE(SkCodec::MakeFromData(dataOf(bytes), &r));
    EXPECT_EQ(r, SkCodec::kInvalidInput);
    // Exactly one line is expected, so a refusal must be neither silent nor reported twice.
    ASSERT_EQ(reported().size(), 1u);
    EXPECT_EQ(
        reported()[0],
        std::string(format) +
            " image of 60000x60000 pixels refused: more than 50000000 pixels or 32767 on a side");
  }
  // Just within the limit the size passes; this header alone then fails as damaged data.
  reported().clear();
  SkCodec::Result r = SkCodec::kSuccess;
  // 5000 * 10000 is exactly 50000000, which is not more than the limit. The different result code
  // shows that the size check was passed.
  EXPECT_FALSE(SkCodec::MakeFromData(dataOf(pngHeader(5000, 10000)), &r));
  EXPECT_EQ(r, SkCodec::kErrorInInput);
  EXPECT_TRUE(reported().empty());
  // Without this the reporter would go on collecting lines in later tests.
  SkCodec::SetErrorReporter(nullptr);
}

TEST(SkCodecTest, DamagedAndForeignDataGiveResultsNotCrashes) {
  SkCodec::Result r;
  EXPECT_FALSE(SkCodec::MakeFromData(SkData::MakeWithCString("plain text"), &r));
  EXPECT_EQ(r, SkCodec::kInvalidInput);
  EXPECT_FALSE(SkCodec::MakeFromData(SkData::MakeEmpty(), &r));
  // Every prefix of every sample: either refused, or decoded (perhaps partly) without fault.
  for (const auto& [name, bytes] : codectest::allSamples()) {
    // Starts with no bytes at all and stops one byte short of the complete sample.
    for (size_t n = 0; n < bytes.size(); ++n) {
      auto codec = SkCodec::MakeFromData(SkData::MakeWithCopy(bytes.data(), n), &r);
      // The outcome is ignored on purpose; the loop only demands that the call returns.
      if (codec) codec->getImage();
    }
  }
  // A truncated BMP keeps the rows that arrived.
  Bytes bmp = codectest::bmp24();
  // A row of four 24-bit pixels takes 12 bytes and needs no padding, so exactly one row is cut
  // off. BMP stores the bottom row first, which makes the missing one the top row.
  bmp.resize(bmp.size() - 12);
  auto codec = SkCodec::MakeFromData(dataOf(bmp));
  ASSERT_TRUE(codec);
  auto [image, result] = codec->getImage();
  EXPECT_EQ(result, SkCodec::kIncompleteInput);
  ASSERT_TRUE(image);
  SkPixmap pm;
  ASSERT_TRUE(image->peekPixels(&pm));
  EXPECT_EQ(pm.getColor(0, 2), 0xFFFF8000u);  // bottom row, first in the file
  EXPECT_EQ(pm.getColor(0, 0), 0x00000000u);  // top row, missing
}

TEST(SkCodecTest, DeferredImagesDecodeAtTheirFirstRead) {
  auto image = SkImages::DeferredFromEncodedData(dataOf(codectest::png()));
  ASSERT_TRUE(image);
  // Making the image has read only the header; peekPixels below has to trigger the decoding.
  EXPECT_TRUE(image->isLazyGenerated());
  EXPECT_EQ(image->width(), codectest::kW);
  SkPixmap pm;
  ASSERT_TRUE(image->peekPixels(&pm));
  EXPECT_EQ(pm.getColor(1, 0), 0xFF00FF00u);
  // A header that decodes to nothing gives an image that cannot be read.
  Bytes broken = codectest::png();
  // The signature and the IHDR chunk take 33 bytes, so 60 keep the size readable but cut the data
  // after it.
  broken.resize(60);
  auto bad = SkImages::DeferredFromEncodedData(dataOf(broken));
  ASSERT_TRUE(bad);
  EXPECT_FALSE(bad->peekPixels(&pm));
  // Data of no known format is already refused when the image is made.
  EXPECT_FALSE(SkImages::DeferredFromEncodedData(SkData::MakeWithCString("x")));
}

TEST(SkCodecTest, EncodingRoundTrips) {
  auto png = codectest::picture(true)->encodeToData(SkEncodedImageFormat::kPNG, 100);
  ASSERT_TRUE(png);
  auto back = decode(codectest::toBytes(png));
  ASSERT_EQ(back.size(), 12u);
  EXPECT_TRUE(near(back[8], 0x80FF8000, 1));
  // GIF can be read but not written, which must show as null data.
  EXPECT_FALSE(codectest::picture(true)->encodeToData(SkEncodedImageFormat::kGIF, 100));
  // Lower quality, fewer bytes.
  std::vector<uint8_t> noise(64 * 64 * 4);
  // Multiplying by a large odd constant and keeping 8 middle bits gives repeatable noise. Noise
  // compresses badly, so the effect of the quality setting on the size is clear.
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = uint8_t(i * 2654435761u >> 13);
  SkImageInfo info = SkImageInfo::Make(64, 64, kRGBA_8888_SkColorType, kOpaque_SkAlphaType);
  auto img = SkImage::MakeRasterData(info, SkData::MakeWithCopy(noise.data(), noise.size()),
                                     info.minRowBytes());
  EXPECT_LT(img->encodeToData(SkEncodedImageFormat::kJPEG, 20)->size(),
            img->encodeToData(SkEncodedImageFormat::kJPEG, 95)->size());
}

}  // namespace
