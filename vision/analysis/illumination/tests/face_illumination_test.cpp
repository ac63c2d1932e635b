// Illumination on drawn images: uniform levels, a face half off the frame,
// a bright square that fills a known share of the crop's middle.
#include "vision/analysis/illumination/face_illumination.h"

#include <cmath>
#include <limits>
#include <opencv2/imgproc.hpp>

#include "vision/analysis/eye_close/tests/state_test_kit.h"

namespace qzface {
namespace {

using testing::bgr_record;
using testing::StateTest;

// The four corners of a box.
std::vector<float> box_face(float x0, float y0, float x1, float y1) {
  return {x0, y0, x1, y0, x1, y1, x0, y1};
}

class IlluminationTest : public StateTest {
 protected:
  // The values for the faces, or {-code} when the run fails.
  std::vector<int32_t> values(const cv::Mat& pixels, std::vector<std::vector<float>> faces) {
    auto image = bgr_record(pixels);
    std::vector<QZFaceLandmark> records;
    for (auto& f : faces)
      records.push_back({0, static_cast<int32_t>(f.size()), f.data(), 1, nullptr, 0});
    QZFaceLandmarkList list{static_cast<int32_t>(records.size()), records.data()};
    QZFaceIlluminationList* out = nullptr;
    const int code = qzface_illumination(instance.get(), image.get(), &list, &out);
    if (code != 0) return {-code};
    last = out;
    return std::vector<int32_t>(out->illuminations, out->illuminations + out->num);
  }
  QZFaceIlluminationList* last = nullptr;
};

TEST_F(IlluminationTest, StatusTables) {
  const cv::Mat pixels(60, 80, CV_8UC3, cv::Scalar::all(90));
  auto image = bgr_record(pixels);
  std::vector<float> xy = box_face(20, 20, 50, 50);
  QZFaceLandmark face{0, 8, xy.data(), 1, nullptr, 0};
  QZFaceLandmarkList list{1, &face};
  QZFaceIlluminationList* out = nullptr;
  EXPECT_EQ(qzface_load_illumination(nullptr), -3);
  EXPECT_EQ(qzface_unload_illumination(nullptr), -3);
  EXPECT_EQ(qzface_unload_illumination(instance.get()), 0) << "nothing loaded";
  EXPECT_EQ(qzface_illumination(instance.get(), image.get(), &list, &out), -11);
  ASSERT_EQ(qzface_load_illumination(instance.get()), 0);
  EXPECT_EQ(qzface_load_illumination(instance.get()), -12);
  EXPECT_EQ(qzface_illumination(nullptr, image.get(), &list, &out), -3);
  EXPECT_EQ(qzface_illumination(instance.get(), nullptr, &list, &out), -9);
  EXPECT_EQ(qzface_illumination(instance.get(), image.get(), nullptr, &out), -1);
  EXPECT_EQ(qzface_illumination(instance.get(), image.get(), &list, nullptr), -1);
  QZFaceLandmarkList none{0, &face};
  EXPECT_EQ(qzface_illumination(instance.get(), image.get(), &none, &out), -1);
  QZFaceImageInstance* rgb = nullptr;
  ASSERT_EQ(qzface_create_img_instance(60, 80, QZFACE_IMAGE_TYPE_RGB, pixels.data, &rgb), 0);
  EXPECT_EQ(qzface_illumination(instance.get(), rgb, &list, &out), -1) << "type 0";
  qzface_destroy_img_instance(rgb);
  EXPECT_EQ(out, nullptr) << "written only on success";

  ASSERT_EQ(qzface_illumination(instance.get(), image.get(), &list, &out), 0);
  ASSERT_EQ(out->num, 1);
  EXPECT_EQ(out->illuminations[0], 90);

  // Faces with coordinates that are no number or infinite are judged.
  const float nan = std::nanf("");
  const float inf = std::numeric_limits<float>::infinity();
  for (std::vector<float> odd :
       {std::vector<float>{10, nan, 20, 20}, std::vector<float>{nan, nan, nan, nan},
        std::vector<float>{20, 20, 50, 50, -inf, inf}}) {
    QZFaceLandmark record{0, static_cast<int32_t>(odd.size()), odd.data(), 1, nullptr, 0};
    QZFaceLandmarkList one{1, &record};
    QZFaceIlluminationList* got = nullptr;
    ASSERT_EQ(qzface_illumination(instance.get(), image.get(), &one, &got), 0) << odd[0];
    ASSERT_EQ(got->num, 1);
    EXPECT_GE(got->illuminations[0], 0);
    EXPECT_LE(got->illuminations[0], 90);
  }
  ASSERT_EQ(qzface_illumination(instance.get(), image.get(), &list, &out), 0);

  // Faces without a box fail, and the last values stay.
  for (std::vector<float> bad : {std::vector<float>{}, std::vector<float>{5}}) {
    QZFaceLandmark record{0, static_cast<int32_t>(bad.size()), bad.data(), 1, nullptr, 0};
    QZFaceLandmarkList one{1, &record};
    QZFaceIlluminationList* got = nullptr;
    EXPECT_EQ(qzface_illumination(instance.get(), image.get(), &one, &got), -14) << bad.size();
    EXPECT_EQ(got, nullptr);
  }
  EXPECT_EQ(out->illuminations[0], 90);
  EXPECT_EQ(qzface_unload_illumination(instance.get()), 0);
  EXPECT_EQ(qzface_illumination(instance.get(), image.get(), &list, &out), -11);
}

TEST_F(IlluminationTest, LevelsOfDrawnFaces) {
  ASSERT_EQ(qzface_load_illumination(instance.get()), 0);
  const auto inside = box_face(30, 30, 70, 70);
  for (int g : {0, 77, 255}) {
    const cv::Mat level(100, 100, CV_8UC3, cv::Scalar::all(g));
    EXPECT_EQ(values(level, {inside}), std::vector<int32_t>{g}) << g;
  }
  // Gray is BT.601 of blue, green, red: 0.114 * 200 + 0.587 * 100 + 0.299 * 50 = 96.4.
  const cv::Mat colour(100, 100, CV_8UC3, cv::Scalar(200, 100, 50));
  EXPECT_EQ(values(colour, {inside}), std::vector<int32_t>{96});

  // A box centred on the frame's corner: side 72, so the crop's middle
  // 32 x 32 shows image pixels 0..16 only in its last 16 columns and rows.
  const cv::Mat level(100, 100, CV_8UC3, cv::Scalar::all(200));
  EXPECT_EQ(values(level, {box_face(-40, -40, 40, 40)}), std::vector<int32_t>{50});

  // A white square of 18 px in a crop middle that shows 36 px: a quarter.
  cv::Mat square(100, 100, CV_8UC3, cv::Scalar::all(0));
  cv::rectangle(square, cv::Rect(41, 41, 18, 18), cv::Scalar::all(255), cv::FILLED);
  const auto got = values(square, {box_face(10, 10, 90, 90)});
  ASSERT_EQ(got.size(), 1u);
  EXPECT_NEAR(got[0], 64, 4);
}

TEST_F(IlluminationTest, FacesInListOrderAndTheBoxAlone) {
  ASSERT_EQ(qzface_load_illumination(instance.get()), 0);
  cv::Mat halves(100, 200, CV_8UC3, cv::Scalar::all(40));
  halves(cv::Rect(100, 0, 100, 100)).setTo(cv::Scalar::all(220));
  const auto dark = box_face(20, 20, 80, 80), bright = box_face(120, 20, 180, 80);
  EXPECT_EQ(values(halves, {bright, dark}), (std::vector<int32_t>{220, 40}));
  const int32_t* two = last->illuminations;
  EXPECT_EQ(values(halves, {dark, bright}), (std::vector<int32_t>{40, 220}));
  EXPECT_EQ(last->illuminations, two) << "an unchanged count keeps the array";
  EXPECT_EQ(values(halves, {dark, bright, dark}), (std::vector<int32_t>{40, 220, 40}));
  EXPECT_EQ(last->num, 3);

  // On a gradient the value follows the crop; 72 points inside the same
  // box, with its corners among them, give the crop of the corners alone.
  cv::Mat gradient(100, 200, CV_8UC3);
  for (int x = 0; x < 200; ++x) gradient.col(x).setTo(cv::Scalar::all(x));
  std::vector<float> many = box_face(50, 30, 110, 70);
  for (int k = 4; k < 72; ++k) {
    many.push_back(55 + static_cast<float>((k * 7) % 50));
    many.push_back(35 + static_cast<float>((k * 3) % 30));
  }
  const auto corners = values(gradient, {box_face(50, 30, 110, 70)});
  EXPECT_EQ(values(gradient, {many}), corners);
  EXPECT_NE(values(gradient, {box_face(60, 30, 120, 70)}), corners);
}

}  // namespace
}  // namespace qzface
