// Landmark alignment through its C entries, with constant-output networks
// of a 112 x 112 input.
#include "vision/face_ability_align.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "vision/face_instance.h"
#include "vision/tests/face_container_writer.h"
#include "vision/tests/face_test_models.h"

namespace qzface {
namespace {

struct InstanceDeleter {
  void operator()(FaceInstanceHandle* h) const { qzface_destroy_instance(h); }
};

class FaceAlignEntriesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("QZFACE_MODEL_KEY", "a0a1a2a3a4a5a6a7a8a9aaabacadaeafb0b1b2b3b4b5b6b7b8b9babbbcbdbebf",
             1);
    QZFaceHandle raw = nullptr;
    ASSERT_EQ(qzface_create_instance(&raw), 0);
    instance.reset(raw);
  }
  void TearDown() override {
    for (auto* image : images) qzface_destroy_img_instance(image);
  }
  QZFaceImageInstance* frame(int rows, int cols) {
    cv::Mat pixels(rows, cols, CV_8UC3, cv::Scalar(90, 100, 110));
    QZFaceImageInstance* out = nullptr;
    EXPECT_EQ(qzface_create_img_instance(rows, cols, QZFACE_IMAGE_TYPE_BGR, pixels.data, &out), 0);
    images.push_back(out);
    return out;
  }
  // A network answering with these point rows, and optionally scores.
  static std::string aligner(int faces, const std::vector<float>& points,
                             const std::vector<float>& scores = {}) {
    std::vector<testing::ConstantOutput> outputs = {
        {{faces, static_cast<int64_t>(points.size()) / faces}, points}};
    if (!scores.empty()) outputs.push_back({{faces, 2}, scores});
    testing::ContainerSpec spec;
    spec.model_height = 112;
    spec.model_width = 112;
    spec.output_tensor_num = static_cast<int>(outputs.size());
    return testing::write_face_container(testing::write_engine_model(outputs), spec);
  }
  int load(QZFaceAlignType type, const std::string& container) {
    return qzface_load_align(instance.get(), type, static_cast<long>(container.size()),
                             container.data(), nullptr);
  }
  std::unique_ptr<FaceInstanceHandle, InstanceDeleter> instance;
  std::vector<QZFaceImageInstance*> images;
};

TEST_F(FaceAlignEntriesTest, ConfigurationAndLoading) {
  QZFaceAlignConf conf{};
  EXPECT_EQ(qzface_align_get_default_conf(4, &conf), -5);
  EXPECT_EQ(qzface_align_get_default_conf(-1, &conf), -5);
  EXPECT_EQ(qzface_align_get_default_conf(3, nullptr), -1);
  ASSERT_EQ(qzface_align_get_default_conf(3, &conf), 0);
  EXPECT_FLOAT_EQ(conf.landmark_score_thresh, 0.9f);
  EXPECT_EQ(conf.inference_conf.type, 3);

  const std::string model = aligner(1, {56, 56});
  EXPECT_EQ(qzface_load_align(instance.get(), 0, 0, model.data(), nullptr), -4);
  EXPECT_EQ(qzface_load_align(nullptr, 0, model.size(), model.data(), nullptr), -3);
  EXPECT_EQ(load(0, model), 0);
  EXPECT_EQ(load(0, model), -12);
  EXPECT_EQ(load(1, model), 0);
  EXPECT_EQ(load(7, model), -5);  // no defaults for it
  EXPECT_EQ(qzface_load_align(instance.get(), 7, model.size(), model.data(), &conf), 0);
  EXPECT_EQ(load(2, "broken"), -10);
  IFaceBaseAbility* found = nullptr;
  EXPECT_EQ(instance_of(instance.get())->get_base_ability("face_ability_align7", found), 0);
  EXPECT_EQ(qzface_unload_align(instance.get(), 7), 0);
  EXPECT_EQ(instance_of(instance.get())->get_base_ability("face_ability_align7", found), -1);
}

TEST_F(FaceAlignEntriesTest, RunCodes) {
  QZFaceBBox box{1, 200, 150, 100, 80, 0, 1};
  QZFaceBBoxList boxes{1, &box};
  QZFaceBBoxList none{0, nullptr};
  QZFaceLandmarkList* out = nullptr;
  QZFaceImageInstance* image = frame(300, 400);
  EXPECT_EQ(qzface_align(instance.get(), 0, image, &boxes, &out), -11);
  ASSERT_EQ(load(0, aligner(1, {56, 56})), 0);
  QZFaceImageInstance rgb = *image;
  rgb.img_type = QZFACE_IMAGE_TYPE_RGB;
  EXPECT_EQ(qzface_align(nullptr, 0, image, &boxes, &out), -3);
  EXPECT_EQ(qzface_align(instance.get(), 0, nullptr, &boxes, &out), -9);
  EXPECT_EQ(qzface_align(instance.get(), 0, &rgb, &boxes, &out), -1);
  EXPECT_EQ(qzface_align(instance.get(), 0, image, &none, &out), -1);
  EXPECT_EQ(qzface_align(instance.get(), 0, image, nullptr, &out), -1);
  EXPECT_EQ(qzface_align(instance.get(), 0, image, &boxes, nullptr), -1);
  // A record without the pixels it counts, or with a negative side, cannot be
  // wrapped; an empty one wraps, and the crop warp refuses it (a failed run).
  QZFaceImageInstance hollow = *image, negative = *image, empty = *image;
  hollow.data = nullptr;
  negative.width = -400;
  empty.height = 0;
  EXPECT_EQ(qzface_align(instance.get(), 0, &hollow, &boxes, &out), -9);
  EXPECT_EQ(qzface_align(instance.get(), 0, &negative, &boxes, &out), -9);
  EXPECT_EQ(qzface_align(instance.get(), 0, &empty, &boxes, &out), -14);
  empty.data = nullptr;
  EXPECT_EQ(qzface_align(instance.get(), 0, &empty, &boxes, &out), -14);
  // Two boxes, but the network answers for one: no result.
  QZFaceBBox two[2] = {box, box};
  QZFaceBBoxList pair{2, two};
  EXPECT_EQ(qzface_align(instance.get(), 0, image, &pair, &out), -14);
}

TEST_F(FaceAlignEntriesTest, EachStageReportsItsOwnFailure) {
  QZFaceBBox box{1, 200, 150, 100, 80, 0, 1};
  QZFaceBBox two[2] = {box, box};
  struct Case {
    const char* name;
    testing::ConstantOutput answer;
    int faces;
    int code;
    int input_height = 112;
    int input_channels = 3;
  } cases[] = {
      // An answer without faces is the postprocessor's to refuse.
      {"no faces in the answer", {{0, 2}, {}}, 1, -10},
      // Fewer values than the crops need cannot be mapped back.
      {"one face's values for two crops", {{1, 2}, {56, 56}}, 2, -9},
      // A network input of no rows takes crops of no pixels and runs.
      {"an input of no rows", {{1, 2}, {56, 56}}, 1, 0, 0},
      // A three-channel crop fills the first planes of a wider slot; a
      // narrower slot cannot hold it.
      {"a network of four channels", {{1, 2}, {56, 56}}, 1, 0, 112, 4},
      {"a network of two channels", {{1, 2}, {56, 56}}, 1, -9, 112, 2},
  };
  // Each case loads its own network, under the align types in turn.
  int type = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ContainerSpec spec;
    spec.model_channel = c.input_channels;
    spec.model_height = c.input_height;
    spec.model_width = 112;
    spec.output_tensor_num = 1;
    ASSERT_EQ(
        load(type, testing::write_face_container(testing::write_engine_model({c.answer}), spec)),
        0);
    IFaceBaseAbility* ability = nullptr;
    ASSERT_EQ(instance_of(instance.get())->get_base_ability(align_key(type), ability), 0);
    QZFaceBBoxList boxes{c.faces, two};
    const FaceAlignInput input{frame(300, 400), &boxes};
    void* result = nullptr;
    EXPECT_EQ(ability->run(&input, &result), c.code);
    qzface_unload_align(instance.get(), type);
    type = (type + 1) % 3;
  }
}

TEST_F(FaceAlignEntriesTest, PointsComeBackInFramePixels) {
  // Crop pixel (56, 56) is the box centre; (0, 56) lies 56 * s to the left.
  const std::vector<float> points = {56, 56, 0, 56};
  const float s = 100 * 1.5f / 112;
  struct Case {
    QZFaceAlignType type;
    int rows, cols;
    float cx, cy, angle;
  };
  const Case cases[] = {
      {0, 300, 400, 200, 150, 0},
      {3, 720, 1280, 640, 360, 0},  // worked on a 320 x 180 copy
      {3, 200, 300, 150, 100, 0},   // small frames stay as they are
      {1, 300, 400, 200, 150, 90},  // turned: the left is now up
  };
  for (const auto& c : cases) {
    ASSERT_EQ(load(c.type, aligner(1, points)), 0);
    QZFaceBBox box{1, c.cx, c.cy, 100, 80, c.angle, 1};
    QZFaceBBoxList boxes{1, &box};
    QZFaceLandmarkList* out = nullptr;
    ASSERT_EQ(qzface_align(instance.get(), c.type, frame(c.rows, c.cols), &boxes, &out), 0);
    ASSERT_EQ(out->num, 1);
    const QZFaceLandmark& face = out->landmarks[0];
    ASSERT_EQ(face.size, 4);
    EXPECT_EQ(face.index, 0);
    EXPECT_EQ(face.score, -1);
    EXPECT_EQ(face.data2, nullptr);
    EXPECT_NEAR(face.data[0], c.cx, 1e-3) << c.type;
    EXPECT_NEAR(face.data[1], c.cy, 1e-3) << c.type;
    const float t = c.angle * static_cast<float>(CV_PI) / 180;
    EXPECT_NEAR(face.data[2], c.cx - 56 * s * std::cos(t), 1e-2) << c.type;
    EXPECT_NEAR(face.data[3], c.cy - 56 * s * std::sin(t), 1e-2) << c.type;
    qzface_unload_align(instance.get(), c.type);
  }
}

TEST_F(FaceAlignEntriesTest, ScoresAndRecordReuse) {
  ASSERT_EQ(load(0, aligner(3, {1, 2, 3, 4, 5, 6}, {0.1f, 0.7f, 0.2f, 0.8f, 0.3f, 0.9f})), 0);
  QZFaceBBox three[3] = {
      {1, 100, 100, 50, 50, 0, 1}, {2, 200, 100, 50, 50, 0, 1}, {3, 300, 100, 50, 50, 0, 1}};
  QZFaceBBoxList boxes{3, three};
  QZFaceLandmarkList* out = nullptr;
  ASSERT_EQ(qzface_align(instance.get(), 0, frame(300, 400), &boxes, &out), 0);
  ASSERT_EQ(out->num, 3);
  EXPECT_FLOAT_EQ(out->landmarks[0].score, 0.7f);
  EXPECT_FLOAT_EQ(out->landmarks[2].score, 0.9f);
  EXPECT_EQ(out->landmarks[2].index, 2);
  const QZFaceLandmark* records = out->landmarks;
  const float* data = out->landmarks[1].data;
  QZFaceLandmarkList* again = nullptr;
  ASSERT_EQ(qzface_align(instance.get(), 0, frame(300, 400), &boxes, &again), 0);
  EXPECT_EQ(again, out);
  EXPECT_EQ(again->landmarks, records);
  EXPECT_EQ(again->landmarks[1].data, data);
}

Tensor<float> answer(int n, int v, float first) {
  Tensor<float> t;
  Shape shape;
  shape.add_dims(n, v);
  EXPECT_TRUE(t.reshape(shape));
  for (int64_t i = 0; i < t.count(); ++i) t.data[i] = first + static_cast<float>(i);
  return t;
}

// Records take the answer's shape: faces of no values are records of no
// points, and a longer answer for as many faces gets arrays of its length.
TEST(FaceAlignPostprocessorTest, RecordsTakeTheAnswersShape) {
  FaceAlignPostprocessor post;
  QZFaceLandmarkList* out = nullptr;
  std::vector<Tensor<float>> outputs;
  outputs.push_back(answer(2, 0, 0));
  ASSERT_EQ(post.run(outputs, &out), 0);
  ASSERT_EQ(out->num, 2);
  EXPECT_EQ(out->landmarks[1].size, 0);
  EXPECT_EQ(out->landmarks[1].data, nullptr);

  outputs[0] = answer(2, 4, 0);
  ASSERT_EQ(post.run(outputs, &out), 0);
  ASSERT_EQ(out->landmarks[1].size, 4);
  EXPECT_EQ(std::vector<float>(out->landmarks[1].data, out->landmarks[1].data + 4),
            (std::vector<float>{4, 5, 6, 7}));
  outputs[0] = answer(2, 6, 10);
  ASSERT_EQ(post.run(outputs, &out), 0);
  ASSERT_EQ(out->landmarks[1].size, 6);
  EXPECT_EQ(std::vector<float>(out->landmarks[1].data, out->landmarks[1].data + 6),
            (std::vector<float>{16, 17, 18, 19, 20, 21}));
}

}  // namespace
}  // namespace qzface
