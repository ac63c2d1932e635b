#pragma once

#include <cstdint>
#include <vector>

#include <glm/mat4x4.hpp>

// Turns one face's landmarks into the 496 mesh points every face mesh
// indexes: the landmarks themselves, contour rings, forehead arcs, brow and
// eye bands, iris rings and far anchors, some following the head's turn.
// Points are normalised picture coordinates.
namespace ae {

// Landmarks of one face as x, y pairs in picture pixels, and its head pose
// (`valid` false when the tracker gave none).
struct FaceLandmarks {
  std::vector<float> points;
};
struct FaceHeadPose {
  bool valid = false;
  glm::mat4 matrix{1.0f};
};

class LandMarkUtils {
 public:
  static constexpr int k_mesh_points = 496;
  static constexpr int k_max_faces = 10;

  bool get_face_vertex(std::vector<float>& out, int face, const std::vector<FaceLandmarks>& marks,
                       const std::vector<FaceHeadPose>& poses);
  bool get_new_point_pos(int face, const std::vector<FaceLandmarks>& marks,
                         const std::vector<FaceHeadPose>& poses);
  static bool is_valid(int face, const std::vector<FaceLandmarks>& marks);
  // Pitch, yaw, roll in degrees.
  static bool get_head_angle(std::vector<float>& out, int face,
                             const std::vector<FaceHeadPose>& poses);
  void normalize_points(float& out_x, float& out_y, float in_x, float in_y) const;

  void set_camera_fix_type(int type) { camera_fix_type_ = type; }
  void reset_landmark_data(int type) { camera_fix_type_ = type; }
  void set_landmark_normalization_size(float w, float h) {
    norm_width_ = w;
    norm_height_ = h;
  }
  void get_landmark_normalization_size(float& w, float& h) const {
    w = norm_width_;
    h = norm_height_;
  }
  void set_mock_data(bool mock) { mock_data_ = mock; }
  const float* face_vertex_array() const { return face_vertex_array_; }

 private:
  int32_t camera_fix_type_ = 0;
  float norm_width_ = 720.0f;
  float norm_height_ = 1280.0f;
  bool mock_data_ = false;
  // The mesh of the last face built; one per owner rather than one per
  // process, so two stores never race on it.
  float face_vertex_array_[k_mesh_points * 2] = {};
};

}  // namespace ae
