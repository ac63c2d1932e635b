// The algorithm side on the real face library loaded by name: model lists
// of enciphered synthetic networks, then working frames through process().
//
// The networks follow the picture by lookup, as in the face SDK's own road
// test: the drawn face carries a bright blob at its centre, and the
// detector and landmark networks answer the table row of the brightest
// input position. The segmentation network hands its input back, so its
// green plane is the mask: a person drawn in key green gives a known mask.
#include <gtest/gtest.h>

#include <cmath>
#include <opencv2/imgproc.hpp>

#include "areffect/qzar_effect/algo/face/qzar_face.h"
#include "areffect/qzar_effect/algo/img_seg/qzar_img_seg.h"
#include "areffect/qzar_effect/effect_algo_process.h"
#include "areffect/qzar_effect/effect_time_collection.h"
#include "areffect/qzar_effect/ocu_func.h"
#include "areffect/qzar_effect/tests/effect_test_kit.h"
#include "vision/tests/face_drawing.h"

namespace qzar {
namespace {

using qzface::testing::draw_face;
using qzface::testing::extent_of;
using qzface::testing::Points;
using testing::TempFolder;

// A working frame of its own bytes, in code 3 (BGRA) or 0 (NV12).
struct WorkingFrame {
  std::vector<uint8_t> bytes;
  qzar_image_t image{};

  WorkingFrame(const cv::Mat& bgr, int32_t code) {
    if (code == QZAR_IMAGE_FORMAT_BGRA) {
      cv::Mat bgra;
      cv::cvtColor(bgr, bgra, cv::COLOR_BGR2BGRA);
      bytes.assign(bgra.data, bgra.data + bgra.total() * 4);
    } else {
      cv::Mat i420;
      cv::cvtColor(bgr, i420, cv::COLOR_BGR2YUV_I420);
      const size_t luma = bgr.total(), quarter = luma / 4;
      bytes.assign(i420.data, i420.data + luma);
      for (size_t i = 0; i < quarter; ++i) {
        bytes.push_back(i420.data[luma + i]);            // U
        bytes.push_back(i420.data[luma + quarter + i]);  // V
      }
    }
    image.format = code;
    image.data = bytes.data();
    image.width = bgr.cols;
    image.height = bgr.rows;
    image.stride = code == QZAR_IMAGE_FORMAT_BGRA ? bgr.cols * 4 : bgr.cols;
    image.timestamp = 77;
  }
};

class FaceProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(testing::write_test_models(folder.file("")), 0);
    process = std::make_unique<EffectAlgoProcess>(&costs);
    ASSERT_EQ(process->varsok_status(), 1);
  }
  void TearDown() override { process.reset(); }

  // A face list for a tracking image of `small` (320 x 180 or 102 x 180);
  // with `iris`, eye and iris networks make the face 190 points.
  std::string face_list(cv::Size small, bool iris) {
    std::string json = R"({"detect": "detect_)" + std::to_string(small.width) + "x" +
                       std::to_string(small.height) + R"(.model", "align": "align.model")";
    json += iris ? R"(, "eyes_position": "eye.model", "iris_position": "iris.model")"
                 : R"(, "eyes_position": "")";
    return folder.write("face.json", json + "}");
  }
  int load(int32_t algo, const std::string& list) {
    ::testing::internal::CaptureStderr();  // the tracker says it has no angle model
    const int status = process->set_model(algo, list);
    ::testing::internal::GetCapturedStderr();
    return status;
  }

  testing::RealFaceLibrarySettings settings;
  TempFolder folder;
  EffectTimeCollection costs;
  std::unique_ptr<EffectAlgoProcess> process;
};

struct Results {
  EffectAlgoProcess* owner;
  std::vector<aglo_type_result_t> list;
  ~Results() {
    for (const auto& r : list) owner->destory_result(r.algo, r.result);
  }
  const faceAR::IFaceFrame* face() const {
    for (const auto& r : list)
      if (r.algo == QZAR_ALGO_FACE) return static_cast<const faceAR::IFaceFrame*>(r.result);
    return nullptr;
  }
  const qzar_img_seg_ret* mask() const {
    for (const auto& r : list)
      if (r.algo == QZAR_ALGO_SEGMENTATION) return static_cast<const qzar_img_seg_ret*>(r.result);
    return nullptr;
  }
};

TEST_F(FaceProcessTest, FacesAreDetectedOnScheduleAndFollowedAtWorkingScale) {
  const struct {
    int width, height;
    int32_t code;
    cv::Size small;
    float face_size;
    cv::Point2f centre;
    bool iris;
  } cases[] = {
      {1280, 720, QZAR_IMAGE_FORMAT_BGRA, {320, 180}, 110, {150.3f, 95.6f}, false},
      {720, 1280, QZAR_IMAGE_FORMAT_NV12, {102, 180}, 60, {50.2f, 88.7f}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
    ASSERT_EQ(load(QZAR_ALGO_FACE, face_list(c.small, c.iris)), 0);
    const cv::Mat drawn = draw_face(c.small, c.centre, c.face_size);
    cv::Mat full;
    cv::resize(drawn, full, cv::Size(c.width, c.height), 0, 0, cv::INTER_NEAREST);
    WorkingFrame frame(full, c.code);
    const float scale = static_cast<float>(c.height) / 180.0f;
    const Points want = face_template(c.centre, c.face_size, 0);

    int detections = 0;
    int followed = 0;
    for (int i = 0; i < 9; ++i) {
      SCOPED_TRACE(i);
      const uint64_t counter = qzar_face_frame_counter();
      const bool tracked_before = process->face_wrapper()->tracked_faces > 0;
      const bool detects = counter % 3 == 0 && !tracked_before;
      Results results{process.get(), process->process(&frame.image, QZAR_ALGO_FACE)};
      EXPECT_EQ(qzar_face_frame_counter(), counter + 1);
      const faceAR::IFaceFrame* face = results.face();
      ASSERT_NE(face, nullptr);
      EXPECT_EQ(face->status, 200);
      const qzar_time_cost_t cost = costs.get_time_cost();
      EXPECT_GT(cost.face_scale_cost, 0);
      EXPECT_GT(cost.face_track_cost, 0);
      EXPECT_DOUBLE_EQ(cost.face_total_cost, cost.face_detect_cost + cost.face_track_cost);
      if (!detects && !tracked_before) {
        // Nothing to follow and no detection on this frame.
        EXPECT_TRUE(face->face_boxes.empty());
        EXPECT_EQ(cost.face_detect_cost, 0);
        continue;
      }
      ASSERT_EQ(face->face_boxes.size(), 1u);
      ASSERT_EQ(face->landmarks.size(), 1u);
      const fau::FaceBox& box = face->face_boxes[0];
      if (detects) {
        ++detections;
        EXPECT_GT(cost.face_detect_cost, 0);
        // Doubled back from the half image, then scaled to the working frame.
        const float extent = extent_of(c.face_size);
        EXPECT_NEAR((box.x + box.width / 2) / scale, c.centre.x, 2.5f);
        EXPECT_NEAR((box.y + box.height / 2) / scale, c.centre.y, 2.5f);
        EXPECT_NEAR(box.width / scale, extent, 3.0f);
        EXPECT_NEAR(box.height / scale, extent, 3.0f);
      } else {
        ++followed;
        EXPECT_EQ(box.x, 0);
        EXPECT_EQ(box.y, 0);
        EXPECT_EQ(box.width, 0);
        EXPECT_EQ(box.height, 0);
        EXPECT_EQ(cost.face_detect_cost, 0);
      }
      const auto& points = face->landmarks[0];
      ASSERT_EQ(points.size(), c.iris ? 190u : 150u);
      float worst = 0;
      for (size_t k = 0; k < want.size(); ++k) {
        // The eye network moves the eyes; the contour, nose and mouth stay.
        if (c.iris && k >= 13 && (k < 47 || k >= 72)) continue;
        worst = std::max(
            worst, static_cast<float>(
                       cv::norm(cv::Point2f(points[k].x / scale, points[k].y / scale) - want[k])));
        EXPECT_EQ(points[k].z, 0);
      }
      EXPECT_LT(worst, 6.0f);
    }
    EXPECT_EQ(detections, 1);
    EXPECT_GE(followed, 5);
  }
}

TEST_F(FaceProcessTest, SegmentationGivesTheKeyGreenPersonAsMask) {
  ASSERT_EQ(
      load(QZAR_ALGO_SEGMENTATION, folder.write("seg.json", R"({"model_path": "segment.model"})")),
      0);
  cv::Mat picture(720, 1280, CV_8UC3, cv::Scalar(0, 0, 0));
  cv::ellipse(picture, cv::Point(640, 400), cv::Size(200, 260), 0, 0, 360, cv::Scalar(0, 255, 0),
              cv::FILLED);
  WorkingFrame frame(picture, QZAR_IMAGE_FORMAT_BGRA);
  // With the face bit on and no face list the face stage only drops out.
  Results results{process.get(),
                  process->process(&frame.image, QZAR_ALGO_FACE | QZAR_ALGO_SEGMENTATION)};
  ASSERT_EQ(results.list.size(), 1u);
  const qzar_img_seg_ret* mask = results.mask();
  ASSERT_NE(mask, nullptr);
  ASSERT_EQ(mask->width, 320);
  ASSERT_EQ(mask->height, 160);
  // The mask is in the small picture's coordinates: 1280 x 720 to 320 x 160.
  EXPECT_GT(mask->mask[(400 * 160 / 720) * 320 + 160], 240);
  EXPECT_LT(mask->mask[5 * 320 + 5], 10);
  EXPECT_LT(mask->mask[150 * 320 + 310], 10);
  const qzar_time_cost_t cost = costs.get_time_cost();
  EXPECT_GT(cost.img_scale_cost, 0);
  EXPECT_GT(cost.img_seg_cost, 0);
  EXPECT_EQ(cost.face_track_cost, 0);

  // Both stages: the face result comes first.
  ASSERT_EQ(load(QZAR_ALGO_FACE, face_list({320, 180}, false)), 0);
  const cv::Mat drawn = draw_face({320, 180}, {150.3f, 95.6f}, 110);
  cv::Mat full;
  cv::resize(drawn, full, cv::Size(1280, 720), 0, 0, cv::INTER_NEAREST);
  WorkingFrame face_frame(full, QZAR_IMAGE_FORMAT_BGRA);
  Results both{process.get(),
               process->process(&face_frame.image, QZAR_ALGO_FACE | QZAR_ALGO_SEGMENTATION | 64)};
  ASSERT_EQ(both.list.size(), 2u);
  EXPECT_EQ(both.list[0].algo, QZAR_ALGO_FACE);
  EXPECT_EQ(both.list[1].algo, QZAR_ALGO_SEGMENTATION);
}

TEST_F(FaceProcessTest, SegmentationFailuresDropOnlyTheMask) {
  // Not loaded: no wrapper, no result.
  std::vector<uint8_t> bgra(64 * 32 * 4, 50);
  qzar_image_t image{QZAR_IMAGE_FORMAT_BGRA, bgra.data(), 0, 64, 32, 256, 0};
  Results none{process.get(), process->process(&image, QZAR_ALGO_SEGMENTATION)};
  EXPECT_TRUE(none.list.empty());
  // A model that does not decipher fails to load.
  folder.write("bad.model", "not an engine model");
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(
      load(QZAR_ALGO_SEGMENTATION, folder.write("seg.json", R"({"model_path": "bad.model"})")),
      -12);
  ::testing::internal::GetCapturedStdout();
  Results failed{process.get(), process->process(&image, QZAR_ALGO_SEGMENTATION)};
  EXPECT_TRUE(failed.list.empty());

  qzar_img_seg_ret record{};
  std::vector<unsigned char> buffer(320 * 160);
  record.mask = buffer.data();
  const struct {
    const uint8_t* pixels;
    int32_t format, w, h;
    int status;
  } cases[] = {{bgra.data(), 8, 64, 32, -12}};
  for (const auto& c : cases)
    EXPECT_EQ(qzar_img_seg_detect(process->seg_wrapper(), c.pixels, c.format, c.w, c.h, 0,
                                  QZAR_IMG_SEG_ROTATE_0, &record, nullptr),
              c.status);
  EXPECT_EQ(qzar_img_seg_detect(nullptr, bgra.data(), 8, 64, 32, 0, QZAR_IMG_SEG_ROTATE_0, &record,
                                nullptr),
            -10);
}

TEST_F(FaceProcessTest, SegmentationArgumentsAreCheckedBeforeTheLibrary) {
  ASSERT_EQ(
      load(QZAR_ALGO_SEGMENTATION, folder.write("seg.json", R"({"model_path": "segment.model"})")),
      0);
  std::vector<uint8_t> bgr(320 * 160 * 4, 60);
  qzar_img_seg_ret record{};
  std::vector<unsigned char> buffer(320 * 160);
  record.mask = buffer.data();
  const struct {
    const uint8_t* pixels;
    int32_t format, w, h;
    int status;
  } cases[] = {
      {nullptr, 8, 320, 160, -13},    {bgr.data(), 8, 0, 160, -13},   {bgr.data(), 8, 320, -1, -13},
      {bgr.data(), 6, 320, 160, -13}, {bgr.data(), 7, 320, 160, -13}, {bgr.data(), 8, 320, 160, 0},
      {bgr.data(), 3, 320, 160, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    double cost = -1;
    EXPECT_EQ(qzar_img_seg_detect(process->seg_wrapper(), c.pixels, c.format, c.w, c.h, 0,
                                  QZAR_IMG_SEG_ROTATE_0, &record, &cost),
              c.status);
    if (c.status == 0) {
      EXPECT_EQ(record.width, 320);
      EXPECT_EQ(record.height, 160);
      EXPECT_GE(cost, 0);
    }
  }
}

}  // namespace
}  // namespace qzar

namespace qzar {
namespace {

// One face drawn into a 1280 x 720 working frame.
cv::Mat face_picture() {
  const cv::Mat drawn = draw_face({320, 180}, {150.3f, 95.6f}, 110);
  cv::Mat full;
  cv::resize(drawn, full, cv::Size(1280, 720), 0, 0, cv::INTER_NEAREST);
  return full;
}

// Moves the detection counter off the multiples of n with blank frames on
// which no detection runs.
void leave_multiples_of(EffectAlgoProcess* process, uint64_t n) {
  std::vector<uint8_t> dark(1280 * 720 * 4, 0);
  qzar_image_t blank{QZAR_IMAGE_FORMAT_BGRA, dark.data(), 0, 1280, 720, 1280 * 4, 0};
  while (qzar_face_frame_counter() % n == 0) {
    FaceWrapper* wrapper = process->face_wrapper();
    wrapper->tracked_faces = 1;
    wrapper->max_faces = 1;
    Results skipped{process, process->process(&blank, QZAR_ALGO_FACE)};
    wrapper->tracked_faces = 0;
  }
}

// An interval below one would divide by zero; such a wrapper detects on
// every frame while no face is followed.
TEST_F(FaceProcessTest, ZeroIntervalDetectsOnTheFirstFrameWhateverTheCount) {
  ASSERT_EQ(load(QZAR_ALGO_FACE, face_list({320, 180}, false)), 0);
  ASSERT_EQ(
      qzar_face_detect_setparam(process->face_wrapper(), QZAR_FACE_DETECT_INTERVAL_NO_FACE, 0.0f),
      0);
  // Make sure the count is not a multiple of three.
  WorkingFrame frame(face_picture(), QZAR_IMAGE_FORMAT_BGRA);
  leave_multiples_of(process.get(), 3);
  Results results{process.get(), process->process(&frame.image, QZAR_ALGO_FACE)};
  ASSERT_NE(results.face(), nullptr);
  ASSERT_EQ(results.face()->face_boxes.size(), 1u);
  EXPECT_GT(results.face()->face_boxes[0].width, 0);
}

// A negative interval counts like its magnitude: detection runs on the
// frames whose count is a multiple of it, not on every frame.
TEST_F(FaceProcessTest, NegativeIntervalDetectsOnItsMultiplesOnly) {
  ASSERT_EQ(load(QZAR_ALGO_FACE, face_list({320, 180}, false)), 0);
  ASSERT_EQ(
      qzar_face_detect_setparam(process->face_wrapper(), QZAR_FACE_DETECT_INTERVAL_NO_FACE, -2.0f),
      0);
  WorkingFrame frame(face_picture(), QZAR_IMAGE_FORMAT_BGRA);
  leave_multiples_of(process.get(), 2);
  {
    Results odd{process.get(), process->process(&frame.image, QZAR_ALGO_FACE)};
    ASSERT_NE(odd.face(), nullptr);
    EXPECT_TRUE(odd.face()->face_boxes.empty());
    EXPECT_EQ(costs.get_time_cost().face_detect_cost, 0);
  }
  ASSERT_EQ(qzar_face_frame_counter() % 2, 0u);
  Results even{process.get(), process->process(&frame.image, QZAR_ALGO_FACE)};
  ASSERT_NE(even.face(), nullptr);
  ASSERT_EQ(even.face()->face_boxes.size(), 1u);
  EXPECT_GT(even.face()->face_boxes[0].width, 0);
  EXPECT_GT(costs.get_time_cost().face_detect_cost, 0);
}

}  // namespace
}  // namespace qzar
