// Strategy alignment and the effects library's entries, through the C
// interface, with constant-output engine networks in containers: status
// codes, the records handed back and forth, and the face limit.
#include "vision/face_strategy_align.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "vision/face_align/tests/face_template.h"
#include "vision/face_instance.h"
#include "vision/tests/face_container_writer.h"
#include "vision/tests/face_test_models.h"
#include "vision/tests/failing_allocation.h"

namespace qzface {
namespace {

struct InstanceDeleter {
  void operator()(FaceInstanceHandle* h) const { qzface_destroy_instance(h); }
};

constexpr int kInput = 40;
constexpr int kRows = 4;

// Every row: the template face in the 40 x 40 crop, 150 scores, then the
// confidence as a two-value output.
std::string landmark_model(float confidence) {
  std::vector<float> points, scores, confidences;
  for (int r = 0; r < kRows; ++r) {
    for (const auto& p : face_template({19.5f, 19.5f}, 26, 0)) {
      points.push_back(p.x);
      points.push_back(p.y);
    }
    scores.insert(scores.end(), 150, 0.9f);
    confidences.insert(confidences.end(), {0, confidence});
  }
  testing::ContainerSpec spec;
  spec.model_height = kInput;
  spec.model_width = kInput;
  spec.output_tensor_num = 3;
  return testing::write_face_container(
      testing::write_engine_model(
          {{{kRows, 300}, points}, {{kRows, 150}, scores}, {{kRows, 2}, confidences}}),
      spec);
}

class StrategyAlignTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("QZFACE_MODEL_KEY", "a0a1a2a3a4a5a6a7a8a9aaabacadaeafb0b1b2b3b4b5b6b7b8b9babbbcbdbebf",
             1);
    QZFaceHandle raw = nullptr;
    ASSERT_EQ(face_create_instance(&raw), 0);
    instance.reset(raw);
    pixels = cv::Mat(480, 640, CV_8UC3, cv::Scalar(90, 100, 110));
    ASSERT_EQ(face_create_img_instance(480, 640, QZFACE_IMAGE_TYPE_BGR, pixels.data, &image), 0);
  }
  void TearDown() override { face_destroy_img_instance(image); }
  int load(const std::string& landmark, const QZFaceStrategyAlignConf* conf = nullptr) {
    ::testing::internal::CaptureStderr();  // no angle model: the tracker says so
    const int status = face_load_strategy_align(instance.get(), 0, nullptr, 0, nullptr, 0, nullptr,
                                                static_cast<int64_t>(landmark.size()),
                                                landmark.data(), 0, nullptr, conf);
    angle_message = ::testing::internal::GetCapturedStderr();
    return status;
  }
  QZFaceLandmarkList* align(std::vector<QZFaceBBox> boxes, const QZFaceLandmarkList* previous) {
    QZFaceBBoxList list{static_cast<int32_t>(boxes.size()), boxes.empty() ? nullptr : boxes.data()};
    QZFaceLandmarkList* out = nullptr;
    EXPECT_EQ(face_strategy_align(instance.get(), image, &list, previous, &out), 0);
    return out;
  }
  static QZFaceBBox box(float x, float y, float side, float angle = 0) {
    return QZFaceBBox{0, x, y, side, side, angle, 0.99f};
  }
  std::unique_ptr<FaceInstanceHandle, InstanceDeleter> instance;
  cv::Mat pixels;
  QZFaceImageInstance* image = nullptr;
  std::string angle_message;
};

TEST_F(StrategyAlignTest, EntriesCheckInOrder) {
  QZFaceStrategyAlignConf conf{};
  EXPECT_EQ(qzface_strategy_align_get_default_conf(nullptr), -1);
  ASSERT_EQ(qzface_strategy_align_get_default_conf(&conf), 0);
  EXPECT_EQ(conf.reserved_flag_1 + conf.reserved_flag_2 + conf.reserved_flag_3, 3);
  EXPECT_FLOAT_EQ(conf.eye_close_ratio, -1.0f);
  EXPECT_FLOAT_EQ(conf.smooth_decay, 0.01f);
  EXPECT_FLOAT_EQ(conf.smooth_cutoff, 1.0f);
  EXPECT_FLOAT_EQ(conf.mouth_close_ratio, 0.1f);

  QZFaceLandmarkList* out = nullptr;
  EXPECT_EQ(face_strategy_align(nullptr, image, nullptr, nullptr, &out), -3);
  EXPECT_EQ(face_strategy_align(instance.get(), nullptr, nullptr, nullptr, &out), -9);
  EXPECT_EQ(face_strategy_align(instance.get(), image, nullptr, nullptr, nullptr), -1);
  EXPECT_EQ(face_strategy_align(instance.get(), image, nullptr, nullptr, &out), -11);
  EXPECT_EQ(face_unload_strategy_align(instance.get()), 0) << "never loaded";
  EXPECT_EQ(face_unload_strategy_align(nullptr), -3);
  EXPECT_EQ(face_load_strategy_align(nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0,
                                     nullptr, nullptr),
            -3);

  // A landmark model that does not load is not noticed at load; its faces
  // never reach the confidence, so the list stays empty.
  ASSERT_EQ(load("not a container"), 0);
  EXPECT_EQ(load(landmark_model(0.9f)), -12);
  QZFaceBBox one{0, 200, 220, 100, 100, 0, 0.99f};
  QZFaceBBoxList boxes{1, &one};
  ASSERT_EQ(face_strategy_align(instance.get(), image, &boxes, nullptr, &out), 0);
  EXPECT_EQ(out->num, 0);
  EXPECT_EQ(face_unload_strategy_align(instance.get()), 0);
  ASSERT_EQ(load(landmark_model(0.9f)), 0);
  EXPECT_EQ(angle_message.rfind(" is not a file\n", 0), 0u) << angle_message;
  EXPECT_EQ(load(landmark_model(0.9f)), -12);

  QZFaceImageInstance* rgb = nullptr;
  ASSERT_EQ(face_create_img_instance(480, 640, QZFACE_IMAGE_TYPE_RGB, pixels.data, &rgb), 0);
  EXPECT_EQ(face_strategy_align(instance.get(), rgb, nullptr, nullptr, &out), -1);
  face_destroy_img_instance(rgb);

  // No boxes and no previous list: an empty list.
  ASSERT_EQ(face_strategy_align(instance.get(), image, nullptr, nullptr, &out), 0);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->num, 0);

  // A record without the pixels it counts, or with a negative side, cannot be
  // wrapped; in an empty frame the cascade finds no face.
  QZFaceImageInstance hollow = *image, negative = *image, empty = *image;
  hollow.data = nullptr;
  negative.width = -640;
  empty.height = 0;
  QZFaceBBoxList boxes_again{1, &one};
  EXPECT_EQ(face_strategy_align(instance.get(), &hollow, &boxes_again, nullptr, &out), -9);
  EXPECT_EQ(face_strategy_align(instance.get(), &negative, &boxes_again, nullptr, &out), -9);
  out = nullptr;
  ASSERT_EQ(face_strategy_align(instance.get(), &empty, &boxes_again, nullptr, &out), 0);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->num, 0);
}

TEST_F(StrategyAlignTest, ListsGoRoundTheCaller) {
  ASSERT_EQ(load(landmark_model(0.9f)), 0);
  // First frame: one box, no previous list.
  QZFaceLandmarkList* first = align({box(200, 220, 100)}, nullptr);
  ASSERT_EQ(first->num, 1);
  const QZFaceLandmark& face = first->landmarks[0];
  EXPECT_EQ(face.index, 0);
  ASSERT_EQ(face.size, 300);
  EXPECT_EQ(face.data2, nullptr);
  EXPECT_EQ(face.size2, 0);
  EXPECT_FLOAT_EQ(face.score, 0.9f);
  // The template's centre lands on the box's.
  const float scale = 100 * 1.3f / kInput;
  cv::Point2f mean(0, 0), crop_mean(0, 0);
  const auto crop_face = face_template({0, 0}, 26, 0);
  for (int i = 0; i < 150; ++i) {
    mean += cv::Point2f(face.data[2 * i], face.data[2 * i + 1]) * (1.0f / 150);
    crop_mean += crop_face[i] * (1.0f / 150);
  }
  EXPECT_NEAR(mean.x, 200 + crop_mean.x * scale, 0.05);
  EXPECT_NEAR(mean.y, 220 + crop_mean.y * scale, 0.05);

  // Handed back with a box on the same face and one elsewhere: the known
  // face is followed and gets its stable set, the free box a new face.
  std::vector<float> kept(face.data, face.data + face.size);
  QZFaceLandmark back = face;
  back.data = kept.data();
  QZFaceLandmarkList previous{1, &back};
  QZFaceLandmarkList* second = align({box(200, 220, 100), box(480, 240, 100)}, &previous);
  ASSERT_EQ(second->num, 2);
  EXPECT_EQ(second->landmarks[0].index, 0);
  EXPECT_EQ(second->landmarks[1].index, 1);
  // The new face comes first; the followed one has its stable landmarks.
  EXPECT_EQ(second->landmarks[0].size2, 0);
  ASSERT_EQ(second->landmarks[1].size2, 300);
  ASSERT_NE(second->landmarks[1].data2, nullptr);
  EXPECT_GT(second->landmarks[0].data[0], 400);

  // A record is handed on whatever its point counts: a stable set of 75
  // points below 150 is followed like any other. Only a record whose size has
  // no array behind it is not read.
  QZFaceLandmark odd[2] = {back, back};
  odd[0].size2 = 150;
  odd[0].data2 = kept.data();
  odd[1].data = nullptr;
  QZFaceLandmarkList others{2, odd};
  QZFaceLandmarkList* followed = align({}, &others);
  ASSERT_EQ(followed->num, 1);
  ASSERT_EQ(followed->landmarks[0].size, 300);
  // Still on the face's crop: centre 200, 1.3 x 100 wide.
  EXPECT_GT(followed->landmarks[0].data[0], 200 - 65);
  EXPECT_LT(followed->landmarks[0].data[0], 200 + 65);
}

TEST_F(StrategyAlignTest, AtMostFourFaces) {
  ASSERT_EQ(load(landmark_model(0.9f)), 0);
  std::vector<QZFaceBBox> boxes;
  for (int i = 0; i < 5; ++i) boxes.push_back(box(70.0f + 120 * i, 240, 60 + i));
  QZFaceLandmarkList* out = align(boxes, nullptr);
  ASSERT_EQ(out->num, 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(out->landmarks[i].index, i);
  // The narrowest box (the first) is the one left out.
  for (int i = 0; i < 4; ++i) EXPECT_GT(out->landmarks[i].data[0], 140) << i;
}

TEST_F(StrategyAlignTest, FacesBelowTheConfidenceAreNotReported) {
  ASSERT_EQ(load(landmark_model(0.19f)), 0);
  EXPECT_EQ(align({box(200, 220, 100)}, nullptr)->num, 0);
}

// A list that cannot be allocated is a failure, not an empty frame; the
// next frame builds the whole list again.
TEST_F(StrategyAlignTest, AListThatCannotBeAllocatedIsAnError) {
  ASSERT_EQ(load(landmark_model(0.9f)), 0);
  QZFaceLandmarkList* first = align({box(200, 220, 100)}, nullptr);
  ASSERT_EQ(first->num, 1);
  std::vector<float> kept(first->landmarks[0].data, first->landmarks[0].data + 300);
  QZFaceLandmark back = first->landmarks[0];
  back.data = kept.data();
  QZFaceLandmarkList previous{1, &back};
  // The followed face has both point sets: the record array, its points and
  // its stable points (150 points each) are the three allocations.
  const struct {
    size_t bytes;
    int nth;
  } cases[] = {{sizeof(QZFaceLandmark), 1}, {300 * sizeof(float), 1}, {300 * sizeof(float), 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes + c.nth);
    QZFaceBBoxList boxes{0, nullptr};
    QZFaceLandmarkList* out = nullptr;
    testing::fail_nothrow_array_allocation(c.bytes, c.nth);
    EXPECT_EQ(face_strategy_align(instance.get(), image, &boxes, &previous, &out), -2);
    testing::fail_nothrow_array_allocation(0, 0);
    EXPECT_EQ(out, nullptr);
    ASSERT_EQ(face_strategy_align(instance.get(), image, &boxes, &previous, &out), 0);
    ASSERT_EQ(out->num, 1);
    EXPECT_EQ(out->landmarks[0].size, 300);
    EXPECT_EQ(out->landmarks[0].size2, 300);
    ASSERT_NE(out->landmarks[0].data2, nullptr);
  }
}

// The crop warp samples frames below 32767 pixels a side only. A wider frame
// fails the run and leaves the previous list, which the caller may be
// handing back, as it was.
TEST_F(StrategyAlignTest, AFrameTheWarpRefusesFailsTheRun) {
  ASSERT_EQ(load(landmark_model(0.9f)), 0);
  QZFaceLandmarkList* first = align({box(200, 220, 100)}, nullptr);
  ASSERT_EQ(first->num, 1);
  const std::vector<float> points(first->landmarks[0].data, first->landmarks[0].data + 300);

  cv::Mat wide(4, 40000, CV_8UC3, cv::Scalar(90, 100, 110));
  QZFaceImageInstance* wide_image = nullptr;
  ASSERT_EQ(face_create_img_instance(4, 40000, QZFACE_IMAGE_TYPE_BGR, wide.data, &wide_image), 0);
  const struct {
    const char* name;
    bool with_box, with_face;
  } cases[] = {{"a new face", true, false}, {"a followed face", false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QZFaceBBox one = box(200, 2, 100);
    QZFaceBBoxList boxes{c.with_box ? 1 : 0, &one};
    QZFaceLandmarkList* out = first;
    EXPECT_EQ(face_strategy_align(instance.get(), wide_image, &boxes, c.with_face ? first : nullptr,
                                  &out),
              -14);
    EXPECT_EQ(out, first);
    ASSERT_EQ(first->num, 1);
    EXPECT_EQ(std::vector<float>(first->landmarks[0].data, first->landmarks[0].data + 300), points);
  }
  face_destroy_img_instance(wide_image);
  // The next frame of a size the warp takes runs as before.
  EXPECT_EQ(align({box(200, 220, 100)}, nullptr)->num, 1);
}

TEST_F(StrategyAlignTest, WrappersReturnWhatTheirEntriesReturn) {
  EXPECT_EQ(face_create_instance(nullptr), qzface_create_instance(nullptr));
  EXPECT_EQ(face_destroy_instance(nullptr), -1);
  EXPECT_EQ(face_destroy_img_instance(nullptr), -1);
  QZFaceImageInstance* out = nullptr;
  EXPECT_EQ(face_create_img_instance(0, 10, QZFACE_IMAGE_TYPE_BGR, pixels.data, &out), -9);
  QZFaceDetectConf conf{};
  EXPECT_EQ(face_detect_get_default_conf(QZFACE_DETECT_TYPE_RGB, nullptr), -1);
  EXPECT_EQ(face_detect_get_default_conf(static_cast<QZFaceDetectType>(2), &conf), -5);
  EXPECT_EQ(face_detect_get_default_conf(QZFACE_DETECT_TYPE_RGB, &conf), 0);
  EXPECT_EQ(face_load_detect(instance.get(), QZFACE_DETECT_TYPE_RGB, 0, nullptr, nullptr), -4);
  QZFaceBBoxList* boxes = nullptr;
  EXPECT_EQ(face_detect(instance.get(), image, QZFACE_DETECT_TYPE_RGB, &boxes), -11);
  EXPECT_EQ(face_unload_detect(instance.get(), QZFACE_DETECT_TYPE_RGB), 0);

  // The switches are the process's: the one set here goes back afterwards.
  const int before = qzface_get_log_status(static_cast<QZFaceLogType>(1));
  qzface_manage_log(static_cast<QZFaceLogType>(1), 7);
  EXPECT_EQ(face_manage_log(static_cast<QZFaceLogType>(1), 3), 0);
  EXPECT_EQ(qzface_get_log_status(static_cast<QZFaceLogType>(1)), 7);
  qzface_manage_log(static_cast<QZFaceLogType>(1), before);
}

}  // namespace
}  // namespace qzface
