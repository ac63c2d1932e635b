// What the model-backed abilities share: a network whose input has no rows
// or no columns gets crops of no pixels, an empty batch runs, and the
// ability answers what the model gives.
#include "vision/analysis/analysis_stages.h"

#include <functional>
#include <string>
#include <vector>

#include "vision/analysis/attribute/face_attribute.h"
#include "vision/analysis/blur/face_blur.h"
#include "vision/analysis/emotion/face_emotion.h"
#include "vision/analysis/eye_close/face_eye_close.h"
#include "vision/analysis/eye_close/tests/state_test_kit.h"
#include "vision/analysis/feature/face_feature.h"
#include "vision/analysis/gaze/face_gaze.h"
#include "vision/analysis/mouth_close/face_mouth_close.h"
#include "vision/analysis/occlusion/face_occlusion.h"
#include "vision/analysis/silent_live/face_silent_live.h"
#include "vision/face_util.h"

namespace qzface {
namespace {

using testing::ConstantOutput;

// 72 points on a grid of 12 columns 5 px apart and 6 rows 6 px apart: every
// eye, mouth corner and contour point the abilities read is spread out.
std::vector<float> grid_face() {
  std::vector<float> xy;
  for (int k = 0; k < 72; ++k) xy.insert(xy.end(), {30.0f + (k % 12) * 5, 30.0f + (k / 12) * 6});
  return xy;
}

struct Ability {
  const char* name;
  std::vector<ConstantOutput> outputs;
  // Loads the model, runs one face and checks what it answers.
  std::function<int(QZFaceHandle, const std::string&)> load;
  std::function<void(QZFaceHandle, const QZFaceImageInstance*, const QZFaceLandmarkList*)> check;
};

const unsigned char* bytes(const std::string& model) {
  return reinterpret_cast<const unsigned char*>(model.data());
}
int64_t length(const std::string& model) { return static_cast<int64_t>(model.size()); }

std::vector<Ability> abilities() {
  return {
      {"silent liveness",
       {{{1, 2}, {0.25f, 0.75f}}},
       [](QZFaceHandle h, const std::string& m) {
         return qzface_load_silent_live(h, 0, length(m), bytes(m), nullptr);
       },
       [](QZFaceHandle h, const QZFaceImageInstance* image, const QZFaceLandmarkList* list) {
         QZFaceSilentLiveList* out = nullptr;
         ASSERT_EQ(qzface_silent_live(h, image, 0, list, &out), 0);
         ASSERT_EQ(out->num, 1);
         EXPECT_EQ(out->scores[0], 0.25f);
       }},
      {"ID photo feature",
       {{{1, 3}, {1, 2, 3}}},
       [](QZFaceHandle h, const std::string& m) {
         return qzface_load_feature(h, 1, length(m), bytes(m), nullptr);
       },
       [](QZFaceHandle h, const QZFaceImageInstance* image, const QZFaceLandmarkList* list) {
         QZFaceFeatureList* out = nullptr;
         ASSERT_EQ(qzface_feature(h, image, 1, list, &out), 0);
         ASSERT_EQ(out->num, 1);
         EXPECT_EQ(out->features[0].size, 3);
       }},
      {"attributes",
       {{{1, 2}, {0, 0}},
        {{1, 10}, {0, 0, 0, 0, 1, 0, 0, 0, 0, 0}},
        {{1, 3}, {0, 1, 0}},
        {{1, 2}, {0, 1}},
        {{1, 3}, {0, 0, 1}},
        {{1, 4}, {0, 0, 0, 1}}},
       [](QZFaceHandle h, const std::string& m) {
         return qzface_load_attribute(h, length(m), bytes(m), nullptr);
       },
       [](QZFaceHandle h, const QZFaceImageInstance* image, const QZFaceLandmarkList* list) {
         QZFaceAttributeList* out = nullptr;
         ASSERT_EQ(qzface_attribute(h, image, list, &out), 0);
         ASSERT_EQ(out->num, 1);
         const QZFaceAttribute& a = out->attributes[0];
         EXPECT_EQ(a.age, 23);  // all on the bin 21 to 30
         EXPECT_EQ(a.class_a, 3);
         EXPECT_EQ(a.class_b, 1);
         EXPECT_EQ(a.class_c, 2);
         EXPECT_EQ(a.class_d, 1);
       }},
      {"gaze",
       {{{2, 6}, {0, 0, 0.5f, 0, 0, 0, 0, 0, 0, 0, 0.9f, 0}}},
       [](QZFaceHandle h, const std::string& m) {
         return qzface_load_gaze(h, length(m), bytes(m), nullptr);
       },
       [](QZFaceHandle h, const QZFaceImageInstance* image, const QZFaceLandmarkList* list) {
         QZFaceGazeInfoList* out = nullptr;
         ASSERT_EQ(qzface_gaze(h, image, list, &out), 0);
         ASSERT_EQ(out->num, 1);
         EXPECT_EQ(out->gaze_infos[0].first_eye_class, 2);
         EXPECT_EQ(out->gaze_infos[0].second_eye_class, 4);
         EXPECT_EQ(out->gaze_infos[0].second_eye_score, 0.9f);
       }},
      {"emotion",
       {{{1, 3, 1, 1}, {0.1f, 0.7f, 0.2f}}},
       [](QZFaceHandle h, const std::string& m) {
         return qzface_load_emotion(h, length(m), bytes(m), nullptr);
       },
       [](QZFaceHandle h, const QZFaceImageInstance* image, const QZFaceLandmarkList* list) {
         QZFaceEmotionsList* out = nullptr;
         ASSERT_EQ(qzface_emotion(h, image, list, &out), 0);
         ASSERT_EQ(out->num, 1);
         EXPECT_EQ(out->emotions[0].label, 1);
         EXPECT_EQ(out->emotions[0].score, 0.7f);
       }},
      {"eye state",
       {{{2, 2}, {0, 0.25f, 0, 0.75f}}},
       [](QZFaceHandle h, const std::string& m) {
         return qzface_load_eye_close(h, length(m), bytes(m), nullptr);
       },
       [](QZFaceHandle h, const QZFaceImageInstance* image, const QZFaceLandmarkList* list) {
         QZFaceEyeCloseList* out = nullptr;
         ASSERT_EQ(qzface_eye_close(h, image, list, &out), 0);
         ASSERT_EQ(out->num, 1);
         EXPECT_EQ(out->eye_closes[0].first_eye_close_score, 0.25f);
         EXPECT_EQ(out->eye_closes[0].second_eye_close_score, 0.75f);
       }},
      {"mouth state",
       {{{1, 2}, {0.6f, 0}}},
       [](QZFaceHandle h, const std::string& m) {
         return qzface_load_mouth_close(h, length(m), bytes(m), nullptr);
       },
       [](QZFaceHandle h, const QZFaceImageInstance* image, const QZFaceLandmarkList* list) {
         QZFaceMouthCloseList* out = nullptr;
         ASSERT_EQ(qzface_mouth_close(h, image, list, &out), 0);
         ASSERT_EQ(out->num, 1);
         EXPECT_EQ(out->scores[0], 0.6f);
       }},
      {"blur",
       {{{1, 2}, {0, 0.4f}}},
       [](QZFaceHandle h, const std::string& m) {
         return qzface_load_blur(h, length(m), bytes(m), nullptr);
       },
       [](QZFaceHandle h, const QZFaceImageInstance* image, const QZFaceLandmarkList* list) {
         QZFaceBlurList* out = nullptr;
         ASSERT_EQ(qzface_blur(h, image, list, &out), 0);
         ASSERT_EQ(out->num, 1);
         EXPECT_EQ(out->blurs[0], 0.4f);
       }},
  };
}

class AnalysisStagesTest : public testing::StateTest {};

TEST_F(AnalysisStagesTest, NetworksOfNoRowsOrColumnsRunOnEmptyCrops) {
  const cv::Mat pixels(120, 120, CV_8UC3, cv::Scalar(30, 60, 90));
  const auto image = testing::bgr_record(pixels);
  std::vector<float> xy = grid_face();
  QZFaceLandmark face{0, 144, xy.data(), 1, nullptr, 0};
  const QZFaceLandmarkList list{1, &face};
  struct Extent {
    int rows, cols;
  };
  for (const Extent e : {Extent{0, 8}, Extent{8, 0}, Extent{0, 0}}) {
    for (const Ability& a : abilities()) {
      SCOPED_TRACE(std::string(a.name) + " " + std::to_string(e.rows) + " x " +
                   std::to_string(e.cols));
      testing::ContainerSpec spec;
      spec.model_height = e.rows;
      spec.model_width = e.cols;
      spec.output_tensor_num = static_cast<int>(a.outputs.size());
      const std::string model =
          testing::write_face_container(testing::write_engine_model(a.outputs), spec);
      ASSERT_EQ(a.load(instance.get(), model), 0);
      a.check(instance.get(), image.get(), &list);
      // Unloaded for the next extent: the abilities load under one name each.
      QZFaceHandle h = instance.get();
      qzface_unload_silent_live(h, 0);
      qzface_unload_feature(h, 1);
      qzface_unload_attribute(h);
      qzface_unload_gaze(h);
      qzface_unload_emotion(h);
      qzface_unload_eye_close(h);
      qzface_unload_mouth_close(h);
      qzface_unload_blur(h);
    }
  }
}

TEST(AnalysisStagesNoPixelsTest, OcclusionCutsEmptyCropsAndStillMapsThePoints) {
  // The points are carried into crop coordinates whatever the crop's size;
  // for a network 60 px wide and of no rows, the face's centre lands on
  // (30, 0).
  testing::RecordingPredictor net(0, 60);
  const cv::Mat pixels(140, 140, CV_8UC3, cv::Scalar::all(40));
  std::vector<float> xy = grid_face();
  QZFaceLandmark face{0, 144, xy.data(), 1, nullptr, 0};
  const QZFaceLandmarkList list{1, &face};
  FaceOcclusionPreprocessor pre;
  std::vector<cv::Mat> crops;
  CropLandmarks mapped;
  ASSERT_EQ(pre.run(&net, pixels, list, crops, mapped), 0);
  ASSERT_EQ(crops.size(), 1u);
  EXPECT_EQ(crops[0].rows, 0);
  EXPECT_EQ(crops[0].cols, 60);
  ASSERT_EQ(mapped.size(), 1u);
  ASSERT_EQ(mapped[0].size(), 72u);
  cv::RotatedRect rect;
  std::vector<cv::Point2f> points;
  for (size_t k = 0; k + 1 < xy.size(); k += 2) points.emplace_back(xy[k], xy[k + 1]);
  ASSERT_EQ(FaceUtil::get_rotate_rect(points, rect), 0);
  // The crop's centre (30, 0) samples the rectangle's centre, at s image
  // pixels a crop pixel along the rectangle's angle.
  const float s = rect.size.width * 1.5f / 60;
  const float phi = static_cast<float>(rect.angle * -0.017453292519943295);
  const cv::Point2f d = points[5] - rect.center;
  EXPECT_NEAR(mapped[0][5].x, 30 + (std::cos(phi) * d.x - std::sin(phi) * d.y) / s, 1e-3f);
  EXPECT_NEAR(mapped[0][5].y, (std::sin(phi) * d.x + std::cos(phi) * d.y) / s, 1e-3f);

  // One empty batch for the one face.
  FaceOcclusionProcessor proc;
  std::vector<Tensor<float>> outputs;
  EXPECT_EQ(proc.run(&net, crops, outputs), 0);
  EXPECT_EQ(net.calls, 1);
  EXPECT_EQ(net.seen.shape.dims, (std::vector<int>{1, 3, 0, 60}));
  // A negative extent sizes no crop.
  testing::RecordingPredictor negative(-1, 60);
  EXPECT_EQ(pre.run(&negative, pixels, list, crops, mapped), -1);
}

}  // namespace
}  // namespace qzface
