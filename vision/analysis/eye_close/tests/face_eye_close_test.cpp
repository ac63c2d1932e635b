// Eye state. The place network scores each crop by where its brightest
// pixel lies, so a dot drawn beside each eye shows which crop it reached,
// where, and in which order the scores come back.
#include "vision/analysis/eye_close/face_eye_close.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>

#include "vision/analysis/eye_close/tests/state_test_kit.h"

namespace qzface {
namespace {

using testing::bgr_record;
using testing::StateTest;

constexpr int kH = 16, kW = 32;

// 72 points at -1 but for the eye corners 13 and 34.
std::vector<float> eyes_face(cv::Point2f first, cv::Point2f second) {
  std::vector<float> xy(144, -1.0f);
  xy[26] = first.x, xy[27] = first.y;
  xy[68] = second.x, xy[69] = second.y;
  return xy;
}

class EyeCloseTest : public StateTest {
 protected:
  int load(const std::string& model) {
    return qzface_load_eye_close(instance.get(), static_cast<int64_t>(model.size()),
                                 reinterpret_cast<const unsigned char*>(model.data()), nullptr);
  }
};

TEST_F(EyeCloseTest, StatusTables) {
  QZFaceInferenceConf conf{};
  EXPECT_EQ(qzface_eye_close_get_default_conf(nullptr), -1);
  ASSERT_EQ(qzface_eye_close_get_default_conf(&conf), 0);
  EXPECT_EQ(conf.type, 3);
  const std::string model = testing::constant_network({3, 2}, {0, 0.25f, 0, 0.75f, 9, 9});
  const auto* bytes = reinterpret_cast<const unsigned char*>(model.data());
  EXPECT_EQ(qzface_load_eye_close(nullptr, 10, bytes, nullptr), -3);
  EXPECT_EQ(qzface_load_eye_close(instance.get(), 0, bytes, nullptr), -4);
  EXPECT_EQ(qzface_unload_eye_close(nullptr), -3);

  cv::Mat pixels(60, 80, CV_8UC3, cv::Scalar(30, 30, 30));
  auto image = bgr_record(pixels);
  std::vector<float> xy = eyes_face({20, 30}, {60, 30});
  QZFaceLandmark face{0, 144, xy.data(), 1, nullptr, 0};
  QZFaceLandmarkList list{1, &face};
  QZFaceEyeCloseList* out = nullptr;
  EXPECT_EQ(qzface_eye_close(instance.get(), image.get(), &list, &out), -11);
  ASSERT_EQ(load(model), 0);
  EXPECT_EQ(load(model), -12);
  EXPECT_EQ(qzface_eye_close(nullptr, image.get(), &list, &out), -3);
  EXPECT_EQ(qzface_eye_close(instance.get(), nullptr, &list, &out), -9);
  EXPECT_EQ(qzface_eye_close(instance.get(), image.get(), nullptr, &out), -1);
  EXPECT_EQ(qzface_eye_close(instance.get(), image.get(), &list, nullptr), -1);
  // A count without records is refused by the pre-processor: a failed run.
  QZFaceLandmarkList no_records{1, nullptr};
  EXPECT_EQ(qzface_eye_close(instance.get(), image.get(), &no_records, &out), -14);

  // Three rows: one face, from the second values of rows 0 and 1.
  ASSERT_EQ(qzface_eye_close(instance.get(), image.get(), &list, &out), 0);
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(out->num, 1);
  EXPECT_EQ(out->eye_closes[0].first_eye_close_score, 0.25f);
  EXPECT_EQ(out->eye_closes[0].second_eye_close_score, 0.75f);

  // A face too short to hold landmark 34 fails before any read.
  QZFaceLandmark short_face{0, 68, xy.data(), 1, nullptr, 0};
  QZFaceLandmarkList short_list{1, &short_face};
  EXPECT_EQ(qzface_eye_close(instance.get(), image.get(), &short_list, &out), -14);
  QZFaceImageInstance* rgb = nullptr;
  const cv::Mat rgba(60, 80, CV_8UC4, cv::Scalar::all(30));
  ASSERT_EQ(qzface_create_img_instance(60, 80, QZFACE_IMAGE_TYPE_RGBA, rgba.data, &rgb), 0);
  EXPECT_EQ(qzface_eye_close(instance.get(), rgb, &list, &out), -1) << "only BGR";
  qzface_destroy_img_instance(rgb);

  // Eyes at one point in an image smaller than the strip's margin give the
  // strip no width: it is scaled by an infinite factor and still judged.
  cv::Mat tiny(8, 8, CV_8UC3, cv::Scalar(1, 2, 3));
  auto small = bgr_record(tiny);
  std::vector<float> same = eyes_face({4, 4}, {4, 4});
  QZFaceLandmark point_face{0, 144, same.data(), 1, nullptr, 0};
  QZFaceLandmarkList point_list{1, &point_face};
  out = nullptr;
  EXPECT_EQ(qzface_eye_close(instance.get(), small.get(), &point_list, &out), 0);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->num, 1);

  // An empty picture wraps and has no face to cut (a failed run); a record
  // that claims pixels it lacks, or a negative size, is no image.
  unsigned char byte = 0;
  struct Record {
    int height, width;
    unsigned char* data;
    int expected;
  };
  const Record records[] = {{0, 0, &byte, -14},  {0, 5, nullptr, -14}, {3, 0, nullptr, -14},
                            {4, 4, nullptr, -9}, {-1, 4, &byte, -9},   {4, -1, &byte, -9}};
  for (const Record& r : records) {
    QZFaceImageInstance record{r.height, r.width, QZFACE_IMAGE_TYPE_BGR, r.data};
    out = nullptr;
    EXPECT_EQ(qzface_eye_close(instance.get(), &record, &list, &out), r.expected)
        << r.height << " x " << r.width;
    EXPECT_EQ(out, nullptr);
  }

  EXPECT_EQ(qzface_unload_eye_close(instance.get()), 0);
  EXPECT_EQ(qzface_eye_close(instance.get(), image.get(), &list, &out), -11);
}

// Each face's strip is levelled on its eye line: a point t along the line
// and n across it from the eyes' midpoint lands at (16 + t/2, 8 + n/2) of
// the 16 x 32 strip when the eyes lie 44 px apart horizontally.
TEST_F(EyeCloseTest, DotsBesideEachEyeLandInTheirCrops) {
  ASSERT_EQ(load(testing::place_network(kH, kW, false)), 0);
  struct Face {
    cv::Point2f centre;
    float degrees;
  };
  const Face faces[] = {{{60, 40}, 0}, {{140, 80}, 30}, {{150, 35}, -20}};
  cv::Mat pixels(130, 220, CV_8UC3, cv::Scalar(0, 0, 0));
  std::vector<std::vector<float>> points;
  for (const Face& f : faces) {
    const float a = f.degrees * static_cast<float>(CV_PI / 180);
    const cv::Point2f u(std::cos(a), std::sin(a)), v(-std::sin(a), std::cos(a));
    const float half = 22 / std::cos(a);
    points.push_back(eyes_face(f.centre - half * u, f.centre + half * u));
    // First eye: t = -12, n = 4 gives strip (10, 10); second: t = 10,
    // n = -6 gives strip (21, 5), column 5 of the right half.
    for (const cv::Point2f& dot : {f.centre - 12 * u + 4 * v, f.centre + 10 * u - 6 * v})
      pixels.at<cv::Vec3b>(cvRound(dot.y), cvRound(dot.x)) = cv::Vec3b(255, 255, 255);
  }
  auto image = bgr_record(pixels);
  std::vector<QZFaceLandmark> records;
  for (auto& xy : points) records.push_back({0, 144, xy.data(), 1, nullptr, 0});
  QZFaceLandmarkList list{3, records.data()};
  QZFaceEyeCloseList* out = nullptr;
  ASSERT_EQ(qzface_eye_close(instance.get(), image.get(), &list, &out), 0);
  ASSERT_EQ(out->num, 3);
  // Halves are widened to 32 columns: column c of a half is near 2c + 0.5.
  const auto near = [](float place, float x, float y) {
    const float px = std::fmod(place, kW), py = std::floor(place / kW);
    return std::fabs(px - x) <= 1.6f && std::fabs(py - y) <= 1.0f;
  };
  for (int k = 0; k < 3; ++k) {
    EXPECT_TRUE(near(out->eye_closes[k].first_eye_close_score, 20.5f, 10))
        << "face " << k << ": " << out->eye_closes[k].first_eye_close_score;
    EXPECT_TRUE(near(out->eye_closes[k].second_eye_close_score, 10.5f, 5))
        << "face " << k << ": " << out->eye_closes[k].second_eye_close_score;
  }
  QZFaceEyeClose* first_array = out->eye_closes;
  ASSERT_EQ(qzface_eye_close(instance.get(), image.get(), &list, &out), 0);
  EXPECT_EQ(out->eye_closes, first_array) << "an unchanged count reuses its records";
}

TEST(EyeCloseStagesTest, CropsAreGrayShiftedAndBatchedOnce) {
  // Blue, green and red of different weight: a swapped channel order
  // changes the gray value.
  cv::Mat frame(120, 200, CV_8UC3, cv::Scalar(200, 100, 50));
  std::vector<float> a = eyes_face({38, 40}, {82, 40}), b = eyes_face({118, 80}, {162, 80});
  QZFaceLandmark faces[2] = {{0, 144, a.data(), 1, nullptr, 0}, {1, 144, b.data(), 1, nullptr, 0}};
  QZFaceLandmarkList list{2, faces};
  testing::RecordingPredictor predictor(kH, kW);
  FaceEyeClosePreprocessor pre;
  std::vector<cv::Mat> crops;
  ASSERT_EQ(pre.run(&predictor, frame, list, crops), 0);
  ASSERT_EQ(crops.size(), 4u);
  FaceEyeCloseProcessor processor;
  std::vector<Tensor<float>> outputs;
  EXPECT_EQ(processor.run(&predictor, crops, outputs), 0) << "whatever the network reports";
  EXPECT_EQ(predictor.calls, 1);
  ASSERT_EQ(predictor.seen.shape.dims, (std::vector<int>{4, 3, kH, kW}));
  const float gray = (0.114f * 200 + 0.587f * 100 + 0.299f * 50) * 0.003922f;
  const size_t plane = kH * kW;
  for (size_t crop = 0; crop < 4; ++crop)
    for (size_t c = 0; c < 3; ++c)
      EXPECT_NEAR(predictor.seen.data[(crop * 3 + c) * plane + 8 * kW + 16], gray - 0.5f, 2e-3)
          << crop << " " << c;
  EXPECT_EQ(processor.run(&predictor, {}, outputs), -1);
  // A crop of one plane fills the first plane of its slot, the rest stay 0;
  // one of more values than the slot is not written.
  ASSERT_EQ(processor.run(&predictor, {cv::Mat(kH, kW, CV_32FC1, cv::Scalar(0.25))}, outputs), 0);
  EXPECT_EQ(predictor.seen.shape.dims, (std::vector<int>{1, 3, kH, kW}));
  EXPECT_EQ(std::count(predictor.seen.data, predictor.seen.data + plane, 0.25f),
            static_cast<long>(plane));
  EXPECT_EQ(std::count(predictor.seen.data + plane, predictor.seen.data + 3 * plane, 0.0f),
            static_cast<long>(2 * plane));
  EXPECT_EQ(processor.run(&predictor, {cv::Mat(kH, kW, CV_32FC4)}, outputs), -1)
      << "a crop its slot cannot hold";

  QZFaceLandmarkList none{0, faces};
  EXPECT_EQ(pre.run(&predictor, frame, none, crops), -1);
  QZFaceLandmarkList no_records{2, nullptr};
  EXPECT_EQ(pre.run(&predictor, frame, no_records, crops), -1);
  EXPECT_EQ(pre.run(&predictor, cv::Mat(), list, crops), -1);
}

TEST(EyeCloseStagesTest, StripMatrixAndImageReduction) {
  // Eyes 40 px apart: r = 30 and scale W / 60, or r = 20 when the image's
  // larger side is below 30.
  const cv::Size crop(kW, kH);
  const cv::Mat_<float> wide =
      FaceEyeClosePreprocessor::get_trans_matrix({10, 12}, {50, 12}, {100, 80}, crop);
  EXPECT_NEAR(wide(0, 0), kW / 60.0f, 1e-6);
  EXPECT_NEAR(wide(0, 1), 0, 1e-6);
  // The midpoint (30, 12) lands on the strip's centre.
  EXPECT_NEAR(wide(0, 0) * 30 + wide(0, 1) * 12 + wide(0, 2), kW / 2.0f, 1e-4);
  EXPECT_NEAR(wide(1, 0) * 30 + wide(1, 1) * 12 + wide(1, 2), kH / 2.0f, 1e-4);
  const cv::Mat_<float> narrow =
      FaceEyeClosePreprocessor::get_trans_matrix({10, 12}, {50, 12}, {29, 25}, crop);
  EXPECT_NEAR(narrow(0, 0), kW / 40.0f, 1e-6);

  struct Case {
    int rows, cols;
    bool reduced;
  };
  for (const Case& c : {Case{3000, 3000, false}, Case{3000, 3001, true}, Case{3001, 3000, true}}) {
    const cv::Mat image(c.rows, c.cols, CV_8UC3, cv::Scalar::all(0));
    cv::Mat out;
    float s = 0;
    reduce_large_image(image, out, s);
    if (!c.reduced) {
      EXPECT_EQ(s, 1);
      EXPECT_EQ(out.size(), image.size());
      continue;
    }
    EXPECT_FLOAT_EQ(s, 3001 * 0.00078125f);
    EXPECT_GE(std::max(out.rows, out.cols), 1279) << c.rows << "x" << c.cols;
    EXPECT_LE(std::max(out.rows, out.cols), 1280);
    EXPECT_EQ(std::min(out.rows, out.cols), static_cast<int>(std::floor(3000 * (1 / s))));
  }
}

TEST(EyeCloseStagesTest, RowsMakeFacesAndFailuresKeepTheRecords) {
  FaceEyeClosePostprocessor post;
  QZFaceEyeCloseList* list = nullptr;
  ASSERT_EQ(post.run(testing::rows_output(1), &list), 0);
  EXPECT_EQ(list->num, 0) << "a single row is no face";
  ASSERT_EQ(post.run(testing::rows_output(3), &list), 0);
  ASSERT_EQ(list->num, 1);
  EXPECT_EQ(list->eye_closes[0].first_eye_close_score, 1);
  EXPECT_EQ(list->eye_closes[0].second_eye_close_score, 3);
  ASSERT_EQ(post.run(testing::rows_output(4), &list), 0);
  ASSERT_EQ(list->num, 2);
  EXPECT_EQ(list->eye_closes[1].first_eye_close_score, 5);
  EXPECT_EQ(list->eye_closes[1].second_eye_close_score, 7);

  std::vector<Tensor<float>> short_rows(1);
  Shape shape;
  shape.add_dims(4, 1);
  short_rows[0].reshape(shape);
  std::vector<Tensor<float>> no_dims(1);
  for (const auto& bad :
       {std::vector<Tensor<float>>{}, testing::rows_output(0), short_rows, no_dims})
    EXPECT_EQ(post.run(bad, &list), -1);
  EXPECT_EQ(post.num, 2);
  EXPECT_EQ(post.eye_closes[1].second_eye_close_score, 7) << "the last records survive";
  post.uninit();
  EXPECT_EQ(post.num, 0);
  EXPECT_EQ(post.eye_closes, nullptr);
}

}  // namespace
}  // namespace qzface
