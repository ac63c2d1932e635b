#include "areffect/qzar_effect/effect_pre_process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace qzar {
namespace {

struct ImageDeleter {
  void operator()(qzar_image_t* image) const { free_image(image); }
};
using Image = std::unique_ptr<qzar_image_t, ImageDeleter>;

// A record over caller-owned bytes, as the host hands frames in.
qzar_image_t view(int32_t format, int32_t width, int32_t height, std::vector<uint8_t>& bytes,
                  double timestamp = 0) {
  qzar_image_t image{};
  image.format = format;
  image.data = bytes.data();
  image.width = width;
  image.height = height;
  image.stride = layout_stride(format, width);
  image.timestamp = timestamp;
  return image;
}

Image convert(const qzar_image_t& src, int32_t format, int32_t width, int32_t height,
              bool mirror = false) {
  PreDstConfig dst;
  dst.format = format;
  dst.width = width;
  dst.height = height;
  dst.mirror = mirror;
  return Image(EffectPreProcess::proces(&src, dst));
}

std::vector<uint8_t> bytes_of(const qzar_image_t& image) {
  const int64_t n = image_byte_count(image.format, image.width, image.height, image.stride);
  return std::vector<uint8_t>(image.data, image.data + n);
}

// A frame whose bytes all differ from their neighbours.
std::vector<uint8_t> pattern_bytes(size_t n, unsigned seed = 7) {
  std::vector<uint8_t> out(n);
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>((i * 37 + seed * 11 + i / 5) & 0xff);
  return out;
}

// BT.601 studio-swing colour, as libyuv's YUV formats carry it.
struct Yuv {
  int y, u, v;
};
Yuv to_yuv(int r, int g, int b) {
  return {((66 * r + 129 * g + 25 * b + 128) >> 8) + 16,
          ((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128,
          ((112 * r - 94 * g - 18 * b + 128) >> 8) + 128};
}
struct Rgb {
  double r, g, b;
};
Rgb to_rgb(int y, int u, int v) {
  const double c = 1.164 * (y - 16);
  return {c + 1.596 * (v - 128), c - 0.813 * (v - 128) - 0.391 * (u - 128),
          c + 2.018 * (u - 128)};
}
double clamp255(double x) { return x < 0 ? 0 : (x > 255 ? 255 : x); }

TEST(PreProcessTest, ResultsCarryTheTargetLayout) {
  const int w = 6, h = 4;
  auto bgra = pattern_bytes(w * h * 4);
  const qzar_image_t src = view(QZAR_IMAGE_FORMAT_BGRA, w, h, bgra, 1234.5);
  struct Case {
    int32_t format;
    int32_t stride;
    int64_t bytes;
  };
  const Case cases[] = {{0, 8, 8 * 6 * 3 / 2}, {2, 32, 8 * 6 * 4}, {3, 32, 8 * 6 * 4},
                        {4, 16, 8 * 6 * 2},    {5, 16, 8 * 6 * 2}, {6, 8, 8 * 6 * 3 / 2},
                        {7, 24, 8 * 6 * 3},    {8, 24, 8 * 6 * 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    Image out = convert(src, c.format, 8, 6);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->format, c.format);
    EXPECT_EQ(out->width, 8);
    EXPECT_EQ(out->height, 6);
    EXPECT_EQ(out->stride, c.stride);
    EXPECT_EQ(image_byte_count(out->format, 8, 6, out->stride), c.bytes);
    EXPECT_NE(out->own_data, 0);
    EXPECT_EQ(out->timestamp, 1234.5);
  }
}

TEST(PreProcessTest, UnconvertibleCodesAndSizesGiveNoImage) {
  auto bytes = pattern_bytes(64 * 64 * 4);
  struct Case {
    int32_t src_format, w, h, dst_format, W, H;
  };
  const Case cases[] = {
      {1, 8, 8, 3, 8, 8},   {9, 8, 8, 3, 8, 8},  {3, 8, 8, 1, 8, 8},   {3, 8, 8, 9, 8, 8},
      {-1, 8, 8, 3, 8, 8},  {3, 8, 8, -3, 8, 8}, {3, 0, 8, 3, 8, 8},   {3, 8, 8, 3, 8, -2},
      // Odd sizes where YUV planes or the I420 road are involved.
      {0, 7, 8, 3, 8, 8},   {0, 8, 7, 0, 8, 8},  {6, 9, 8, 8, 9, 8},   {5, 8, 8, 5, 9, 8},
      {4, 8, 8, 3, 7, 7},   {8, 7, 8, 8, 7, 8},  {3, 8, 8, 0, 7, 8},   {2, 8, 8, 6, 9, 9},
      {3, 7, 7, 6, 7, 7},   {6, 8, 8, 3, 8, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.src_format << " " << c.w << "x" << c.h << " -> "
                                      << c.dst_format << " " << c.W << "x" << c.H);
    const qzar_image_t src = view(c.src_format, c.w, c.h, bytes);
    EXPECT_EQ(convert(src, c.dst_format, c.W, c.H), nullptr);
  }
  EXPECT_EQ(EffectPreProcess::proces(nullptr, PreDstConfig{}), nullptr);
  qzar_image_t no_pixels = view(3, 8, 8, bytes);
  no_pixels.data = nullptr;
  EXPECT_EQ(convert(no_pixels, 3, 8, 8), nullptr);
  // Packed colour to packed colour has no planes to cover: odd sizes are fine.
  const qzar_image_t odd = view(QZAR_IMAGE_FORMAT_BGRA, 7, 5, bytes);
  EXPECT_NE(convert(odd, QZAR_IMAGE_FORMAT_BGR, 7, 5), nullptr);
}

TEST(PreProcessTest, PicturesOfNoPixelsConvertToPicturesOfNoPixels) {
  auto bytes = pattern_bytes(64);
  struct Case {
    int32_t src_format, w, h, dst_format, W, H;
  };
  // Empty sources on every road, and a full one scaled down to nothing.
  const Case cases[] = {{3, 0, 0, 0, 0, 0}, {0, 0, 8, 3, 0, 8}, {2, 8, 0, 6, 8, 0},
                        {6, 8, 0, 2, 8, 0}, {4, 0, 0, 5, 0, 0}, {7, 0, 4, 8, 0, 4},
                        {3, 4, 4, 8, 8, 0}, {0, 4, 4, 0, 0, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.src_format << " " << c.w << "x" << c.h << " -> "
                                      << c.dst_format << " " << c.W << "x" << c.H);
    Image out = convert(view(c.src_format, c.w, c.h, bytes, 2.5), c.dst_format, c.W, c.H);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->format, c.dst_format);
    EXPECT_EQ(out->width, c.W);
    EXPECT_EQ(out->height, c.H);
    EXPECT_EQ(out->stride, layout_stride(c.dst_format, c.W));
    EXPECT_NE(out->own_data, 0);
    EXPECT_EQ(out->timestamp, 2.5);
  }
}

TEST(PreProcessTest, SameSizeYuvCopiesAreByteIdentical) {
  const int w = 10, h = 6;
  for (int32_t code : {QZAR_IMAGE_FORMAT_NV12, QZAR_IMAGE_FORMAT_I420}) {
    SCOPED_TRACE(code);
    auto bytes = pattern_bytes(w * h * 3 / 2, code);
    const qzar_image_t src = view(code, w, h, bytes);
    Image out = convert(src, code, w, h);
    ASSERT_NE(out, nullptr);
    EXPECT_NE(out->data, src.data);
    EXPECT_EQ(bytes_of(*out), bytes);
  }
}

TEST(PreProcessTest, PackedColourSwapsAndDropsChannelsExactly) {
  const int w = 5, h = 3;
  auto rgba = pattern_bytes(w * h * 4);
  const qzar_image_t src = view(QZAR_IMAGE_FORMAT_RGBA, w, h, rgba);
  Image bgra = convert(src, QZAR_IMAGE_FORMAT_BGRA, w, h);
  ASSERT_NE(bgra, nullptr);
  Image bgr = convert(*bgra, QZAR_IMAGE_FORMAT_BGR, w, h);
  ASSERT_NE(bgr, nullptr);
  Image mirrored = convert(src, QZAR_IMAGE_FORMAT_BGRA, w, h, /*mirror=*/true);
  ASSERT_NE(mirrored, nullptr);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const uint8_t* s = &rgba[(y * w + x) * 4];
      const uint8_t* d = &bgra->data[(y * w + x) * 4];
      EXPECT_EQ(d[0], s[2]);
      EXPECT_EQ(d[1], s[1]);
      EXPECT_EQ(d[2], s[0]);
      EXPECT_EQ(d[3], s[3]);
      const uint8_t* t = &bgr->data[(y * w + x) * 3];
      EXPECT_EQ(t[0], d[0]);
      EXPECT_EQ(t[1], d[1]);
      EXPECT_EQ(t[2], d[2]);
      const uint8_t* m = &mirrored->data[(y * w + (w - 1 - x)) * 4];
      EXPECT_EQ(m[0], d[0]);
      EXPECT_EQ(m[3], d[3]);
    }
  }
  // The caller's pixels are left alone.
  EXPECT_EQ(rgba, pattern_bytes(w * h * 4));
}

// BGR passes through I420 even at its own size: each 2x2 block keeps its
// own luma but shares one chroma, the block's mean.
TEST(PreProcessTest, BgrToBgrAveragesChromaOverBlocks) {
  const int w = 8, h = 4;
  std::vector<uint8_t> bgr(w * h * 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &bgr[(y * w + x) * 3];
      p[0] = static_cast<uint8_t>(40 + 25 * x);   // B
      p[1] = static_cast<uint8_t>(200 - 30 * y);  // G
      p[2] = static_cast<uint8_t>((x + y) % 2 ? 220 : 30);  // R
    }
  }
  const qzar_image_t src = view(QZAR_IMAGE_FORMAT_BGR, w, h, bgr);
  Image out = convert(src, QZAR_IMAGE_FORMAT_BGR, w, h);
  ASSERT_NE(out, nullptr);
  int changed = 0;
  for (int by = 0; by < h; by += 2) {
    for (int bx = 0; bx < w; bx += 2) {
      double u = 0, v = 0;
      for (int dy = 0; dy < 2; ++dy) {
        for (int dx = 0; dx < 2; ++dx) {
          const uint8_t* p = &bgr[((by + dy) * w + bx + dx) * 3];
          const Yuv c = to_yuv(p[2], p[1], p[0]);
          u += c.u / 4.0;
          v += c.v / 4.0;
        }
      }
      for (int dy = 0; dy < 2; ++dy) {
        for (int dx = 0; dx < 2; ++dx) {
          const int i = ((by + dy) * w + bx + dx) * 3;
          const Yuv c = to_yuv(bgr[i + 2], bgr[i + 1], bgr[i]);
          const Rgb want = to_rgb(c.y, static_cast<int>(u + 0.5), static_cast<int>(v + 0.5));
          EXPECT_NEAR(out->data[i + 0], clamp255(want.b), 4) << bx + dx << "," << by + dy;
          EXPECT_NEAR(out->data[i + 1], clamp255(want.g), 4) << bx + dx << "," << by + dy;
          EXPECT_NEAR(out->data[i + 2], clamp255(want.r), 4) << bx + dx << "," << by + dy;
          changed += std::abs(out->data[i + 2] - bgr[i + 2]) > 20;
        }
      }
    }
  }
  EXPECT_GT(changed, 0) << "the alternating red must have been smoothed";
}

// Planes of a known colour read back in the target's byte order.
TEST(PreProcessTest, I420ToPackedCodesFollowTheirByteOrder) {
  const int w = 4, h = 2;
  const Yuv c = to_yuv(200, 100, 50);
  std::vector<uint8_t> i420(w * h * 3 / 2);
  std::fill(i420.begin(), i420.begin() + w * h, c.y);
  std::fill(i420.begin() + w * h, i420.begin() + w * h * 5 / 4, c.u);
  std::fill(i420.begin() + w * h * 5 / 4, i420.end(), c.v);
  const qzar_image_t src = view(QZAR_IMAGE_FORMAT_I420, w, h, i420);
  struct Case {
    int32_t format;
    int r, g, b, bpp;
  };
  const Case cases[] = {{QZAR_IMAGE_FORMAT_BGR, 2, 1, 0, 3},
                        {QZAR_IMAGE_FORMAT_RGB, 0, 1, 2, 3},
                        {QZAR_IMAGE_FORMAT_BGRA, 2, 1, 0, 4},
                        {QZAR_IMAGE_FORMAT_RGBA, 0, 1, 2, 4}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.format);
    Image out = convert(src, k.format, w, h);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->stride, k.bpp * w);
    for (int i = 0; i < w * h; ++i) {
      const uint8_t* p = &out->data[i * k.bpp];
      EXPECT_NEAR(p[k.r], 200, 3);
      EXPECT_NEAR(p[k.g], 100, 3);
      EXPECT_NEAR(p[k.b], 50, 3);
      if (k.bpp == 4) EXPECT_EQ(p[3], 255);
    }
  }
  // Back to I420 through the direct road.
  std::vector<uint8_t> rgb(w * h * 3);
  for (int i = 0; i < w * h; ++i) {
    rgb[i * 3] = 200;
    rgb[i * 3 + 1] = 100;
    rgb[i * 3 + 2] = 50;
  }
  Image planes = convert(view(QZAR_IMAGE_FORMAT_RGB, w, h, rgb), QZAR_IMAGE_FORMAT_I420, w, h);
  ASSERT_NE(planes, nullptr);
  EXPECT_NEAR(planes->data[0], c.y, 1);
  EXPECT_NEAR(planes->data[w * h], c.u, 1);
  EXPECT_NEAR(planes->data[w * h * 5 / 4], c.v, 1);
}

// Each YUV layout written from BGRA and read back gives the colour again, so
// plane offsets and chroma sizes match the layout table.
TEST(PreProcessTest, YuvLayoutsRoundTrip) {
  const int w = 8, h = 6;
  std::vector<uint8_t> bgra(w * h * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &bgra[(y * w + x) * 4];
      // Uniform over 2x2 blocks, so no chroma subsampling loses anything.
      p[0] = static_cast<uint8_t>(30 + 50 * (x / 2));
      p[1] = static_cast<uint8_t>(60 + 40 * (y / 2));
      p[2] = static_cast<uint8_t>(220 - 35 * (x / 2));
      p[3] = 255;
    }
  }
  const qzar_image_t src = view(QZAR_IMAGE_FORMAT_BGRA, w, h, bgra);
  for (int32_t code : {0, 4, 5, 6}) {
    SCOPED_TRACE(code);
    Image yuv = convert(src, code, w, h);
    ASSERT_NE(yuv, nullptr);
    const Yuv c = to_yuv(bgra[2], bgra[1], bgra[0]);
    if (code == QZAR_IMAGE_FORMAT_I422) {
      EXPECT_NEAR(yuv->data[0], c.y, 2);
      EXPECT_NEAR(yuv->data[w * h], c.u, 2);
      EXPECT_NEAR(yuv->data[w * h * 3 / 2], c.v, 2);
    }
    if (code == QZAR_IMAGE_FORMAT_UYVY) {
      EXPECT_NEAR(yuv->data[0], c.u, 2);
      EXPECT_NEAR(yuv->data[1], c.y, 2);
      EXPECT_NEAR(yuv->data[2], c.v, 2);
    }
    Image back = convert(*yuv, QZAR_IMAGE_FORMAT_BGRA, w, h);
    ASSERT_NE(back, nullptr);
    for (int i = 0; i < w * h * 4; ++i) EXPECT_NEAR(back->data[i], bgra[i], 4) << i;
  }
}

// Nearest-sample scaling: every output pixel is one source pixel from its
// own block, untouched.
TEST(PreProcessTest, ScalingSamplesWithoutFiltering) {
  const int w = 8, h = 8;
  std::vector<uint8_t> bgra(w * h * 4);
  for (int i = 0; i < w * h; ++i) {
    bgra[i * 4] = static_cast<uint8_t>(i);
    bgra[i * 4 + 1] = static_cast<uint8_t>(255 - i);
    bgra[i * 4 + 2] = static_cast<uint8_t>(i * 3);
    bgra[i * 4 + 3] = 255;
  }
  Image out = convert(view(QZAR_IMAGE_FORMAT_BGRA, w, h, bgra), QZAR_IMAGE_FORMAT_BGRA, 4, 2);
  ASSERT_NE(out, nullptr);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 4; ++x) {
      const int i = out->data[(y * 4 + x) * 4];
      const int sx = i % w, sy = i / w;
      EXPECT_EQ(sx / 2, x);
      EXPECT_EQ(sy / 4, y);
      EXPECT_EQ(out->data[(y * 4 + x) * 4 + 1], 255 - i);
      EXPECT_EQ(out->data[(y * 4 + x) * 4 + 2], static_cast<uint8_t>(i * 3));
    }
  }
}

TEST(PreProcessTest, Nv12ScalingKeepsChromaPairsTogether) {
  const int w = 8, h = 8;
  std::vector<uint8_t> nv12(w * h * 3 / 2);
  for (int i = 0; i < w * h; ++i) nv12[i] = static_cast<uint8_t>(i);
  // Pair k holds (k, 100 + k): a V read from another pair would show.
  for (int k = 0; k < w * h / 4; ++k) {
    nv12[w * h + 2 * k] = static_cast<uint8_t>(k);
    nv12[w * h + 2 * k + 1] = static_cast<uint8_t>(100 + k);
  }
  const qzar_image_t src = view(QZAR_IMAGE_FORMAT_NV12, w, h, nv12);
  PreDstConfig dst;
  dst.format = QZAR_IMAGE_FORMAT_NV12;
  dst.width = 4;
  dst.height = 4;
  Image out(EffectPreProcess::colorNV12ScaleProces(&src, dst));
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->stride, 4);
  for (int k = 0; k < 4; ++k) {
    const int u = out->data[16 + 2 * k];
    const int v = out->data[16 + 2 * k + 1];
    EXPECT_EQ(v, 100 + u);
    EXPECT_EQ((u % 4) / 2, k % 2);  // from the right half of the chroma row
  }
  dst.format = QZAR_IMAGE_FORMAT_I420;
  Image planes(EffectPreProcess::colorNV12ScaleProces(&src, dst));
  ASSERT_NE(planes, nullptr);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(planes->data[20 + k], 100 + planes->data[16 + k]);
  dst.format = 1;
  EXPECT_EQ(EffectPreProcess::colorNV12ScaleProces(&src, dst), nullptr);
  dst.format = QZAR_IMAGE_FORMAT_NV12;
  auto bgra = pattern_bytes(w * h * 4);
  const qzar_image_t packed = view(QZAR_IMAGE_FORMAT_BGRA, w, h, bgra);
  EXPECT_EQ(EffectPreProcess::colorNV12ScaleProces(&packed, dst), nullptr);
}

TEST(PreProcessTest, CropCutsTheRectangleInTheSourceCode) {
  const int w = 8, h = 6;
  std::vector<uint8_t> bgra(w * h * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &bgra[(y * w + x) * 4];
      p[0] = static_cast<uint8_t>(20 + 28 * (x / 2));
      p[1] = static_cast<uint8_t>(50 + 60 * (y / 2));
      p[2] = 128;
      p[3] = 255;
    }
  }
  const qzar_image_t src = view(QZAR_IMAGE_FORMAT_BGRA, w, h, bgra, 9.0);
  Image out(EffectPreProcess::crop_image(&src, PreCropDstConfig{2, 2, 4, 4}));
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->format, QZAR_IMAGE_FORMAT_BGRA);
  EXPECT_EQ(out->width, 4);
  EXPECT_EQ(out->height, 4);
  EXPECT_EQ(out->timestamp, 9.0);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(out->data[(y * 4 + x) * 4 + c], bgra[((y + 2) * w + x + 2) * 4 + c], 4)
            << x << "," << y << " channel " << c;
      }
    }
  }
  const PreCropDstConfig refused[] = {{-2, 0, 4, 4}, {0, 0, 10, 4}, {6, 0, 4, 4},
                                      {0, 4, 4, 4},  {0, 0, 3, 4},  {0, 0, 0, 0}};
  for (const PreCropDstConfig& r : refused) {
    EXPECT_EQ(EffectPreProcess::crop_image(&src, r), nullptr) << r.x << "," << r.y;
  }
  // A three-byte source has too few bytes to be read as four a pixel.
  auto bgr = pattern_bytes(w * h * 3);
  const qzar_image_t three = view(QZAR_IMAGE_FORMAT_BGR, w, h, bgr);
  EXPECT_EQ(EffectPreProcess::crop_image(&three, PreCropDstConfig{0, 0, 4, 4}), nullptr);
}

TEST(PreProcessTest, ResizeCopiesThenScalesInTheSameCode) {
  auto bgra = pattern_bytes(8 * 4 * 4);
  Image out(resize_image(bgra.data(), QZAR_IMAGE_FORMAT_BGRA, 8, 4, 3.0, 4, 2));
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->format, QZAR_IMAGE_FORMAT_BGRA);
  EXPECT_EQ(out->width, 4);
  EXPECT_EQ(out->height, 2);
  EXPECT_EQ(out->timestamp, 3.0);
  EXPECT_EQ(resize_image(nullptr, QZAR_IMAGE_FORMAT_BGRA, 8, 4, 0, 4, 2), nullptr);
  EXPECT_EQ(resize_image(bgra.data(), 1, 8, 4, 0, 4, 2), nullptr);
}

// The sizes the algorithms ask for: working frames to small BGR copies.
TEST(PreProcessTest, WorkingFramesScaleToSmallBgr) {
  const struct {
    int32_t code, w, h, W, H;
  } cases[] = {{QZAR_IMAGE_FORMAT_NV12, 1280, 720, 320, 180},
               {QZAR_IMAGE_FORMAT_BGRA, 720, 1280, 102, 180},
               {QZAR_IMAGE_FORMAT_RGBA, 640, 480, 320, 160},
               {QZAR_IMAGE_FORMAT_BGR, 640, 480, 320, 160}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    std::vector<uint8_t> bytes(image_byte_count(c.code, c.w, c.h, layout_stride(c.code, c.w)), 90);
    Image out = convert(view(c.code, c.w, c.h, bytes), QZAR_IMAGE_FORMAT_BGR, c.W, c.H);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->width, c.W);
    EXPECT_EQ(out->height, c.H);
    EXPECT_EQ(out->stride, 3 * c.W);
  }
}

}  // namespace
}  // namespace qzar
