// The fixed-point YUV decoder against the conversion written out per pixel,
// the eight rotation and mirror mappings, and OpenCV's own NV21 decoding.
#include "vision/yuv_decoder.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "vision/qzface.h"

namespace qzface {
namespace {

// Drops the 8 fraction bits of a fixed-point sum and limits the result to 0..255, so 33504 gives
// 130 and any negative sum gives 0.
int clamp_sum(int s) { return s <= 0 ? 0 : s >= 65535 ? 255 : s >> 8; }

// B, G, R of one sample, as the decoder's arithmetic is written out.
std::array<int, 3> expected_bgr(int y, int u, int v) {
  // Luma of 16 or less counts as black. For y = 81, u = 90, v = 240, yy is 298 * 65 = 19370; blue
  // sums to -110 and becomes 0, green to 2 and becomes 0, red to 65306 and becomes 255.
  const int yy = y > 16 ? 298 * (y - 16) : 0;
  return {clamp_sum(yy + 516 * (u - 128) + 128),
          clamp_sum(yy - 100 * (u - 128) - 208 * (v - 128) + 128),
          clamp_sum(yy + 409 * (v - 128) + 128)};
}

// An NV21 frame whose samples all differ, so that any misplaced pixel shows.
std::vector<unsigned char> test_frame(int h, int w) {
  std::vector<unsigned char> frame(w * h * 3 / 2);
  // 37 is odd, so luma values repeat only after 256 samples; the chroma below uses another odd
  // factor, 53, for the same reason.
  for (int i = 0; i < w * h; ++i) frame[i] = static_cast<unsigned char>((i * 37 + 11) % 256);
  for (size_t i = w * h; i < frame.size(); ++i)
    frame[i] = static_cast<unsigned char>((i * 53 + 7) % 256);
  return frame;
}

// Finds the expected color of source pixel (y, x) without any rotation. Each 2 x 2 block shares
// one V, U pair: in an 8 x 12 frame, pixel (3, 5) reads V at 96 + 12 + 4 = 112 and U at 113.
std::array<int, 3> frame_pixel(const std::vector<unsigned char>& f, int h, int w, int y, int x) {
  const unsigned char* vu = f.data() + w * h + (y / 2) * w + (x / 2) * 2;
  return expected_bgr(f[y * w + x], vu[1], vu[0]);
}

// The request only borrows both buffers, so the vectors must outlive it and must not be resized
// while it is in use. Bytes per pixel stay at the default of 3, which is why the callers size
// their output as h * w * 3.
ConvertParameter request_for(int h, int w, const std::vector<unsigned char>& frame,
                             std::vector<unsigned char>& out, int rotation = 0, bool mirror = false) {
  ConvertParameter request;
  request.height = h;
  request.width = w;
  request.src = frame.data();
  request.dst = out.data();
  request.rotation = rotation;
  request.mirror = mirror;
  return request;
}

TEST(YuvDecoderTest, SampleValues) {
  struct Case {
    int y, u, v;
    std::array<int, 3> bgr;
  };
  const Case cases[] = {
      {16, 128, 128, {0, 0, 0}},
      {235, 128, 128, {255, 255, 255}},
      {128, 128, 128, {130, 130, 130}},
      {81, 90, 240, {0, 0, 255}},
  };
  for (const auto& c : cases) {
    // A uniform 4 x 4 NV21 frame: Y plane, then V, U pairs.
    std::vector<unsigned char> frame(16, c.y);
    for (int i = 0; i < 8; ++i) frame.push_back(i % 2 == 0 ? c.v : c.u);
    // The filling of 7 equals none of the expected channel values, so a byte the decoder skips
    // fails the comparison.
    std::vector<unsigned char> out(48, 7);
    const ConvertParameter request = request_for(4, 4, frame, out);
    ASSERT_TRUE(nv21_to_bgr(QZFACE_IMAGE_TYPE_NV21, &request));
    for (int p = 0; p < 16; ++p) {
      for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(out[p * 3 + ch], c.bgr[ch]) << c.y << " at " << p;
    }
    std::vector<unsigned char> rgb(48);
    ASSERT_TRUE(::nv21_to_rgb(rgb.data(), frame.data(), 4, 4));
    // Only the last case has red and blue that differ, so it is the one that would reveal swapped
    // bytes here.
    EXPECT_EQ(rgb[0], c.bgr[2]);
    EXPECT_EQ(rgb[2], c.bgr[0]);
  }
}

TEST(YuvDecoderTest, RotationAndMirrorMappings) {
  // Height and width differ so that a mix-up of the two shows. Both are constants, which lets the
  // lambdas below use them without capturing them.
  const int h = 8, w = 12;
  struct Case {
    int rotation;
    bool mirror;
    std::function<std::pair<int, int>(int, int)> place;  // (y, x) -> (row, col)
  };
  const Case cases[] = {
      {0, false, [](int y, int x) { return std::pair{y, x}; }},
      {0, true, [](int y, int x) { return std::pair{y, w - 1 - x}; }},
      {90, false, [](int y, int x) { return std::pair{x, h - 1 - y}; }},
      {90, true, [](int y, int x) { return std::pair{x, y}; }},
      {180, false, [](int y, int x) { return std::pair{h - 1 - y, w - 1 - x}; }},
      {180, true, [](int y, int x) { return std::pair{h - 1 - y, x}; }},
      {270, false, [](int y, int x) { return std::pair{w - 1 - x, y}; }},
      {270, true, [](int y, int x) { return std::pair{w - 1 - x, h - 1 - y}; }},
  };
  const auto frame = test_frame(h, w);
  for (const auto& c : cases) {
    // A quarter turn swaps the sides, so the output of this 8 x 12 frame has 12 rows of 8 pixels.
    // At 90 degrees, source pixel (0, 0) belongs in row 0, column 7.
    const int out_cols = c.rotation % 180 == 0 ? w : h;
    std::vector<unsigned char> out(h * w * 3);
    const ConvertParameter request = request_for(h, w, frame, out, c.rotation, c.mirror);
    ASSERT_TRUE(nv21_to_bgr(QZFACE_IMAGE_TYPE_NV21, &request));
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const auto [row, col] = c.place(y, x);
        const auto want = frame_pixel(frame, h, w, y, x);
        const unsigned char* got = &out[(row * out_cols + col) * 3];
        // The parentheses around the array keep the commas inside its braces from splitting the
        // macro's arguments.
        ASSERT_EQ((std::array<int, 3>{got[0], got[1], got[2]}), want)
            << c.rotation << (c.mirror ? " mirrored" : "") << " at " << y << "," << x;
      }
    }
  }
}

TEST(YuvDecoderTest, PlaneOrderOfEachSourceType) {
  const int h = 4, w = 4;
  // Chroma samples 200 and 60 in the order each type stores them.
  struct Case {
    int type;
    std::vector<unsigned char> chroma;
  };
  const Case cases[] = {
      {QZFACE_IMAGE_TYPE_NV21, {200, 60, 200, 60, 200, 60, 200, 60}},  // V, U
      {QZFACE_IMAGE_TYPE_NV12, {60, 200, 60, 200, 60, 200, 60, 200}},  // U, V
      {QZFACE_IMAGE_TYPE_YV12, {200, 200, 200, 200, 60, 60, 60, 60}},  // V plane, U plane
  };
  // This works out to B, G, R = 0, 89, 236. Reading U and V the wrong way round would give blue
  // 255 and red 12, so a wrong plane order cannot pass.
  const auto want = expected_bgr(120, 60, 200);
  for (const auto& c : cases) {
    std::vector<unsigned char> frame(h * w, 120);
    frame.insert(frame.end(), c.chroma.begin(), c.chroma.end());
    std::vector<unsigned char> out(h * w * 3);
    const ConvertParameter request = request_for(h, w, frame, out);
    ASSERT_TRUE(nv21_to_bgr(c.type, &request)) << c.type;
    for (int p = 0; p < h * w; ++p) {
      ASSERT_EQ((std::array<int, 3>{out[p * 3], out[p * 3 + 1], out[p * 3 + 2]}), want)
          << c.type << " at " << p;
    }
  }
}

TEST(YuvDecoderTest, RefusesWhatItCannotDecode) {
  std::vector<unsigned char> frame(16 * 16 * 3 / 2), out(16 * 16 * 3);
  ConvertParameter request = request_for(16, 16, frame, out);
  // The unmodified request must succeed first; otherwise the refusals below could come from
  // something other than the one value each of them changes.
  EXPECT_TRUE(nv21_to_bgr(QZFACE_IMAGE_TYPE_NV21, &request));
  EXPECT_FALSE(nv21_to_bgr(QZFACE_IMAGE_TYPE_NV21, nullptr));
  EXPECT_FALSE(nv21_to_bgr(QZFACE_IMAGE_TYPE_BGR, &request));
  // Angles are not reduced modulo 360, so even a full turn is refused.
  for (int rotation : {45, 360, -90}) {
    request.rotation = rotation;
    EXPECT_FALSE(nv21_to_bgr(QZFACE_IMAGE_TYPE_NV21, &request)) << rotation;
  }
  // A valid rotation is put back so that the size alone decides the next results.
  request.rotation = 0;
  // Each pair has one acceptable side of 8 and one bad side, so height and width are checked
  // separately.
  for (auto [hh, ww] : {std::pair{6, 8}, {8, 6}, {2, 8}, {8, 2}}) {
    request.height = hh;
    request.width = ww;
    EXPECT_FALSE(nv21_to_bgr(QZFACE_IMAGE_TYPE_NV21, &request)) << hh << "x" << ww;
  }
  request.height = request.width = 16;
  request.dst = nullptr;
  EXPECT_FALSE(nv21_to_bgr(QZFACE_IMAGE_TYPE_NV21, &request));
  // The stand-alone converters have their own checks: an odd width, a zero height and a null
  // destination each fail.
  EXPECT_FALSE(::nv21_to_bgr(out.data(), frame.data(), 3, 4));
  EXPECT_FALSE(::nv21_to_bgra(out.data(), 255, frame.data(), 4, 0));
  EXPECT_FALSE(::nv21_to_rgba(nullptr, 255, frame.data(), 4, 4));
}

// Heights that leave a remainder after the bands of the worker threads are
// still written to the last row.
TEST(YuvDecoderTest, BandsCoverEveryRow) {
  const int workers = yuv_worker_count();
  // A height of 4 has just two row pairs, which may be fewer than the workers. With 4 workers the
  // second height is 20 rows, which does not divide evenly into bands of row pairs.
  for (int h : {4, 4 * workers + 4, 2 * workers * 3 + 4, 60}) {
    // The decoder takes only multiples of 4. Every height in the list is even, so the remainder
    // can only be 2 and one step of 2 mends it.
    if (h % 4 != 0) h += 2;
    const int w = 8;
    const auto frame = test_frame(h, w);
    for (int rotation : {0, 90}) {
      std::vector<unsigned char> out(h * w * 3, 0);
      std::vector<unsigned char> again(h * w * 3, 255);
      ConvertParameter request = request_for(h, w, frame, out, rotation);
      ASSERT_TRUE(nv21_to_bgr(QZFACE_IMAGE_TYPE_NV21, &request));
      // Only the destination changes, so both runs decode the same frame with the same mapping.
      request.dst = again.data();
      ASSERT_TRUE(nv21_to_bgr(QZFACE_IMAGE_TYPE_NV21, &request));
      // A pixel left unwritten keeps the two different fillings apart.
      EXPECT_EQ(out, again) << h << " rows, rotation " << rotation;
    }
  }
  // The band sizes must add up to the full height for any worker count. With 4 workers, 38 rows
  // split into 8, 8, 8 and 14.
  int covered = 0;
  for (int band = 0; band < workers; ++band)
    covered += yuv_band_first_row(band + 1, workers, 38) - yuv_band_first_row(band, workers, 38);
  EXPECT_EQ(covered, 38);
}

TEST(YuvDecoderTest, CloseToOpenCvDecoding) {
  const int h = 16, w = 24;
  const auto frame = test_frame(h, w);
  std::vector<unsigned char> out(h * w * 3);
  // The leading colons are needed: inside this namespace the plain name finds the request-based
  // function instead.
  ASSERT_TRUE(::nv21_to_bgr(out.data(), frame.data(), w, h));
  cv::Mat reference;
  // The matrix wraps the frame without copying it, as h * 3 / 2 rows of single bytes with the
  // chroma rows below the luma. Its constructor takes a non-const pointer, hence the cast; the
  // conversion only reads it.
  cv::cvtColor(cv::Mat(h * 3 / 2, w, CV_8UC1, const_cast<unsigned char*>(frame.data())),
               reference, cv::COLOR_YUV2BGR_NV21);
  const cv::Mat ours(h, w, CV_8UC3, out.data());
  // The infinity norm is the largest difference in any channel of any pixel, so no single value
  // may be off by more than 3.
  EXPECT_LE(cv::norm(ours, reference, cv::NORM_INF), 3.0);
}

TEST(YuvDecoderTest, ArgbWords) {
  struct Case {
    unsigned char y;
    uint32_t word;
  };
  // Luma 235 gives 1192 * 219 = 261048, and shifting by 10 bits leaves 254, hence FE here where
  // the BGR decoder yields 255. Luma 10 lies below the black level and is raised to it.
  const Case cases[] = {{16, 0xFF000000u}, {235, 0xFFFEFEFEu}, {128, 0xFF828282u}, {10, 0xFF000000u}};
  for (const auto& c : cases) {
    std::vector<unsigned char> y(16, c.y), uv(8, 128);
    std::vector<uint32_t> out(16, 0);
    ConvertYUV420SPToARGB8888(y.data(), uv.data(), out.data(), 4, 4);
    for (uint32_t word : out) EXPECT_EQ(word, c.word) << int(c.y);
    std::vector<uint32_t> half(4, 0);
    ConvertYUV420SPToARGB8888HalfSize(y.data(), uv.data(), half.data(), 4, 4);
    for (uint32_t word : half) EXPECT_EQ(word, c.word) << int(c.y) << " half size";
  }
  // Chroma of pixel (i, j) sits at (i / 2) * width + even j: U first.
  std::vector<unsigned char> y(8, 128), uv = {228, 128, 128, 28};
  std::vector<uint32_t> out(8, 0);
  ConvertYUV420SPToARGB8888(y.data(), uv.data(), out.data(), 4, 2);
  EXPECT_EQ(out[0] & 0xFF, 255u);          // u = 100: blue saturates
  EXPECT_EQ((out[2] >> 16) & 0xFF, 0u);    // v = -100: no red
  // These functions return nothing, so unchanged contents are the only sign that a size was
  // refused. The half-size version already refuses a width of 1.
  std::vector<uint32_t> untouched(4, 1);
  ConvertYUV420SPToARGB8888(y.data(), uv.data(), untouched.data(), 0, 2);
  ConvertYUV420SPToARGB8888HalfSize(y.data(), uv.data(), untouched.data(), 1, 2);
  EXPECT_EQ(untouched, std::vector<uint32_t>(4, 1));
}

}  // namespace
}  // namespace qzface
