// Mouth state. The place network scores each crop by where its brightest
// pixel lies, so dots inside and outside a mouth's outline show what the
// masking kept and where the crop put it.
#include "vision/analysis/mouth_close/face_mouth_close.h"

#include <cmath>

#include "vision/analysis/eye_close/tests/state_test_kit.h"

namespace qzface {
namespace {

using testing::bgr_record;
using testing::StateTest;

constexpr int kH = 32, kW = 16;  // W != H: the midpoint lands on row W/2

// The outline 58..65 is an octagon of radius 16 from the left corner (58)
// over the top to the right corner (62); 68..71 lie near the centre, or
// where `seeds` puts them.
std::vector<float> mouth_face(cv::Point2f centre, std::vector<cv::Point2f> seeds = {}) {
  std::vector<float> xy(144, -1.0f);
  for (int k = 0; k < 8; ++k) {
    const double a = CV_PI + k * CV_PI / 4;
    xy[2 * (58 + k)] = centre.x + 16 * static_cast<float>(std::cos(a));
    xy[2 * (58 + k) + 1] = centre.y + 16 * static_cast<float>(std::sin(a));
  }
  if (seeds.empty()) seeds = {{-3, -2}, {3, -2}, {3, 2}, {-3, 2}};
  for (int k = 0; k < 4; ++k) {
    xy[2 * (68 + k)] = centre.x + seeds[k].x;
    xy[2 * (68 + k) + 1] = centre.y + seeds[k].y;
  }
  return xy;
}

int place(int x, int y) { return y * kW + x; }

class MouthCloseTest : public StateTest {
 protected:
  int load(const std::string& model) {
    return qzface_load_mouth_close(instance.get(), static_cast<int64_t>(model.size()),
                                   reinterpret_cast<const unsigned char*>(model.data()), nullptr);
  }
};

TEST_F(MouthCloseTest, StatusTablesAndFacesThatCannotBeCut) {
  QZFaceInferenceConf conf{};
  EXPECT_EQ(qzface_mouth_close_get_default_conf(nullptr), -1);
  ASSERT_EQ(qzface_mouth_close_get_default_conf(&conf), 0);
  EXPECT_EQ(conf.type, 3);
  const std::string model = testing::constant_network({3, 2}, {0.5f, 9, 0.25f, 9, 0.125f, 9});
  const auto* bytes = reinterpret_cast<const unsigned char*>(model.data());
  EXPECT_EQ(qzface_load_mouth_close(nullptr, 10, bytes, nullptr), -3);
  EXPECT_EQ(qzface_load_mouth_close(instance.get(), 10, nullptr, nullptr), -4);
  EXPECT_EQ(qzface_unload_mouth_close(nullptr), -3);

  cv::Mat pixels(80, 100, CV_8UC3, cv::Scalar(40, 40, 40));
  auto image = bgr_record(pixels);
  std::vector<float> xy = mouth_face({50, 40});
  QZFaceLandmark face{0, 144, xy.data(), 1, nullptr, 0};
  QZFaceLandmarkList list{1, &face};
  QZFaceMouthCloseList* out = nullptr;
  EXPECT_EQ(qzface_mouth_close(instance.get(), image.get(), &list, &out), -11);
  ASSERT_EQ(load(model), 0);
  EXPECT_EQ(load(model), -12);
  EXPECT_EQ(qzface_mouth_close(instance.get(), nullptr, &list, &out), -9);
  QZFaceLandmarkList no_records{1, nullptr};
  EXPECT_EQ(qzface_mouth_close(instance.get(), image.get(), &no_records, &out), -14);
  QZFaceLandmarkList none{0, &face};
  EXPECT_EQ(qzface_mouth_close(instance.get(), image.get(), &none, &out), -1);

  // Three rows give three scores, the first value of each.
  ASSERT_EQ(qzface_mouth_close(instance.get(), image.get(), &list, &out), 0);
  ASSERT_EQ(out->num, 3);
  EXPECT_EQ(out->scores[0], 0.5f);
  EXPECT_EQ(out->scores[1], 0.25f);
  EXPECT_EQ(out->scores[2], 0.125f);

  std::vector<float> corners_at_one_x = xy;
  corners_at_one_x[2 * 62] = corners_at_one_x[2 * 58];
  std::vector<float> not_a_number = xy;
  not_a_number[2 * 70 + 1] = NAN;
  struct Bad {
    const char* what;
    int32_t size;
    float* data;
  };
  for (const Bad& bad : {Bad{"71 points", 142, xy.data()}, Bad{"no points", 144, nullptr},
                         Bad{"corners at one x", 144, corners_at_one_x.data()},
                         Bad{"a seed that is no number", 144, not_a_number.data()}}) {
    QZFaceLandmark broken{0, bad.size, bad.data, 1, nullptr, 0};
    QZFaceLandmark faces[2] = {face, broken};
    QZFaceLandmarkList two{2, faces};
    EXPECT_EQ(qzface_mouth_close(instance.get(), image.get(), &two, &out), -14) << bad.what;
  }
  // An outline point far beyond int is held, not converted past its range.
  std::vector<float> far_out = xy;
  far_out[2 * 60] = 1e30f;
  far_out[2 * 64 + 1] = -1e30f;
  QZFaceLandmark far_face{0, 144, far_out.data(), 1, nullptr, 0};
  QZFaceLandmarkList far_list{1, &far_face};
  EXPECT_EQ(qzface_mouth_close(instance.get(), image.get(), &far_list, &out), 0);
  // Landmarks 66 and 67 are not read, so they may be anything; a corner
  // at no finite place scales the crop by no number, and the warp still
  // fills it.
  std::vector<float> unread = xy;
  unread[2 * 66] = NAN;
  unread[2 * 67 + 1] = NAN;
  std::vector<float> corner_far = xy;
  corner_far[2 * 58] = -INFINITY;
  for (std::vector<float>* judged : {&unread, &corner_far}) {
    QZFaceLandmark judged_face{0, 144, judged->data(), 1, nullptr, 0};
    QZFaceLandmarkList judged_list{1, &judged_face};
    out = nullptr;
    EXPECT_EQ(qzface_mouth_close(instance.get(), image.get(), &judged_list, &out), 0);
    EXPECT_NE(out, nullptr);
  }
  // In a picture one pixel wide a seed left of it goes to column 1, which
  // the picture does not have: the fill is refused.
  cv::Mat column(40, 1, CV_8UC3, cv::Scalar::all(90));
  auto narrow = bgr_record(column);
  std::vector<float> left = xy;
  for (int k = 68; k <= 71; ++k) left[2 * k] = -4;
  QZFaceLandmark left_face{0, 144, left.data(), 1, nullptr, 0};
  QZFaceLandmarkList left_list{1, &left_face};
  EXPECT_EQ(qzface_mouth_close(instance.get(), narrow.get(), &left_list, &out), -14);
  EXPECT_EQ(qzface_unload_mouth_close(instance.get()), 0);
  EXPECT_EQ(qzface_mouth_close(instance.get(), image.get(), &list, &out), -11);
}

// A bright dot inside each outline and a dimmer one below it, outside.
// Corners 32 px apart give scale W / 32 = 0.5 and put the corners'
// midpoint at (8, 8): a dot at (dx, dy) from it lands at (8 + dx/2, 8 + dy/2).
TEST_F(MouthCloseTest, EachFaceKeepsOnlyItsMouth) {
  ASSERT_EQ(load(testing::place_network(kH, kW, true)), 0);
  cv::Mat pixels(120, 200, CV_8UC3, cv::Scalar(0, 0, 0));
  const cv::Point a(50, 40), b(140, 60);
  pixels.at<cv::Vec3b>(a.y, a.x) = cv::Vec3b(255, 255, 255);
  pixels.at<cv::Vec3b>(a.y + 30, a.x) = cv::Vec3b(200, 200, 200);
  pixels.at<cv::Vec3b>(b.y + 2, b.x + 4) = cv::Vec3b(255, 255, 255);
  pixels.at<cv::Vec3b>(b.y + 30, b.x) = cv::Vec3b(200, 200, 200);
  auto image = bgr_record(pixels);
  std::vector<float> fa = mouth_face(a), fb = mouth_face(b);
  // Seed 68 outside the outline fills the outside; the others lie on the
  // outline and fill nothing more, so the inner dot is blacked out.
  std::vector<float> fc = mouth_face(a, {{0, 25}, {16, 0}, {-16, 0}, {16, 0}});
  QZFaceLandmark faces[3] = {{0, 144, fa.data(), 1, nullptr, 0},
                             {1, 144, fb.data(), 1, nullptr, 0},
                             {2, 144, fc.data(), 1, nullptr, 0}};
  QZFaceLandmarkList list{3, faces};
  QZFaceMouthCloseList* out = nullptr;
  ASSERT_EQ(qzface_mouth_close(instance.get(), image.get(), &list, &out), 0);
  ASSERT_EQ(out->num, 3);
  EXPECT_EQ(out->scores[0], place(8, 8)) << "on row W/2, not the middle row";
  EXPECT_EQ(out->scores[1], place(10, 9));
  EXPECT_EQ(out->scores[2], place(8, 23)) << "the outside survives, the inside does not";
  float* first_array = out->scores;
  ASSERT_EQ(qzface_mouth_close(instance.get(), image.get(), &list, &out), 0);
  EXPECT_EQ(out->scores, first_array) << "an unchanged count reuses its array";
}

TEST(MouthCloseStagesTest, CropsAreMaskedGrayShiftedAndBatchedOnce) {
  cv::Mat frame(100, 120, CV_8UC3, cv::Scalar(200, 100, 50));
  std::vector<float> a = mouth_face({40, 40}), b = mouth_face({85, 60});
  QZFaceLandmark faces[2] = {{0, 144, a.data(), 1, nullptr, 0}, {1, 144, b.data(), 1, nullptr, 0}};
  QZFaceLandmarkList list{2, faces};
  testing::RecordingPredictor predictor(kH, kW);
  FaceMouthClosePreprocessor pre;
  std::vector<cv::Mat> crops;
  ASSERT_EQ(pre.run(&predictor, frame, list, crops), 0);
  ASSERT_EQ(crops.size(), 2u);
  FaceMouthCloseProcessor processor;
  std::vector<Tensor<float>> outputs;
  EXPECT_EQ(processor.run(&predictor, crops, outputs), 0);
  EXPECT_EQ(predictor.calls, 1);
  ASSERT_EQ(predictor.seen.shape.dims, (std::vector<int>{2, 3, kH, kW}));
  const float gray = (0.114f * 200 + 0.587f * 100 + 0.299f * 50) * 0.003922f;
  const size_t plane = kH * kW;
  for (size_t crop = 0; crop < 2; ++crop)
    for (size_t c = 0; c < 3; ++c) {
      const float* p = predictor.seen.data + (crop * 3 + c) * plane;
      EXPECT_NEAR(p[8 * kW + 8], gray - 0.5f, 2e-3) << "inside the mouth";
      EXPECT_EQ(p[0], -0.5f) << "outside the outline is black";
      EXPECT_EQ(p[30 * kW + 8], -0.5f);
    }
  EXPECT_EQ(pre.run(&predictor, cv::Mat(), list, crops), -1);
  QZFaceLandmarkList none{0, faces};
  EXPECT_EQ(pre.run(&predictor, frame, none, crops), -1);
}

TEST(MouthCloseStagesTest, SeedsAtTheEdgesMoveIntoTheImage) {
  // Seeds beyond the right edge, at it, and below 0 all land in the
  // outside region, which fills; the inside stays clear.
  const cv::Point2f centre(30, 20);
  for (float x : {70.0f, 59.999995f, 0.000005f, -4.0f}) {
    std::vector<float> xy = mouth_face(centre);
    for (int k = 68; k <= 71; ++k) {
      xy[2 * k] = x;
      xy[2 * k + 1] = 20;
    }
    cv::Mat region(40, 60, CV_8UC1), fill(42, 62, CV_8UC1);
    FaceMouthClosePreprocessor::mask_mouth(xy.data(), region, fill);
    EXPECT_EQ(region.at<uchar>(20, 59), 255) << x;
    EXPECT_EQ(region.at<uchar>(0, 0), 255) << x;
    EXPECT_EQ(region.at<uchar>(20, 30), 0) << x;
    EXPECT_EQ(region.at<uchar>(20, 14), 255) << x << ": the outline itself";
  }
}

TEST(MouthCloseStagesTest, AnOutlineCornerFarOutKeepsItsEdgesDirections) {
  // Corner 59 lies far down the ray of slope 1/3 from corner 58 at (10, 10),
  // corner 60 back on that ray: the outline crosses the picture along it,
  // as it does with corner 59 just outside the picture on the same ray.
  auto outline = [](float x59, float y59) {
    std::vector<float> xy(144, 0.0f);
    const float corners[8][2] = {{10, 10}, {x59, y59}, {40, 20}, {40, 90},
                                 {10, 90}, {10, 60},   {10, 40}, {10, 20}};
    for (int k = 0; k < 8; ++k)
      xy[2 * (58 + k)] = corners[k][0], xy[2 * (58 + k) + 1] = corners[k][1];
    for (int k = 68; k <= 71; ++k) xy[2 * k] = 10, xy[2 * k + 1] = 50;  // on the outline
    cv::Mat region(100, 100, CV_8UC1), fill(102, 102, CV_8UC1);
    FaceMouthClosePreprocessor::mask_mouth(xy.data(), region, fill);
    return region;
  };
  const cv::Mat far = outline(10 + 3 * 8388608.0f, 10 + 8388608.0f);
  const cv::Mat near = outline(310, 110);
  for (const int x : {25, 55, 70, 97}) {
    EXPECT_EQ(far.at<uchar>(10 + (x - 10) / 3, x), 255) << x;
    EXPECT_EQ(far.at<uchar>(x, x), 0) << "no edge of slope 1 at " << x;
  }
  EXPECT_EQ(cv::countNonZero(far != near), 0);
}

TEST(MouthCloseStagesTest, AnOutlineFarAlongAWidePictureIsDrawnWhereItLies) {
  // A picture a million pixels and more wide, the outline along row 1 past
  // x = 2^20: it is drawn there as in any picture.
  constexpr int kWidth = (1 << 20) + 256, kX = (1 << 20) + 50;
  std::vector<float> xy(144, 0.0f);
  const float along[8] = {0, 20, 40, 60, 80, 100, 50, 10};
  for (int k = 0; k < 8; ++k) xy[2 * (58 + k)] = kX + along[k], xy[2 * (58 + k) + 1] = 1;
  for (int k = 68; k <= 71; ++k) xy[2 * k] = kX, xy[2 * k + 1] = 1;  // on the outline
  cv::Mat region(3, kWidth, CV_8UC1), fill(5, kWidth + 2, CV_8UC1);
  FaceMouthClosePreprocessor::mask_mouth(xy.data(), region, fill);
  EXPECT_EQ(region.at<uchar>(1, kX + 30), 255);
  EXPECT_EQ(region.at<uchar>(1, kX + 100), 255);
  EXPECT_EQ(region.at<uchar>(1, kX - 20), 0);
  EXPECT_EQ(region.at<uchar>(1, kX + 120), 0);
}

TEST(MouthCloseStagesTest, RowsMakeScoresAndFailuresKeepThem) {
  FaceMouthClosePostprocessor post;
  QZFaceMouthCloseList* list = nullptr;
  ASSERT_EQ(post.run(testing::rows_output(3), &list), 0);
  ASSERT_EQ(list->num, 3);
  EXPECT_EQ(list->scores[0], 0);
  EXPECT_EQ(list->scores[2], 4);
  std::vector<Tensor<float>> short_rows(1);
  Shape shape;
  shape.add_dims(3, 1);
  short_rows[0].reshape(shape);
  for (const auto& bad : {std::vector<Tensor<float>>{}, testing::rows_output(0), short_rows})
    EXPECT_EQ(post.run(bad, &list), -1);
  EXPECT_EQ(post.num, 3);
  EXPECT_EQ(post.scores[2], 4) << "the last scores survive";
}

}  // namespace
}  // namespace qzface
