// Blur. A constant network gives the scores through the C entries; the crop
// matrix, a drawn edge and a recording predictor show how each face is cut,
// smoothed and fed.
#include "vision/analysis/blur/face_blur.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>

#include "vision/analysis/eye_close/tests/state_test_kit.h"
#include "vision/face_util.h"

namespace qzface {
namespace {

using testing::bgr_record;
using testing::StateTest;
using testing::tensor_of;

// 72 points: an outline 0..12 from (cx - r, 50) round through (cx, 110) to
// (cx + r, 50), turned by `degrees` about (cx, 80); the rest at (cx, 70).
std::vector<float> face_of(float cx, float r, float degrees = 0) {
  std::vector<float> xy(144);
  for (int k = 0; k < 72; ++k) xy[2 * k] = cx, xy[2 * k + 1] = 70;
  for (int k = 0; k <= 12; ++k) {
    const float a = static_cast<float>(CV_PI) * (1 - k / 12.0f);
    xy[2 * k] = std::round(cx + r * std::cos(a));
    xy[2 * k + 1] = std::round(50 + 60 * std::sin(a));
  }
  const double t = degrees * CV_PI / 180;
  for (int k = 0; degrees != 0 && k < 72; ++k) {
    const double x = xy[2 * k] - cx, y = xy[2 * k + 1] - 80;
    xy[2 * k] = static_cast<float>(cx + x * std::cos(t) - y * std::sin(t));
    xy[2 * k + 1] = static_cast<float>(80 + x * std::sin(t) + y * std::cos(t));
  }
  return xy;
}

std::vector<cv::Point2f> points_of(const std::vector<float>& xy) {
  std::vector<cv::Point2f> p;
  for (size_t k = 0; k + 1 < xy.size(); k += 2) p.emplace_back(xy[k], xy[k + 1]);
  return p;
}

cv::Point2f apply(const cv::Mat_<float>& m, float x, float y) {
  return {m(0, 0) * x + m(0, 1) * y + m(0, 2), m(1, 0) * x + m(1, 1) * y + m(1, 2)};
}

class BlurTest : public StateTest {
 protected:
  int load(const std::string& model) {
    return qzface_load_blur(instance.get(), static_cast<int64_t>(model.size()),
                            reinterpret_cast<const unsigned char*>(model.data()), nullptr);
  }
};

TEST_F(BlurTest, StatusTablesAndScores) {
  QZFaceInferenceConf conf{};
  EXPECT_EQ(qzface_blur_get_default_conf(nullptr), -1);
  ASSERT_EQ(qzface_blur_get_default_conf(&conf), 0);
  EXPECT_EQ(conf.type, 3);
  const std::string model = testing::constant_network({2, 2, 1, 1}, {0.1f, 0.7f, 0.3f, -0.4f});
  const auto* bytes = reinterpret_cast<const unsigned char*>(model.data());
  EXPECT_EQ(qzface_load_blur(nullptr, 10, bytes, nullptr), -3);
  EXPECT_EQ(qzface_load_blur(instance.get(), 0, bytes, nullptr), -4);
  EXPECT_EQ(qzface_unload_blur(nullptr), -3);

  const cv::Mat pixels(140, 140, CV_8UC3, cv::Scalar(30, 60, 90));
  auto image = bgr_record(pixels);
  std::vector<float> xy = face_of(70, 25);
  QZFaceLandmark face{0, 144, xy.data(), 1, nullptr, 0};
  QZFaceLandmarkList list{1, &face};
  QZFaceBlurList* out = nullptr;
  EXPECT_EQ(qzface_blur(instance.get(), image.get(), &list, &out), -11);
  ASSERT_EQ(load(model), 0);
  EXPECT_EQ(load(model), -12);
  EXPECT_EQ(qzface_blur(nullptr, image.get(), &list, &out), -3);
  EXPECT_EQ(qzface_blur(instance.get(), nullptr, &list, &out), -9);
  EXPECT_EQ(qzface_blur(instance.get(), image.get(), nullptr, &out), -1);
  EXPECT_EQ(qzface_blur(instance.get(), image.get(), &list, nullptr), -1);
  QZFaceImageInstance* rgba = nullptr;
  cv::Mat four(8, 8, CV_8UC4, cv::Scalar::all(1));
  ASSERT_EQ(qzface_create_img_instance(8, 8, QZFACE_IMAGE_TYPE_RGBA, four.data, &rgba), 0);
  EXPECT_EQ(qzface_blur(instance.get(), rgba, &list, &out), -1);
  qzface_destroy_img_instance(rgba);

  ASSERT_EQ(qzface_blur(instance.get(), image.get(), &list, &out), 0);
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(out->num, 2) << "faces come from the output";
  EXPECT_EQ(out->blurs[0], 0.7f);
  EXPECT_EQ(out->blurs[1], -0.4f);

  // Faces that cannot be cut fail before any read; the scores stay.
  struct Bad {
    int32_t size;
    std::vector<float> xy;
    const char* why;
  };
  const Bad bad[] = {{24, xy, "12 points do not hold point 12"}, {0, xy, "no point"}};
  for (const Bad& b : bad) {
    std::vector<float> values = b.xy;
    QZFaceLandmark bad_face{0, b.size, values.data(), 1, nullptr, 0};
    QZFaceLandmarkList bad_list{1, &bad_face};
    EXPECT_EQ(qzface_blur(instance.get(), image.get(), &bad_list, &out), -14) << b.why;
    EXPECT_EQ(out->num, 2) << b.why;
    EXPECT_EQ(out->blurs[0], 0.7f) << b.why;
  }

  // A face without width, or without a finite point, is warped by a
  // matrix that samples one image point or none, and still scored.
  for (const float v : {70.0f, NAN}) {
    std::vector<float> flat(144, v);
    QZFaceLandmark flat_face{0, 144, flat.data(), 1, nullptr, 0};
    QZFaceLandmarkList flat_list{1, &flat_face};
    out = nullptr;
    EXPECT_EQ(qzface_blur(instance.get(), image.get(), &flat_list, &out), 0) << v;
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->num, 2) << "faces come from the output";
  }

  EXPECT_EQ(qzface_unload_blur(instance.get()), 0);
  EXPECT_EQ(qzface_blur(instance.get(), image.get(), &list, &out), -11);
}

TEST(BlurStagesTest, CropScaleCentreAndAngle) {
  cv::RotatedRect rect;
  // 100 px wide for a 64 px input: s = 1.875, 120 image px across.
  const auto wide = points_of(face_of(70, 50));
  ASSERT_EQ(FaceUtil::get_rotate_rect(wide, rect), 0);
  ASSERT_EQ(rect.size.width, 100);
  cv::Mat_<float> m;
  ASSERT_EQ(face_crop_matrix(wide, 64, 32, 24, 1.2f, m), 0);
  EXPECT_FLOAT_EQ(m(0, 0), 1.875f);
  EXPECT_NEAR(apply(m, 64, 24).x - apply(m, 0, 24).x, 120, 1e-3);
  EXPECT_EQ(m(0, 1), 0.0f);

  // The given halves sample the rectangle's centre, for odd sizes too; the
  // crop's rows run along the rectangle's angle.
  for (const float degrees : {0.0f, 30.0f, -40.0f}) {
    const auto points = points_of(face_of(70, 25, degrees));
    ASSERT_EQ(FaceUtil::get_rotate_rect(points, rect), 0);
    ASSERT_NEAR(rect.angle, degrees, 0.5f);
    ASSERT_EQ(face_crop_matrix(points, 15, 7, 4, 1.2f, m), 0);
    const cv::Point2f c = apply(m, 7, 4);
    EXPECT_NEAR(c.x, rect.center.x, 1e-3f) << degrees;
    EXPECT_NEAR(c.y, rect.center.y, 1e-3f) << degrees;
    const cv::Point2f row = apply(m, 8, 4) - c;
    const float s = rect.size.width * 1.2f / 15;
    EXPECT_NEAR(row.x, s * std::cos(rect.angle * CV_PI / 180), 1e-4) << degrees;
    EXPECT_NEAR(row.y, s * std::sin(rect.angle * CV_PI / 180), 1e-4) << degrees;
  }
  EXPECT_EQ(face_crop_matrix(std::vector<cv::Point2f>(12, {1, 2}), 15, 7, 4, 1.2f, m), -1);
}

TEST(BlurStagesTest, CropsAreSmoothedAndNormalisedInOneBatch) {
  // A 50 px face for a 60 px input maps crop pixels onto image pixels, the
  // centre (30, 20) onto (70, 80). The image turns from 0 to 255 at x = 70,
  // so the crop's step lies between columns 29 and 30, and the 3 x 3 kernel
  // of sigma 2.5 weighs each side pixel by 0.3243.
  testing::RecordingPredictor net(40, 60);
  cv::Mat pixels(140, 140, CV_8UC3, cv::Scalar::all(0));
  pixels.colRange(70, 140).setTo(cv::Scalar::all(255));
  std::vector<float> xy = face_of(70, 25);
  QZFaceLandmark face{0, 144, xy.data(), 1, nullptr, 0};
  QZFaceLandmarkList list{1, &face};
  FaceBlurPreprocessor pre;
  std::vector<cv::Mat> crops;
  ASSERT_EQ(pre.run(&net, pixels, list, crops), 0);
  ASSERT_EQ(crops.size(), 1u);
  ASSERT_EQ(crops[0].type(), CV_8UC3);
  ASSERT_EQ(crops[0].size(), cv::Size(60, 40));
  const struct {
    int col, value;
  } columns[] = {{27, 0}, {28, 0}, {29, 83}, {30, 172}, {31, 255}, {32, 255}};
  for (const auto& c : columns)
    for (const int row : {1, 20, 38})
      EXPECT_NEAR(crops[0].at<cv::Vec3b>(row, c.col)[1], c.value, 1) << c.col << ", " << row;

  std::vector<float> nudged = xy;
  for (float& v : nudged) v += 0.75f;
  QZFaceLandmark nudged_face{0, 144, nudged.data(), 1, nullptr, 0};
  QZFaceLandmarkList nudged_list{1, &nudged_face};
  std::vector<cv::Mat> nudged_crops;
  ASSERT_EQ(pre.run(&net, pixels, nudged_list, nudged_crops), 0);
  EXPECT_EQ(cv::norm(nudged_crops[0], crops[0], cv::NORM_INF), 0) << "fractions are dropped";
  EXPECT_EQ(pre.run(&net, cv::Mat(), list, crops), -1);
  QZFaceLandmarkList none{0, &face};
  EXPECT_EQ(pre.run(&net, pixels, none, crops), -1);

  // (p - 128) / 256 per channel, in the crop's channel order, one call.
  const cv::Mat flat(40, 60, CV_8UC3, cv::Scalar(10, 120, 250));
  FaceBlurProcessor proc;
  std::vector<Tensor<float>> outputs;
  EXPECT_EQ(proc.run(&net, {flat, crops[0]}, outputs), 0) << "whatever the predictor says";
  EXPECT_EQ(net.calls, 1);
  EXPECT_EQ(net.seen.shape.dims, (std::vector<int>{2, 3, 40, 60}));
  const size_t plane = 40 * 60;
  const float flat_values[3] = {(10 - 128) / 256.0f, (120 - 128) / 256.0f, (250 - 128) / 256.0f};
  for (int ch = 0; ch < 3; ++ch) {
    EXPECT_FLOAT_EQ(net.seen.data[ch * plane + 20 * 60 + 7], flat_values[ch]);
    EXPECT_FLOAT_EQ(net.seen.data[(3 + ch) * plane + 20 * 60 + 31], 127 / 256.0f);
    EXPECT_FLOAT_EQ(net.seen.data[(3 + ch) * plane + 20 * 60 + 27], -0.5f);
  }
  EXPECT_EQ(proc.run(&net, {}, outputs), -1);

  // Each crop fills its three planes from the start of a slot of C planes:
  // a fourth plane is left at 0, and a slot of two planes cannot hold it.
  testing::RecordingPredictor four(40, 60, 4);
  ASSERT_EQ(proc.run(&four, {flat, flat}, outputs), 0);
  ASSERT_EQ(four.seen.shape.dims, (std::vector<int>{2, 4, 40, 60}));
  for (int slot = 0; slot < 2; ++slot) {
    for (int ch = 0; ch < 3; ++ch)
      EXPECT_FLOAT_EQ(four.seen.data[(slot * 4 + ch) * plane + 20 * 60 + 7], flat_values[ch]);
    const float* fourth = four.seen.data + (slot * 4 + 3) * plane;
    EXPECT_EQ(std::count(fourth, fourth + plane, 0.0f), static_cast<long>(plane)) << slot;
  }
  testing::RecordingPredictor two(40, 60, 2);
  EXPECT_EQ(proc.run(&two, {flat}, outputs), -1);
  EXPECT_EQ(two.calls, 0);
}

TEST(BlurStagesTest, ScoresFollowTheOutputAndFailuresKeepThem) {
  FaceBlurPostprocessor post;
  QZFaceBlurList* list = nullptr;
  struct Layout {
    std::vector<int> dims;
    int faces;
  };
  const std::vector<float> values{0, 1, 2, 3, 4, 5};
  for (const Layout& l : {Layout{{3, 2, 1, 1}, 3}, Layout{{3, 2}, 3}, Layout{{1, 2, 1, 3}, 1}}) {
    ASSERT_EQ(post.run({tensor_of(l.dims, values)}, &list), 0) << l.dims.size();
    ASSERT_EQ(list->num, l.faces);
    for (int k = 0; k < l.faces; ++k) EXPECT_EQ(list->blurs[k], 2 * k + 1);
  }
  ASSERT_EQ(post.run({tensor_of({3, 2}, values)}, &list), 0);
  const float* scores = list->blurs;
  ASSERT_EQ(post.run({tensor_of({3, 2}, {0, 9, 0, 8, 0, 7})}, &list), 0);
  EXPECT_EQ(list->blurs, scores) << "an unchanged count keeps the array";
  EXPECT_EQ(list->blurs[2], 7);
  ASSERT_EQ(post.run({tensor_of({4, 2}, {0, 1, 0, 2, 0, 3, 0, 4})}, &list), 0);
  EXPECT_EQ(list->num, 4);
  EXPECT_EQ(list->blurs[3], 4);

  struct Broken {
    std::vector<Tensor<float>> outputs;
    const char* why;
  };
  Broken broken[] = {{{}, "no outputs"},
                     {{tensor_of({}, {})}, "no dimensions"},
                     {{tensor_of({0, 2}, {})}, "no face"},
                     {{tensor_of({3, 0, 1, 4}, {})}, "a zero divisor"},
                     {{tensor_of({3, 2, 1, 0}, {})}, "three faces, no value"},
                     {{tensor_of({3, 1}, {1, 2, 3})}, "one value a face"},
                     {{tensor_of({2, 1, 1, 1}, {1, 2})}, "one value a face, four dimensions"}};
  for (Broken& b : broken) {
    QZFaceBlurList* got = nullptr;
    EXPECT_EQ(post.run(b.outputs, &got), -1) << b.why;
    EXPECT_EQ(got, nullptr) << b.why;
    EXPECT_EQ(post.num, 4) << b.why;
    EXPECT_EQ(post.blurs[3], 4) << b.why;
  }
}

}  // namespace
}  // namespace qzface
