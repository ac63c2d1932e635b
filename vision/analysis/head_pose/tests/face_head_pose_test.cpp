// Head pose on 72-point faces made by projecting the face model under known
// rotations, through the C entries; and the pieces of the estimate.
#include "vision/analysis/head_pose/face_head_pose.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "vision/analysis/head_pose/tests/projected_face.h"

namespace qzface {
namespace {

struct InstanceDeleter {
  void operator()(FaceInstanceHandle* h) const { qzface_destroy_instance(h); }
};

TEST(HeadPoseTest, EntriesAndKnownRotations) {
  QZFaceHandle raw = nullptr;
  ASSERT_EQ(qzface_create_instance(&raw), 0);
  std::unique_ptr<FaceInstanceHandle, InstanceDeleter> instance(raw);
  QZFaceHeadPoseList* out = nullptr;
  EXPECT_EQ(qzface_load_head_pose(nullptr), -3);
  EXPECT_EQ(qzface_unload_head_pose(nullptr), -3);
  EXPECT_EQ(qzface_unload_head_pose(instance.get()), 0);
  std::vector<float> xy = projected_face(0, 0, 0);
  QZFaceLandmark face{0, 144, xy.data(), 1, nullptr, 0};
  QZFaceLandmarkList list{1, &face};
  EXPECT_EQ(qzface_head_pose(instance.get(), &list, &out), -11);
  QZFaceLandmarkList no_records{1, nullptr};
  EXPECT_EQ(qzface_head_pose(instance.get(), &no_records, &out), -11);
  ASSERT_EQ(qzface_load_head_pose(instance.get()), 0);
  EXPECT_EQ(qzface_head_pose(instance.get(), &no_records, &out), -14);
  EXPECT_EQ(qzface_load_head_pose(instance.get()), -12);
  EXPECT_EQ(qzface_head_pose(nullptr, &list, &out), -3);
  EXPECT_EQ(qzface_head_pose(instance.get(), nullptr, &out), -1);
  EXPECT_EQ(qzface_head_pose(instance.get(), &list, nullptr), -1);
  QZFaceLandmarkList none{0, &face};
  EXPECT_EQ(qzface_head_pose(instance.get(), &none, &out), -1);

  struct Case {
    float yaw, roll, pitch;
  };
  const Case cases[] = {{0, 0, 0},  {20, 0, 0},  {-25, 0, 0}, {0, 15, 0},
                        {0, 0, 12}, {0, 0, -18}, {15, -10, 8}};
  for (const auto& c : cases) {
    xy = projected_face(c.yaw, c.roll, c.pitch);
    face.data = xy.data();
    ASSERT_EQ(qzface_head_pose(instance.get(), &list, &out), 0);
    ASSERT_EQ(out->num, 1);
    EXPECT_NEAR(out->poses[0].yaw, c.yaw, 2.0) << c.yaw << " " << c.roll << " " << c.pitch;
    EXPECT_NEAR(out->poses[0].roll, c.roll, 2.0) << c.yaw << " " << c.roll << " " << c.pitch;
    EXPECT_NEAR(out->poses[0].pitch, c.pitch, 2.0) << c.yaw << " " << c.roll << " " << c.pitch;
  }

  // Two faces in order, then 68 and 106 points give zeros; the list follows
  // the count.
  std::vector<float> turned = projected_face(20, 0, 0), other(136, 5.0f), more(212, 5.0f);
  QZFaceLandmark faces[3] = {{0, 144, turned.data(), 1, nullptr, 0},
                             {1, 136, other.data(), 1, nullptr, 0},
                             {2, 212, more.data(), 1, nullptr, 0}};
  QZFaceLandmarkList three{3, faces};
  ASSERT_EQ(qzface_head_pose(instance.get(), &three, &out), 0);
  ASSERT_EQ(out->num, 3);
  EXPECT_NEAR(out->poses[0].yaw, 20, 2.0);
  for (int i = 1; i < 3; ++i) {
    EXPECT_EQ(out->poses[i].yaw, 0);
    EXPECT_EQ(out->poses[i].roll, 0);
    EXPECT_EQ(out->poses[i].pitch, 0);
  }
  QZFaceLandmarkList one{1, faces};
  ASSERT_EQ(qzface_head_pose(instance.get(), &one, &out), 0);
  EXPECT_EQ(out->num, 1);

  // 72 points on one spot: the image points have no norm to divide by, the
  // rotation is no number, and so is the pitch taken from it.
  std::vector<float> spot(144, 40.0f);
  faces[0].data = spot.data();
  ASSERT_EQ(qzface_head_pose(instance.get(), &one, &out), 0);
  EXPECT_TRUE(std::isnan(out->poses[0].pitch));
}

TEST(HeadPoseTest, EulerAnglesAndTheirEdges) {
  cv::Mat_<float> r;
  RotationMatrixFromEulerAngle(r, 0.3f, -0.2f, 0.4f);
  float z = 0, x = 0, y = 0;
  RotationMatrixToEulerAngle(r, z, x, y);
  EXPECT_NEAR(z, 0.3f, 1e-5);
  EXPECT_NEAR(x, -0.2f, 1e-5);
  EXPECT_NEAR(y, 0.4f, 1e-5);
  // R[2][0] at 1: the y angle is -pi / 2 and z is 0.
  cv::Mat_<float> edge = cv::Mat_<float>::zeros(3, 3);
  edge(2, 0) = 1;
  edge(0, 1) = 0.5f;
  edge(0, 2) = 0.5f;
  RotationMatrixToEulerAngle(edge, z, x, y);
  EXPECT_EQ(y, -kPi / 2);
  EXPECT_EQ(z, 0);
  EXPECT_NEAR(x, kPi / 4, 1e-6);
  edge(2, 0) = -1;
  RotationMatrixToEulerAngle(edge, z, x, y);
  EXPECT_EQ(y, kPi / 2);
  // Points that give POSIT nothing to converge on still stop.
  cv::Mat_<float> image = cv::Mat_<float>::zeros(4, 2), object(4, 3, 0.0f), rotation, translation;
  modernPosit(image, object, 1000, {0, 0}, rotation, translation);
  EXPECT_EQ(rotation.size(), cv::Size(3, 3));
  EXPECT_EQ(translation.size(), cv::Size(1, 3));
}

}  // namespace
}  // namespace qzface
