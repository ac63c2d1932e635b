#pragma once

#include <cstdint>
#include <glm/mat4x4.hpp>
#include <vector>

// Turns one face's landmarks into the 496 mesh points every face mesh
// indexes: the landmarks themselves, contour rings, forehead arcs, brow and
// eye bands, iris rings and far anchors, some following the head's turn.
// Points are normalised picture coordinates. Also hands out each mesh kind's
// triangles with texture coordinates, its debug lines, the iris flags, the
// open-mouth test and the face-swap mesh; every getter empties its outputs
// first.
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

  LandMarkUtils();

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

  // Triangle indices (three a triangle) and 992 texture floats, u then v
  // for each mesh point, v moved onto the region's own texture.
  void get_face_indices_texcood(std::vector<int>& indices, std::vector<float>& uv) const;
  void get_face_thin_indices_texcood(std::vector<int>& indices, std::vector<float>& uv) const;
  void get_face_thin_fullscreen_indices_texcood(std::vector<int>& indices,
                                                std::vector<float>& uv) const;
  void get_face_thin_rm_circle_indices_texcood(std::vector<int>& indices,
                                               std::vector<float>& uv) const;
  void get_skin_smooth_indices_texcood(std::vector<int>& indices, std::vector<float>& uv) const;
  void get_eye_eyebrow_indices_texcood(std::vector<int>& indices, std::vector<float>& uv) const;
  void get_eyebrow_only_indices_texcood(std::vector<int>& indices, std::vector<float>& uv) const;
  void get_two_circle_eye_indices_texcood(std::vector<int>& indices, std::vector<float>& uv) const;
  void get_eye_only_indices_texcood(std::vector<int>& indices, std::vector<float>& uv) const;
  void get_eye_pupil_indices_texcood(std::vector<int>& indices, std::vector<float>& uv) const;
  void get_mouth_indices_texcood(std::vector<int>& indices, std::vector<float>& uv) const;
  void get_mouth_lip_indices_texcood(std::vector<int>& indices, std::vector<float>& uv) const;

  void get_face_thin_indices(std::vector<int16_t>& indices) const;
  void get_face_thin_fullscreen_indices(std::vector<int16_t>& indices) const;
  void get_face_thin_rm_circle_indices(std::vector<int16_t>& indices) const;

  // Six numbers a triangle (a, b, b, c, a, c): its three segments.
  void get_face_indices_for_lines(std::vector<int>& out) const;
  void get_face_thin_indices_for_lines(std::vector<int>& out) const;
  void get_face_thin_full_indices_for_lines(std::vector<int>& out) const;
  void get_face_thin_rm_circle_indices_for_lines(std::vector<int>& out) const;
  void get_face_smooth_indices_for_lines(std::vector<int>& out) const;
  void get_eye_indices_for_lines(std::vector<int>& out) const;
  void get_eyebrow_only_indices_for_lines(std::vector<int>& out) const;
  void get_mouth_indices_for_lines(std::vector<int>& out) const;
  void get_eye_pupil_indices_for_lines(std::vector<int>& out) const;
  void get_eye_only_indices_for_lines(std::vector<int>& out) const;
  void get_extended_eye_indices_for_lines(std::vector<int>& out) const;

  // By kind number; a kind without a table leaves the outputs as they were.
  void get_indices_for_lines(int kind, std::vector<int>& out) const;
  void get_indices_uv(int kind, std::vector<int>& indices, std::vector<float>& uv) const;

  // Replace a replaceable table by n rows (copied); more than
  // k_max_replaceable rows are refused and the table stays; n <= 0 empties it.
  void set_face_triangle_facethin(int n, const int32_t (*rows)[3]);
  void set_eye_eyebrow_triangle(int n, const int32_t (*rows)[3]);

  void get_eye_pupil_flag(std::vector<float>& out) const;
  // 0 when the inner lips touch (or the face is unusable), else 1.
  float get_open_mouth_value(int face, const std::vector<FaceLandmarks>& marks) const;
  void get_swap_face_mask_uv(std::vector<float>& out) const;
  void get_swap_face_triangle_indices(std::vector<int>& out) const;
  // 51 normalised vertices of a valid face of at least 150 landmarks; else empty.
  void get_swap_face_vertex(std::vector<float>& out, int face,
                            const std::vector<FaceLandmarks>& marks) const;
  // The same from pixel pairs (at least 116 of them) and the picture size.
  void get_swap_face_vertex(std::vector<float>& out, const float* points, float width,
                            float height) const;

  static constexpr int k_max_replaceable = 500;

  // A triangle list and its number of rows.
  struct Table {
    const int32_t (*rows)[3];
    int count;
  };

 private:
  Table face_thin_table() const { return {face_thin_rows_, face_thin_count_}; }
  Table eye_eyebrow_table() const { return {eye_eyebrow_rows_, eye_eyebrow_count_}; }

  int32_t camera_fix_type_ = 0;
  float norm_width_ = 720.0f;
  float norm_height_ = 1280.0f;
  bool mock_data_ = false;
  // The mesh of the last face built; one per owner rather than one per
  // process, so two stores never race on it.
  float face_vertex_array_[k_mesh_points * 2] = {};
  // The replaceable tables, filled from their initial lists.
  int32_t face_thin_rows_[k_max_replaceable][3];
  int face_thin_count_ = 0;
  int32_t eye_eyebrow_rows_[k_max_replaceable][3];
  int eye_eyebrow_count_ = 0;
};

}  // namespace ae
