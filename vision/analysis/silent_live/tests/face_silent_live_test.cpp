// Silent liveness through its C entries. The network's score is the flat
// index of the brightest value of its input (a lookup network), so the
// score says where a dot of the frame landed in the crop, and in which
// channel.
#include "vision/analysis/silent_live/face_silent_live.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "vision/analysis/eye_close/tests/state_test_kit.h"
#include "vision/face_instance.h"
#include "vision/tests/face_container_writer.h"
#include "vision/tests/face_test_models.h"

namespace qzface {
namespace {

constexpr int kSide = 48;  // the network's H and W

std::string index_network() {
  std::vector<float> table;
  for (int k = 0; k < 3 * kSide * kSide; ++k) table.insert(table.end(), {static_cast<float>(k), 0});
  testing::ContainerSpec spec;
  spec.model_height = kSide;
  spec.model_width = kSide;
  return testing::write_face_container(testing::write_lookup_model(table, 2, {}), spec);
}

// 72 points whose box is 16 wide around `centre`, so the crop keeps the
// frame's scale (48 / (3 x 16) = 1) and moves `centre` to (24, 24).
std::vector<float> face_72(cv::Point2f centre) {
  std::vector<float> xy;
  for (int i = 0; i < 72; ++i) {
    const float t = static_cast<float>(i) / 71;
    xy.push_back(centre.x - 8 + 16 * t);
    xy.push_back(centre.y - 6 + 12 * ((i * 7) % 72) / 71.0f);
  }
  return xy;
}

int flat(int channel, int x, int y) { return channel * kSide * kSide + y * kSide + x; }

struct InstanceDeleter {
  void operator()(FaceInstanceHandle* h) const { qzface_destroy_instance(h); }
};

class SilentLiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("QZFACE_MODEL_KEY", "3c3d3e3f404142434445464748494a4b4c4d4e4f505152535455565758595a5b",
             1);
    QZFaceHandle raw = nullptr;
    ASSERT_EQ(qzface_create_instance(&raw), 0);
    instance.reset(raw);
    if (model.empty()) model = index_network();
  }
  int load(QZFaceSilentLiveType type, const QZFaceInferenceConf* conf = nullptr) {
    return qzface_load_silent_live(instance.get(), type, static_cast<int64_t>(model.size()),
                                   reinterpret_cast<const unsigned char*>(model.data()), conf);
  }
  static std::string model;
  std::unique_ptr<FaceInstanceHandle, InstanceDeleter> instance;
};

std::string SilentLiveTest::model;

TEST_F(SilentLiveTest, StatusTables) {
  QZFaceInferenceConf conf{};
  EXPECT_EQ(qzface_silent_live_get_default_conf(3, nullptr), -1);
  EXPECT_EQ(qzface_silent_live_get_default_conf(3, &conf), -5);
  EXPECT_EQ(qzface_silent_live_get_default_conf(-1, &conf), -5);
  ASSERT_EQ(qzface_silent_live_get_default_conf(2, &conf), 0);
  EXPECT_EQ(conf.type, 3);
  // The kind comes first in load and run, even before the instance.
  const auto* bytes = reinterpret_cast<const unsigned char*>(model.data());
  EXPECT_EQ(qzface_load_silent_live(nullptr, 3, 10, bytes, nullptr), -5);
  EXPECT_EQ(qzface_load_silent_live(nullptr, 0, 10, bytes, nullptr), -3);
  EXPECT_EQ(qzface_load_silent_live(instance.get(), 0, 0, bytes, nullptr), -4);
  EXPECT_EQ(qzface_load_silent_live(instance.get(), 0, 10, nullptr, nullptr), -4);
  EXPECT_EQ(qzface_unload_silent_live(nullptr, 3), -3);
  EXPECT_EQ(qzface_unload_silent_live(instance.get(), 3), -5);
  EXPECT_EQ(qzface_unload_silent_live(instance.get(), 0), 0) << "never loaded";
  QZFaceSilentLiveList* out = nullptr;
  EXPECT_EQ(qzface_silent_live(nullptr, nullptr, -1, nullptr, &out), -5);

  // Rejected models leave the ability absent.
  const std::string broken = "no separator here";
  EXPECT_EQ(qzface_load_silent_live(instance.get(), 0, static_cast<int64_t>(broken.size()),
                                    reinterpret_cast<const unsigned char*>(broken.data()), nullptr),
            -10);
  QZFaceInferenceConf other = conf;
  other.type = 2;
  EXPECT_EQ(load(0, &other), -10);
  cv::Mat pixels(96, 144, CV_8UC3, cv::Scalar(0, 0, 0));
  QZFaceImageInstance* image = nullptr;
  ASSERT_EQ(qzface_create_img_instance(96, 144, QZFACE_IMAGE_TYPE_BGR, pixels.data, &image), 0);
  std::vector<float> xy = face_72({72, 48});
  QZFaceLandmark face{0, 144, xy.data(), 1, nullptr, 0};
  QZFaceLandmarkList list{1, &face};
  EXPECT_EQ(qzface_silent_live(instance.get(), image, 0, &list, &out), -11);

  ASSERT_EQ(load(0), 0);
  EXPECT_EQ(load(0), -12);
  IFaceBaseAbility* ability = nullptr;
  ASSERT_EQ(instance_of(instance.get())->get_base_ability("face_ability_silent_live_rgb", ability),
            0);
  EXPECT_EQ(static_cast<const QZFaceInferenceConf*>(ability->get_conf())->type, 3);
  EXPECT_EQ(qzface_silent_live(nullptr, image, 0, &list, &out), -3);
  EXPECT_EQ(qzface_silent_live(instance.get(), nullptr, 0, &list, &out), -9);
  unsigned char byte = 0;
  QZFaceImageInstance no_pixels{0, 0, QZFACE_IMAGE_TYPE_BGR, &byte};
  EXPECT_EQ(qzface_silent_live(instance.get(), &no_pixels, 0, &list, &out), -14)
      << "an empty picture has no face to cut";
  EXPECT_EQ(qzface_silent_live(instance.get(), image, 0, nullptr, &out), -1);
  EXPECT_EQ(qzface_silent_live(instance.get(), image, 0, &list, nullptr), -1);
  QZFaceLandmarkList empty{0, &face};
  EXPECT_EQ(qzface_silent_live(instance.get(), image, 0, &empty, &out), -1);
  // Depth reads two bytes a pixel: a colour image is refused, not read past.
  ASSERT_EQ(load(2), 0);
  EXPECT_EQ(qzface_silent_live(instance.get(), image, 2, &list, &out), -1);
  QZFaceLandmark no_points{0, 144, nullptr, 1, nullptr, 0};
  QZFaceLandmarkList pointless{1, &no_points};
  EXPECT_EQ(qzface_silent_live(instance.get(), image, 0, &pointless, &out), -14);
  // A face whose 72 points lie on one spot has no width and is still scored.
  std::vector<float> spot(144, 40.0f);
  QZFaceLandmark spot_face{0, 144, spot.data(), 1, nullptr, 0};
  QZFaceLandmarkList spot_list{1, &spot_face};
  out = nullptr;
  EXPECT_EQ(qzface_silent_live(instance.get(), image, 0, &spot_list, &out), 0);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->num, 1);
  qzface_destroy_img_instance(image);
  ability = nullptr;
  ASSERT_EQ(
      instance_of(instance.get())->get_base_ability("face_ability_silent_live_depth", ability), 0);
  EXPECT_FALSE(static_cast<const QZFaceInferenceConf*>(ability->get_conf())->reserved2)
      << "the depth kind clears engine flag A";
}

TEST_F(SilentLiveTest, CropFollowsTheFace) {
  ASSERT_EQ(load(0), 0);
  ASSERT_EQ(load(1), 0);
  // Two faces with a red dot each, 5 and 4 px right of and 3 px below
  // their centres.
  cv::Mat pixels(96, 144, CV_8UC3, cv::Scalar(10, 10, 10));
  pixels.at<cv::Vec3b>(43, 45) = cv::Vec3b(0, 0, 255);   // face at (40, 40)
  pixels.at<cv::Vec3b>(53, 104) = cv::Vec3b(0, 0, 255);  // face at (100, 50)
  QZFaceImageInstance* image = nullptr;
  ASSERT_EQ(qzface_create_img_instance(96, 144, QZFACE_IMAGE_TYPE_BGR, pixels.data, &image), 0);
  std::vector<float> a = face_72({40, 40}), b = face_72({100, 50});
  QZFaceLandmark faces[2] = {{0, 144, a.data(), 1, nullptr, 0}, {1, 144, b.data(), 1, nullptr, 0}};
  QZFaceLandmarkList list{2, faces};
  for (QZFaceSilentLiveType kind : {0, 1}) {
    QZFaceSilentLiveList* out = nullptr;
    ASSERT_EQ(qzface_silent_live(instance.get(), image, kind, &list, &out), 0) << kind;
    ASSERT_EQ(out->num, 2);
    // Red is the crop's third plane; the centres land on (24, 24).
    EXPECT_EQ(out->scores[0], flat(2, 24 + 5, 24 + 3)) << kind;
    EXPECT_EQ(out->scores[1], flat(2, 24 + 4, 24 + 3)) << kind;
  }
  // One face now: the list shrinks to it.
  list.num = 1;
  QZFaceSilentLiveList* out = nullptr;
  ASSERT_EQ(qzface_silent_live(instance.get(), image, 0, &list, &out), 0);
  EXPECT_EQ(out->num, 1);
  // Unloading one kind leaves the other.
  EXPECT_EQ(qzface_unload_silent_live(instance.get(), 0), 0);
  EXPECT_EQ(qzface_silent_live(instance.get(), image, 0, &list, &out), -11);
  EXPECT_EQ(qzface_silent_live(instance.get(), image, 1, &list, &out), 0);

  // Five points are no fit: the crop is centred on the frame, scaled to
  // 48 / (3 x 144) = 1/9. A dot 45 px right and 27 px up of the centre
  // (72, 48) lands at (24 + 5, 24 - 3).
  cv::Mat wide(96, 144, CV_8UC3, cv::Scalar(10, 10, 10));
  wide.at<cv::Vec3b>(21, 117) = cv::Vec3b(255, 0, 0);
  QZFaceImageInstance* second = nullptr;
  ASSERT_EQ(qzface_create_img_instance(96, 144, QZFACE_IMAGE_TYPE_BGR, wide.data, &second), 0);
  std::vector<float> five = {1, 1, 2, 2, 3, 3, 4, 4, 5, 5};
  QZFaceLandmark few{0, 10, five.data(), 1, nullptr, 0};
  QZFaceLandmarkList few_list{1, &few};
  ASSERT_EQ(qzface_silent_live(instance.get(), second, 1, &few_list, &out), 0);
  EXPECT_EQ(out->scores[0], flat(0, 29, 21));
  qzface_destroy_img_instance(second);
  qzface_destroy_img_instance(image);
}

TEST(SilentLiveStagesTest, AnInputShapeOfFurtherExtentsGivesChannelsRowsAndColumns) {
  testing::RecordingPredictor recording(2, 2);
  recording.answer = 0;
  recording.further = true;
  cv::Mat crop(2, 2, CV_8UC3, cv::Scalar(128, 160, 96));
  std::vector<Tensor<float>> outputs;
  FaceSilentLiveProcessor processor;
  ASSERT_EQ(processor.run(&recording, {crop}, outputs), 0);
  EXPECT_EQ(recording.seen.shape.dims, (std::vector<int>{1, 3, 2, 2}));
  EXPECT_EQ(recording.seen.data[0], 0.0f);               // (128 - 128) / 256
  EXPECT_EQ(recording.seen.data[4], 32 * 0.00390625f);   // green 160
  EXPECT_EQ(recording.seen.data[8], -32 * 0.00390625f);  // red 96
}

TEST_F(SilentLiveTest, DepthFacesNeedEnoughUsablePoints) {
  ASSERT_EQ(load(2), 0);
  // Depth 1000 everywhere, a nearer dot of 1100 at (45, 43).
  cv::Mat depth(96, 144, CV_16UC1, cv::Scalar(1000));
  depth.at<uint16_t>(43, 45) = 1100;
  QZFaceImageInstance* image = nullptr;
  ASSERT_EQ(qzface_create_img_instance(96, 144, QZFACE_IMAGE_TYPE_DEPTH, depth.data, &image), 0);
  std::vector<float> xy = face_72({40, 40});
  QZFaceLandmark face{0, 144, xy.data(), 1, nullptr, 0};
  QZFaceLandmarkList list{1, &face};
  QZFaceSilentLiveList* out = nullptr;
  ASSERT_EQ(qzface_silent_live(instance.get(), image, 2, &list, &out), 0);
  // The dot, in one of three equal planes (the engine picks among ties).
  EXPECT_EQ(static_cast<int>(out->scores[0]) % (kSide * kSide), flat(0, 29, 27));
  // Twenty unusable points (outside or on zero depth) from point 14 on are
  // allowed; twenty-one are not.
  for (int i = 13; i < 23; ++i) xy[2 * i] = -1;
  for (int i = 23; i < 33; ++i)
    depth.at<uint16_t>(static_cast<int>(xy[2 * i + 1]), static_cast<int>(xy[2 * i])) = 0;
  qzface_destroy_img_instance(image);
  ASSERT_EQ(qzface_create_img_instance(96, 144, QZFACE_IMAGE_TYPE_DEPTH, depth.data, &image), 0);
  EXPECT_EQ(qzface_silent_live(instance.get(), image, 2, &list, &out), 0);
  xy[2 * 40] = 1000;
  EXPECT_EQ(qzface_silent_live(instance.get(), image, 2, &list, &out), -14);
  qzface_destroy_img_instance(image);
}

}  // namespace
}  // namespace qzface
