#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "areffect/render/filter/filter.h"

// Tones up skin regions of one face: a three-channel mask laid over the
// skin-smoothing mesh moves each masked pixel towards a blurred copy of the
// camera image, and a face turned sideways keeps its far half untouched.
// A stage of the skin smoothing filter, which wires its inputs: 0 the camera
// image, 1 the image drawn on in place (also the output), 2 the blurred
// camera image or, for `GUIDED`, guided-filter coefficients.
namespace ae {

class MakeUpDebugDrawer;
class TextureObject;

class FaceCoverFilter : public Filter {
 public:
  enum BlurType : int32_t {
    GUIDED = 0,  // alpha a gain, rgb an offset: blurred = gain × camera + offset
    BLURRED = 1,
  };

  static FaceCoverFilter* create();
  ~FaceCoverFilter() override;
  bool init();

  void set_mask_texture(const std::string& path);
  void set_intensity_red(float v);
  void set_intensity_green(float v);
  void set_intensity_blue(float v);
  // index 0 or 1; NaN ignored, kept within 0..1.
  void set_correction_coefficient(int index, float v);
  void set_correction_coefficient_enabled(int enabled) { _correction_enabled = enabled != 0; }
  void set_enable(int enable) { set_is_enable(enable); }
  void set_background_blur_texture_type(BlurType type) { _blur_type = type; }
  // 0 drops the wireframes, a positive bit set draws them, a negative one is ignored.
  void set_debug_draw_mode(int mode);

  bool prepare_framebuffer() override;
  void prepare_textures() override;
  void prepare_vertices() override;
  void draw() override;
  void render();
  bool check_algo_data_status();
  void bind_all_face_data();

  float intensity_red() const { return _intensity[0]; }
  float intensity_green() const { return _intensity[1]; }
  float intensity_blue() const { return _intensity[2]; }
  float correction_coefficient(int index) const { return _correction[index & 1]; }
  bool has_debug_drawer() const { return _debug_drawer != nullptr; }
  TextureObject* mask_texture() const { return _mask_texture; }
  // The tone-up values drawn with: value 1, value 2 and the clamp.
  void toneup_values(float out[3]) const;

 private:
  FaceCoverFilter() = default;
  void bind_const_uv_and_indices();
  static void set_clamped(float& field, float v);

  bool _draw = true;
  std::vector<float> _vertices;
  uint32_t _vertex_buffer = 0;
  bool _vertex_storage = false;
  uint32_t _element_buffer = 0;
  uint32_t _coordinate_buffer = 0;
  int _index_count = 0;
  int _texcoord_location = -1;
  std::vector<float> _head_angles;
  int _face_node_index = 0;
  bool _multi_face = false;
  int _face_data_index = 0;
  TextureObject* _mask_texture = nullptr;
  float _intensity[3] = {1.0f, 1.0f, 1.0f};
  float _correction[2] = {1.0f, 1.0f};
  bool _correction_enabled = true;
  BlurType _blur_type = BLURRED;
  std::unique_ptr<MakeUpDebugDrawer> _debug_drawer;
};

}  // namespace ae
