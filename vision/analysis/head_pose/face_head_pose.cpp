#include "vision/analysis/head_pose/face_head_pose.h"

#include <cmath>
#include <new>
#include <utility>

#include "vision/face_ability_entry.h"

namespace qzface {
namespace {

const float kModel3D[27][3] = {{-0.072f, -0.346f, -0.333f},
                               {-0.296f, -0.348f, -0.472f},
                               {0.156f, -0.366f, -0.417f},
                               {-0.361f, 0.309f, -0.521f},
                               {-0.4796f, 0.3f, -0.604f},
                               {-0.221f, 0.296f, -0.512f},
                               {0.235f, 0.296f, -0.46f},
                               {0.105f, 0.291f, -0.474f},
                               {0.369f, 0.285f, -0.512f},
                               {-0.225169f, -0.0925778f, -0.407935f},
                               {-0.071f, -0.023f, -0.13f},
                               {0.0945821f, -0.0943744f, -0.362066f},
                               {-0.649f, -0.198f, -1.269f},
                               {0.593f, -0.236f, -1.119f},
                               {-0.44f, 0.502f, -0.469f},
                               {0.283f, 0.486f, -0.376f},
                               {-0.575f, 0.479f, -0.64f},
                               {-0.207f, 0.444f, -0.388f},
                               {0.11f, 0.445f, -0.358f},
                               {0.46f, 0.472f, -0.51f},
                               {-0.068f, -0.703f, -0.387f},
                               {-0.0682077f, -0.284391f, -0.291888f},
                               {-0.0662728f, -0.383458f, -0.318104f},
                               {-0.142852f, -0.079903f, -0.269774f},
                               {0.0108861f, -0.0784876f, -0.259027f},
                               {-0.593385f, 0.303609f, -0.719594f},
                               {0.497715f, 0.276949f, -0.613964f}};

using Pairs = std::vector<std::pair<int, int>>;  // (model point, landmark)

const Pairs kPairs72 = {{4, 13}, {5, 17},  {7, 30}, {8, 34},  {9, 50}, {11, 53}, {1, 58},
                        {2, 62}, {10, 57}, {12, 2}, {13, 10}, {3, 21}, {6, 38},  {20, 6}};

std::vector<std::pair<int, int>> seven(const std::vector<int>& landmarks) {
  const int model[7] = {4, 5, 7, 8, 10, 1, 2};
  Pairs pairs;
  for (int i = 0; i < 7; ++i) pairs.emplace_back(model[i], landmarks[i]);
  return pairs;
}

void estimate(const cv::Mat_<float>& shape, const Pairs& pairs, HeadPose& pose) {
  const int n = shape.rows / 2;
  const int count = static_cast<int>(pairs.size());
  cv::Mat_<float> image(count, 2), object(count, 3);
  const int l0 = pairs[0].second, m0 = pairs[0].first;
  for (int i = 0; i < count; ++i) {
    const int l = pairs[i].second, m = pairs[i].first;
    image(i, 0) = shape(l) - shape(l0);
    image(i, 1) = shape(l + n) - shape(l0 + n);
    for (int k = 0; k < 3; ++k) object(i, k) = kModel3D[m][k] - kModel3D[m0][k];
  }
  cv::Mat_<float> rotation, translation;
  modernPosit(image, object, 1000.0f, {0, 0}, rotation, translation);
  pose.rotation = rotation.clone();
  RotationMatrixToEulerAngle(rotation, pose.angle_z, pose.angle_x, pose.angle_y);
  const float pi = 3.141592653589793f;
  pose.angle_x = pose.angle_x > 0 ? pose.angle_x - pi : pose.angle_x + pi;
  pose.angle_x *= 57.2957795f;
  pose.angle_y *= 57.2957795f;
  pose.angle_z *= 57.2957795f;
}

}  // namespace

const char* const FaceAbilityHeadPose::name = "face_ability_head_pose";

cv::Point3f model_3d_point(int i) { return {kModel3D[i][0], kModel3D[i][1], kModel3D[i][2]}; }

const std::vector<std::pair<int, int>>& head_pose_pairs_72() { return kPairs72; }

void modernPosit(const cv::Mat_<float>& image_points, const cv::Mat_<float>& object_points,
                 float focal_length, cv::Point2f centre, cv::Mat_<float>& rotation,
                 cv::Mat_<float>& translation) {
  const int n = image_points.rows;
  cv::Mat_<float> q = image_points.clone();
  for (int i = 0; i < n; ++i) {
    q(i, 0) -= centre.x;
    q(i, 1) -= centre.y;
  }
  q /= cv::norm(q);
  q /= focal_length;
  cv::Mat_<float> u = q.col(0).clone(), v = q.col(1).clone();
  cv::Mat_<float> h(n, 4, 1.0f);
  object_points.copyTo(h.colRange(0, 3));
  cv::Mat_<float> b;
  cv::invert(h, b, cv::DECOMP_SVD);
  cv::Mat_<float> r1(1, 3), r2(1, 3), r3(1, 3);
  float tx = 0, ty = 0, tz = 0;
  for (int pass = 0;; ++pass) {
    const cv::Mat_<float> r1t = b * u, r2t = b * v;
    const double s1 = r1t(0) * r1t(0) + r1t(1) * r1t(1) + r1t(2) * r1t(2);
    const double s2 = r2t(0) * r2t(0) + r2t(1) * r2t(1) + r2t(2) * r2t(2);
    tz = static_cast<float>(1.0 / std::sqrt(std::sqrt(s1 * s2)));
    for (int k = 0; k < 3; ++k) {
      r1(k) = tz * r1t(k);
      r2(k) = tz * r2t(k);
    }
    tx = tz * r1t(3);
    ty = tz * r2t(3);
    r3 = r1.cross(r2);
    cv::Mat_<float> r3t(4, 1);
    for (int k = 0; k < 3; ++k) r3t(k) = r3(k);
    r3t(3) = tz;
    const cv::Mat_<float> w = h * r3t / tz;
    const cv::Mat_<float> u2 = w.mul(q.col(0)), v2 = w.mul(q.col(1));
    const double du = cv::norm(u2 - u), dv = cv::norm(v2 - v);
    const auto delta =
        static_cast<float>(static_cast<double>(focal_length) * focal_length * (du * du + dv * dv));
    u = u2;
    v = v2;
    if ((pass > 0 && delta < 1.0f) || pass >= 10) break;
  }
  rotation.create(3, 3);
  for (int k = 0; k < 3; ++k) {
    rotation(0, k) = r1(k);
    rotation(1, k) = r2(k);
    rotation(2, k) = r3(k);
  }
  translation.create(3, 1);
  translation(0) = tx;
  translation(1) = ty;
  translation(2) = tz;
}

void RotationMatrixToEulerAngle(const cv::Mat_<float>& r, float& angle_z, float& angle_x,
                                float& angle_y) {
  const float c = r(2, 0);
  const float pi = 3.141592653589793f;
  if (std::fabs(1 - c) > 1e-5f && std::fabs(-1 - c) > 1e-5f) {
    angle_y = std::asin(-c);
    const float k = 1.0f / std::cos(angle_y);
    angle_x = std::atan2(r(2, 1) * k, r(2, 2) * k);
    angle_z = std::atan2(r(1, 0) * k, r(0, 0) * k);
  } else {
    angle_y = std::fabs(1 - c) <= 1e-5f ? -pi / 2 : pi / 2;
    angle_x = std::atan2(r(0, 1), r(0, 2));
    angle_z = 0;
  }
}

void RotationMatrixFromEulerAngle(cv::Mat_<float>& r, float z, float x, float y) {
  r.create(3, 3);
  const float cz = std::cos(z), sz = std::sin(z), cy = std::cos(y), sy = std::sin(y),
              cx = std::cos(x), sx = std::sin(x);
  const float values[9] = {cz * cy,
                           cz * sy * sx - sz * cx,
                           cz * sy * cx + sz * sx,
                           sz * cy,
                           sz * sy * sx + cz * cx,
                           sz * sy * cx - cz * sx,
                           -sy,
                           cy * sx,
                           cy * cx};
  for (int i = 0; i < 9; ++i) r(i / 3, i % 3) = values[i];
}

void EstimateHeadPose(const cv::Mat_<float>& shape, HeadPose& pose) {
  switch (shape.rows) {
    case 144:
      return estimate(shape, kPairs72, pose);
    case 14:
      return estimate(shape, seven({0, 1, 2, 3, 4, 5, 6}), pose);
    case 30:
      return estimate(shape, seven({0, 1, 4, 5, 10, 11, 13}), pose);
    case 48:
      return estimate(shape, seven({3, 5, 10, 12, 17, 18, 20}), pose);
    default:
      return;
  }
}

void FaceHeadPoseProcessor::estimate_headpose(const cv::Mat_<float>& shape, HeadPose& pose) {
  if (shape.rows == 144) estimate(shape, kPairs72, pose);
}

int FaceHeadPoseProcessor::run(const QZFaceLandmarkList* landmarks, QZFaceHeadPoseList** list) {
  if (landmarks == nullptr || landmarks->num <= 0 || landmarks->landmarks == nullptr) return -1;
  if (landmarks->num != num) {
    uninit();
    poses = new (std::nothrow) QZFaceHeadPose[landmarks->num];
    if (poses == nullptr) return -1;
    num = landmarks->num;
  }
  for (int32_t i = 0; i < num; ++i) {
    const QZFaceLandmark& face = landmarks->landmarks[i];
    const int n = face.data != nullptr && face.size >= 2 ? face.size / 2 : 0;
    cv::Mat_<float> shape(2 * n, 1);
    for (int k = 0; k < n; ++k) {
      shape(k) = face.data[2 * k];
      shape(k + n) = face.data[2 * k + 1];
    }
    HeadPose pose;
    estimate_headpose(shape, pose);
    poses[i] = {-pose.angle_y, pose.angle_z, -pose.angle_x};
  }
  *list = this;
  return 0;
}

void FaceHeadPoseProcessor::uninit() {
  delete[] poses;
  poses = nullptr;
  num = 0;
}

int FaceAbilityHeadPose::run(const void* input, void** result) {
  const auto* landmarks = *static_cast<const QZFaceLandmarkList* const*>(input);
  QZFaceHeadPoseList* list = nullptr;
  if (processor_.run(landmarks, &list) != 0) return -9;
  *result = list;
  return 0;
}

}  // namespace qzface

extern "C" int qzface_load_head_pose(QZFaceHandle instance) {
  if (instance == nullptr) return QZFACE_ERR_INSTANCE;
  return qzface::load_base_ability<qzface::FaceAbilityHeadPose>(
      qzface::instance_of(instance), qzface::FaceAbilityHeadPose::name, nullptr, 0, nullptr);
}

extern "C" int qzface_unload_head_pose(QZFaceHandle instance) {
  if (instance == nullptr) return QZFACE_ERR_INSTANCE;
  qzface::instance_of(instance)->destroy_base_ability(qzface::FaceAbilityHeadPose::name);
  return QZFACE_OK;
}

extern "C" int qzface_head_pose(QZFaceHandle instance, const QZFaceLandmarkList* landmarks,
                                QZFaceHeadPoseList** out) {
  if (instance == nullptr) return QZFACE_ERR_INSTANCE;
  // A list counting faces without records reaches the processor, which
  // refuses it, as every analysis ability does.
  if (landmarks == nullptr || out == nullptr || landmarks->num <= 0) return QZFACE_ERR_ARGUMENT;
  const QZFaceLandmarkList* input = landmarks;
  return qzface::run_base_ability(qzface::instance_of(instance), qzface::FaceAbilityHeadPose::name,
                                  &input, reinterpret_cast<void**>(out));
}
