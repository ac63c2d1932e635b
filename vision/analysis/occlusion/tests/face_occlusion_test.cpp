// Occlusion. Segmentations written by hand give the part shares through the
// post-processor; a drawn edge and a recording predictor show how faces are
// cut and their points carried into the crop; constant networks drive the
// C entries.
#include "vision/analysis/occlusion/face_occlusion.h"

#include <cmath>
#include <limits>
#include <opencv2/imgproc.hpp>

#include "vision/analysis/eye_close/tests/state_test_kit.h"
#include "vision/face_util.h"

namespace qzface {
namespace {

using testing::bgr_record;
using testing::StateTest;
using testing::tensor_of;

// 72 points: an outline 0..12 from (cx - r, 50) round through (cx, 110) to
// (cx + r, 50); the rest spread over the face's middle, so that every part
// polygon has pixels.
std::vector<float> face_of(float cx, float r) {
  std::vector<float> xy(144);
  for (int k = 0; k < 72; ++k) {
    xy[2 * k] = cx - r / 2 + static_cast<float>(k % 9) * r / 8;
    xy[2 * k + 1] = 60 + static_cast<float>(k % 7) * 5;
  }
  for (int k = 0; k <= 12; ++k) {
    const float a = static_cast<float>(CV_PI) * (1 - k / 12.0f);
    xy[2 * k] = std::round(cx + r * std::cos(a));
    xy[2 * k + 1] = std::round(50 + 60 * std::sin(a));
  }
  return xy;
}

// 66 crop points: the nose (47..56) round the square (0, 0)..(7, 7), all
// others at (12, 12).
std::vector<cv::Point2f> nose_square() {
  std::vector<cv::Point2f> p(66, {12, 12});
  const cv::Point2f corners[10] = {{0, 0}, {7, 0}, {7, 0}, {7, 0}, {7, 7},
                                   {7, 7}, {0, 7}, {0, 7}, {0, 7}, {0, 0}};
  for (int k = 0; k < 10; ++k) p[47 + k] = corners[k];
  return p;
}

// An [n, k, 16, 16] segmentation whose plane of face f and class c is
// value(f, c, row).
template <typename F>
Tensor<float> segmentation(int n, int k, F value) {
  std::vector<float> v;
  for (int f = 0; f < n; ++f)
    for (int c = 0; c < k; ++c)
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) v.push_back(value(f, c, y));
  return tensor_of({n, k, 16, 16}, v);
}

TEST(OcclusionStagesTest, PartSharesFollowTheWinningClass) {
  struct Case {
    const char* what;
    float class0, class1, upper_class1;  // class 1 in rows 0 and 1 is upper_class1
    float nose, others;  // others < 0: the cheeks reach rows 0 and 1, so not checked
  };
  const Case cases[] = {
      {"class 1 everywhere", 0, 1, 1, 0, 0},
      {"class 0 everywhere", 1, 0, 0, 1, 1},
      {"class 1 below row 2: 16 of 64 nose pixels lost", 0.5f, 1, 0, 0.25f, -1},
      {"ties go to class 0", 1, 1, 1, 1, 1},
      {"all at -10000 or less go to class 0", -10000, -20000, -10000, 1, 1},
  };
  for (const Case& c : cases) {
    FaceOcclusionPostprocessor post;
    QZFaceOcclusionList* list = nullptr;
    const auto out = segmentation(1, 2, [&](int, int cls, int y) {
      return cls == 0 ? c.class0 : (y < 2 ? c.upper_class1 : c.class1);
    });
    ASSERT_EQ(post.run({nose_square()}, {out}, &list), 0) << c.what;
    ASSERT_EQ(list->num, 1);
    const QZFaceOcclusion& o = list->occlusions[0];
    EXPECT_FLOAT_EQ(o.nose, c.nose) << c.what;
    for (const float v :
         {o.first_eye, o.second_eye, o.mouth, o.first_cheek, o.second_cheek, o.chin})
      if (c.others >= 0) EXPECT_FLOAT_EQ(v, c.others) << c.what;
  }

  // Plane j belongs to face j / K: face 1 of three classes is class 1
  // everywhere, face 0 class 2; more faces in the output than lists are
  // left over.
  FaceOcclusionPostprocessor post;
  QZFaceOcclusionList* list = nullptr;
  const auto three = segmentation(3, 3, [](int f, int cls, int) {
    return (f == 1 && cls == 1) || (f != 1 && cls == 2) ? 1.0f : 0.0f;
  });
  ASSERT_EQ(post.run({nose_square(), nose_square()}, {three}, &list), 0);
  ASSERT_EQ(list->num, 2);
  EXPECT_EQ(list->occlusions[0].nose, 1);
  EXPECT_EQ(list->occlusions[0].chin, 1);
  EXPECT_EQ(list->occlusions[1].nose, 0);
  EXPECT_EQ(list->occlusions[1].first_eye, 0);
  const QZFaceOcclusion* records = list->occlusions;
  ASSERT_EQ(post.run({nose_square(), nose_square()}, {three}, &list), 0);
  EXPECT_EQ(list->occlusions, records) << "an unchanged count keeps the array";

  // An output of more values than the planes read, here a fifth dimension,
  // is read from its start: class 1 wins everywhere in face 0's planes.
  std::vector<float> longer(2 * 2 * 16 * 16, 0.0f);
  for (int i = 256; i < 512; ++i) longer[i] = 1;
  QZFaceOcclusionList* five = nullptr;
  ASSERT_EQ(post.run({nose_square()}, {tensor_of({1, 2, 16, 16, 2}, longer)}, &five), 0);
  ASSERT_EQ(five->num, 1);
  EXPECT_EQ(five->occlusions[0].nose, 0);
  EXPECT_EQ(five->occlusions[0].mouth, 0);
  ASSERT_EQ(post.run({nose_square(), nose_square()}, {three}, &list), 0);

  // Layouts and faces that cannot be scored fail; the records stay.
  std::vector<cv::Point2f> outside(66, {-50, -50});
  std::vector<cv::Point2f> nan_point = nose_square();
  nan_point[50] = {NAN, 3};
  const auto one_class = segmentation(2, 1, [](int, int, int) { return 1.0f; });
  struct Broken {
    CropLandmarks faces;
    std::vector<Tensor<float>> outputs;
    const char* why;
  };
  Broken broken[] = {
      {{nose_square()}, {}, "no outputs"},
      {{}, {three}, "no face"},
      {{nose_square()}, {tensor_of({1, 2, 16}, std::vector<float>(512, 1))}, "three dimensions"},
      {{nose_square()}, {one_class}, "no class 1"},
      {{nose_square(), nose_square(), nose_square(), nose_square()}, {three}, "planes of 3 faces"},
      {{std::vector<cv::Point2f>(65, {3, 3})}, {three}, "65 points"},
      {{nose_square(), outside}, {three}, "a part of no pixel"},
      {{nan_point}, {three}, "a point not finite"},
  };
  for (Broken& b : broken) {
    QZFaceOcclusionList* got = nullptr;
    EXPECT_EQ(post.run(b.faces, b.outputs, &got), -1) << b.why;
    EXPECT_EQ(got, nullptr) << b.why;
    EXPECT_EQ(post.num, 2) << b.why;
    EXPECT_EQ(post.occlusions[1].nose, 0) << b.why;
  }
}

TEST(OcclusionStagesTest, APartCornerFarOutKeepsItsEdgesDirections) {
  // The nose as a triangle right of x = 0 and below the line y = x / 2, its
  // far corners on that line and on x = 0: the crop's pixels it covers are
  // those of the same triangle with its corners just outside the crop.
  auto nose_share = [](float x, float y) {
    std::vector<cv::Point2f> p(66, {12, 12});
    p[47] = {0, 0};
    p[48] = {x, y};
    for (int k = 49; k <= 56; ++k) p[k] = {0, y};
    FaceOcclusionPostprocessor post;
    QZFaceOcclusionList* list = nullptr;
    const auto upper = segmentation(
        1, 2, [](int, int cls, int row) { return cls == 1 ? (row < 8 ? 1.0f : 0.0f) : 0.5f; });
    EXPECT_EQ(post.run({p}, {upper}, &list), 0);
    return list != nullptr ? list->occlusions[0].nose : -1.0f;
  };
  const float near = nose_share(64, 32);
  EXPECT_GT(near, 0.3f);
  EXPECT_LT(near, 0.7f);
  EXPECT_FLOAT_EQ(nose_share(67108864.0f, 33554432.0f), near);
  EXPECT_FLOAT_EQ(nose_share(std::numeric_limits<float>::infinity(), 32), nose_share(1e9f, 32));
}

TEST(OcclusionStagesTest, PartsFarAlongAWideOutputAreDrawnWhereTheyLie) {
  // Output planes two rows high and a million pixels and more wide, every
  // pixel won by class 1, the crop points past x = 2^20: each part covers
  // its pixels there, all of class 1.
  constexpr int kWidth = (1 << 20) + 256, kX = (1 << 20) + 10;
  std::vector<cv::Point2f> p;
  for (int k = 0; k < 66; ++k) p.emplace_back(static_cast<float>(kX + 3 * k), k % 2);
  std::vector<float> planes(static_cast<size_t>(2) * 2 * kWidth, 0.5f);
  std::fill(planes.begin() + 2 * kWidth, planes.end(), 1.0f);  // class 1
  FaceOcclusionPostprocessor post;
  QZFaceOcclusionList* list = nullptr;
  ASSERT_EQ(post.run({p}, {tensor_of({1, 2, 2, kWidth}, planes)}, &list), 0);
  ASSERT_EQ(list->num, 1);
  const QZFaceOcclusion& o = list->occlusions[0];
  for (const float v :
       {o.first_eye, o.second_eye, o.nose, o.mouth, o.first_cheek, o.second_cheek, o.chin})
    EXPECT_EQ(v, 0.0f);
}

TEST(OcclusionStagesTest, CropsKeepTheirEdgesAndCarryThePoints) {
  // A 40 px face for a 60 px input at 1.5 widths maps crop pixels onto image
  // pixels, the centre (30, 20) onto (70, 80); the step at x = 70 stays sharp.
  testing::RecordingPredictor net(40, 60);
  cv::Mat pixels(140, 140, CV_8UC3, cv::Scalar::all(0));
  pixels.colRange(70, 140).setTo(cv::Scalar::all(255));
  std::vector<float> xy = face_of(70, 20);
  QZFaceLandmark face{0, 144, xy.data(), 1, nullptr, 0};
  QZFaceLandmarkList list{1, &face};
  cv::RotatedRect rect;
  std::vector<cv::Point2f> points;
  for (size_t k = 0; k + 1 < xy.size(); k += 2) points.emplace_back(xy[k], xy[k + 1]);
  ASSERT_EQ(FaceUtil::get_rotate_rect(points, rect), 0);
  ASSERT_EQ(rect.size.width, 40);
  ASSERT_EQ(rect.center, cv::Point2f(70, 80));

  FaceOcclusionPreprocessor pre;
  std::vector<cv::Mat> crops;
  CropLandmarks mapped;
  ASSERT_EQ(pre.run(&net, pixels, list, crops, mapped), 0);
  ASSERT_EQ(crops.size(), 1u);
  ASSERT_EQ(crops[0].size(), cv::Size(60, 40));
  for (const int row : {0, 20, 39}) {
    EXPECT_EQ(crops[0].at<cv::Vec3b>(row, 29), cv::Vec3b(0, 0, 0)) << row;
    EXPECT_EQ(crops[0].at<cv::Vec3b>(row, 30), cv::Vec3b(255, 255, 255)) << row;
  }
  // Points land at p - (70, 80) + (30, 20); fractions are kept.
  ASSERT_EQ(mapped.size(), 1u);
  ASSERT_EQ(mapped[0].size(), 72u);
  for (size_t k = 0; k < 72; ++k) {
    EXPECT_NEAR(mapped[0][k].x, points[k].x - 40, 1e-3f) << k;
    EXPECT_NEAR(mapped[0][k].y, points[k].y - 60, 1e-3f) << k;
  }
  std::vector<float> nudged = xy;
  nudged[2 * 30] += 0.75f;
  QZFaceLandmark nudged_face{0, 144, nudged.data(), 1, nullptr, 0};
  QZFaceLandmarkList nudged_list{1, &nudged_face};
  CropLandmarks nudged_mapped;
  ASSERT_EQ(pre.run(&net, pixels, nudged_list, crops, nudged_mapped), 0);
  EXPECT_NEAR(nudged_mapped[0][30].x - mapped[0][30].x, 0.75f, 1e-3f);

  // Odd sizes: the exact middle (W / 2, H / 2) samples the centre.
  testing::RecordingPredictor odd(9, 15);
  CropLandmarks odd_mapped;
  ASSERT_EQ(pre.run(&odd, pixels, list, crops, odd_mapped), 0);
  const float s = 40 * 1.5f / 15;
  EXPECT_NEAR(odd_mapped[0][0].x, 7.5f + (points[0].x - 70) / s, 1e-3f);
  EXPECT_NEAR(odd_mapped[0][6].y, 4.5f + (points[6].y - 80) / s, 1e-3f);

  QZFaceLandmark short_face{0, 130, xy.data(), 1, nullptr, 0};
  QZFaceLandmarkList short_list{1, &short_face};
  EXPECT_EQ(pre.run(&net, pixels, short_list, crops, mapped), -1) << "65 points";

  // No smoothing before the model: (p - 128) / 256 of the raw crop.
  FaceOcclusionProcessor proc;
  std::vector<Tensor<float>> outputs;
  EXPECT_EQ(proc.run(&net, {crops[0]}, outputs), 0);
  EXPECT_EQ(net.seen.shape.dims, (std::vector<int>{1, 3, 40, 60}));
  for (int ch = 0; ch < 3; ++ch) {
    EXPECT_FLOAT_EQ(net.seen.data[ch * 2400 + 20 * 60 + 29], -0.5f);
    EXPECT_FLOAT_EQ(net.seen.data[ch * 2400 + 20 * 60 + 30], 127 / 256.0f);
  }
  EXPECT_EQ(proc.run(&net, {}, outputs), -1);
}

class OcclusionTest : public StateTest {
 protected:
  int load(const std::vector<float>& planes) {
    testing::ContainerSpec spec;
    spec.model_height = 16;
    spec.model_width = 16;
    const std::string model = testing::write_face_container(
        testing::write_engine_model({{{1, 2, 16, 16}, planes}}), spec);
    return qzface_load_occlusion(instance.get(), static_cast<int64_t>(model.size()),
                                 reinterpret_cast<const unsigned char*>(model.data()), nullptr);
  }
};

TEST_F(OcclusionTest, EntriesScoreDrawnFaces) {
  QZFaceInferenceConf conf{};
  EXPECT_EQ(qzface_occlusion_get_default_conf(nullptr), -1);
  ASSERT_EQ(qzface_occlusion_get_default_conf(&conf), 0);
  EXPECT_EQ(conf.type, 3);
  EXPECT_EQ(qzface_load_occlusion(nullptr, 10, nullptr, nullptr), -3);
  EXPECT_EQ(qzface_unload_occlusion(nullptr), -3);

  const cv::Mat pixels(140, 140, CV_8UC3, cv::Scalar(30, 60, 90));
  auto image = bgr_record(pixels);
  std::vector<float> xy = face_of(70, 25);
  QZFaceLandmark face{0, 144, xy.data(), 1, nullptr, 0};
  QZFaceLandmarkList list{1, &face};
  QZFaceOcclusionList* out = nullptr;
  EXPECT_EQ(qzface_occlusion(instance.get(), image.get(), &list, &out), -11);

  // Class 1 wins everywhere: nothing is covered.
  std::vector<float> bare(512, 0);
  std::fill(bare.begin() + 256, bare.end(), 1.0f);
  ASSERT_EQ(load(bare), 0);
  EXPECT_EQ(load(bare), -12);
  EXPECT_EQ(qzface_occlusion(nullptr, image.get(), &list, &out), -3);
  EXPECT_EQ(qzface_occlusion(instance.get(), nullptr, &list, &out), -9);
  EXPECT_EQ(qzface_occlusion(instance.get(), image.get(), &list, nullptr), -1);
  ASSERT_EQ(qzface_occlusion(instance.get(), image.get(), &list, &out), 0);
  ASSERT_EQ(out->num, 1);
  EXPECT_EQ(out->occlusions[0].first_eye, 0);
  EXPECT_EQ(out->occlusions[0].chin, 0);

  // A face too short for the polygons fails before any read; the record stays.
  QZFaceLandmark short_face{0, 130, xy.data(), 1, nullptr, 0};
  QZFaceLandmarkList short_list{1, &short_face};
  EXPECT_EQ(qzface_occlusion(instance.get(), image.get(), &short_list, &out), -14);
  EXPECT_EQ(out->num, 1);
  EXPECT_EQ(qzface_unload_occlusion(instance.get()), 0);
  EXPECT_EQ(qzface_occlusion(instance.get(), image.get(), &list, &out), -11);

  // Class 0 wins everywhere: every part is covered.
  ASSERT_EQ(load(std::vector<float>(512, 0)), 0);
  ASSERT_EQ(qzface_occlusion(instance.get(), image.get(), &list, &out), 0);
  EXPECT_EQ(out->occlusions[0].nose, 1);
  EXPECT_EQ(out->occlusions[0].second_cheek, 1);
}

}  // namespace
}  // namespace qzface
