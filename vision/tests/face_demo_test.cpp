// The effects library's road through the face entries, on drawn faces: an
// instance, a detector and strategy alignment loaded from containers, image
// instances from BGR and from NV21 turned 90 degrees, detection on the first
// frame, then strategy alignment fed the list it returned.
//
// The engine has host kernels only (no convolutions or arithmetic yet), so
// the networks follow the picture by lookup: the input is flattened, arg_max
// finds its brightest value (the drawn face carries a bright blob at its
// centre) and gather picks that position's row of a table: a box for the
// detector, the face's 150 points for the landmark network.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <opencv2/imgproc.hpp>

#include "vision/face_align/tests/face_template.h"
#include "vision/qzface.h"
#include "vision/tests/face_road_models.h"

namespace qzface {
namespace {

using Points = std::vector<cv::Point2f>;

constexpr int kFrameRows = 480;
constexpr int kFrameCols = 640;
constexpr float kFaceSize = 110;  // the template's size parameter

using testing::extent_of;

std::string detector_container() {
  return testing::detector_container(kFrameRows / 2, kFrameCols / 2, kFaceSize);
}

cv::Mat draw_face(cv::Point2f centre, float degrees) {
  return testing::draw_face(cv::Size(kFrameCols, kFrameRows), centre, kFaceSize, degrees);
}

// The camera's NV21 bytes of a picture it delivers turned 90 degrees
// counter-clockwise.
std::vector<unsigned char> camera_nv21(const cv::Mat& frame) {
  cv::Mat turned, i420;
  cv::rotate(frame, turned, cv::ROTATE_90_COUNTERCLOCKWISE);
  cv::cvtColor(turned, i420, cv::COLOR_BGR2YUV_I420);
  const size_t luma = static_cast<size_t>(turned.rows) * turned.cols, quarter = luma / 4;
  std::vector<unsigned char> nv21(i420.data, i420.data + luma);
  for (size_t i = 0; i < quarter; ++i) {
    nv21.push_back(i420.data[luma + quarter + i]);  // V
    nv21.push_back(i420.data[luma + i]);            // U
  }
  return nv21;
}

float largest_error(const QZFaceLandmark& record, const Points& drawn) {
  float worst = 0;
  for (size_t i = 0; i < drawn.size(); ++i)
    worst = std::max(worst, static_cast<float>(cv::norm(
                                cv::Point2f(record.data[2 * i], record.data[2 * i + 1]) - drawn[i])));
  return worst;
}

cv::Point2f part_mean(const QZFaceLandmark& record, const std::vector<int>& part) {
  cv::Point2f mean(0, 0);
  for (int i : part) mean += cv::Point2f(record.data[2 * i], record.data[2 * i + 1]);
  return mean * (1.0f / static_cast<float>(part.size()));
}

struct InstanceDeleter {
  void operator()(FaceInstanceHandle* h) const { face_destroy_instance(h); }
};
struct ImageDeleter {
  void operator()(QZFaceImageInstance* image) const { face_destroy_img_instance(image); }
};
using Image = std::unique_ptr<QZFaceImageInstance, ImageDeleter>;

class FaceRoadTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ::setenv("QZFACE_MODEL_KEY",
             "0f1e2d3c4b5a69788796a5b4c3d2e1f00f1e2d3c4b5a69788796a5b4c3d2e1f0", 1);
    detector = new std::string(detector_container());
    landmarks = new std::string(testing::landmark_container());
  }
  static void TearDownTestSuite() {
    delete detector;
    delete landmarks;
  }
  void SetUp() override {
    QZFaceHandle raw = nullptr;
    ASSERT_EQ(face_create_instance(&raw), 0);
    instance.reset(raw);
    QZFaceDetectConf conf{};
    ASSERT_EQ(face_detect_get_default_conf(QZFACE_DETECT_TYPE_RGB, &conf), 0);
    ASSERT_EQ(face_load_detect(instance.get(), QZFACE_DETECT_TYPE_RGB,
                               static_cast<int64_t>(detector->size()),
                               reinterpret_cast<const unsigned char*>(detector->data()), &conf),
              0);
    ::testing::internal::CaptureStderr();  // no angle model: one line says so
    ASSERT_EQ(face_load_strategy_align(instance.get(), 0, nullptr, 0, nullptr, 0, nullptr,
                                       static_cast<int64_t>(landmarks->size()), landmarks->data(),
                                       0, nullptr, nullptr),
              0);
    ::testing::internal::GetCapturedStderr();
  }
  static Image bgr(const cv::Mat& frame) {
    QZFaceImageInstance* raw = nullptr;
    EXPECT_EQ(face_create_img_instance(frame.rows, frame.cols, QZFACE_IMAGE_TYPE_BGR, frame.data,
                                       &raw),
              0);
    return Image(raw);
  }
  static Image from_camera(const cv::Mat& frame) {
    const auto nv21 = camera_nv21(frame);
    QZFaceImageInstance* raw = nullptr;
    EXPECT_EQ(qzface_create_img_instance_with_convert(frame.cols, frame.rows,
                                                      QZFACE_IMAGE_TYPE_NV21, nv21.data(), 90, 0,
                                                      QZFACE_IMAGE_TYPE_BGR, &raw),
              0);
    return Image(raw);
  }
  static std::string* detector;
  static std::string* landmarks;
  std::unique_ptr<FaceInstanceHandle, InstanceDeleter> instance;
};

std::string* FaceRoadTest::detector = nullptr;
std::string* FaceRoadTest::landmarks = nullptr;

TEST_F(FaceRoadTest, MovingFaceIsFollowedFromItsFirstDetection) {
  const float extent = extent_of(kFaceSize);
  std::vector<float> previous_data, previous_stable;
  QZFaceLandmark previous{};
  for (int frame = 0; frame < 8; ++frame) {
    const cv::Point2f centre(220.3f + 9 * frame, 200.6f + 4 * frame);
    const cv::Mat picture = draw_face(centre, 0);
    // Even frames come as BGR, odd ones from the camera's NV21 turned 90.
    const Image image = frame % 2 == 0 ? bgr(picture) : from_camera(picture);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->height, kFrameRows);
    ASSERT_EQ(image->width, kFrameCols);
    QZFaceBBoxList* boxes = nullptr;
    if (frame == 0) {
      ASSERT_EQ(face_detect(instance.get(), image.get(), QZFACE_DETECT_TYPE_RGB, &boxes), 0);
      ASSERT_EQ(boxes->num, 1);
      EXPECT_NEAR(boxes->bboxes[0].center_x, centre.x, 2.0);
      EXPECT_NEAR(boxes->bboxes[0].center_y, centre.y, 2.0);
      EXPECT_NEAR(boxes->bboxes[0].width, extent, 2.0);
    }
    QZFaceLandmarkList back{1, &previous};
    QZFaceLandmarkList* out = nullptr;
    ASSERT_EQ(face_strategy_align(instance.get(), image.get(), boxes, frame == 0 ? nullptr : &back,
                                  &out),
              0);
    ASSERT_EQ(out->num, 1) << "frame " << frame;
    const QZFaceLandmark& face = out->landmarks[0];
    EXPECT_EQ(face.index, 0);
    ASSERT_EQ(face.size, 300);
    EXPECT_FLOAT_EQ(face.score, 0.9f);
    // The lookup places points to a crop pixel, about 3.6 frame pixels.
    EXPECT_LT(largest_error(face, face_template(centre, kFaceSize, 0)), 5.0f) << "frame " << frame;
    if (frame == 0) {
      EXPECT_EQ(face.data2, nullptr);
      EXPECT_EQ(face.size2, 0);
    } else {
      ASSERT_NE(face.data2, nullptr) << "frame " << frame;
      EXPECT_EQ(face.size2, 300);
    }
    // The caller keeps a copy and hands it back.
    previous_data.assign(face.data, face.data + face.size);
    previous_stable.assign(face.data2, face.data2 + face.size2);
    previous = face;
    previous.data = previous_data.data();
    previous.data2 = previous_stable.empty() ? nullptr : previous_stable.data();
  }
}

TEST_F(FaceRoadTest, TurnedBoxGivesTurnedLandmarks) {
  const cv::Point2f centre(320.4f, 240.2f);
  const cv::Mat picture = draw_face(centre, 20);
  const Image image = bgr(picture);
  const float extent = extent_of(kFaceSize);
  QZFaceBBox box{0, centre.x, centre.y, extent, extent, 20, 0.95f};
  QZFaceBBoxList boxes{1, &box};
  QZFaceLandmarkList* out = nullptr;
  ASSERT_EQ(face_strategy_align(instance.get(), image.get(), &boxes, nullptr, &out), 0);
  ASSERT_EQ(out->num, 1);
  const cv::Point2f eyes =
      part_mean(out->landmarks[0], componets_idx_150[4]) - part_mean(out->landmarks[0], componets_idx_150[3]);
  EXPECT_NEAR(std::atan2(eyes.y, eyes.x) * 180 / CV_PI, 20.0, 1.5);
  EXPECT_LT(largest_error(out->landmarks[0], face_template(centre, kFaceSize, 20)), 5.0f);
}

}  // namespace
}  // namespace qzface
