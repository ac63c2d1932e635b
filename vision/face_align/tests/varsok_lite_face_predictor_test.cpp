// The cascaded tracker's network adapter on a real engine model.
#include "vision/face_align/varsok_lite_face_predictor.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "vision/tests/face_container_writer.h"
#include "vision/tests/face_test_models.h"

namespace TarvoFace {
namespace {

class FacePredictorTest : public ::testing::Test {
 protected:
  // Runs before each test; the overwrite flag of 1 replaces any value the variable already has in
  // the environment.
  void SetUp() override {
    ::setenv("QZFACE_MODEL_KEY",
             "1234567890abcdef1234567890abcdef1234567890abcdef1234567890abcdef", 1);
  }
  // Feeds the container as bytes only; the path, mode and type name are unused by init, so they
  // are blank here.
  static int init(VarsokLiteFacePredictor& p, const std::string& container) {
    return p.init("", 0, "", reinterpret_cast<const unsigned char*>(container.data()),
                  static_cast<uint32_t>(container.size()));
  }
};

// One predictor goes through every result code in turn, so a failed init must leave it fit for
// another.
TEST_F(FacePredictorTest, InitCodes) {
  VarsokLiteFacePredictor p;
  EXPECT_EQ(init(p, "no separator"), -1);
  std::string missing = qzface::testing::write_raw_container("m_len=4;", "abcd");
  EXPECT_EQ(init(p, missing), -2);
  qzface::testing::ContainerSpec spec;
  EXPECT_EQ(init(p, qzface::testing::write_face_container("not an engine model", spec)), -3);
  // Height and width differ so that swapped dimensions would show; get_input_shape hands out width
  // before height.
  spec.model_height = 2;
  spec.model_width = 5;
  ASSERT_EQ(init(p, qzface::testing::write_face_container(qzface::testing::write_engine_model({}), spec)), 0);
  int c = 0, w = 0, h = 0;
  EXPECT_EQ(p.get_input_shape(c, w, h), 0);
  EXPECT_EQ(c, 3);
  EXPECT_EQ(w, 5);
  EXPECT_EQ(h, 2);
}

TEST_F(FacePredictorTest, BatchesImagesIntoPlanes) {
  qzface::testing::ContainerSpec spec;
  spec.model_height = 2;
  spec.model_width = 2;
  VarsokLiteFacePredictor p;
  ASSERT_EQ(init(p, qzface::testing::write_face_container(qzface::testing::write_engine_model({}), spec)), 0);
  // Filled beforehand so the empty batch can be seen to return before touching the outputs.
  std::vector<std::vector<std::vector<float>>> outputs = {{{42}}};
  EXPECT_EQ(p.predict(std::vector<cv::Mat>{}, outputs), -1);
  EXPECT_EQ(outputs.size(), 1u);  // left as it was

  // In plane order the first image is 255, 0, 255, 255 in channel 0 and 0, 255, 0, 0 in channel 1;
  // 255 becomes 0.5 and 0 becomes -0.5.
  cv::Mat first(2, 2, CV_8UC3, cv::Scalar(255, 0, 255));
  first.at<cv::Vec3b>(0, 1) = {0, 255, 0};
  cv::Mat second(2, 2, CV_8UC3, cv::Scalar(0, 0, 0));
  ASSERT_EQ(p.predict({first, second}, outputs), 0);
  // The identity network hands back the (2, 3, 2, 2) input; each image reads
  // three values at its row of the first two dimensions.
  ASSERT_EQ(outputs.size(), 2u);
  // The second dimension is 3, so image 1 reads values 3 to 5 of the flat tensor, which still come
  // from the first image's pixels.
  ASSERT_EQ(outputs[0].size(), 1u);
  EXPECT_EQ(outputs[0][0], (std::vector<float>{0.5f, -0.5f, 0.5f}));  // plane 0: pixels 0, 1, 2
  EXPECT_EQ(outputs[1][0], (std::vector<float>{0.5f, -0.5f, 0.5f}));  // pixel 3, then plane 1
}

}  // namespace
}  // namespace TarvoFace
