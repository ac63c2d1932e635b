#pragma once

#include <memory>
#include <string>
#include <vector>

#include "areffect/filters/makeup_layers.h"

// Recolours iris and pupil inside the visible eye opening only, and only
// while the eye is open. The opening is cut out with the frame's alpha by an
// eye-only sublayer drawn once before the iris (clearing it) and once after
// (restoring the camera image around the iris).
namespace ae {

class EyeonlyMakeUp : public BaseMakeUp {
 public:
  ~EyeonlyMakeUp() override;
  // Builds its own eye-only mesh from the landmark store.
  void set_uv_indice_bo();
  // Pass 0 clears the opening, pass 1 restores the camera image in it.
  void draw_eye(int mode);

 protected:
  bool init_shader() override;
  bool bind_texture() override;
  bool bind_uniform() override;
  bool set_blend_mode() override;

 private:
  TextureObject* _second = nullptr;
  uint32_t _own_uv = 0;
  uint32_t _own_ibo = 0;
  int _mode = 0;
};

class EyeBallMakeUp : public BaseMakeUp {
 public:
  EyeBallMakeUp();
  ~EyeBallMakeUp() override;

  bool init() override;
  void set_vbo(uint32_t buffer) override;
  // Also builds the eye flags and the sublayer's mesh.
  void set_uv_bo(uint32_t buffer) override;
  void set_vertex_of_face_part();
  void set_camera_background_texture(TextureObject* texture) override;
  void set_eyeball_reflective_texture(TextureObject* texture);
  TextureObject* reflective_texture() const { return _reflective; }
  // The eye-opening mask, owned by the sublayer.
  void set_eyeball_mask_texture(TextureObject* texture);
  TextureObject* mask_texture() const { return _eye_only->get_base_material_texture(); }
  void update_uniform(const std::string& key, int value);
  void update_uniform(const std::string& key, float value);
  void update_eye_open_angle(const std::vector<float>& vertices);
  void draw_eye_only();
  // The iris pass, then the sublayer's restoring pass.
  void update_and_draw();

  float left_eye_open() const { return _left_open; }
  float right_eye_open() const { return _right_open; }
  float opacity_scale() const { return _opacity_scale; }
  float reflect_coef() const { return _reflect_coef; }
  int blend_mode() const { return _blend_mode; }
  int mix_mode() const { return _mix_mode; }

 protected:
  bool init_shader() override;
  bool bind_texture() override;
  bool bind_attribute() override;
  bool bind_uniform() override;
  bool set_blend_mode() override;

 private:
  std::unique_ptr<EyeonlyMakeUp> _eye_only;
  TextureObject* _reflective = nullptr;
  int _blend_mode = 0;
  int _reflective_blend_mode = -1;
  int _mix_mode = 0;
  float _opacity_scale = 1.0f;
  float _reflect_coef = 0.0f;
  float _left_open = 1.0f;
  float _right_open = 1.0f;
  uint32_t _flag_buffer = 0;
  int _flag_location = -1;
};

}  // namespace ae
