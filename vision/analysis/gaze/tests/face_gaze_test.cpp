// Gaze. A constant network gives the score rows, so the tie rules are
// checked through the C entries; a recording predictor shows the eye crops.
#include "vision/analysis/gaze/face_gaze.h"

#include <cmath>
#include <opencv2/imgproc.hpp>

#include "vision/analysis/eye_close/tests/state_test_kit.h"

namespace qzface {
namespace {

using testing::bgr_record;
using testing::StateTest;
using testing::tensor_of;

// An eye's eight contour points on an ellipse of half-width 10 about
// `centre`, turned by `degrees`: point 0 and point 4 are its corners.
void put_eye(std::vector<float>& xy, int first, cv::Point2f centre, float degrees) {
  const float t = degrees * static_cast<float>(CV_PI) / 180;
  for (int k = 0; k < 8; ++k) {
    const float a = static_cast<float>(CV_PI) * (1 + k / 4.0f);  // point 0 on the left
    const float ex = 10 * std::cos(a), ey = 4 * std::sin(a);
    xy[2 * (first + k)] = centre.x + ex * std::cos(t) - ey * std::sin(t);
    xy[2 * (first + k) + 1] = centre.y + ex * std::sin(t) + ey * std::cos(t);
  }
}

// Eyes about (40, 50), level, and about (100, 50), turned by `degrees`.
std::vector<float> eyes_face(float degrees) {
  std::vector<float> xy(144, -1.0f);
  put_eye(xy, 13, {40, 50}, 0);
  put_eye(xy, 30, {100, 50}, degrees);
  return xy;
}

class GazeTest : public StateTest {
 protected:
  int load(const std::string& model) {
    return qzface_load_gaze(instance.get(), static_cast<int64_t>(model.size()),
                            reinterpret_cast<const unsigned char*>(model.data()), nullptr);
  }
};

TEST_F(GazeTest, StatusTablesAndTieRules) {
  QZFaceInferenceConf conf{};
  EXPECT_EQ(qzface_gaze_get_default_conf(nullptr), -1);
  ASSERT_EQ(qzface_gaze_get_default_conf(&conf), 0);
  EXPECT_EQ(conf.type, 3);
  // Rows: class 0 at exactly 0 beside negatives; equal maxima at 1 and 3;
  // all negative; a plain best at 4.
  const std::string model = testing::constant_network(
      {4, 6}, {0,  -1, -1, -1, -1, -1, 0.2f, 0.7f, 0.1f, 0.7f, 0.3f, 0,  //
               -3, -2, -1, -4, -5, -6, 0.1f, 0.2f, 0.3f, 0.4f, 0.9f, 0.5f});
  const auto* bytes = reinterpret_cast<const unsigned char*>(model.data());
  EXPECT_EQ(qzface_load_gaze(nullptr, 10, bytes, nullptr), -3);
  EXPECT_EQ(qzface_load_gaze(instance.get(), 0, bytes, nullptr), -4);
  EXPECT_EQ(qzface_unload_gaze(nullptr), -3);

  const cv::Mat pixels(100, 140, CV_8UC3, cv::Scalar(30, 60, 90));
  auto image = bgr_record(pixels);
  std::vector<float> xy = eyes_face(0);
  QZFaceLandmark face{0, 144, xy.data(), 1, nullptr, 0};
  QZFaceLandmarkList list{1, &face};
  QZFaceGazeInfoList* out = nullptr;
  EXPECT_EQ(qzface_gaze(instance.get(), image.get(), &list, &out), -11);
  ASSERT_EQ(load(model), 0);
  EXPECT_EQ(load(model), -12);
  EXPECT_EQ(qzface_gaze(nullptr, image.get(), &list, &out), -3);
  EXPECT_EQ(qzface_gaze(instance.get(), nullptr, &list, &out), -9);
  EXPECT_EQ(qzface_gaze(instance.get(), image.get(), nullptr, &out), -1);
  EXPECT_EQ(qzface_gaze(instance.get(), image.get(), &list, nullptr), -1);

  ASSERT_EQ(qzface_gaze(instance.get(), image.get(), &list, &out), 0);
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(out->num, 2) << "faces are rows / 2";
  EXPECT_EQ(out->gaze_infos[0].first_eye_class, 0);
  EXPECT_EQ(out->gaze_infos[0].first_eye_score, 0.0f);
  EXPECT_EQ(out->gaze_infos[0].second_eye_class, 3) << "the last of equal maxima";
  EXPECT_EQ(out->gaze_infos[0].second_eye_score, 0.7f);
  EXPECT_EQ(out->gaze_infos[1].first_eye_class, 0) << "all negative";
  EXPECT_EQ(out->gaze_infos[1].first_eye_score, 0.0f);
  EXPECT_EQ(out->gaze_infos[1].second_eye_class, 4);
  EXPECT_EQ(out->gaze_infos[1].second_eye_score, 0.9f);

  // Faces that cannot be cut fail before any read; the records stay.
  QZFaceLandmark short_face{0, 74, xy.data(), 1, nullptr, 0};
  QZFaceLandmarkList short_list{1, &short_face};
  EXPECT_EQ(qzface_gaze(instance.get(), image.get(), &short_list, &out), -14)
      << "37 points do not hold landmark 37";
  std::vector<float> flat = xy;
  for (int k = 30; k < 38; ++k) flat[2 * k] = 100;
  QZFaceLandmark flat_face{0, 144, flat.data(), 1, nullptr, 0};
  QZFaceLandmarkList flat_list{1, &flat_face};
  EXPECT_EQ(qzface_gaze(instance.get(), image.get(), &flat_list, &out), -14)
      << "an eye without width";
  EXPECT_EQ(out->num, 2);
  EXPECT_EQ(out->gaze_infos[1].second_eye_class, 4);
  // An eye corner that is no number turns the eye by no number: the warp
  // still fills the crop and the face is judged.
  std::vector<float> unknown = xy;
  unknown[2 * 13] = NAN;
  QZFaceLandmark unknown_face{0, 144, unknown.data(), 1, nullptr, 0};
  QZFaceLandmarkList unknown_list{1, &unknown_face};
  out = nullptr;
  EXPECT_EQ(qzface_gaze(instance.get(), image.get(), &unknown_list, &out), 0);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->num, 2) << "the model's rows";

  EXPECT_EQ(qzface_unload_gaze(instance.get()), 0);
  EXPECT_EQ(qzface_gaze(instance.get(), image.get(), &list, &out), -11);
}

TEST(GazeStagesTest, EyeCropsAreLevelledNormalisedAndBatchedInOrder) {
  constexpr int kH = 8, kW = 16;
  testing::RecordingPredictor net(kH, kW);
  // The level eye's box is 20 px wide, so its crop shows 30 px, 1.875 a
  // column: its colour across that width fills columns 8 +- 5.3. The eye
  // turned by 30 degrees has a box 17.3 px wide (1.62 px a column); its
  // colour is a strip 24 x 4 along the eye line, so only a levelled crop
  // holds it along the middle row and leaves rows 3 px off it black.
  cv::Mat pixels(100, 140, CV_8UC3, cv::Scalar::all(0));
  cv::rectangle(pixels, cv::Rect(30, 42, 20, 17), cv::Scalar(100, 150, 200), cv::FILLED);
  const cv::RotatedRect strip({100, 50}, {24, 4}, 30);
  cv::Point2f corners[4];
  strip.points(corners);
  const std::vector<cv::Point> poly(corners, corners + 4);
  cv::fillConvexPoly(pixels, poly, cv::Scalar(20, 220, 120));

  std::vector<float> xy = eyes_face(30);
  QZFaceLandmark face{0, 144, xy.data(), 1, nullptr, 0};
  QZFaceLandmarkList list{1, &face};
  FaceGazePreprocessor pre;
  std::vector<cv::Mat> crops;
  ASSERT_EQ(pre.run(&net, pixels, list, crops), 0);
  ASSERT_EQ(crops.size(), 2u) << "two crops a face";
  const cv::Scalar colours[2] = {{100, 150, 200}, {20, 220, 120}};
  const float means[3] = {0.406f, 0.456f, 0.485f};
  struct Sample {
    int row, col;
    bool inside;
  };
  const std::vector<Sample> samples[2] = {
      {{4, 4, true}, {4, 8, true}, {4, 11, true}, {4, 1, false}, {4, 15, false}},
      {{4, 2, true}, {4, 8, true}, {4, 14, true}, {0, 8, false}, {7, 8, false}}};
  for (int e = 0; e < 2; ++e) {
    ASSERT_EQ(crops[e].type(), CV_32FC3);
    ASSERT_EQ(crops[e].size(), cv::Size(kW, kH));
    for (const Sample& p : samples[e])
      for (int ch = 0; ch < 3; ++ch) {
        const float value = p.inside ? static_cast<float>(colours[e][ch]) / 255 : 0.0f;
        EXPECT_NEAR(crops[e].at<cv::Vec3f>(p.row, p.col)[ch], value - means[ch], 0.01f)
            << "eye " << e << " at " << p.row << ", " << p.col;
      }
  }

  // A point of an eye with a negative coordinate is left out of its box.
  std::vector<float> stray = xy;
  stray[2 * 15] = -5, stray[2 * 15 + 1] = 10;
  QZFaceLandmark stray_face{0, 144, stray.data(), 1, nullptr, 0};
  QZFaceLandmarkList stray_list{1, &stray_face};
  std::vector<cv::Mat> stray_crops;
  ASSERT_EQ(pre.run(&net, pixels, stray_list, stray_crops), 0);
  EXPECT_EQ(cv::norm(stray_crops[0], crops[0], cv::NORM_INF), 0);

  // Two faces, one batch: face 0 first eye, second eye, then face 1.
  QZFaceLandmark faces[2] = {face, stray_face};
  QZFaceLandmarkList two{2, faces};
  std::vector<cv::Mat> batch;
  ASSERT_EQ(pre.run(&net, pixels, two, batch), 0);
  ASSERT_EQ(batch.size(), 4u);
  FaceGazeProcessor proc;
  std::vector<Tensor<float>> outputs;
  EXPECT_EQ(proc.run(&net, batch, outputs), 0);
  EXPECT_EQ(net.calls, 1);
  EXPECT_EQ(net.seen.shape.dims, (std::vector<int>{4, 3, kH, kW}));
  const size_t plane = kH * kW;
  for (int e = 0; e < 4; ++e)
    for (int ch = 0; ch < 3; ++ch)
      EXPECT_EQ(net.seen.data[(e * 3 + ch) * plane + 4 * kW + 8],
                crops[e % 2].at<cv::Vec3f>(4, 8)[ch]);
  EXPECT_EQ(proc.run(&net, {}, outputs), -1);
}

TEST(GazeStagesTest, RowsMakeFacesAndFailuresKeepTheRecords) {
  FaceGazePostprocessor post;
  QZFaceGazeInfoList* list = nullptr;
  ASSERT_EQ(post.run({tensor_of({1, 6}, std::vector<float>(6, 1))}, &list), 0);
  EXPECT_EQ(list->num, 0) << "a single row is no face";
  std::vector<float> rows(30, 0);
  rows[5] = 2, rows[6] = 3, rows[24] = 4;  // rows 0 and 1; row 4 has no face
  ASSERT_EQ(post.run({tensor_of({5, 6}, rows)}, &list), 0);
  ASSERT_EQ(list->num, 2) << "five rows, two faces";
  EXPECT_EQ(list->gaze_infos[0].first_eye_class, 5);
  EXPECT_EQ(list->gaze_infos[0].second_eye_class, 0);
  EXPECT_EQ(list->gaze_infos[0].second_eye_score, 3);
  EXPECT_EQ(list->gaze_infos[1].first_eye_class, 5) << "all 0: the last of equal maxima";
  const QZFaceGazeInfo* kept = list->gaze_infos;
  ASSERT_EQ(post.run({tensor_of({4, 6}, rows)}, &list), 0);
  EXPECT_EQ(list->gaze_infos, kept) << "an unchanged count keeps the array";

  QZFaceGazeInfoList* got = nullptr;
  EXPECT_EQ(post.run({}, &got), -1);
  EXPECT_EQ(post.run({tensor_of({4, 5}, rows)}, &got), -1) << "five scores a row";
  EXPECT_EQ(post.run({tensor_of({0, 6}, {})}, &got), -1);
  EXPECT_EQ(post.run({tensor_of({24}, rows)}, &got), -1) << "one dimension: 24 rows of one";
  EXPECT_EQ(got, nullptr);
  EXPECT_EQ(post.num, 2);
  EXPECT_EQ(post.gaze_infos[0].second_eye_score, 3);
}

}  // namespace
}  // namespace qzface
