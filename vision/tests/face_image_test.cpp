// Image instances through the C entries: status codes in check order, byte
// counts, and the conversions behind them.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <limits>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "vision/qzface.h"

namespace {

struct ImageDeleter {
  void operator()(QZFaceImageInstance* image) const { qzface_destroy_img_instance(image); }
};
using Image = std::unique_ptr<QZFaceImageInstance, ImageDeleter>;

std::vector<unsigned char> ramp(size_t n) {
  std::vector<unsigned char> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<unsigned char>(i * 29 + 3);
  return v;
}

TEST(FaceImageTest, CreateCopiesTheBytesOfItsType) {
  const auto pixels = ramp(4 * 6 * 5);
  struct Case {
    QZFaceImageType type;
    int h, w;
    size_t bytes;
  };
  const Case cases[] = {
      {QZFACE_IMAGE_TYPE_RGB, 4, 5, 60},   {QZFACE_IMAGE_TYPE_BGR, 4, 5, 60},
      {QZFACE_IMAGE_TYPE_RGBA, 4, 5, 80},  {QZFACE_IMAGE_TYPE_BGRA, 4, 5, 80},
      {QZFACE_IMAGE_TYPE_GRAY, 4, 5, 20},  {QZFACE_IMAGE_TYPE_DEPTH, 4, 5, 40},
      {QZFACE_IMAGE_TYPE_NV21, 2, 2, 6},   {QZFACE_IMAGE_TYPE_NV12, 3, 3, 13},
      {QZFACE_IMAGE_TYPE_YV12, 4, 5, 30},
  };
  for (const auto& c : cases) {
    QZFaceImageInstance* raw = nullptr;
    ASSERT_EQ(qzface_create_img_instance(c.h, c.w, c.type, pixels.data(), &raw), 0) << c.type;
    Image image(raw);
    EXPECT_EQ(image->height, c.h);
    EXPECT_EQ(image->width, c.w);
    EXPECT_EQ(image->img_type, c.type);
    EXPECT_EQ(std::memcmp(image->data, pixels.data(), c.bytes), 0) << c.type;
    EXPECT_NE(image->data, pixels.data());
  }
}

TEST(FaceImageTest, CreateRefusesInCheckOrder) {
  const auto pixels = ramp(64);
  QZFaceImageInstance* out = nullptr;
  struct Case {
    int h, w, type;
    const unsigned char* data;
    QZFaceImageInstance** out;
    int status;
  };
  const Case cases[] = {
      {0, 4, 1, pixels.data(), nullptr, -9},  // the size is checked before the out address
      {4, -1, 1, pixels.data(), &out, -9},
      {4, 4, 1, nullptr, &out, -9},
      {4, 4, 1, pixels.data(), nullptr, -1},
      {4, 4, 9, pixels.data(), &out, -9},
      {4, 4, -1, pixels.data(), &out, -9},
      {1, 1, 6, pixels.data(), &out, -9},        // 1.5 bytes truncate to 1: not 0, kept
      // Sizes no machine can allocate: the allocation's own failure.
      {INT_MAX, INT_MAX, 3, pixels.data(), &out, -2},
      {INT_MAX, INT_MAX, 6, pixels.data(), &out, -2},
  };
  for (const auto& c : cases) {
    out = nullptr;
    const int status = qzface_create_img_instance(c.h, c.w, static_cast<QZFaceImageType>(c.type),
                                                  c.data, c.out);
    if (c.h == 1) {
      EXPECT_EQ(status, 0);
      qzface_destroy_img_instance(out);
      continue;
    }
    EXPECT_EQ(status, c.status) << c.h << "x" << c.w << " type " << c.type;
    EXPECT_EQ(out, nullptr);
  }
  EXPECT_EQ(qzface_destroy_img_instance(nullptr), -1);
}

// An NV21 frame of uniform grey plus a bright top-left quarter.
std::vector<unsigned char> marked_nv21(int h, int w) {
  std::vector<unsigned char> frame(w * h * 3 / 2, 128);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) frame[y * w + x] = (y < h / 2 && x < w / 2) ? 235 : 16;
  return frame;
}

TEST(FaceImageTest, CreateWithConvert) {
  const auto frame = marked_nv21(8, 4);
  QZFaceImageInstance* raw = nullptr;
  ASSERT_EQ(qzface_create_img_instance_with_convert(8, 4, QZFACE_IMAGE_TYPE_NV21, frame.data(), 90,
                                                    0, QZFACE_IMAGE_TYPE_BGR, &raw),
            0);
  Image image(raw);
  EXPECT_EQ(image->height, 4);
  EXPECT_EQ(image->width, 8);
  EXPECT_EQ(image->img_type, QZFACE_IMAGE_TYPE_BGR);
  // Turned clockwise, the bright top-left quarter becomes the top-right one.
  const cv::Mat bgr(4, 8, CV_8UC3, image->data);
  EXPECT_EQ(bgr.at<cv::Vec3b>(0, 7), cv::Vec3b(255, 255, 255));
  EXPECT_EQ(bgr.at<cv::Vec3b>(0, 0), cv::Vec3b(0, 0, 0));
  EXPECT_EQ(bgr.at<cv::Vec3b>(3, 7), cv::Vec3b(0, 0, 0));

  struct Case {
    int h, w, type, rotation, target;
    const unsigned char* data;
    bool out;
    int status;
  };
  const auto big = marked_nv21(8, 8);
  const Case cases[] = {
      {8, 4, 6, 45, 1, frame.data(), true, -15},  {8, 4, 6, 360, 1, frame.data(), true, -16},
      {8, 4, 6, -90, 1, frame.data(), true, -16}, {6, 8, 6, 0, 1, big.data(), true, -16},
      {8, 4, 6, 0, 2, frame.data(), true, -15},   {8, 4, 1, 0, 1, frame.data(), true, -16},
      {8, 4, 6, 45, 2, frame.data(), false, -1},  {0, 4, 6, 0, 1, frame.data(), false, -9},
      {8, 4, 6, 0, 1, nullptr, true, -9},
      // An output no machine can allocate: the allocation's own failure.
      {INT_MAX, INT_MAX, 6, 0, 1, frame.data(), true, -2},
  };
  for (const auto& c : cases) {
    raw = nullptr;
    EXPECT_EQ(qzface_create_img_instance_with_convert(
                  c.h, c.w, static_cast<QZFaceImageType>(c.type), c.data, c.rotation, 0,
                  static_cast<QZFaceImageType>(c.target), c.out ? &raw : nullptr),
              c.status)
        << c.h << "x" << c.w << " rotation " << c.rotation << " target " << c.target;
    EXPECT_EQ(raw, nullptr);
  }
}

TEST(FaceImageTest, ConvertColourSources) {
  const int h = 3, w = 4;
  const auto pixels = ramp(h * w * 4);
  struct Case {
    QZFaceImageType type;
    int cv_type, code;
  };
  const Case cases[] = {
      {QZFACE_IMAGE_TYPE_RGB, CV_8UC3, cv::COLOR_RGB2BGR},
      {QZFACE_IMAGE_TYPE_RGBA, CV_8UC4, cv::COLOR_RGBA2BGR},
      {QZFACE_IMAGE_TYPE_BGRA, CV_8UC4, cv::COLOR_BGRA2BGR},
  };
  for (const auto& c : cases) {
    QZFaceImageInstance* src = nullptr;
    ASSERT_EQ(qzface_create_img_instance(h, w, c.type, pixels.data(), &src), 0);
    Image source(src);
    QZFaceImageInstance* raw = nullptr;
    ASSERT_EQ(qzface_convert_img_instance(src, 1, QZFACE_IMAGE_TYPE_BGR, &raw, 90.0f), 0);
    Image image(raw);
    cv::Mat want;
    cv::cvtColor(cv::Mat(h, w, c.cv_type, const_cast<unsigned char*>(pixels.data())), want, c.code);
    // Rotation and mirroring apply to NV21 sources only.
    ASSERT_EQ(image->height, h);
    ASSERT_EQ(image->width, w);
    EXPECT_EQ(std::memcmp(image->data, want.data, h * w * 3), 0) << c.type;
  }
}

TEST(FaceImageTest, ConvertNv21Sources) {
  const auto frame = marked_nv21(8, 4);
  QZFaceImageInstance* src = nullptr;
  ASSERT_EQ(qzface_create_img_instance(8, 4, QZFACE_IMAGE_TYPE_NV21, frame.data(), &src), 0);
  Image source(src);
  struct Case {
    QZFaceImageType target;
    float angle;
    int mirror;
    int rows, cols;
    int bright_row, bright_col;  // a pixel of the turned bright quarter
  };
  const Case cases[] = {
      {QZFACE_IMAGE_TYPE_BGR, 0.0f, 0, 8, 4, 0, 0},
      {QZFACE_IMAGE_TYPE_BGR, 90.7f, 0, 4, 8, 0, 7},   // truncated to 90
      {QZFACE_IMAGE_TYPE_BGR, -90.0f, 0, 4, 8, 3, 0},  // the same as 270
      {QZFACE_IMAGE_TYPE_BGR, 180.0f, 1, 8, 4, 7, 0},  // vertical flip
      {QZFACE_IMAGE_TYPE_RGBA, 450.0f, 1, 4, 8, 0, 0}, // 90 mirrored: a transpose
      {QZFACE_IMAGE_TYPE_BGR, 3.6e9f, 0, 8, 4, 0, 0},  // ten million turns, beyond int
      {QZFACE_IMAGE_TYPE_BGR, -3.6e9f, 0, 8, 4, 0, 0},
  };
  for (const auto& c : cases) {
    QZFaceImageInstance* raw = nullptr;
    ASSERT_EQ(qzface_convert_img_instance(src, c.mirror, c.target, &raw, c.angle), 0) << c.angle;
    Image image(raw);
    ASSERT_EQ(image->height, c.rows);
    ASSERT_EQ(image->width, c.cols);
    EXPECT_EQ(image->img_type, c.target);
    const int channels = c.target == QZFACE_IMAGE_TYPE_RGBA ? 4 : 3;
    const unsigned char* bright = image->data + (c.bright_row * c.cols + c.bright_col) * channels;
    EXPECT_EQ(bright[0], 255) << c.angle;
    EXPECT_EQ(image->data[((c.rows - 1 - c.bright_row) * c.cols + (c.cols - 1 - c.bright_col)) *
                          channels],
              0)
        << c.angle;
    if (channels == 4) EXPECT_EQ(bright[3], 255);
  }
}

TEST(FaceImageTest, ConvertRefusesInCheckOrder) {
  const auto pixels = ramp(8 * 4 * 4);
  auto make = [&](QZFaceImageType type, int h, int w) {
    QZFaceImageInstance* raw = nullptr;
    EXPECT_EQ(qzface_create_img_instance(h, w, type, pixels.data(), &raw), 0);
    return Image(raw);
  };
  const Image rgb = make(QZFACE_IMAGE_TYPE_RGB, 4, 4);
  const Image bgr = make(QZFACE_IMAGE_TYPE_BGR, 4, 4);
  const Image rgba = make(QZFACE_IMAGE_TYPE_RGBA, 4, 4);
  const Image nv21 = make(QZFACE_IMAGE_TYPE_NV21, 8, 4);
  const Image odd = make(QZFACE_IMAGE_TYPE_NV21, 3, 4);
  auto blank = pixels;
  QZFaceImageInstance empty{0, 4, QZFACE_IMAGE_TYPE_RGB, blank.data()};
  QZFaceImageInstance* out = nullptr;
  struct Case {
    const QZFaceImageInstance* src;
    QZFaceImageType target;
    float angle;
    bool with_out;
    int status;
  };
  const Case cases[] = {
      {nullptr, QZFACE_IMAGE_TYPE_BGR, 0, true, -1},
      {rgb.get(), QZFACE_IMAGE_TYPE_BGR, 0, false, -1},
      {&empty, QZFACE_IMAGE_TYPE_BGR, 0, true, -9},
      {bgr.get(), QZFACE_IMAGE_TYPE_BGR, 0, true, -15},
      {rgb.get(), QZFACE_IMAGE_TYPE_RGBA, 0, true, -16},
      {rgba.get(), QZFACE_IMAGE_TYPE_RGB, 0, true, -16},
      {nv21.get(), QZFACE_IMAGE_TYPE_GRAY, 0, true, -16},
      {nv21.get(), QZFACE_IMAGE_TYPE_BGR, 45, true, -15},
      // Angles beyond int or without a value: 1e10 lies 280 past whole turns.
      {nv21.get(), QZFACE_IMAGE_TYPE_BGR, 1e10f, true, -15},
      {nv21.get(), QZFACE_IMAGE_TYPE_BGR, std::numeric_limits<float>::quiet_NaN(), true, -15},
      {nv21.get(), QZFACE_IMAGE_TYPE_BGR, std::numeric_limits<float>::infinity(), true, -15},
      {odd.get(), QZFACE_IMAGE_TYPE_BGR, 0, true, -16},
  };
  for (const auto& c : cases) {
    out = nullptr;
    EXPECT_EQ(qzface_convert_img_instance(c.src, 0, c.target, c.with_out ? &out : nullptr, c.angle),
              c.status)
        << (c.src ? c.src->img_type : -1) << " to " << c.target;
    EXPECT_EQ(out, nullptr);
  }
}

}  // namespace
