#pragma once
// 72-point faces made by projecting the head-pose face model under a known
// rotation, for tests that need a face turned by a chosen angle.

#include <opencv2/core.hpp>
#include <vector>

#include "vision/analysis/head_pose/face_head_pose.h"

namespace qzface {

constexpr float kPi = 3.141592653589793f;

// The model under Rz(roll) Ry(-yaw) Rx(pi - pitch), 30 units in front of a
// camera of focal length 1000, at frame position (300, 200).
inline std::vector<float> projected_face(float yaw_deg, float roll_deg, float pitch_deg) {
  const float d = kPi / 180;
  cv::Mat_<float> r;
  RotationMatrixFromEulerAngle(r, roll_deg * d, kPi - pitch_deg * d, -yaw_deg * d);
  std::vector<float> xy(144, 0.0f);
  for (const auto& [model, landmark] : head_pose_pairs_72()) {
    const cv::Point3f p = model_3d_point(model);
    const cv::Mat_<float> m = (cv::Mat_<float>(3, 1) << p.x, p.y, p.z);
    const cv::Mat_<float> c = r * m;
    const float z = c(2) + 30;
    xy[2 * landmark] = 300 + 1000 * c(0) / z;
    xy[2 * landmark + 1] = 200 + 1000 * c(1) / z;
  }
  return xy;
}

}  // namespace qzface
