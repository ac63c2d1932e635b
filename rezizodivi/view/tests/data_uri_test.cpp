// Image files as data URIs, with fixtures encoded at test time through the codec layer.
#include "rezizodivi/view/data_uri.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>

#include "platform/gfx/codec/sk_codec.h"
#include "platform/gfx/codec/tests/codec_samples.h"
#include "platform/gfx/core/sk_base64.h"
#include "rezizodivi/svg/tests/log_capture.h"

namespace {

// An opaque image: a gradient with noise of the given amplitude (0 to 255) on top.
sk_sp<SkImage> noisy(int width, int height, int amplitude, unsigned seed = 7) {
  // The fixed default seed gives the same pixels on every run, so the encoded sizes that the tests
  // compare with the byte limit do not drift.
  std::mt19937 random(seed);
  std::vector<uint32_t> pixels(size_t(width) * size_t(height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // The draw is shifted to centre the noise: amplitude 24 draws 0 to 24 and takes off 12, so n
      // runs from -12 to 12. Amplitude 0 leaves the generator alone and gives a plain gradient.
      // The clamp keeps the sum within one byte; a negative or larger value would spill into the
      // neighbouring channels when shifted.
      auto channel = [&](int base) {
        const int n = amplitude ? int(random() % unsigned(amplitude + 1)) - amplitude / 2 : 0;
        return uint32_t(std::clamp(base + n, 0, 255));
      };
      // With alpha at 0xFF, premultiplied and plain colour values are the same, so the pixels can
      // be declared premultiplied below without any conversion.
      pixels[size_t(y) * size_t(width) + size_t(x)] = 0xFF000000u | channel(x * 255 / width) << 16 |
                                                      channel(y * 255 / height) << 8 | channel(128);
    }
  // The copy is needed because the vector goes away on return while the image lives on.
  return SkImage::MakeRasterCopy(
      SkPixmap(SkImageInfo::MakeN32Premul(width, height), pixels.data(), size_t(width) * 4));
}

// Gives each test a scratch directory and captured log lines. The process id in the name keeps
// test processes running at the same time out of each other's files, and TearDown removes the
// directory with whatever the test wrote into it.
class DataUriTest : public ::testing::Test {
 protected:
  void SetUp() override {
    svgtest::installLogCapture();
    dir_ = ::testing::TempDir() + "data_uri_" + std::to_string(getpid());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string write(const std::string& name, const void* data, size_t size) {
    const std::string path = dir_ + "/" + name;
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // a caller can hand the path to AsDataUri.
    std::ofstream(path, std::ios::binary)
        .write(static_cast<const char*>(data), std::streamsize(size));
    return path;
  }
  std::string write(const std::string& name, const sk_sp<SkData>& data) {
    return write(name, data->data(), data->size());
  }
  // Encodes the expected bytes apart from AsDataUri, so a test can compare the whole URI and not
  // just its prefix.
  static std::string base64(const sk_sp<SkData>& data) {
    std::string out(SkBase64::EncodedSize(data->size()), '\0');
    SkBase64::Encode(data->data(), data->size(), out.data());
    return out;
  }
  // The bytes the URI carries.
  static size_t payload(const DataUriInfo& info) {
    // The base64 text starts after the first comma. Decode gets no output buffer here and only
    // reports the decoded length, which is the figure to hold against kDataUriByteLimit; the URI
    // itself is about a third longer.
    const size_t comma = info.fUri.find(',');
    size_t length = 0;
    SkBase64::Decode(info.fUri.data() + comma + 1, info.fUri.size() - comma - 1, nullptr, &length);
    return length;
  }
  std::string dir_;
};

TEST_F(DataUriTest, APngWithinTheLimitIsTakenAsItIs) {
  sk_sp<SkData> png = noisy(170, 170, 255)->encodeToData(SkEncodedImageFormat::kPNG, 100);
  // 170 x 170 pixels of three noisy channels are 86,700 bytes, and noise hardly compresses. The
  // two bounds make sure the file is a big one that still fits; a change of encoder or limit that
  // breaks this stops the test here.
  ASSERT_GT(png->size(), 80000u);
  ASSERT_LE(png->size(), kDataUriByteLimit);
  const std::string path = write("photo.png", png);
  auto info = AsDataUri(path.c_str());
  ASSERT_TRUE(info);
  EXPECT_EQ(info->fUri, "data:image/png;base64," + base64(png));
  EXPECT_EQ(info->fName, "photo.png");
  EXPECT_EQ(info->fWidth, 170);
  EXPECT_EQ(info->fHeight, 170);
  // The reported size is the length of the whole URI, prefix and base64 included, not that of the
  // file.
  EXPECT_EQ(info->toString(), "dataURI name:photo.png, size:" + std::to_string(info->fUri.size()) +
                                  ", dimension:170x170");
  // The whole list is compared, so a stray line about re-encoding or scaling would fail the test
  // too.
  EXPECT_EQ(svgtest::messages('I'),
            (std::vector<std::string>{"<dataURI>: load image " + path + " success! file size " +
                                          std::to_string(png->size()),
                                      "<dataURI>: image codec name png, dimension 170x170"}));
}

TEST_F(DataUriTest, ADngIsNamedAsSuch) {
  const codectest::Bytes small = codectest::dng();
  const std::string path = write("raw.dng", small.data(), small.size());
  auto info = AsDataUri(path.c_str());
  ASSERT_TRUE(info);
  // The file's bytes are carried unchanged: the raw format is named in the prefix and nothing is
  // converted while the file fits.
  EXPECT_EQ(info->fUri,
            "data:image/dng;base64," + base64(SkData::MakeWithCopy(small.data(), small.size())));
  EXPECT_EQ(info->fWidth, 40);
  EXPECT_EQ(info->fHeight, 30);
  EXPECT_EQ(svgtest::messages('I').back(), "<dataURI>: image codec name dng, dimension 40x30");
  // Past the limit it is developed and written as a JPEG of its own size.
  const codectest::Bytes large = codectest::dng(200, 200);
  ASSERT_GT(large.size(), kDataUriByteLimit);
  const std::string big = write("large.dng", large.data(), large.size());
  auto jpeg = AsDataUri(big.c_str());
  ASSERT_TRUE(jpeg);
  // A search backwards from position 0 can only match at the very start, so this is a prefix test.
  // The other tests use the same form.
  EXPECT_EQ(jpeg->fUri.rfind("data:image/jpg;base64,", 0), 0u);
  EXPECT_EQ(jpeg->fWidth, 200);
  EXPECT_EQ(jpeg->fHeight, 200);
}

TEST_F(DataUriTest, ATooLargePngBecomesAJpegOfItsOwnSize) {
  // Mild noise: incompressible enough for PNG, cheap for JPEG.
  sk_sp<SkData> png = noisy(400, 300, 24)->encodeToData(SkEncodedImageFormat::kPNG, 100);
  // Without this the file could pass through as a PNG, and the re-encoding would go untested.
  ASSERT_GT(png->size(), kDataUriByteLimit);
  const std::string path = write("big.png", png);
  auto info = AsDataUri(path.c_str());
  ASSERT_TRUE(info);
  EXPECT_EQ(info->fUri.rfind("data:image/jpg;base64,", 0), 0u);
  EXPECT_EQ(info->fWidth, 400);
  EXPECT_EQ(info->fHeight, 300);
  EXPECT_LE(payload(*info), kDataUriByteLimit);
  // The logged size is that of the JPEG bytes, so it has to equal the decoded payload and not the
  // URI's length.
  EXPECT_EQ(svgtest::messages('I').back(),
            "<dataURI>: file size " + std::to_string(payload(*info)) +
                " bytes now acceptable after re-encoding to jpeg format!");
}

TEST_F(DataUriTest, ALargeJpegIsScaledDownInHalvingSteps) {
  sk_sp<SkData> jpeg = noisy(1200, 1000, 255)->encodeToData(SkEncodedImageFormat::kJPEG, 100);
  // Full noise at quality 100 keeps the JPEG large, so that scaling is really needed.
  ASSERT_GT(jpeg->size(), 1500000u);
  const std::string path = write("huge.jpg", jpeg);
  auto info = AsDataUri(path.c_str());
  ASSERT_TRUE(info);
  EXPECT_EQ(info->fUri.rfind("data:image/jpg;base64,", 0), 0u);
  // A JPEG is not re-encoded at full size: the first halving already fits.
  EXPECT_EQ(
      svgtest::messages('I'),
      (std::vector<std::string>{
          "<dataURI>: load image " + path + " success! file size " + std::to_string(jpeg->size()),
          "<dataURI>: image codec name jpg, dimension 1200x1000",
          "<dataURI>: will scale down the image to fit file size requirement!",
          "<dataURI>: will scale down the image from 1200x1000 to 600x500"}));
  EXPECT_EQ(info->fWidth, 600);
  EXPECT_EQ(info->fHeight, 500);
  EXPECT_LE(payload(*info), kDataUriByteLimit);
}

TEST_F(DataUriTest, SvgFilesAreTakenWholeWithTheirSize) {
  const std::string sized =
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="640" height="480"><rect width="9" height="9"/></svg>)";
  auto info = AsDataUri(write("a.svg", sized.data(), sized.size()).c_str());
  ASSERT_TRUE(info);
  EXPECT_EQ(info->fUri.rfind("data:image/svg+xml;base64,", 0), 0u);
  EXPECT_EQ(info->fWidth, 640);
  EXPECT_EQ(info->fHeight, 480);
  // With no width and height the size comes from the viewBox, and fractions are cut off: 10.7
  // becomes 10 and 20.2 becomes 20.
  const std::string boxed = R"(<svg viewBox="0 0 10.7 20.2"/>)";
  info = AsDataUri(write("b.svg", boxed.data(), boxed.size()).c_str());
  ASSERT_TRUE(info);
  EXPECT_EQ(info->fWidth, 10);
  EXPECT_EQ(info->fHeight, 20);

  // Three ways to fail: markup that does not parse, a file that is not there, and readable bytes
  // that no codec takes despite the .png ending. Each gives an empty result and one error line of
  // its own, in call order.
  const std::string broken = "<svg";
  EXPECT_FALSE(AsDataUri(write("c.svg", broken.data(), broken.size()).c_str()));
  EXPECT_FALSE(AsDataUri((dir_ + "/missing.png").c_str()));
  const std::string text = "not an image";
  const std::string notImage = write("d.png", text.data(), text.size());
  EXPECT_FALSE(AsDataUri(notImage.c_str()));
  EXPECT_EQ(svgtest::messages('E'),
            (std::vector<std::string>{"pare svg file " + dir_ + "/c.svg failed!",
                                      "<dataURI>: load image " + dir_ + "/missing.png failed!",
                                      "<dataURI>: decode image file " + notImage + " failed!"}));
}

TEST_F(DataUriTest, SupportedEndingsAreMatchedCaseSensitively) {
  // Raster endings pass in all lower or all upper case but not mixed, and svg in lower case only.
  // "apng" passes without a dot, so just the last letters are compared.
  const std::vector<std::pair<const char*, bool>> cases = {
      {"a.png", true},  {"a.PNG", true},  {"a.Png", false}, {"a.svg", true},  {"a.SVG", false},
      {"a.jpeg", true}, {"a.JPEG", true}, {"apng", true},   {"a.tif", false}, {"", false},
      {"x.wbmp", true}, {"x.ICO", true},  {"x.webp", true}, {"x.gif", true},  {"x.bmp", true},
  };
  for (const auto& [path, supported] : cases) EXPECT_EQ(isCodecSupported(path), supported) << path;
  EXPECT_FALSE(isCodecSupported(nullptr));
}

TEST_F(DataUriTest, RescalingDecodesAtTheCodecsOwnSmallerSize) {
  sk_sp<SkData> jpeg = noisy(101, 51, 0)->encodeToData(SkEncodedImageFormat::kJPEG, 90);
  auto codec = SkCodec::MakeFromData(jpeg);
  ASSERT_TRUE(codec);
  // The codec is asked for its size instead of fixing one here, because it decides how 101x51 is
  // halved. The next check makes sure it does offer a smaller decode.
  const SkISize expected = codec->getScaledDimensions(0.5f);
  ASSERT_LT(expected.width(), 101);
  auto [half, w, h] = rescaleImage(jpeg, codec, 0.5f);
  ASSERT_TRUE(half);
  EXPECT_EQ(SkISize::Make(w, h), expected);
  auto decoded = SkCodec::MakeFromData(half);
  ASSERT_TRUE(decoded);
  // Decoding the result again shows that the returned bytes really have the size returned beside
  // them.
  EXPECT_EQ(decoded->dimensions(), expected);
  EXPECT_EQ(svgtest::messages('I').back(), "<dataURI>: will scale down the image from 101x51 to " +
                                               std::to_string(w) + "x" + std::to_string(h));

  // A format without smaller decodes is asked for the truncated size, which it refuses.
  sk_sp<SkData> png = noisy(101, 51, 0)->encodeToData(SkEncodedImageFormat::kPNG, 100);
  // Half of 101x51 is 50.5x25.5, truncated to 50x25. On refusal the data is null and both sizes
  // are 0.
  auto [none, w0, h0] = rescaleImage(png, SkCodec::MakeFromData(png), 0.5f);
  EXPECT_FALSE(none);
  EXPECT_EQ(w0 + h0, 0);
  EXPECT_EQ(svgtest::messages('I').back(),
            "<dataURI>: will scale down the image from 101x51 to 50x25");
  // Only the start is compared, since the error number that follows can differ.
  EXPECT_EQ(svgtest::messages('E').back().rfind("<dataURI>: rescale image failed! errno", 0), 0u);
}

}  // namespace
