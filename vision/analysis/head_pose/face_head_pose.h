#pragma once
// Head pose by POSIT: 14 of a face's 72 landmarks against a 27-point face
// model, the rotation turned into Euler angles.

#include <opencv2/core.hpp>
#include <utility>
#include <vector>

#include "vision/analysis/head_pose/qzface_head_pose.h"
#include "vision/face_ability.h"

namespace qzface {

struct HeadPose {
  cv::Mat_<float> rotation;
  cv::Mat_<float> unused;
  float angle_x = 0;  // radians while computed, degrees when returned
  float angle_y = 0;
  float angle_z = 0;
};

// Point i of the 27-point face model.
cv::Point3f model_3d_point(int i);
// The 14 (model point, landmark) pairs of a 72-point face; the first is the
// reference.
const std::vector<std::pair<int, int>>& head_pose_pairs_72();

// Rotation and translation of the object points seen as the image points
// (at most 11 passes).
void modernPosit(const cv::Mat_<float>& image_points, const cv::Mat_<float>& object_points,
                 float focal_length, cv::Point2f centre, cv::Mat_<float>& rotation,
                 cv::Mat_<float>& translation);
void RotationMatrixToEulerAngle(const cv::Mat_<float>& rotation, float& angle_z, float& angle_x,
                                float& angle_y);
void RotationMatrixFromEulerAngle(cv::Mat_<float>& rotation, float angle_z, float angle_x,
                                  float angle_y);
// The estimate for shapes of 7, 15, 24 or 72 points (a column of all x,
// then all y); other sizes leave the angles 0.
void EstimateHeadPose(const cv::Mat_<float>& shape, HeadPose& pose);

class FaceHeadPoseProcessor : public QZFaceHeadPoseList {
 public:
  FaceHeadPoseProcessor() : QZFaceHeadPoseList{0, nullptr} {}
  ~FaceHeadPoseProcessor() { uninit(); }
  FaceHeadPoseProcessor(const FaceHeadPoseProcessor&) = delete;
  FaceHeadPoseProcessor& operator=(const FaceHeadPoseProcessor&) = delete;
  int run(const QZFaceLandmarkList* landmarks, QZFaceHeadPoseList** list);
  // Only 72-point shapes are estimated.
  static void estimate_headpose(const cv::Mat_<float>& shape, HeadPose& pose);
  void uninit();
};

class FaceAbilityHeadPose : public IFaceBaseAbility {
 public:
  static const char* const name;
  int init(const void*, int64_t, const unsigned char*) override { return 0; }
  int run(const void* input, void** result) override;
  const void* get_conf() override { return nullptr; }
  int uninit() override {
    processor_.uninit();
    return 0;
  }

 private:
  FaceHeadPoseProcessor processor_;
};

}  // namespace qzface
