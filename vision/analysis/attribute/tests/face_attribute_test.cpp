// Attributes. Constant networks give the six outputs, so ages and class
// ties are checked through the C entries; a recording predictor shows the
// crops the model is fed.
#include "vision/analysis/attribute/face_attribute.h"

#include <cmath>
#include <opencv2/imgproc.hpp>

#include "vision/analysis/eye_close/tests/state_test_kit.h"

namespace qzface {
namespace {

using testing::bgr_record;
using testing::StateTest;
using testing::tensor_of;

// Two faces' six outputs: face 0 all on the 21-30 bin, face 1 split
// evenly between 0-5 and 6-10 (low 3, high 7.5, z 5, age 4).
std::vector<testing::ConstantOutput> two_faces() {
  std::vector<float> bins(20, 0.0f);
  bins[4] = 1;
  bins[10] = 0.5f, bins[11] = 0.5f;
  return {{{2, 2}, {0, 0, 0, 0}},
          {{2, 10}, bins},
          {{2, 3}, {0.2f, 0.7f, 0.7f, -1, -2, -3}},      // class_b: first of equal maxima; all < 0
          {{2, 2}, {0.1f, 0.9f, 0, 0}},                  // class_d: 1; all 0
          {{2, 3}, {0.5f, 0.1f, 0.9f, 0, 0.4f, 0}},      // class_c: 2; 1
          {{2, 4}, {0, 0, 0, 0.3f, 0.9f, 0.9f, 0, 0}}};  // class_a: 3; 0
}

// 72 points: a box from (40, 40) to (80, 80) and landmarks 13 and 34 on a
// line through its centre at `degrees`; the rest missing.
std::vector<float> boxed_face(float degrees) {
  std::vector<float> xy(144, -1.0f);
  xy[0] = 40, xy[1] = 40, xy[2] = 80, xy[3] = 80;
  const float c = std::cos(degrees * static_cast<float>(CV_PI) / 180),
              s = std::sin(degrees * static_cast<float>(CV_PI) / 180);
  xy[26] = 60 - 10 * c, xy[27] = 60 - 10 * s;
  xy[68] = 60 + 10 * c, xy[69] = 60 + 10 * s;
  return xy;
}

class AttributeTest : public StateTest {
 protected:
  int load(const std::string& model) {
    return qzface_load_attribute(instance.get(), static_cast<int64_t>(model.size()),
                                 reinterpret_cast<const unsigned char*>(model.data()), nullptr);
  }
};

TEST_F(AttributeTest, StatusTablesAgesAndClassTies) {
  QZFaceInferenceConf conf{};
  EXPECT_EQ(qzface_attribute_get_default_conf(nullptr), -1);
  ASSERT_EQ(qzface_attribute_get_default_conf(&conf), 0);
  EXPECT_EQ(conf.type, 3);
  testing::ContainerSpec spec;
  spec.output_tensor_num = 6;
  const std::string model =
      testing::write_face_container(testing::write_engine_model(two_faces()), spec);
  const auto* bytes = reinterpret_cast<const unsigned char*>(model.data());
  EXPECT_EQ(qzface_load_attribute(nullptr, 10, bytes, nullptr), -3);
  EXPECT_EQ(qzface_load_attribute(instance.get(), 0, bytes, nullptr), -4);
  EXPECT_EQ(qzface_unload_attribute(nullptr), -3);

  const cv::Mat pixels(120, 120, CV_8UC3, cv::Scalar(30, 60, 90));
  auto image = bgr_record(pixels);
  std::vector<float> xy = boxed_face(0);
  QZFaceLandmark face{0, 144, xy.data(), 1, nullptr, 0};
  QZFaceLandmarkList list{1, &face};
  QZFaceAttributeList* out = nullptr;
  EXPECT_EQ(qzface_attribute(instance.get(), image.get(), &list, &out), -11);
  ASSERT_EQ(load(model), 0);
  EXPECT_EQ(load(model), -12);
  EXPECT_EQ(qzface_attribute(nullptr, image.get(), &list, &out), -3);
  EXPECT_EQ(qzface_attribute(instance.get(), nullptr, &list, &out), -9);
  EXPECT_EQ(qzface_attribute(instance.get(), image.get(), nullptr, &out), -1);
  EXPECT_EQ(qzface_attribute(instance.get(), image.get(), &list, nullptr), -1);
  QZFaceImageInstance* rgba = nullptr;
  const cv::Mat four(120, 120, CV_8UC4, cv::Scalar::all(30));
  ASSERT_EQ(qzface_create_img_instance(120, 120, QZFACE_IMAGE_TYPE_RGBA, four.data, &rgba), 0);
  EXPECT_EQ(qzface_attribute(instance.get(), rgba, &list, &out), -1) << "only BGR";
  qzface_destroy_img_instance(rgba);

  // The face count is the model's: two records from one face's crop.
  ASSERT_EQ(qzface_attribute(instance.get(), image.get(), &list, &out), 0);
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(out->num, 2);
  const QZFaceAttribute& a = out->attributes[0];
  EXPECT_EQ(a.age, 23);
  EXPECT_EQ(a.class_a, 3);
  EXPECT_EQ(a.class_b, 1) << "the first of two equal maxima";
  EXPECT_EQ(a.class_c, 2);
  EXPECT_EQ(a.class_d, 1);
  const QZFaceAttribute& b = out->attributes[1];
  EXPECT_EQ(b.age, 4);
  EXPECT_EQ(b.class_a, 0) << "equal maxima at 0 and 1";
  EXPECT_EQ(b.class_b, 0) << "all scores negative";
  EXPECT_EQ(b.class_c, 1);
  EXPECT_EQ(b.class_d, 0) << "all scores 0";

  // Faces that cannot be cut fail before any read, and the records stay.
  QZFaceLandmark short_face{0, 68, xy.data(), 1, nullptr, 0};
  QZFaceLandmarkList short_list{1, &short_face};
  EXPECT_EQ(qzface_attribute(instance.get(), image.get(), &short_list, &out), -14);
  EXPECT_EQ(out->num, 2);
  EXPECT_EQ(out->attributes[0].age, 23);
  // A face of one point is cut at an infinite scale and still judged.
  std::vector<float> dot(144, 50.0f);
  QZFaceLandmark dot_face{0, 144, dot.data(), 1, nullptr, 0};
  QZFaceLandmarkList dot_list{1, &dot_face};
  out = nullptr;
  EXPECT_EQ(qzface_attribute(instance.get(), image.get(), &dot_list, &out), 0);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->num, 2) << "the model's face count";

  EXPECT_EQ(qzface_unload_attribute(instance.get()), 0);
  EXPECT_EQ(qzface_attribute(instance.get(), image.get(), &list, &out), -11);
}

TEST(AttributeStagesTest, AgesOfEveryBinAndOfEqualFaces) {
  // Each bin alone gives floor((floor((lo + hi) / 2) + lo) / 2); faces with
  // equal probabilities get equal ages whatever lies between them.
  const int expected[10] = {1, 7, 12, 17, 23, 33, 43, 53, 63, 80};
  std::vector<float> bins(12 * 10, 0.0f);
  for (int k = 0; k < 10; ++k) bins[k * 10 + k] = 1;
  bins[10 * 10 + 3] = 0.25f, bins[10 * 10 + 8] = 0.75f;  // face 10
  bins[11 * 10 + 3] = 0.25f, bins[11 * 10 + 8] = 0.75f;  // face 11, equal to 10
  std::vector<Tensor<float>> outputs;
  outputs.push_back(tensor_of({12, 1, 1, 1}, std::vector<float>(12, 0)));
  outputs.push_back(tensor_of({12, 10}, bins));
  for (int classes : {3, 2, 3, 4})
    outputs.push_back(tensor_of({12, classes}, std::vector<float>(12 * classes, 0)));
  FaceAttributePostprocessor post;
  QZFaceAttributeList* list = nullptr;
  ASSERT_EQ(post.run(outputs, &list), 0);
  ASSERT_EQ(list->num, 12);
  for (int k = 0; k < 10; ++k) EXPECT_EQ(list->attributes[k].age, expected[k]) << k;
  // low = 0.25 * 16 + 0.75 * 61 = 49.75, high = 57.5: z = 53, age 51.
  EXPECT_EQ(list->attributes[10].age, 51);
  EXPECT_EQ(list->attributes[11].age, 51);
}

TEST(AttributeStagesTest, RecordsFollowTheFaceCountAndFailuresKeepThem) {
  const auto outputs_for = [](int faces) {
    std::vector<Tensor<float>> outputs;
    outputs.push_back(tensor_of({faces, 2}, std::vector<float>(2 * faces, 0)));
    std::vector<float> bins(10 * faces, 0.0f);
    for (int i = 0; i < faces; ++i) bins[10 * i + 4] = 1;
    outputs.push_back(tensor_of({faces, 10}, bins));
    for (int classes : {3, 2, 3, 4})
      outputs.push_back(tensor_of({faces, classes}, std::vector<float>(faces * classes, 1)));
    return outputs;
  };
  FaceAttributePostprocessor post;
  QZFaceAttributeList* list = nullptr;
  ASSERT_EQ(post.run(outputs_for(2), &list), 0);
  const QZFaceAttribute* first = list->attributes;
  ASSERT_EQ(post.run(outputs_for(2), &list), 0);
  EXPECT_EQ(list->attributes, first) << "an unchanged count keeps the array";
  ASSERT_EQ(post.run(outputs_for(3), &list), 0);
  EXPECT_EQ(list, static_cast<QZFaceAttributeList*>(&post));
  EXPECT_EQ(list->num, 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(list->attributes[i].age, 23);

  // Each of these would read past an output or past the bin table.
  struct Broken {
    const char* what;
    size_t output;
    std::vector<int> dims;
  };
  const Broken broken[] = {
      {"face count output of one dimension", 0, {6}},
      {"face count output of width 0", 0, {3, 0}},
      {"eleven age bins", 1, {3, 11}},
      {"age bins short of the last face", 1, {2, 10}},
      {"class_b scores short of the last face", 2, {2, 3}},
      {"class_a scores short of the last face", 5, {3, 3}},
      {"class_d output of one dimension", 3, {6}},
  };
  for (const Broken& b : broken) {
    auto outputs = outputs_for(3);
    int64_t n = 1;
    for (int d : b.dims) n *= d;
    outputs[b.output] = tensor_of(b.dims, std::vector<float>(static_cast<size_t>(n), 1));
    QZFaceAttributeList* got = nullptr;
    EXPECT_EQ(post.run(outputs, &got), -1) << b.what;
    EXPECT_EQ(got, nullptr) << b.what;
    EXPECT_EQ(post.num, 3) << b.what;
    EXPECT_EQ(post.attributes[2].age, 23) << b.what;
  }
  auto five = outputs_for(3);
  five.pop_back();
  EXPECT_EQ(post.run(five, &list), -1) << "five outputs";
  EXPECT_EQ(post.run({}, &list), -1);
  EXPECT_EQ(post.num, 3);
}

TEST(AttributeStagesTest, AClassOutputWiderThanItsStepNamesEveryClass) {
  // class_b's scores of face i start at element i x 3 whatever the width;
  // the width is the number of classes compared.
  std::vector<Tensor<float>> outputs;
  outputs.push_back(tensor_of({2, 2}, std::vector<float>(4, 0)));
  std::vector<float> bins(20, 0.0f);
  bins[4] = bins[14] = 1;
  outputs.push_back(tensor_of({2, 10}, bins));
  outputs.push_back(tensor_of({2, 5}, {0, 1, 0, 0, 9, 0, 0, 0, 5, 0}));
  for (int classes : {2, 3, 4})
    outputs.push_back(tensor_of({2, classes}, std::vector<float>(2 * classes, 0)));
  FaceAttributePostprocessor post;
  QZFaceAttributeList* list = nullptr;
  ASSERT_EQ(post.run(outputs, &list), 0);
  ASSERT_EQ(list->num, 2);
  EXPECT_EQ(list->attributes[0].class_b, 4);  // 0, 1, 0, 0, 9
  EXPECT_EQ(list->attributes[1].class_b, 1);  // 0, 9, 0, 0, 0 from element 3
  EXPECT_EQ(list->attributes[1].age, 23);
}

TEST(AttributeStagesTest, CropsAreLevelledOnTheEyeLineAndBatchedOnce) {
  constexpr int kSide = 30;
  testing::RecordingPredictor net(kSide, kSide);
  cv::Mat pixels(120, 120, CV_8UC3, cv::Scalar::all(0));
  // The crop is scaled by 30 / (40 * 1.5) = 0.5 about the box centre (60, 60).
  const auto crop_of = [&](const std::vector<float>& xy) {
    QZFaceLandmark face{0, 144, const_cast<float*>(xy.data()), 1, nullptr, 0};
    QZFaceLandmarkList list{1, &face};
    std::vector<cv::Mat> crops;
    FaceAttributePreprocessor pre;
    EXPECT_EQ(pre.run(&net, pixels, list, crops), 0);
    return crops.empty() ? cv::Mat() : crops[0];
  };
  struct Case {
    float degrees;
    bool missing_corner;  // landmark 13 carries -1: no rotation
  };
  for (const Case c : {Case{0, false}, Case{30, false}, Case{-40, false}, Case{30, true}}) {
    pixels.setTo(cv::Scalar::all(0));
    // A square of (200, 100, 50) 16 px from the centre along the eye line
    // (or along x when the crop is not turned).
    const float turn = c.missing_corner ? 0 : c.degrees;
    const cv::Point2f at(60 + 16 * std::cos(turn * static_cast<float>(CV_PI) / 180),
                         60 + 16 * std::sin(turn * static_cast<float>(CV_PI) / 180));
    cv::rectangle(pixels, cv::Rect(cvRound(at.x) - 3, cvRound(at.y) - 3, 7, 7),
                  cv::Scalar(200, 100, 50), cv::FILLED);
    std::vector<float> xy = boxed_face(c.degrees);
    if (c.missing_corner) xy[26] = -1;
    const cv::Mat crop = crop_of(xy);
    ASSERT_EQ(crop.type(), CV_32FC3);
    ASSERT_EQ(crop.size(), cv::Size(kSide, kSide));
    // The square lands 8 px right of the crop's centre, on its middle row.
    const cv::Vec3f v = crop.at<cv::Vec3f>(15, 23);
    EXPECT_NEAR(v[0], 200 / 255.0f - 0.5f, 0.02f) << c.degrees;
    EXPECT_NEAR(v[1], 100 / 255.0f - 0.5f, 0.02f) << c.degrees;
    EXPECT_NEAR(v[2], 50 / 255.0f - 0.5f, 0.02f) << c.degrees;
    EXPECT_NEAR(crop.at<cv::Vec3f>(15, 15)[0], -0.5f, 1e-6f) << "black is -0.5";
  }

  // Two faces, one batch: [2, 3, 30, 30], crop i from element i x 2700.
  std::vector<float> xy = boxed_face(0), shifted = boxed_face(0);
  for (int k = 0; k < 4; ++k) shifted[k] -= 20;  // centre (40, 40)
  QZFaceLandmark faces[2] = {{0, 144, xy.data(), 1, nullptr, 0},
                             {1, 144, shifted.data(), 1, nullptr, 0}};
  QZFaceLandmarkList list{2, faces};
  FaceAttributePreprocessor pre;
  FaceAttributeProcessor proc;
  std::vector<cv::Mat> crops;
  std::vector<Tensor<float>> outputs;
  ASSERT_EQ(pre.run(&net, pixels, list, crops), 0);
  ASSERT_EQ(crops.size(), 2u);
  EXPECT_EQ(proc.run(&net, crops, outputs), 0) << "whatever the predictor answers";
  EXPECT_EQ(net.calls, 1);
  EXPECT_EQ(net.seen.shape.dims, (std::vector<int>{2, 3, kSide, kSide}));
  const size_t plane = kSide * kSide;
  for (int i = 0; i < 2; ++i)
    for (int ch = 0; ch < 3; ++ch)
      EXPECT_EQ(net.seen.data[(i * 3 + ch) * plane + 15 * kSide + 23],
                crops[i].at<cv::Vec3f>(15, 23)[ch]);
  EXPECT_NE(crops[0].at<cv::Vec3f>(15, 23)[0], crops[1].at<cv::Vec3f>(15, 23)[0]);
  EXPECT_EQ(proc.run(&net, {}, outputs), -1);
  QZFaceLandmarkList empty{0, faces};
  EXPECT_EQ(pre.run(&net, pixels, empty, crops), -1);
  EXPECT_EQ(pre.run(&net, cv::Mat(), list, crops), -1);

  // A face of one point is warped at an infinite scale: still one crop.
  std::vector<float> dot(144, 50.0f);
  QZFaceLandmark dot_face{0, 144, dot.data(), 1, nullptr, 0};
  QZFaceLandmarkList dot_list{1, &dot_face};
  crops.clear();
  ASSERT_EQ(pre.run(&net, pixels, dot_list, crops), 0);
  ASSERT_EQ(crops.size(), 1u);
  EXPECT_EQ(crops[0].size(), cv::Size(kSide, kSide));
}

}  // namespace
}  // namespace qzface
