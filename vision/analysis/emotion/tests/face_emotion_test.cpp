// Emotion. A constant network gives the class scores, so the best-class
// rules are checked through the C entries; the crop matrix and a
// recording predictor show what the model is fed.
#include "vision/analysis/emotion/face_emotion.h"

#include <cmath>
#include <opencv2/imgproc.hpp>

#include "vision/analysis/eye_close/tests/state_test_kit.h"
#include "vision/face_util.h"

namespace qzface {
namespace {

using testing::bgr_record;
using testing::StateTest;
using testing::tensor_of;

// 72 points: an outline 0..12 from (40, 50) round to (100, 50) through
// (70, 110) at point 6, eyes 21 and 38 at the given heights, point 64 at
// (70, 80); the rest at the outline's middle. All whole numbers.
std::vector<float> level_face(float y21, float y38) {
  std::vector<float> xy(144);
  for (int k = 0; k < 72; ++k) xy[2 * k] = 70, xy[2 * k + 1] = 70;
  for (int k = 0; k <= 12; ++k) {
    const float a = static_cast<float>(CV_PI) * (1 - k / 12.0f);
    xy[2 * k] = std::round(70 + 30 * std::cos(a));
    xy[2 * k + 1] = std::round(50 + 60 * std::sin(a));
  }
  xy[42] = 55, xy[43] = y21;
  xy[76] = 85, xy[77] = y38;
  xy[128] = 70, xy[129] = 80;
  return xy;
}

std::vector<cv::Point2f> points_of(const std::vector<float>& xy) {
  std::vector<cv::Point2f> p;
  for (size_t k = 0; k + 1 < xy.size(); k += 2) p.emplace_back(xy[k], xy[k + 1]);
  return p;
}

class EmotionTest : public StateTest {
 protected:
  int load(const std::string& model) {
    return qzface_load_emotion(instance.get(), static_cast<int64_t>(model.size()),
                               reinterpret_cast<const unsigned char*>(model.data()), nullptr);
  }
};

TEST_F(EmotionTest, StatusTablesAndBestClasses) {
  QZFaceInferenceConf conf{};
  EXPECT_EQ(qzface_emotions_get_default_conf(nullptr), -1);
  ASSERT_EQ(qzface_emotions_get_default_conf(&conf), 0);
  EXPECT_EQ(conf.type, 3);
  // Face 0: equal maxima at 1 and 2; face 1: all negative.
  const std::string model =
      testing::constant_network({2, 3, 1, 1}, {0.2f, 0.9f, 0.9f, -1, -2, -0.5f});
  const auto* bytes = reinterpret_cast<const unsigned char*>(model.data());
  EXPECT_EQ(qzface_load_emotion(nullptr, 10, bytes, nullptr), -3);
  EXPECT_EQ(qzface_load_emotion(instance.get(), 0, bytes, nullptr), -4);
  EXPECT_EQ(qzface_unload_emotion(nullptr), -3);

  const cv::Mat pixels(140, 140, CV_8UC3, cv::Scalar(30, 60, 90));
  auto image = bgr_record(pixels);
  std::vector<float> xy = level_face(60, 60);
  QZFaceLandmark face{0, 144, xy.data(), 1, nullptr, 0};
  QZFaceLandmarkList list{1, &face};
  QZFaceEmotionsList* out = nullptr;
  EXPECT_EQ(qzface_emotion(instance.get(), image.get(), &list, &out), -11);
  ASSERT_EQ(load(model), 0);
  EXPECT_EQ(load(model), -12);
  EXPECT_EQ(qzface_emotion(nullptr, image.get(), &list, &out), -3);
  EXPECT_EQ(qzface_emotion(instance.get(), nullptr, &list, &out), -9);
  EXPECT_EQ(qzface_emotion(instance.get(), image.get(), nullptr, &out), -1);
  EXPECT_EQ(qzface_emotion(instance.get(), image.get(), &list, nullptr), -1);

  ASSERT_EQ(qzface_emotion(instance.get(), image.get(), &list, &out), 0);
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(out->num, 2);
  EXPECT_EQ(out->emotions[0].label, 1) << "the first of equal maxima";
  EXPECT_EQ(out->emotions[0].score, 0.9f);
  EXPECT_EQ(out->emotions[1].label, 0);
  EXPECT_EQ(out->emotions[1].score, 0.0f) << "never below 0";
  EXPECT_EQ(std::vector<float>(out->emotions[1].scores, out->emotions[1].scores + 3),
            (std::vector<float>{-1, -2, -0.5f}));

  // Faces that cannot be cut fail before any read; the records stay.
  QZFaceLandmark short_face{0, 128, xy.data(), 1, nullptr, 0};
  QZFaceLandmarkList short_list{1, &short_face};
  EXPECT_EQ(qzface_emotion(instance.get(), image.get(), &short_list, &out), -14)
      << "64 points do not hold point 64";
  std::vector<float> dot(144, 70.0f);
  QZFaceLandmark dot_face{0, 144, dot.data(), 1, nullptr, 0};
  QZFaceLandmarkList dot_list{1, &dot_face};
  EXPECT_EQ(out->num, 2);
  EXPECT_EQ(out->emotions[0].label, 1);
  // A face without width is warped by a singular matrix and still judged.
  out = nullptr;
  EXPECT_EQ(qzface_emotion(instance.get(), image.get(), &dot_list, &out), 0)
      << "a face without width";
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->num, 2);

  EXPECT_EQ(qzface_unload_emotion(instance.get()), 0);
  EXPECT_EQ(qzface_emotion(instance.get(), image.get(), &list, &out), -11);
}

TEST(EmotionStagesTest, CropCentreAngleAndNormalisation) {
  FaceEmotionPreprocessor pre;
  // The crop's centre (floor(W / 2), floor(H / 2)) samples the face centre
  // raised by 0.33 times the distance of points 6 and 64.
  for (const cv::Size crop : {cv::Size(16, 16), cv::Size(15, 9)}) {
    const auto points = points_of(level_face(60, 60));
    cv::Mat_<float> m;
    ASSERT_EQ(pre.crop_matrix(points, crop.height, crop.width, m), 0);
    cv::RotatedRect rect;
    ASSERT_EQ(FaceUtil::get_rotate_rect(points, rect), 0);
    const float hw = static_cast<float>(crop.width / 2), hh = static_cast<float>(crop.height / 2);
    EXPECT_NEAR(m(0, 0) * hw + m(0, 1) * hh + m(0, 2), rect.center.x, 1e-3f) << crop;
    EXPECT_NEAR(m(1, 0) * hw + m(1, 1) * hh + m(1, 2), rect.center.y - 0.33f * 30, 1e-3f) << crop;
    EXPECT_NEAR(m(0, 0), rect.size.width / static_cast<float>(crop.width), 1e-5f) << crop;
    EXPECT_EQ(m(0, 1), 0.0f) << "equal eye heights give angle 0";
  }
  // Eye 21 higher than 38 turns the crop the other way from 38 higher.
  struct Tilt {
    float y21, y38;
    float sign;
  };
  for (const Tilt t : {Tilt{50, 60, -1}, Tilt{60, 50, 1}}) {
    cv::Mat_<float> m;
    ASSERT_EQ(pre.crop_matrix(points_of(level_face(t.y21, t.y38)), 16, 16, m), 0);
    const float angle = std::atan2(m(0, 1), m(0, 0));
    EXPECT_NEAR(angle, t.sign * std::atan2(10.0f, 30.0f), 1e-5f) << t.y21;
  }

  // The crop is 8-bit, sampled through the matrix: a patch at the sampled
  // centre shows in the crop's centre; coordinates are whole numbers.
  testing::RecordingPredictor net(9, 15);
  cv::Mat pixels(140, 140, CV_8UC3, cv::Scalar::all(192));
  std::vector<float> xy = level_face(60, 60);
  const auto points = points_of(xy);
  cv::Mat_<float> m;
  ASSERT_EQ(pre.crop_matrix(points, 9, 15, m), 0);
  const cv::Point2f centre(m(0, 0) * 7 + m(0, 1) * 4 + m(0, 2),
                           m(1, 0) * 7 + m(1, 1) * 4 + m(1, 2));
  cv::circle(pixels, cv::Point(cvRound(centre.x), cvRound(centre.y)), 6, cv::Scalar(10, 120, 250),
             cv::FILLED);
  QZFaceLandmark face{0, 144, xy.data(), 1, nullptr, 0};
  QZFaceLandmarkList list{1, &face};
  std::vector<cv::Mat> crops;
  ASSERT_EQ(pre.run(&net, pixels, list, crops), 0);
  ASSERT_EQ(crops.size(), 1u);
  ASSERT_EQ(crops[0].type(), CV_8UC3);
  ASSERT_EQ(crops[0].size(), cv::Size(15, 9));
  EXPECT_EQ(crops[0].at<cv::Vec3b>(4, 7), cv::Vec3b(10, 120, 250));
  EXPECT_EQ(crops[0].at<cv::Vec3b>(0, 0), cv::Vec3b(192, 192, 192));
  std::vector<float> nudged = xy;
  for (float& v : nudged) v += 0.75f;
  QZFaceLandmark nudged_face{0, 144, nudged.data(), 1, nullptr, 0};
  QZFaceLandmarkList nudged_list{1, &nudged_face};
  std::vector<cv::Mat> nudged_crops;
  ASSERT_EQ(pre.run(&net, pixels, nudged_list, nudged_crops), 0);
  EXPECT_EQ(cv::norm(nudged_crops[0], crops[0], cv::NORM_INF), 0) << "fractions are dropped";

  // (p - 128) / 256 per channel, in the crop's channel order, one call.
  FaceEmotionProcessor proc;
  std::vector<Tensor<float>> outputs;
  crops.push_back(crops[0].clone());
  EXPECT_EQ(proc.run(&net, crops, outputs), 0);
  EXPECT_EQ(net.calls, 1);
  EXPECT_EQ(net.seen.shape.dims, (std::vector<int>{2, 3, 9, 15}));
  const size_t plane = 9 * 15;
  const float centre_values[3] = {(10 - 128) / 256.0f, (120 - 128) / 256.0f, (250 - 128) / 256.0f};
  for (int i = 0; i < 2; ++i)
    for (int ch = 0; ch < 3; ++ch) {
      EXPECT_FLOAT_EQ(net.seen.data[(i * 3 + ch) * plane + 4 * 15 + 7], centre_values[ch]);
      EXPECT_FLOAT_EQ(net.seen.data[(i * 3 + ch) * plane], 0.25f);
    }
  EXPECT_EQ(proc.run(&net, {}, outputs), -1);
}

TEST(EmotionStagesTest, RecordsFollowFacesAndClassesAndFailuresKeepThem) {
  FaceEmotionPostprocessor post;
  QZFaceEmotionsList* list = nullptr;
  ASSERT_EQ(post.run({tensor_of({2, 3, 1, 1}, {1, 2, 3, 6, 5, 4})}, &list), 0);
  ASSERT_EQ(list->num, 2);
  EXPECT_EQ(list->emotions[0].label, 2);
  EXPECT_EQ(list->emotions[1].label, 0);
  EXPECT_EQ(list->emotions[1].score, 6);
  const QZFaceEmotion* records = list->emotions;
  const float* scores = list->emotions[1].scores;
  ASSERT_EQ(post.run({tensor_of({2, 3, 1, 1}, {0, 0, 1, 0, 1, 0})}, &list), 0);
  EXPECT_EQ(list->emotions, records) << "an unchanged count keeps the records";
  EXPECT_EQ(list->emotions[1].scores, scores);
  EXPECT_EQ(list->emotions[1].label, 1);

  // More faces, and more classes for the same faces, get fresh arrays that
  // hold every score.
  ASSERT_EQ(post.run({tensor_of({3, 3, 1, 1}, {0, 1, 0, 0, 0, 1, 1, 0, 0})}, &list), 0);
  EXPECT_EQ(list->num, 3);
  EXPECT_EQ(list->emotions[2].label, 0);
  EXPECT_EQ(list->emotions[1].label, 2);
  std::vector<float> wide(3 * 7, 0);
  wide[2 * 7 + 6] = 1;
  ASSERT_EQ(post.run({tensor_of({3, 7, 1, 1}, wide)}, &list), 0);
  EXPECT_EQ(list->emotions[2].label, 6);
  EXPECT_EQ(list->emotions[2].scores[6], 1);

  QZFaceEmotionsList* got = nullptr;
  EXPECT_EQ(post.run({}, &got), -1);
  EXPECT_EQ(post.run({tensor_of({3, 7}, wide)}, &got), -1) << "two dimensions";
  EXPECT_EQ(post.run({tensor_of({3, 0, 1, 1}, {})}, &got), -1) << "no classes";
  EXPECT_EQ(post.run({tensor_of({3, 7, 1, 0}, {})}, &got), -1);
  EXPECT_EQ(post.run({tensor_of({1, 7, 1, 1}, std::vector<float>(7, 1))}, &got), 0)
      << "one face of seven";
  EXPECT_EQ(got->num, 1);
  EXPECT_EQ(post.run({tensor_of({0, 7, 1, 1}, {})}, &got), -1) << "no face";
  EXPECT_EQ(post.num, 1);
}

}  // namespace
}  // namespace qzface
