// Action liveness through its C entries, on one instance with eye state,
// mouth state and head pose beside it. Eye and mouth scores come from
// constant networks swapped between frames; head angles from faces projected
// under known rotations.
#include "vision/analysis/action_live/face_action_live.h"

#include <gtest/gtest.h>

#include <cmath>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "vision/analysis/eye_close/qzface_eye_close.h"
#include "vision/analysis/eye_close/tests/state_test_kit.h"
#include "vision/analysis/head_pose/qzface_head_pose.h"
#include "vision/analysis/head_pose/tests/projected_face.h"
#include "vision/analysis/mouth_close/qzface_mouth_close.h"

namespace qzface {
namespace {

enum Kind { kBlink = 0, kOpenMouth = 1, kNod = 2, kShake = 3, kLookUp = 4, kLeft = 5, kRight = 6 };

class ActionLiveTest : public testing::StateTest {
 protected:
  void SetUp() override {
    StateTest::SetUp();
    pixels = cv::Mat(400, 600, CV_8UC3, cv::Scalar(90, 100, 110));
    image = testing::bgr_record(pixels);
    // Eyes around 13 and 34, a mouth outline 58..71 around (300, 260).
    plain = projected_face(0, 0, 0);
    plain[26] = 270, plain[27] = 180, plain[68] = 330, plain[69] = 180;
    for (int k = 58; k < 72; ++k) {
      const double a = 2 * 3.14159265358979 * (k - 58) / 14;
      plain[2 * k] = static_cast<float>(300 - 30 * std::cos(a));
      plain[2 * k + 1] = static_cast<float>(260 + 10 * std::sin(a));
    }
  }

  void set_eyes(bool closed) {
    const float e = closed ? 0.6f : 0.1f;
    const std::string model = testing::constant_network({2, 2}, {0, e, 0, e});
    ASSERT_EQ(qzface_unload_eye_close(instance.get()), 0);
    ASSERT_EQ(qzface_load_eye_close(instance.get(), static_cast<int64_t>(model.size()),
                                    reinterpret_cast<const unsigned char*>(model.data()), nullptr),
              0);
  }

  void set_mouth(bool closed) {
    const std::string model = testing::constant_network({1, 2}, {closed ? 0.9f : 0.1f, 0});
    ASSERT_EQ(qzface_unload_mouth_close(instance.get()), 0);
    ASSERT_EQ(
        qzface_load_mouth_close(instance.get(), static_cast<int64_t>(model.size()),
                                reinterpret_cast<const unsigned char*>(model.data()), nullptr),
        0);
  }

  void load_all() {
    set_eyes(false);
    set_mouth(false);
    ASSERT_EQ(qzface_load_head_pose(instance.get()), 0);
    ASSERT_EQ(qzface_load_action_live(instance.get(), nullptr), 0);
  }

  // The flag after one frame of `kind`; -1 when the call did not write it.
  int frame(int kind, std::vector<float>& xy, int expected_code = 0) {
    QZFaceLandmark face{0, 144, xy.data(), 1, nullptr, 0};
    int32_t done = -1;
    EXPECT_EQ(qzface_action_live(instance.get(), image.get(), &face, kind, &done), expected_code);
    return done;
  }

  int eye_frame(bool closed) {
    set_eyes(closed);
    return frame(kBlink, plain);
  }

  int mouth_frame(bool closed) {
    set_mouth(closed);
    return frame(kOpenMouth, plain);
  }

  int head_frame(int kind, float yaw, float pitch) {
    std::vector<float> xy = projected_face(yaw, 0, pitch);
    return frame(kind, xy);
  }

  cv::Mat pixels;
  testing::ImagePtr image;
  std::vector<float> plain;
};

TEST_F(ActionLiveTest, StatusTables) {
  QZFaceActionLiveConf conf{};
  EXPECT_EQ(qzface_action_live_get_default_conf(nullptr), -1);
  ASSERT_EQ(qzface_action_live_get_default_conf(&conf), 0);
  EXPECT_EQ(conf.eye_close_threshold, 0.5f);
  EXPECT_EQ(conf.mouth_close_threshold, 0.5f);
  EXPECT_EQ(conf.pitch_up_threshold, 8.0f);
  EXPECT_EQ(conf.pitch_down_threshold, -8.0f);
  EXPECT_EQ(conf.yaw_left_threshold, 8.0f);
  EXPECT_EQ(conf.yaw_right_threshold, -8.0f);

  EXPECT_EQ(qzface_load_action_live(nullptr, nullptr), -3);
  // The base abilities are asked for in order: eye, mouth, head pose.
  EXPECT_EQ(qzface_load_action_live(instance.get(), nullptr), -11);
  set_eyes(false);
  EXPECT_EQ(qzface_load_action_live(instance.get(), nullptr), -11);
  ASSERT_EQ(qzface_load_head_pose(instance.get()), 0);
  EXPECT_EQ(qzface_load_action_live(instance.get(), nullptr), -11);  // mouth still missing
  set_mouth(false);

  QZFaceLandmark face{0, 144, plain.data(), 1, nullptr, 0};
  int32_t done = 7;
  EXPECT_EQ(qzface_action_live(instance.get(), image.get(), &face, kBlink, &done), -11);
  EXPECT_EQ(qzface_action_live_clear_history(nullptr), -3);
  EXPECT_EQ(qzface_action_live_clear_history(instance.get()), -11);
  ASSERT_EQ(qzface_load_action_live(instance.get(), &conf), 0);
  EXPECT_EQ(qzface_load_action_live(instance.get(), &conf), -12);

  QZFaceImageInstance* rgba = nullptr;
  const cv::Mat four(8, 8, CV_8UC4, cv::Scalar::all(0));
  ASSERT_EQ(qzface_create_img_instance(8, 8, QZFACE_IMAGE_TYPE_RGBA, four.data, &rgba), 0);
  testing::ImagePtr rgba_record(rgba);
  EXPECT_EQ(qzface_action_live(nullptr, image.get(), &face, kBlink, &done), -3);
  EXPECT_EQ(qzface_action_live(instance.get(), nullptr, &face, kBlink, &done), -9);
  EXPECT_EQ(qzface_action_live(instance.get(), rgba, &face, kBlink, &done), -1);
  EXPECT_EQ(qzface_action_live(instance.get(), image.get(), nullptr, kBlink, &done), -1);
  EXPECT_EQ(qzface_action_live(instance.get(), image.get(), &face, kBlink, nullptr), -1);
  EXPECT_EQ(done, 7);
  EXPECT_EQ(qzface_action_live(instance.get(), image.get(), &face, kBlink, &done), 0);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(qzface_action_live_clear_history(instance.get()), 0);

  EXPECT_EQ(qzface_unload_action_live(nullptr), -3);
  EXPECT_EQ(qzface_unload_action_live(instance.get()), 0);
  EXPECT_EQ(qzface_action_live(instance.get(), image.get(), &face, kBlink, &done), -11);
}

TEST_F(ActionLiveTest, BlinkCountsClosedAndOpenFramesInTheWindow) {
  load_all();
  EXPECT_EQ(eye_frame(true), 0);
  EXPECT_EQ(eye_frame(true), 0);
  EXPECT_EQ(eye_frame(false), 0);
  // A failed eye state changes nothing and does not write the flag.
  ASSERT_EQ(qzface_unload_eye_close(instance.get()), 0);
  EXPECT_EQ(frame(kBlink, plain, -14), -1);
  EXPECT_EQ(eye_frame(false), 1);
  ASSERT_EQ(qzface_action_live_clear_history(instance.get()), 0);
  EXPECT_EQ(eye_frame(false), 0);

  // Only counts matter, not the order.
  ASSERT_EQ(qzface_action_live_clear_history(instance.get()), 0);
  EXPECT_EQ(eye_frame(false), 0);
  EXPECT_EQ(eye_frame(true), 0);
  EXPECT_EQ(eye_frame(false), 0);
  EXPECT_EQ(eye_frame(true), 1);

  // The fifteenth frame pushes the first closed frame out of the window.
  ASSERT_EQ(qzface_action_live_clear_history(instance.get()), 0);
  EXPECT_EQ(eye_frame(true), 0);
  set_eyes(false);
  for (int k = 0; k < 13; ++k) EXPECT_EQ(frame(kBlink, plain), 0) << k;
  EXPECT_EQ(eye_frame(true), 0);
  EXPECT_EQ(eye_frame(true), 1);
}

TEST_F(ActionLiveTest, OpenMouthNeedsThreeOpenFrames) {
  load_all();
  for (bool closed : {true, true, true, false, false}) EXPECT_EQ(mouth_frame(closed), 0);
  EXPECT_EQ(mouth_frame(false), 1);
}

TEST_F(ActionLiveTest, UnknownKindEmptiesTheHistoriesAndAnswersFailure) {
  load_all();
  EXPECT_EQ(eye_frame(true), 0);
  EXPECT_EQ(eye_frame(true), 0);
  EXPECT_EQ(eye_frame(false), 0);
  EXPECT_EQ(frame(7, plain, -14), -1);
  // The previous kind is still blink, so no second clear: the window is empty.
  EXPECT_EQ(eye_frame(false), 0);
  EXPECT_EQ(eye_frame(true), 0);
  EXPECT_EQ(eye_frame(true), 0);
  EXPECT_EQ(eye_frame(false), 1);
}

TEST_F(ActionLiveTest, HeadActionsFollowTheirAngles) {
  load_all();
  // Turn left: left in all of 14 frames is not yet done; one other frame is.
  for (int k = 0; k < 14; ++k) EXPECT_EQ(head_frame(kLeft, 20, 0), 0) << k;
  EXPECT_EQ(head_frame(kLeft, 0, 0), 1);
  // Turn right the same way, on the other side.
  EXPECT_EQ(head_frame(kRight, -20, 0), 0);
  EXPECT_EQ(head_frame(kRight, 0, 0), 1);

  // A nod's up frame does not survive a shake in between.
  EXPECT_EQ(head_frame(kNod, 0, 20), 0);
  EXPECT_EQ(head_frame(kShake, 20, 0), 0);
  EXPECT_EQ(head_frame(kShake, -20, 0), 1);
  EXPECT_EQ(head_frame(kNod, 0, -20), 0);
  EXPECT_EQ(head_frame(kNod, 0, 20), 1);

  // Look up needs an up and a middle frame; down frames do not help.
  EXPECT_EQ(head_frame(kLookUp, 0, 20), 0);
  EXPECT_EQ(head_frame(kLookUp, 0, -20), 0);
  EXPECT_EQ(head_frame(kLookUp, 0, 0), 1);

  // Without head pose the judgement fails and the flag stays as it was.
  ASSERT_EQ(qzface_unload_head_pose(instance.get()), 0);
  std::vector<float> xy = projected_face(0, 0, 20);
  EXPECT_EQ(frame(kNod, xy, -14), -1);
}

TEST(ActionLiveThresholdTest, FramesAreClassifiedAtTheirBounds) {
  QZFaceActionLiveConf conf{};
  ASSERT_EQ(qzface_action_live_get_default_conf(&conf), 0);
  struct Angle {
    float value;
    int32_t pitch, yaw;  // pitch: 0 down, 1 middle, 2 up; yaw: 0 left, 1 middle, 2 right
  };
  const Angle angles[] = {{8.0f, 2, 0},   {7.999f, 1, 1}, {-8.0f, 0, 2}, {-7.999f, 1, 1},
                          {30.0f, 2, 0},  {0.0f, 1, 1},   {-30.0f, 0, 2}};
  for (const Angle& a : angles) {
    EXPECT_EQ(pitch_state(a.value, conf), a.pitch) << a.value;
    EXPECT_EQ(yaw_state(a.value, conf), a.yaw) << a.value;
  }
  // Eyes: the sum less the threshold must pass the threshold.
  EXPECT_FALSE(eyes_closed(0.5f, 0.5f, 0.5f));
  EXPECT_TRUE(eyes_closed(0.5f, 0.501f, 0.5f));
  EXPECT_FALSE(eyes_closed(0.9f, 0.0f, 0.5f));
  EXPECT_FALSE(mouth_closed(0.5f, 0.5f));
  EXPECT_TRUE(mouth_closed(0.501f, 0.5f));
}

}  // namespace
}  // namespace qzface
