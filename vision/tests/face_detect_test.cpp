// Face detection: the detector's scaling, crops and output rows against a
// recording network, then the C entries with containers of constant-output
// engine models.
#include "vision/face_detect.h"

#include <gtest/gtest.h>

#include <limits>
#include <opencv2/imgproc.hpp>

#include "vision/face_util.h"
#include "vision/tests/face_container_writer.h"
#include "vision/tests/face_test_models.h"

namespace qzface {
namespace {

// Answers every run with the same rows and remembers what it was fed.
class RecordingPredictor : public INNPredictor {
 public:
  explicit RecordingPredictor(std::vector<int> dims = {}, std::vector<float> values = {})
      : dims_(std::move(dims)), values_(std::move(values)) {}
  void set_conf(const void*) override {}
  int init(int64_t, const unsigned char*) override { return 0; }
  int predict(const Tensor<float>& input, std::vector<Tensor<float>>& outputs) override {
    outputs.clear();
    fed.push_back(input.shape.dims);
    first_values.assign(input.data, input.data + std::min<int64_t>(input.count(), 6));
    if (dims_.empty()) return 0;
    Tensor<float> out;
    out.shape.dims = dims_;
    out.reshape(out.shape);
    std::copy(values_.begin(), values_.end(), out.data);
    outputs.push_back(std::move(out));
    return 0;
  }
  Shape get_input_shape() override { return {}; }
  int reshape_input(const Shape&) override { return 0; }
  int uninit() override { return 0; }

  std::vector<std::vector<int>> fed;
  std::vector<float> first_values;

 private:
  std::vector<int> dims_;
  std::vector<float> values_;
};

TEST(FaceBoxesDetectTest, ScalesTheFrame) {
  struct Case {
    int rows, cols;
    float scale;
    std::vector<int> fed;
    float box_x1;  // frame pixels of x_min = 0.25
  };
  const Case cases[] = {
      {720, 1280, -1.0f, {1, 3, 180, 320}, 320},  // s = 0.25
      {150, 200, -1.0f, {1, 3, 150, 200}, 50},    // never enlarged
      {100, 100, 0.0f, {1, 3, 100, 100}, 25},
      {100, 100, 1.5f, {1, 3, 150, 150}, 25},               // a chosen scale may enlarge
      {101, 333, 0.3f, {1, 3, 30, 99}, 0.25f * 99 / 0.3f},  // mapped back by s
  };
  for (const auto& c : cases) {
    RecordingPredictor predictor({1, 6}, {0, 0.9f, 0.25f, 0.25f, 0.5f, 0.5f});
    FaceBoxesDetect detect;
    detect.init(c.scale);
    std::vector<cv::RotatedRect> rects;
    std::vector<float> scores;
    const cv::Mat frame(c.rows, c.cols, CV_8UC3, cv::Scalar(1, 2, 3));
    ASSERT_EQ(detect.run(&predictor, frame, rects, scores), 0);
    ASSERT_EQ(predictor.fed.size(), 1u);
    EXPECT_EQ(predictor.fed[0], c.fed) << c.rows << "x" << c.cols;
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_NEAR(rects[0].center.x - rects[0].size.width / 2, c.box_x1, 0.01f)
        << c.rows << "x" << c.cols;
    EXPECT_FLOAT_EQ(scores[0], 0.9f);
  }
}

TEST(FaceBoxesDetectTest, ScalesBeyondIntGiveNoBoxes) {
  for (const float scale : {1e30f, std::numeric_limits<float>::infinity()}) {
    RecordingPredictor predictor({1, 6}, {0, 0.9f, 0.25f, 0.25f, 0.5f, 0.5f});
    FaceBoxesDetect detect;
    detect.init(scale);
    std::vector<cv::RotatedRect> rects;
    std::vector<float> scores;
    const cv::Mat frame(100, 100, CV_8UC3, cv::Scalar(1, 2, 3));
    EXPECT_EQ(detect.run(&predictor, frame, rects, scores), 0) << scale;
    EXPECT_TRUE(predictor.fed.empty()) << scale;
    EXPECT_TRUE(rects.empty()) << scale;
  }
}

TEST(FaceBoxesDetectTest, LargeImagesAreCutIntoCrops) {
  std::vector<cv::Rect> rects = {cv::Rect(0, 0, 2000, 2000)};
  FaceBoxesDetect::_get_crop_rois(1800000, 24, rects);
  EXPECT_EQ(
      rects,
      (std::vector<cv::Rect>{
          {0, 0, 1024, 1024}, {976, 0, 1024, 1024}, {0, 976, 1024, 1024}, {976, 976, 1024, 1024}}));
  rects = {cv::Rect(0, 0, 1000, 1000)};
  FaceBoxesDetect::_get_crop_rois(1800000, 24, rects);
  EXPECT_EQ(rects.size(), 1u);

  // detect_scale 2 on a 1000 x 1000 frame: four 1024 x 1024 crops, each
  // box mapped back through its crop's offset.
  RecordingPredictor predictor({1, 6}, {0, 0.9f, 0.5f, 0.5f, 0.75f, 0.75f});
  FaceBoxesDetect detect;
  detect.init(2.0f);
  std::vector<cv::RotatedRect> found;
  std::vector<float> scores;
  ASSERT_EQ(detect.run(&predictor, cv::Mat(1000, 1000, CV_8UC3, cv::Scalar(0)), found, scores), 0);
  ASSERT_EQ(predictor.fed.size(), 4u);
  for (const auto& dims : predictor.fed) EXPECT_EQ(dims, (std::vector<int>{1, 3, 1024, 1024}));
  ASSERT_EQ(found.size(), 4u);
  std::vector<std::pair<float, float>> centres;
  for (const auto& r : found) centres.emplace_back(r.center.x, r.center.y);
  std::sort(centres.begin(), centres.end());
  // Crop centre of the box: 640 of 1024, plus the offset, halved.
  const float a = 640.0f / 2, b = (640.0f + 976) / 2;
  EXPECT_EQ(centres, (std::vector<std::pair<float, float>>{{a, a}, {a, b}, {b, a}, {b, b}}));
}

TEST(FaceBoxesDetectTest, UnusableOutputGivesNoBoxes) {
  struct Case {
    std::vector<int> dims;
    std::vector<float> values;
    size_t boxes;
  };
  const Case cases[] = {
      {{}, {}, 0},                      // no output tensor
      {{5}, {0, 1, 0, 0, 1}, 0},        // fewer than six values
      {{6}, {0, 1, 0, 0, 1, 1}, 1},     // one dimension: six rows of length 0, one box
      {{2, 3}, {0, 1, 0, 0, 1, 1}, 0},  // the second row's six values pass the end
      // Rows of three that overlap: row 1 is values 3 to 8, all in the tensor.
      {{2, 3, 2}, {0, 0.9f, 0, 0, 0.5f, 0.5f, 0.5f, 1, 1, 0, 0, 0}, 2},
      {{1, 7}, {0, 1, 0, 0, 0.5f, 0.5f, 9}, 1},  // longer rows are fine
      {{2, 6}, {0, 0.9f, 0, 0, 0.5f, 0.5f, 0, 0.8f, 0.5f, 0.5f, 1, 1}, 2},
  };
  for (const auto& c : cases) {
    RecordingPredictor predictor(c.dims, c.values);
    FaceBoxesDetect detect;
    std::vector<DetectedBBox> boxes;
    const int status = detect._predict(&predictor, cv::Mat(20, 20, CV_8UC3, cv::Scalar(0)), boxes);
    EXPECT_EQ(status, c.boxes == 0 ? -1 : 0) << c.dims.size();
    EXPECT_EQ(boxes.size(), c.boxes);
  }
}

TEST(FaceUtilTest, SetNetDataIsPlanar) {
  cv::Mat image(1, 2, CV_8UC3);
  image.at<cv::Vec3b>(0, 0) = {104, 117, 123};
  image.at<cv::Vec3b>(0, 1) = {255, 0, 10};
  const float mean[3] = {104, 117, 123};
  float out[6];
  FaceUtil::set_net_data<float>(out, image, true, mean, 0.5f, 1.0f);
  const float want[6] = {1, 1 + 0.5f * (255 - 104), 1, 1 - 0.5f * 117, 1, 1 + 0.5f * (10 - 123)};
  for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(out[i], want[i]) << i;
  FaceUtil::set_net_data<float>(out, image, false, mean, 0.5f, 1.0f);
  const float plain[6] = {104, 255, 117, 0, 123, 10};
  for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(out[i], plain[i]) << i;
}

struct InstanceDeleter {
  void operator()(FaceInstanceHandle* h) const {
    qzface_unload_detect(h, QZFACE_DETECT_TYPE_RGB);
    qzface_unload_detect(h, QZFACE_DETECT_TYPE_NIR);
    qzface_destroy_instance(h);
  }
};

class FaceDetectEntriesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("QZFACE_MODEL_KEY", "0f1e2d3c4b5a69788796a5b4c3d2e1f00f1e2d3c4b5a69788796a5b4c3d2e1f0",
             1);
    QZFaceHandle raw = nullptr;
    ASSERT_EQ(qzface_create_instance(&raw), 0);
    instance.reset(raw);
    frame = cv::Mat(320, 320, CV_8UC3, cv::Scalar(40, 80, 120));
    ASSERT_EQ(qzface_create_img_instance(320, 320, QZFACE_IMAGE_TYPE_BGR, frame.data, &image), 0);
  }
  void TearDown() override { qzface_destroy_img_instance(image); }

  // A detector whose network answers with these rows (fractions of 320).
  static std::string detector(const std::vector<std::array<float, 6>>& rows) {
    std::vector<float> values;
    for (const auto& r : rows) values.insert(values.end(), r.begin(), r.end());
    return testing::write_face_container(
        testing::write_engine_model({{{static_cast<int64_t>(rows.size()), 6}, values}}));
  }
  int load(const std::string& container, const QZFaceDetectConf* conf,
           QZFaceDetectType type = QZFACE_DETECT_TYPE_RGB) {
    return qzface_load_detect(instance.get(), type, container.size(),
                              reinterpret_cast<const unsigned char*>(container.data()), conf);
  }
  // A box of the given width in pixels at (x, y), as a row.
  static std::array<float, 6> row(float x, float y, float width, float score) {
    return {0, score, x / 320, y / 320, (x + width) / 320, (y + width) / 320};
  }

  std::unique_ptr<FaceInstanceHandle, InstanceDeleter> instance;
  cv::Mat frame;
  QZFaceImageInstance* image = nullptr;
};

TEST_F(FaceDetectEntriesTest, DefaultConfiguration) {
  QZFaceDetectConf conf{};
  EXPECT_EQ(qzface_detect_get_default_conf(static_cast<QZFaceDetectType>(2), &conf), -5);
  EXPECT_EQ(qzface_detect_get_default_conf(QZFACE_DETECT_TYPE_NIR, nullptr), -1);
  ASSERT_EQ(qzface_detect_get_default_conf(QZFACE_DETECT_TYPE_NIR, &conf), 0);
  EXPECT_EQ(conf.max_detect_num, 1);
  EXPECT_EQ(conf.min_face_size, 0.0f);
  EXPECT_EQ(conf.score_thresh, 0.5f);
  EXPECT_EQ(conf.detect_scale, -1.0f);
  EXPECT_EQ(conf.inference_conf.type, 3);
  EXPECT_EQ(conf.inference_conf.varsok_lite.power_mode, 1);
  EXPECT_EQ(conf.inference_conf.varsok_lite.thread_num, 1);
}

TEST_F(FaceDetectEntriesTest, LoadAndRunStatusCodes) {
  const std::string good = detector({row(10, 10, 100, 0.9f)});
  const auto* bytes = reinterpret_cast<const unsigned char*>(good.data());
  EXPECT_EQ(qzface_load_detect(nullptr, QZFACE_DETECT_TYPE_RGB, good.size(), bytes, nullptr), -3);
  EXPECT_EQ(qzface_load_detect(instance.get(), QZFACE_DETECT_TYPE_RGB, 0, bytes, nullptr), -4);
  EXPECT_EQ(qzface_load_detect(instance.get(), QZFACE_DETECT_TYPE_RGB, 10, nullptr, nullptr), -4);
  EXPECT_EQ(load(good, nullptr, static_cast<QZFaceDetectType>(2)), -5);
  EXPECT_EQ(load("no separator", nullptr), -10);
  QZFaceDetectConf other{};
  qzface_detect_get_default_conf(QZFACE_DETECT_TYPE_RGB, &other);
  other.inference_conf.type = 1;
  EXPECT_EQ(load(good, &other), -10);

  QZFaceBBoxList* list = nullptr;
  EXPECT_EQ(qzface_detect(instance.get(), image, QZFACE_DETECT_TYPE_RGB, &list), -11);
  ASSERT_EQ(load(good, nullptr), 0);
  EXPECT_EQ(load(good, nullptr), -12);
  EXPECT_EQ(qzface_detect(nullptr, image, QZFACE_DETECT_TYPE_RGB, &list), -3);
  EXPECT_EQ(qzface_detect(instance.get(), nullptr, QZFACE_DETECT_TYPE_RGB, &list), -9);
  EXPECT_EQ(qzface_detect(instance.get(), image, QZFACE_DETECT_TYPE_RGB, nullptr), -1);
  QZFaceImageInstance rgb = *image;
  rgb.img_type = QZFACE_IMAGE_TYPE_RGB;
  EXPECT_EQ(qzface_detect(instance.get(), &rgb, QZFACE_DETECT_TYPE_RGB, &list), -1);
  EXPECT_EQ(qzface_detect(instance.get(), image, static_cast<QZFaceDetectType>(7), &list), -5);
  EXPECT_EQ(qzface_detect(instance.get(), image, QZFACE_DETECT_TYPE_NIR, &list), -11);
  ASSERT_EQ(qzface_detect(instance.get(), image, QZFACE_DETECT_TYPE_RGB, &list), 0);
  ASSERT_EQ(list->num, 1);
  EXPECT_NEAR(list->bboxes[0].center_x, 60, 0.01);
  EXPECT_NEAR(list->bboxes[0].width, 100, 0.01);

  EXPECT_EQ(qzface_unload_detect(instance.get(), static_cast<QZFaceDetectType>(-1)), -5);
  EXPECT_EQ(qzface_unload_detect(nullptr, QZFACE_DETECT_TYPE_RGB), -3);
  EXPECT_EQ(qzface_unload_detect(instance.get(), QZFACE_DETECT_TYPE_NIR), 0);  // never loaded
  EXPECT_EQ(qzface_unload_detect(instance.get(), QZFACE_DETECT_TYPE_RGB), 0);
  EXPECT_EQ(qzface_detect(instance.get(), image, QZFACE_DETECT_TYPE_RGB, &list), -11);
  EXPECT_EQ(load(good, nullptr), 0);
  EXPECT_EQ(load(good, nullptr, QZFACE_DETECT_TYPE_NIR), 0);
}

TEST_F(FaceDetectEntriesTest, AFrameOfNoPixelsRunsTheNetworkOnNone) {
  // The network's row, in fractions of the image it is given: its boxes are
  // scaled by that image's columns and rows, 0 where it has none.
  ASSERT_EQ(load(detector({{0, 0.9f, 0.1f, 0.2f, 0.5f, 0.6f}}), nullptr), 0);
  struct Case {
    const char* what;
    int rows, cols;
    float cx, cy, width, height;
  };
  const Case cases[] = {
      {"no rows", 0, 10, 3, 0, 4, 0},
      {"no columns", 10, 0, 0, 4, 0, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QZFaceImageInstance empty{c.rows, c.cols, QZFACE_IMAGE_TYPE_BGR, nullptr};
    QZFaceBBoxList* list = nullptr;
    ASSERT_EQ(qzface_detect(instance.get(), &empty, QZFACE_DETECT_TYPE_RGB, &list), 0);
    ASSERT_EQ(list->num, 1);
    const QZFaceBBox& b = list->bboxes[0];
    EXPECT_EQ(b.index, 1);
    EXPECT_FLOAT_EQ(b.score, 0.9f);
    EXPECT_NEAR(b.center_x, c.cx, 1e-4);
    EXPECT_NEAR(b.center_y, c.cy, 1e-4);
    EXPECT_NEAR(b.width, c.width, 1e-4);
    EXPECT_NEAR(b.height, c.height, 1e-4);
  }
  // Pixels claimed and not there cannot be wrapped.
  const QZFaceImageInstance claimed{4, 4, QZFACE_IMAGE_TYPE_BGR, nullptr};
  QZFaceBBoxList* list = nullptr;
  EXPECT_EQ(qzface_detect(instance.get(), &claimed, QZFACE_DETECT_TYPE_RGB, &list), -9);

  // A frame that the caller's scale shrinks to no pixel runs the same way:
  // every corner is 0, and so is its place in the frame.
  QZFaceDetectConf conf{};
  qzface_detect_get_default_conf(QZFACE_DETECT_TYPE_NIR, &conf);
  conf.detect_scale = 0.4f;
  ASSERT_EQ(load(detector({{0, 0.9f, 0.1f, 0.2f, 0.5f, 0.6f}}), &conf, QZFACE_DETECT_TYPE_NIR), 0);
  unsigned char pixel[3] = {1, 2, 3};
  QZFaceImageInstance* one = nullptr;
  ASSERT_EQ(qzface_create_img_instance(1, 1, QZFACE_IMAGE_TYPE_BGR, pixel, &one), 0);
  ASSERT_EQ(qzface_detect(instance.get(), one, QZFACE_DETECT_TYPE_NIR, &list), 0);
  qzface_destroy_img_instance(one);
  ASSERT_EQ(list->num, 1);
  EXPECT_EQ(list->bboxes[0].width, 0);
  EXPECT_EQ(list->bboxes[0].center_x, 0);
  EXPECT_FLOAT_EQ(list->bboxes[0].score, 0.9f);
}

TEST_F(FaceDetectEntriesTest, FiltersSortsAndNumbers) {
  // Far apart, so that none suppresses another.
  const std::string model =
      detector({row(0, 0, 50, 0.7f), row(100, 0, 80, 0.6f), row(0, 150, 60, 0.95f),
                row(200, 200, 39.5f, 0.8f), row(200, 0, 38.9f, 0.9f), row(100, 150, 70, 0.4f)});
  struct Case {
    int max_detect_num;
    float min_face_size;
    std::vector<float> widths;
    std::vector<float> scores;
  };
  const Case cases[] = {
      {-1, 0.0f, {80, 60, 50, 39.5f, 38.9f}, {0.6f, 0.95f, 0.7f, 0.8f, 0.9f}},
      {-1, 39.9f, {80, 60, 50, 39.5f}, {0.6f, 0.95f, 0.7f, 0.8f}},  // acts as 39
      {2, 0.0f, {80, 60}, {0.6f, 0.95f}},
      {1, 0.0f, {80}, {0.6f}},
      {0, 0.0f, {}, {}},
      // Sizes with no int of whole pixels keep their side of every box.
      {-1, 1e20f, {}, {}},
      {-1, -1e20f, {80, 60, 50, 39.5f, 38.9f}, {0.6f, 0.95f, 0.7f, 0.8f, 0.9f}},
      {-1,
       std::numeric_limits<float>::quiet_NaN(),
       {80, 60, 50, 39.5f, 38.9f},
       {0.6f, 0.95f, 0.7f, 0.8f, 0.9f}},
  };
  for (const auto& c : cases) {
    QZFaceDetectConf conf{};
    qzface_detect_get_default_conf(QZFACE_DETECT_TYPE_RGB, &conf);
    conf.max_detect_num = c.max_detect_num;
    conf.min_face_size = c.min_face_size;
    ASSERT_EQ(load(model, &conf), 0);
    QZFaceBBoxList* list = nullptr;
    ASSERT_EQ(qzface_detect(instance.get(), image, QZFACE_DETECT_TYPE_RGB, &list), 0);
    ASSERT_EQ(list->num, static_cast<int>(c.widths.size())) << c.max_detect_num;
    if (list->num == 0) EXPECT_EQ(list->bboxes, nullptr);
    for (int i = 0; i < list->num; ++i) {
      EXPECT_EQ(list->bboxes[i].index, i + 1);
      EXPECT_NEAR(list->bboxes[i].width, c.widths[i], 0.01) << i;
      EXPECT_FLOAT_EQ(list->bboxes[i].score, c.scores[i]) << i;
      EXPECT_EQ(list->bboxes[i].angle, 0);
    }
    qzface_unload_detect(instance.get(), QZFACE_DETECT_TYPE_RGB);
  }
}

TEST_F(FaceDetectEntriesTest, TheListIsTheDetectorsUntilItsNextRun) {
  ASSERT_EQ(load(detector({row(10, 10, 100, 0.9f)}), nullptr), 0);
  QZFaceBBoxList* first = nullptr;
  QZFaceBBoxList* second = nullptr;
  ASSERT_EQ(qzface_detect(instance.get(), image, QZFACE_DETECT_TYPE_RGB, &first), 0);
  const QZFaceBBox* array = first->bboxes;
  ASSERT_EQ(qzface_detect(instance.get(), image, QZFACE_DETECT_TYPE_RGB, &second), 0);
  EXPECT_EQ(first, second);
  EXPECT_EQ(second->bboxes, array);  // same count: the array is reused
}

}  // namespace
}  // namespace qzface
