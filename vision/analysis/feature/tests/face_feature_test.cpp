// The feature abilities through their C entries with constant-output
// networks: status tables, scrambled features in face order, reused arrays,
// the score map, and the patch normalisation.
#include "vision/analysis/feature/face_feature.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "vision/analysis/feature/tests/reference_face.h"
#include "vision/face_instance.h"
#include "vision/tests/face_container_writer.h"
#include "vision/tests/face_test_models.h"

namespace qzface {
namespace {

// The network gives these three rows whatever picture goes in, so a run yields three features even
// when the list names one face. The values are distinct, so a swapped row or column shows up.
const std::vector<float> kRows = {1.5f, -2, 3, 0.25f, 4, 5, -6, 7, 8.5f, 9, 10, -11};  // 3 x 4

// The channel count must suit the kind that loads the model: the tests give 3 to kinds 0 to 2,
// which take one picture, and 4 to kind 3, which takes colour and depth. items holds extra header
// entries, each written as name=value with a closing semicolon.
std::string feature_model(int channels, const std::string& items = "") {
  testing::ContainerSpec spec;
  spec.model_channel = channels;
  spec.model_height = 112;
  spec.model_width = 112;
  spec.more_items = items;
  return testing::write_face_container(testing::write_engine_model({{{3, 4}, kRows}}), spec);
}

struct InstanceDeleter {
  void operator()(FaceInstanceHandle* h) const { qzface_destroy_instance(h); }
};
struct ImageDeleter {
  void operator()(QZFaceImageInstance* i) const { qzface_destroy_img_instance(i); }
};

class FeatureTest : public ::testing::Test {
 protected:
  // A fatal assertion here keeps the test body from running, so the tests use instance and both
  // images without checking them again.
  void SetUp() override {
    ::setenv("QZFACE_MODEL_KEY", "6b6c6d6e6f707172737475767778797a7b7c7d7e7f808182838485868788898a",
             1);
    QZFaceHandle raw = nullptr;
    ASSERT_EQ(qzface_create_instance(&raw), 0);
    instance.reset(raw);
    cv::Mat pixels(300, 300, CV_8UC3);
    cv::randu(pixels, 0, 255);
    QZFaceImageInstance* made = nullptr;
    ASSERT_EQ(qzface_create_img_instance(300, 300, QZFACE_IMAGE_TYPE_BGR, pixels.data, &made), 0);
    image.reset(made);
    cv::Mat depth(300, 300, CV_16UC1, cv::Scalar(900));
    ASSERT_EQ(qzface_create_img_instance(300, 300, QZFACE_IMAGE_TYPE_DEPTH, depth.data, &made), 0);
    // made is free for reuse after the colour image because image already owns the first record.
    depth_image.reset(made);
    face = reference_face();
    // All three records point into the same face vector, so face must be filled first and not
    // resized afterwards. 144 counts floats: 72 points of x and y.
    for (auto& record : records) record = {0, 144, face.data(), 1, nullptr, 0};
  }
  int load(QZFaceFeatureType type, const std::string& model) {
    return qzface_load_feature(instance.get(), type, static_cast<int64_t>(model.size()),
                               reinterpret_cast<const unsigned char*>(model.data()), nullptr);
  }
  std::unique_ptr<FaceInstanceHandle, InstanceDeleter> instance;
  std::unique_ptr<QZFaceImageInstance, ImageDeleter> image, depth_image;
  std::vector<float> face;
  QZFaceLandmark records[3];
};

// The order of the steps matters: the kinds loaded along the way stay loaded, and the later checks
// need them to get past the "not loaded" status.
TEST_F(FeatureTest, StatusTables) {
  QZFaceInferenceConf conf{};
  // A missing conf is reported before an unknown kind, so the first call gives -1 although kind 4
  // does not exist.
  EXPECT_EQ(qzface_feature_get_default_conf(4, nullptr), -1);
  EXPECT_EQ(qzface_feature_get_default_conf(4, &conf), -5);
  EXPECT_EQ(qzface_feature_get_default_conf(3, &conf), 0);
  // Load and unload rank their checks differently. With no instance and an unknown kind, load
  // answers for the kind and unload for the instance.
  EXPECT_EQ(qzface_load_feature(nullptr, 4, 1, nullptr, nullptr), -5);
  EXPECT_EQ(qzface_unload_feature(nullptr, 4), -3);
  EXPECT_EQ(qzface_unload_feature(instance.get(), 4), -5);
  QZFaceLandmarkList list{1, records};
  QZFaceFeatureList* out = nullptr;
  // The kind comes before every other check.
  EXPECT_EQ(qzface_feature(nullptr, nullptr, 3, nullptr, nullptr), -5);
  // Kinds 0 to 2 belong to the single-picture entry and kind 3 to the depth entry; each entry
  // refuses the other's kinds.
  for (int kind : {0, 1, 2})
    EXPECT_EQ(qzface_rgbd_feature(nullptr, nullptr, nullptr, kind, nullptr, nullptr), -5);
  EXPECT_EQ(qzface_feature(instance.get(), image.get(), 0, &list, &out), -11);
  ASSERT_EQ(load(0, feature_model(3)), 0);
  EXPECT_EQ(load(0, feature_model(3)), -12);
  EXPECT_EQ(qzface_feature(nullptr, image.get(), 0, &list, &out), -3);
  EXPECT_EQ(qzface_feature(instance.get(), nullptr, 0, &list, &out), -9);
  EXPECT_EQ(qzface_feature(instance.get(), image.get(), 0, nullptr, &out), -1);
  EXPECT_EQ(qzface_feature(instance.get(), image.get(), 0, &list, nullptr), -1);
  // The record pointer is valid here, so it is the count of 0 that is refused.
  QZFaceLandmarkList none{0, records};
  EXPECT_EQ(qzface_feature(instance.get(), image.get(), 0, &none, &out), -1);
  // A NIR frame of one channel is refused; it comes as three.
  std::vector<unsigned char> grey(300 * 300, 50);
  QZFaceImageInstance* nir = nullptr;
  ASSERT_EQ(qzface_create_img_instance(300, 300, QZFACE_IMAGE_TYPE_GRAY, grey.data(), &nir), 0);
  ASSERT_EQ(load(2, feature_model(3)), 0);
  EXPECT_EQ(qzface_feature(instance.get(), nir, 2, &list, &out), -1);
  qzface_destroy_img_instance(nir);
  // Depth must be of type 5.
  ASSERT_EQ(load(3, feature_model(4)), 0);
  EXPECT_EQ(qzface_rgbd_feature(instance.get(), image.get(), image.get(), 3, &list, &out), -1);
  EXPECT_EQ(qzface_rgbd_feature(instance.get(), image.get(), nullptr, 3, &list, &out), -9);
  // Empty pictures wrap and have no face to cut; a record without the
  // pixels it claims is no image.
  unsigned char byte = 0;
  // These records are built on the stack and must not go to qzface_destroy_img_instance. The empty
  // ones carry a non-null pointer so that their size, not missing pixels, decides the status;
  // hollow is the reverse case.
  QZFaceImageInstance empty{0, 0, QZFACE_IMAGE_TYPE_BGR, &byte};
  QZFaceImageInstance empty_depth{0, 0, QZFACE_IMAGE_TYPE_DEPTH, &byte};
  QZFaceImageInstance hollow{300, 300, QZFACE_IMAGE_TYPE_BGR, nullptr};
  EXPECT_EQ(qzface_feature(instance.get(), &empty, 0, &list, &out), -14);
  EXPECT_EQ(qzface_feature(instance.get(), &hollow, 0, &list, &out), -9);
  EXPECT_EQ(qzface_rgbd_feature(instance.get(), &empty, &empty_depth, 3, &list, &out), -14);
  EXPECT_EQ(qzface_rgbd_feature(instance.get(), image.get(), &empty_depth, 3, &list, &out), -14)
      << "an empty depth has no depth under the faces";
  // A depth of another size is read at the faces' points where it has them.
  cv::Mat wider(320, 400, CV_16UC1, cv::Scalar(900));
  // The record takes rows before columns, as cv::Mat does: 320 rows of 400.
  QZFaceImageInstance wider_depth{320, 400, QZFACE_IMAGE_TYPE_DEPTH, wider.data};
  out = nullptr;
  ASSERT_EQ(qzface_rgbd_feature(instance.get(), image.get(), &wider_depth, 3, &list, &out), 0);
  EXPECT_EQ(out->num, 3);
  ASSERT_EQ(qzface_rgbd_feature(instance.get(), image.get(), depth_image.get(), 3, &list, &out), 0);
  EXPECT_EQ(out->num, 3);
  // A face mostly off the depth image has no depth to normalise.
  std::vector<float> off = face;
  // Only x is changed, for points 13 to 71. That puts 59 of the 72 points left of the image and
  // leaves 13 on it.
  for (int i = 13; i < 72; ++i) off[2 * i] = -1;
  QZFaceLandmark off_record{0, 144, off.data(), 1, nullptr, 0};
  QZFaceLandmarkList off_list{1, &off_record};
  EXPECT_EQ(qzface_rgbd_feature(instance.get(), image.get(), depth_image.get(), 3, &off_list, &out),
            -14);
  // A face of another layout cannot be aligned.
  QZFaceLandmark short_record{0, 136, face.data(), 1, nullptr, 0};
  QZFaceLandmarkList short_list{1, &short_record};
  EXPECT_EQ(qzface_feature(instance.get(), image.get(), 0, &short_list, &out), -14);
}

// Three records meet the network's three rows here, so feature i can be compared with row i.
TEST_F(FeatureTest, FeaturesComeScrambledInFaceOrderAndReuseTheirArrays) {
  ASSERT_EQ(load(1, feature_model(3)), 0);
  QZFaceLandmarkList list{3, records};
  QZFaceFeatureList* out = nullptr;
  ASSERT_EQ(qzface_feature(instance.get(), image.get(), 1, &list, &out), 0);
  ASSERT_EQ(out->num, 3);
  // These addresses are compared after a second run. A caller who keeps them will see that run's
  // values, not a copy of the first.
  const QZFaceFeature* first_records = out->features;
  const float* first_values = out->features[1].data;
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(out->features[i].size, 4);
    // 16 bytes are the four floats of row i, which starts at kRows[4 * i]. Without this check a
    // scramble that changed nothing would pass the restoring test below.
    EXPECT_NE(std::memcmp(out->features[i].data, &kRows[4 * i], 16), 0) << "stored scrambled";
    float restored[4];
    // Scrambling is its own inverse: a second pass over the stored bytes gives the network's
    // values back bit for bit, hence the exact comparison.
    scramble_feature_bytes(reinterpret_cast<const unsigned char*>(out->features[i].data),
                           reinterpret_cast<unsigned char*>(restored), sizeof(restored));
    for (int k = 0; k < 4; ++k) EXPECT_EQ(restored[k], kRows[4 * i + k]) << i << " " << k;
  }
  ASSERT_EQ(qzface_feature(instance.get(), image.get(), 1, &list, &out), 0);
  EXPECT_EQ(out->features, first_records);
  EXPECT_EQ(out->features[1].data, first_values);
}

TEST(FeatureScoreMapTest, HeaderItems) {
  // The item is a count n, then n scores, then n points, so a count of 3 needs six more numbers.
  const auto map = read_score_map({{"score_map", "3,10,50,90,0.2,0.5,0.8"}});
  EXPECT_EQ(map.scores, (std::vector<float>{10, 50, 90}));
  EXPECT_EQ(map.points, (std::vector<float>{0.2f, 0.5f, 0.8f}));
  EXPECT_TRUE(read_score_map({}).scores.empty());
  // A count of 5 needs ten values and only three follow. Both lists stay empty rather than partly
  // filled.
  const auto beyond = read_score_map({{"score_map", "5,1,2,3"}});
  EXPECT_TRUE(beyond.scores.empty() && beyond.points.empty()) << "a count beyond its values";
  // The count is cut to a whole number, not rounded: 1.9 gives one score and one point, where 2
  // would need four values.
  const auto truncated = read_score_map({{"score_map", "1.9,7,8"}});
  EXPECT_EQ(truncated.scores, (std::vector<float>{7}));
  EXPECT_EQ(truncated.points, (std::vector<float>{8}));
}

TEST_F(FeatureTest, LoadedScoreMapAndNormalisedPatches) {
  ASSERT_EQ(load(0, feature_model(3, "score_map=2,40,80,0.3,0.6;")), 0);
  const FaceAbilityFeature* ability = find_feature_ability(instance.get(), 0);
  ASSERT_NE(ability, nullptr);
  EXPECT_EQ(ability->get_score_map().scores, (std::vector<float>{40, 80}));
  EXPECT_EQ(find_feature_ability(instance.get(), 1), nullptr);

  // A uniform channel has no deviation and reads 0; others by their own
  // mean and deviation.
  struct Recording : INNPredictor {
    void set_conf(const void*) override {}
    int init(int64_t, const unsigned char*) override { return 0; }
    // Keeps the batch for inspection and reports failure without touching the outputs. The
    // processor's run still returns 0 below, and the failure surfaces in the postprocessor, which
    // gets no outputs.
    int predict(const Tensor<float>& input, std::vector<Tensor<float>>&) override {
      seen = input;
      return -1;
    }
    Shape get_input_shape() override {
      Shape s;
      s.add_dims(1, 3, 2, 2);
      // Makes the shape 1, 3, 2, 2, 1, so a processor that insisted on exactly four extents would
      // fail the second half of the test.
      if (further) s.dims.push_back(1);
      return s;
    }
    int reshape_input(const Shape&) override { return 0; }
    int uninit() override { return 0; }
    Tensor<float> seen;
    bool further = false;
  } recording;
  cv::Mat patch(2, 2, CV_8UC3, cv::Scalar(7, 0, 0));
  // The squared distances from the mean are 9, 1, 1 and 1. Their sum 12 divided by n - 1 = 3 gives
  // 4, so the deviation is 2; dividing by n would give about 1.73.
  patch.at<cv::Vec3b>(0, 0)[1] = 4;  // green: 4, 0, 0, 0; mean 1, deviation 2
  std::vector<Tensor<float>> outputs;
  FaceFeatureProcessor processor;
  ASSERT_EQ(processor.run(&recording, {patch}, outputs), 0);
  // 1 x 3 x 2 x 2 values, one plane per channel: blue at 0 to 3, green at 4 to 7, red at 8 to 11.
  ASSERT_EQ(recording.seen.count(), 12);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(recording.seen.data[i], 0) << "blue is uniform";
  // The small term keeps a uniform channel from dividing 0 by 0. Here it leaves green at about 1.5
  // for the bright pixel and -0.5 for the others.
  const float k = static_cast<float>(1.0 / (2 + 0.000001));
  EXPECT_FLOAT_EQ(recording.seen.data[4], 3 * k);
  EXPECT_FLOAT_EQ(recording.seen.data[5], -1 * k);
  // The patch is never filled, since its size alone decides: 3 x 3 does not fit the 2 x 2 input.
  EXPECT_EQ(processor.run(&recording, {cv::Mat(3, 3, CV_8UC3)}, outputs), -1) << "other geometry";
  // An input shape of further extents gives its channels, rows and columns
  // all the same.
  recording.further = true;
  ASSERT_EQ(processor.run(&recording, {patch}, outputs), 0);
  EXPECT_EQ(recording.seen.shape.dims, (std::vector<int>{1, 3, 2, 2}));
  EXPECT_FLOAT_EQ(recording.seen.data[4], 3 * k);
  FaceFeaturePostprocessor post;
  QZFaceFeatureList* list = nullptr;
  EXPECT_EQ(post.run(outputs, &list), -1) << "a failed prediction gives no outputs";
}

// A feature as the ability stores it.
struct Stored {
  explicit Stored(const std::vector<float>& values) : bytes(values.size()) {
    // The scramble length is in bytes, four for each float, while feature.size counts floats.
    scramble_feature_bytes(reinterpret_cast<const unsigned char*>(values.data()),
                           reinterpret_cast<unsigned char*>(bytes.data()), values.size() * 4);
    feature = {static_cast<int32_t>(values.size()), bytes.data()};
  }
  std::vector<float> bytes;
  // Points into bytes of the same object. A copied Stored would still refer to the first one's
  // buffer, so the tests use each where it was made.
  QZFaceFeature feature;
};

TEST_F(FeatureTest, CompareAndPercentMap) {
  // a and other have the dot product 6 and squared lengths 30 and 29.25, so their cosine is about
  // 0.2026. longer starts with the values of a, so its fifth value shows whether the length of the
  // first feature is kept to.
  const Stored a({1, 2, 3, 4}), negated({-1, -2, -3, -4}), zero({0, 0, 0, 0}),
      other({4, -3, 2, 0.5f}), longer({1, 2, 3, 4, 5});
  float score = 0;
  // No ability is loaded yet. With the mapping flag, the argument before the score, at 0, a
  // comparison needs only the instance.
  EXPECT_EQ(qzface_feature_compare(nullptr, &a.feature, &a.feature, 0, 0, &score), -3);
  EXPECT_EQ(qzface_feature_compare(instance.get(), nullptr, &a.feature, 0, 0, &score), -1);
  EXPECT_EQ(qzface_feature_compare(instance.get(), &a.feature, &a.feature, 0, 0, nullptr), -1);
  EXPECT_EQ(qzface_feature_compare(instance.get(), &longer.feature, &a.feature, 0, 0, &score), -1)
      << "the second would be read past its end with the first's length";
  // A longer second feature is read with the first's length.
  ASSERT_EQ(qzface_feature_compare(instance.get(), &a.feature, &longer.feature, 0, 0, &score), 0);
  EXPECT_NEAR(score, 1, 1e-6);
  ASSERT_EQ(qzface_feature_compare(instance.get(), &a.feature, &a.feature, 0, 0, &score), 0);
  EXPECT_NEAR(score, 1, 1e-6);
  ASSERT_EQ(qzface_feature_compare(instance.get(), &a.feature, &negated.feature, 0, 0, &score), 0);
  EXPECT_NEAR(score, -1, 1e-6);
  ASSERT_EQ(qzface_feature_compare(instance.get(), &a.feature, &other.feature, 0, 0, &score), 0);
  EXPECT_NEAR(score, (4 - 6 + 6 + 2) / (std::sqrt(30.0) * std::sqrt(29.25)), 1e-6);
  // A feature of zeros has length 0, so the cosine is 0 / 0. The call still succeeds, and the
  // caller has to test for NaN.
  ASSERT_EQ(qzface_feature_compare(instance.get(), &a.feature, &zero.feature, 0, 0, &score), 0);
  EXPECT_TRUE(std::isnan(score));
  // Features whose value arrays are missing read as zeros: no number, and no error.
  const QZFaceFeature hollow{4, nullptr};
  for (auto [x, y] : {std::pair{&a.feature, &hollow}, std::pair{&hollow, &a.feature},
                      std::pair{&hollow, &hollow}}) {
    // The previous comparison left NaN in score. Without the reset, a call that wrote nothing
    // would pass.
    score = 0;
    ASSERT_EQ(qzface_feature_compare(instance.get(), x, y, 0, 0, &score), 0);
    EXPECT_TRUE(std::isnan(score));
  }

  // The score map A = (100, 50, 0) over B = (0, 0.5, 1).
  EXPECT_EQ(qzface_percent_map(instance.get(), 4, &score, 1), -5);
  EXPECT_EQ(qzface_percent_map(instance.get(), 0, &score, 1), -5) << "not loaded";
  ASSERT_EQ(load(0, feature_model(3, "score_map=3,100,50,0,0,0.5,1;")), 0);
  // The expected values follow from looking up 1 - similarity in B. For 0.75 that is 0.25, halfway
  // from 0 to 0.5, so the score is halfway from 100 to 50: 75. For -1 it is 2, past the last
  // point, which gives the last score.
  const std::pair<float, float> table[] = {{1, 100}, {0.75f, 75}, {0.5f, 50}, {0, 0}, {-1, 0}};
  for (const auto& [similarity, expected] : table) {
    ASSERT_EQ(qzface_percent_map(instance.get(), 0, &score, similarity), 0) << similarity;
    EXPECT_NEAR(score, expected, 1e-4) << similarity;
  }
  ASSERT_EQ(qzface_percent_map(instance.get(), 0, &score, NAN), 0);
  EXPECT_EQ(score, 0) << "no number: the last point";
  // With the mapping flag set, the NaN of the zero feature goes through the map and comes out as
  // its last score, 0.
  ASSERT_EQ(qzface_feature_compare(instance.get(), &a.feature, &zero.feature, 0, 1, &score), 0);
  EXPECT_EQ(score, 0);
  ASSERT_EQ(qzface_feature_compare(instance.get(), &a.feature, &a.feature, 0, 1, &score), 0);
  EXPECT_NEAR(score, 100, 1e-3);
  // Without a usable map, the similarity stays and the mapping says why.
  ASSERT_EQ(load(1, feature_model(3, "score_map=1,100,0;")), 0);
  EXPECT_EQ(qzface_feature_compare(instance.get(), &a.feature, &a.feature, 1, 1, &score), -5);
  EXPECT_NEAR(score, 1, 1e-6);
  ASSERT_EQ(load(2, feature_model(3)), 0);
  EXPECT_EQ(qzface_percent_map(instance.get(), 2, &score, 0.5f), -5);
}

}  // namespace
}  // namespace qzface
