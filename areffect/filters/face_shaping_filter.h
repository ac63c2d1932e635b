#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string>

#include "areffect/render/filter/filter.h"

// Reshapes up to four faces of the frame (eyes, face outline, chin, jaw, nose,
// mouth, eyebrows and the thirds of the face, plus three one-knob presets) by
// drawing a fixed 51 x 51 mesh over the output whose texture coordinates the
// vertex shader moves by the faces' points. The GPU's identity picks one of
// three vertex shaders once: the full one, a cheaper one for three Adreno
// GPUs, and a table-driven one for the Mali-450.
//
// Landmarks arrive as 150 normalised points per face, faces back to back,
// through the "landmarks" property; "faceCount" says how many faces it holds.
namespace ae {

class FaceShapingFilter : public Filter {
 public:
  enum class Variant { kDefault, kAdreno, kMali450 };
  // The shape controls in the order of the neutral table.
  enum Intensity {
    kEyeScale, kFaceThin, kChinHeight, kChinWidth, kFaceWidth, kJawEdgeWidth, kEyeDistance,
    kEyeAngle, kEyebrowDistance, kMouthWidth, kFaceLength, kUpperCountHeight,
    kMiddleCountHeight, kLowerCountHeight, kNoseWingWidth, kNoseBridgeWidth, kIntensityCount
  };
  static constexpr int kMaxFaces = 4;
  static constexpr int kShaderPoints = 39;
  static constexpr int kLandmarksPerFace = 150;
  static constexpr int kMeshSide = 51;
  static constexpr int kIndexCount = 5100;

  // Null when the program cannot be built.
  static FaceShapingFilter* create();
  ~FaceShapingFilter() override;
  bool init();

  void prepare_textures() override;
  void prepare_vertices() override;
  void draw() override;

  // Modes above 7 keep the matrix as it is.
  void update_mvp_matrix(int rotation);
  // 150 points per face for the current face count; null: no face this frame.
  void set_face_landmarks(const float* landmarks);
  // Shape controls 3-18 and the presets 0-2, values clamped to 0..1.
  void set_face_knead_adjustment(int type, float value);
  void set_baby_face(float v);
  void set_web_celebrity_face(float v);
  void set_normal_face(float v);
  void reset();
  void set_use_stream_type(int type);
  void disable_basic_beauty();
  void disable_advance_beauty();
  void set_is_disable_basic_beauty(bool disable);
  void set_is_disable_advance_beauty(bool disable);

  // The uniform arrays of the next frame.
  const std::array<float, 36>& get_intensities(bool has_face);
  const std::array<float, 32>& get_warping_intensities(bool has_face);
  const std::array<float, 9>& get_eye_thin_intensities(bool has_face);
  static float getTemplateValue(float a, float b) { return (a - 0.5f) * b + 0.5f; }
  static float getTemplateValueZero(float a, float b) { return a * b; }

  Variant variant() const { return _variant; }
  float intensity(Intensity i) const { return _intensities[i]; }
  float face_thin_custom(int i) const { return _face_thin_custom[static_cast<size_t>(i)]; }
  float face_width_custom(int i) const { return _face_width_custom[static_cast<size_t>(i)]; }
  int face_count() const { return _face_count; }
  int detail_enabled() const { return _enable_detail_beauty; }
  int clear_all() const { return _clear_all; }
  float global_scale() const { return _global_scale; }
  bool has_face() const { return _has_face; }
  // Point k of face f as last copied.
  std::array<float, 2> shader_point(int face, int k) const;

  // The 39 shader points' places in a face's 150-point record.
  static const std::array<int, kShaderPoints> face_index;
  static const std::string k_default_vertex_shader_string;
  static const std::string k_adreno_vertex_shader_string;
  static const std::string k_mali450_vertex_shader_string;
  static const std::string k_fragment_shader_string;

 private:
  struct Row {
    int origin;
    int target;
    float radius_ratio;
    float target_ratio;
    float effect_ratio;
    int type;
  };

  FaceShapingFilter();
  void fill_coords_and_vertices();
  void fill_vertex_indices();
  void register_properties();
  void upload_tables();

  Variant _variant = Variant::kDefault;
  bool _packed_layout = true;
  std::array<float, kIntensityCount> _intensities;
  std::array<float, 8> _face_thin_custom = {0.96f, 0.9f, 0.95f, 0.9f, 1.5f, 1.2f, 1.2f, 1.0f};
  std::array<float, 10> _face_width_custom = {0.9f, 0.9f, 0.9f, 0.85f, 0.85f,
                                              0.7f, 0.7f, 0.7f, 0.7f, 0.7f};
  int _face_count = 0;
  int _enable_detail_beauty = 0;
  float _global_scale = 1.0f;
  int _clear_all = 0;
  bool _has_face = false;
  bool _has_custom_index = false;
  std::array<float, 11> _custom_index = {};
  std::array<float, kShaderPoints * 2 * kMaxFaces> _points = {};
  std::mutex _landmark_lock;
  std::array<Row, 32> _warping_rows;
  std::array<Row, 9> _eye_thin_rows;
  std::array<float, 36> _intensity_out = {};
  std::array<float, 32> _warping_out = {};
  std::array<float, 9> _eye_thin_out = {};
  std::array<float, kMeshSide * kMeshSide * 4> _mesh = {};  // positions, then texture coordinates
  std::array<uint16_t, kIndexCount> _indices = {};
  uint32_t _vertex_buffer = 0;
  uint32_t _index_buffer = 0;
  bool _disable_basic = false;
  bool _disable_advance = false;
  int _tex_coord_location = -1;
  int _color_map_location = -1;
  int _locations_location = -1;
  int _face_count_location = -1;
  int _detail_location = -1;
  int _global_scale_location = -1;
  int _intensities_location = -1;
  std::array<int, 14> _table_locations;
  int _screen_width_location = -1;
  int _screen_height_location = -1;
};

}  // namespace ae
