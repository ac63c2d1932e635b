#pragma once
// The face record the algorithm side hands the landmark store for one frame:
// a status and eight lists. Face tracking fills the boxes and the landmark
// lists; the other lists belong to producers that fill them. A head pose or
// skeleton may be missing (null) for a face the producer could not judge; the
// store then keeps what it had.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fau {

struct FaceBox {
  float x = 0;  // pixels of the working image
  float y = 0;
  float width = 0;
  float height = 0;
  float reserved = 0;  // 0 from face tracking
};

struct Point2D {
  float x = 0;  // pixels of the working image
  float y = 0;
  float z = 0;
};

}  // namespace fau

namespace faceAR {

struct HeadPose {
  float matrix[16] = {};  // one 4 x 4 matrix
};

struct Joint {
  float matrix[16] = {};
};

struct Skeleton {
  std::map<std::string, std::unique_ptr<Joint>> joints;  // by joint name; null: none
};

struct FaceAttribute {
  std::vector<float> values;
};

struct IFaceFrame {
  int32_t status = 0;  // 200 for a frame of face tracking
  std::vector<fau::FaceBox> face_boxes;
  std::vector<int32_t> face_ids;
  std::vector<std::vector<fau::Point2D>> landmarks;  // one list per face, box order
  std::vector<std::unique_ptr<HeadPose>> head_poses;
  std::vector<std::vector<std::string>> strings;  // one list per face
  std::vector<std::unique_ptr<Skeleton>> skeletons;
  std::vector<std::vector<fau::Point2D>> second_points;
  std::vector<std::vector<FaceAttribute>> attributes;  // one list per face
};

}  // namespace faceAR
