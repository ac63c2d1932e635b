#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "areffect/render/filter/filter.h"

// Puts the live camera face onto the face in a video frame: the video is the
// background, the camera face is warped onto the video face's landmarks
// through the fixed 51-point swap mesh, blended through a soft mask and
// tinted to the video's skin. It can also show the video picture in picture,
// or twice side by side or one above the other.
namespace ae {

class VideoSwapFilter : public Filter {
 public:
  enum MergeType : int { MERGE_NORMAL = 0, MERGE_PIP = 1, MERGE_LEFT_RIGHT = 2, MERGE_UP_DOWN = 3 };
  static constexpr int k_video_landmark_points = 150;
  static constexpr size_t k_camera_image_bytes = 172800;
  static const char* const k_mask_path;

  static VideoSwapFilter* create();
  ~VideoSwapFilter() override;
  bool init();

  void prepare_textures() override;
  void prepare_vertices() override;
  void draw() override;

  // The host's inputs; null pointers and values at or below 0 are ignored.
  void set_video_landmarks(const float* points);
  void set_merge_type(int type) { _merge_type = type; }
  void set_video_texture(int name);
  void set_video_size(float width, float height);
  void set_pip(float x, float y, float width, float height);
  void set_video_skin_rgb(const float* rgb);

  int merge_type() const { return _merge_type; }
  float pip_width() const { return _pip_width; }
  float pip_height() const { return _pip_height; }
  bool has_mask() const { return _mask_texture != nullptr; }
  int face_count() const { return _face_count; }

  static const std::string k_video_swap_vertex_shader_string;
  static const std::string k_video_swap_fragment_shader_string;

 private:
  void create_buffers();

  std::vector<float> _mask_uv;
  std::vector<int> _triangles;
  std::vector<float> _swap_vertices;
  uint32_t _camera_vertex_buffer = 0;
  uint32_t _video_vertex_buffer = 0;
  uint32_t _mask_uv_buffer = 0;
  uint32_t _triangle_buffer = 0;
  uint32_t _rect_vertex_buffer = 0;
  uint32_t _rect_index_buffer = 0;
  int _camera_src_location = -1;
  int _s_mask_location = -1;
  int _vid_bg_location = -1;
  int _is_face_location = -1;
  int _type_location = -1;
  int _pip_x_location = -1;
  int _pip_y_location = -1;
  int _pip_width_location = -1;
  int _pip_height_location = -1;
  int _vid_col_location = -1;
  int _cam_loc_location = -1;
  int _position_attribute = -1;
  int _texcoord_attribute = -1;
  int _texcoord_mask_attribute = -1;
  TextureObject* _mask_texture = nullptr;
  int _merge_type = MERGE_NORMAL;
  int _face_count = 0;
  // Both vertex lists hold a whole mesh this frame.
  bool _face_ready = false;
  int _video_texture = 0;
  float _video_width = 0.0f;
  float _video_height = 0.0f;
  float _pip_x = 0.0f;
  float _pip_y = 0.0f;
  float _pip_width = 0.2f;
  float _pip_height = 0.2f;
  float _video_landmarks[k_video_landmark_points * 2] = {};
  float _video_skin_rgb[3] = {};
  // Kept for the host; nothing here reads them.
  float _camera_face_rect[4] = {};
  std::vector<unsigned char> _camera_image;
};

}  // namespace ae
