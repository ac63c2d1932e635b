// The crop abilities through their C entries.
#include "vision/face_crop.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

namespace {

struct InstanceDeleter {
  void operator()(FaceInstanceHandle* h) const { qzface_destroy_instance(h); }
};

const cv::Point2f kReference[7] = {{41.4761f, 43.4211f}, {54.9705f, 44.161f},  {72.0294f, 43.9156f},
                                   {85.4776f, 42.8209f}, {63.6055f, 59.7836f}, {51.848f, 76.3486f},
                                   {76.1561f, 75.7728f}};

class FaceCropEntriesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QZFaceHandle raw = nullptr;
    ASSERT_EQ(qzface_create_instance(&raw), 0);
    instance.reset(raw);
    frame = cv::Mat(300, 400, CV_8UC3, cv::Scalar(20, 20, 20));
  }
  QZFaceImageInstance* image() {
    QZFaceImageInstance* out = nullptr;
    EXPECT_EQ(
        qzface_create_img_instance(frame.rows, frame.cols, QZFACE_IMAGE_TYPE_BGR, frame.data, &out),
        0);
    images.emplace_back(out);
    return out;
  }
  struct ImageDeleter {
    void operator()(QZFaceImageInstance* i) const { qzface_destroy_img_instance(i); }
  };
  std::unique_ptr<FaceInstanceHandle, InstanceDeleter> instance;
  std::vector<std::unique_ptr<QZFaceImageInstance, ImageDeleter>> images;
  cv::Mat frame;
};

TEST_F(FaceCropEntriesTest, CropFaceConfiguration) {
  QZFaceCropFaceConf conf{};
  EXPECT_EQ(qzface_crop_face_get_default_conf(nullptr), -1);
  ASSERT_EQ(qzface_crop_face_get_default_conf(&conf), 0);
  EXPECT_EQ(conf.crop_size, 400);
  EXPECT_EQ(conf.enlarge_ratio, 2.0f);
  EXPECT_EQ(qzface_load_crop_face(nullptr, nullptr), -3);
  QZFaceCropFaceConf bad = conf;
  bad.crop_size = 0;
  EXPECT_EQ(qzface_load_crop_face(instance.get(), &bad), -1);
  bad = conf;
  bad.enlarge_ratio = 0;
  EXPECT_EQ(qzface_load_crop_face(instance.get(), &bad), -1);
  EXPECT_EQ(qzface_load_crop_face(instance.get(), nullptr), 0);
  EXPECT_EQ(qzface_load_crop_face(instance.get(), nullptr), -12);
}

TEST_F(FaceCropEntriesTest, KeyPointsLandOnTheReference) {
  // The seven key landmarks of a 72-point face: the reference doubled and
  // moved, with a bright dot on the nose tip.
  std::vector<float> points(144, 150.0f);
  const int keys[7] = {13, 17, 30, 34, 57, 58, 62};
  for (int k = 0; k < 7; ++k) {
    points[2 * keys[k]] = kReference[k].x * 2 + 60;
    points[2 * keys[k] + 1] = kReference[k].y * 2 + 20;
  }
  cv::circle(frame, cv::Point2f(points[2 * 57], points[2 * 57 + 1]), 2, cv::Scalar(255, 255, 255),
             -1);
  QZFaceLandmark face{0, 144, points.data(), 1, nullptr, 0};
  QZFaceLandmarkList list{1, &face};
  QZFaceImageInstance* out = nullptr;
  ASSERT_EQ(qzface_load_crop_face(instance.get(), nullptr), 0);
  ASSERT_EQ(qzface_crop_face(instance.get(), image(), &list, &out), 0);
  ASSERT_EQ(out->height, 400);
  ASSERT_EQ(out->width, 400);
  EXPECT_EQ(out->img_type, QZFACE_IMAGE_TYPE_BGR);
  cv::Mat grey;
  cv::cvtColor(cv::Mat(400, 400, CV_8UC3, out->data), grey, cv::COLOR_BGR2GRAY);
  const cv::Moments m = cv::moments(grey > 128, true);
  EXPECT_NEAR(m.m10 / m.m00, 199.9, 1.0);
  EXPECT_NEAR(m.m01 / m.m00, 214.4, 1.0);

  // The next run reuses the instance; a 68-point face is refused.
  QZFaceImageInstance* again = nullptr;
  ASSERT_EQ(qzface_crop_face(instance.get(), image(), &list, &again), 0);
  EXPECT_EQ(again, out);
  face.size = 136;
  EXPECT_EQ(qzface_crop_face(instance.get(), image(), &list, &again), -14);
  QZFaceLandmarkList empty{0, nullptr};
  EXPECT_EQ(qzface_crop_face(instance.get(), image(), &empty, &again), -1);
  QZFaceLandmark broken{0, 144, nullptr, 1, nullptr, 0};
  QZFaceLandmarkList broken_list{1, &broken};
  EXPECT_EQ(qzface_crop_face(instance.get(), image(), &broken_list, &again), -14);
  EXPECT_EQ(qzface_unload_crop_face(instance.get()), 0);
  EXPECT_EQ(qzface_crop_face(instance.get(), image(), &list, &again), -11);
}

TEST_F(FaceCropEntriesTest, CropImage) {
  QZFaceImageInstance* out = nullptr;
  int out_of_bounds = -1;
  QZFaceBBox box{1, 200, 150, 100, 50, 0, 0.9f};
  EXPECT_EQ(qzface_crop_image_with_box(instance.get(), image(), &box, &out, &out_of_bounds, 1.5f),
            -11);
  EXPECT_EQ(qzface_load_crop_image(nullptr), -3);
  ASSERT_EQ(qzface_load_crop_image(instance.get()), 0);
  EXPECT_EQ(qzface_load_crop_image(instance.get()), -12);

  struct Case {
    QZFaceBBox box;
    float ratio;
    int width, height, out_of_bounds;
  };
  const Case cases[] = {
      {{1, 200, 150, 100, 50, 0, 1}, 1.5f, 150, 75, 0},
      {{1, 10, 10, 100, 100, 0, 1}, 1.0f, 100, 100, 1},
      {{1, 200, 150, 60, 60, 90, 1}, 1.0f, 60, 60, 0},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(
        qzface_crop_image_with_box(instance.get(), image(), &c.box, &out, &out_of_bounds, c.ratio),
        0);
    EXPECT_EQ(out->width, c.width);
    EXPECT_EQ(out->height, c.height);
    EXPECT_EQ(out_of_bounds, c.out_of_bounds);
    qzface_destroy_img_instance(out);
  }
  // Landmarks spanning x 100..200 and y 50..150, upright.
  std::vector<float> points = {100, 50, 200, 150, 150, 100};
  QZFaceLandmark landmark{0, 6, points.data(), 1, nullptr, 0};
  ASSERT_EQ(qzface_crop_image_with_landmark(instance.get(), image(), &landmark, &out,
                                            &out_of_bounds, false, 1.0f),
            0);
  EXPECT_EQ(out->width, 100);
  EXPECT_EQ(out->height, 100);
  QZFaceImageInstance* second = nullptr;
  ASSERT_EQ(qzface_crop_image_with_landmark(instance.get(), image(), &landmark, &second,
                                            &out_of_bounds, false, 1.0f),
            0);
  EXPECT_NE(second, out);
  qzface_destroy_img_instance(out);
  qzface_destroy_img_instance(second);

  // What the crops refuse.
  QZFaceImageInstance rgb = *image();
  rgb.img_type = QZFACE_IMAGE_TYPE_RGB;
  QZFaceLandmark nothing{0, 4, nullptr, 1, nullptr, 0};
  const QZFaceBBox tiny{1, 200, 150, 0.5f, 0.5f, 0, 1};
  struct Refusal {
    const char* what;
    int status;
  };
  const std::pair<Refusal, int> refusals[] = {
      {{"rgb frame", -1},
       qzface_crop_image_with_box(instance.get(), &rgb, &box, &out, &out_of_bounds, 1)},
      {{"no flag", -1},
       qzface_crop_image_with_box(instance.get(), image(), &box, &out, nullptr, 1)},
      {{"no box", -14},
       qzface_crop_image_with_box(instance.get(), image(), nullptr, &out, &out_of_bounds, 1)},
      {{"below a pixel", -14},
       qzface_crop_image_with_box(instance.get(), image(), &tiny, &out, &out_of_bounds, 1)},
      {{"no ratio", -14},
       qzface_crop_image_with_box(instance.get(), image(), &box, &out, &out_of_bounds, 0)},
      {{"no image", -9},
       qzface_crop_image_with_box(instance.get(), nullptr, &box, &out, &out_of_bounds, 1)},
      {{"rotated, three points", -14},
       qzface_crop_image_with_landmark(instance.get(), image(), &landmark, &out, &out_of_bounds,
                                       true, 1)},
      {{"null points", -1},
       qzface_crop_image_with_landmark(instance.get(), image(), &nothing, &out, &out_of_bounds,
                                       false, 1)},
  };
  for (const auto& [want, got] : refusals) EXPECT_EQ(got, want.status) << want.what;
  EXPECT_EQ(qzface_unload_crop_image(instance.get()), 0);
}

TEST_F(FaceCropEntriesTest, CropsTheWarpOrTheMemoryRefuseAreFailedRuns) {
  ASSERT_EQ(qzface_load_crop_image(instance.get()), 0);
  int out_of_bounds = -1;
  QZFaceImageInstance* out = nullptr;
  // Beyond int a side has no size; 4 GB and more of crop is no fixed limit,
  // it fails only where the memory cannot hold it (100000 x 100000 x 3).
  const QZFaceBBox beyond{1, 200, 150, 3e9f, 10, 0, 1};
  EXPECT_EQ(qzface_crop_image_with_box(instance.get(), image(), &beyond, &out, &out_of_bounds, 1),
            -14);
  const QZFaceBBox huge{1, 200, 150, 100000, 100000, 0, 1};
  EXPECT_EQ(qzface_crop_image_with_box(instance.get(), image(), &huge, &out, &out_of_bounds, 1),
            -14);
  EXPECT_EQ(out, nullptr);
  // A frame wider than the warp samples is refused by the warp itself.
  frame = cv::Mat(2, 40000, CV_8UC3, cv::Scalar::all(20));
  const QZFaceBBox box{1, 100, 1, 10, 2, 0, 1};
  EXPECT_EQ(qzface_crop_image_with_box(instance.get(), image(), &box, &out, &out_of_bounds, 1),
            -14);
  EXPECT_EQ(out, nullptr);

  QZFaceCropFaceConf conf{0, 100000, 2.0f};
  ASSERT_EQ(qzface_load_crop_face(instance.get(), &conf), 0);
  std::vector<float> xy;
  for (const cv::Point2f& p : kReference) xy.insert(xy.end(), {p.x, p.y});
  QZFaceLandmark face{0, 14, xy.data(), 1, nullptr, 0};
  QZFaceLandmarkList list{1, &face};
  QZFaceImageInstance* crop = nullptr;
  EXPECT_EQ(qzface_crop_face(instance.get(), image(), &list, &crop), -14);
  EXPECT_EQ(crop, nullptr);
}

}  // namespace
