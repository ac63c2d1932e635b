#pragma once
// The face record the algorithm side hands the landmark store for one frame:
// a status and eight lists. Face tracking fills the boxes and the landmark
// lists; the other lists belong to producers that fill them.

#include <cstdint>
#include <map>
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
  std::map<std::string, Joint> joints;  // by joint name
};

struct FaceAttribute {
  std::vector<float> values;
};

struct IFaceFrame {
  int32_t status = 0;  // 200 for a frame of face tracking
  std::vector<fau::FaceBox> face_boxes;
  std::vector<int32_t> face_ids;
  std::vector<std::vector<fau::Point2D>> landmarks;  // one list per face, box order
  std::vector<HeadPose> head_poses;
  std::vector<std::string> strings;
  std::vector<Skeleton> skeletons;
  std::vector<std::vector<fau::Point2D>> second_points;
  std::vector<FaceAttribute> attributes;
};

}  // namespace faceAR
