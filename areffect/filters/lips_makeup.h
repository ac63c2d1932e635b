#pragma once

#include <map>
#include <string>

#include "areffect/filters/makeup_layers.h"
#include "areffect/render/math/vector.h"

// Colours the lips over the mouth mesh: the mask's green channel picks the
// lips, the colour comes from a lookup table applied to the camera image or
// from a colour texture, a second texture adds gloss or glitter, and the
// render mode gives a hydrated, matt or shimmer finish. Drawn last.
namespace ae {

class LipsMakeUp : public BaseMakeUp {
 public:
  ~LipsMakeUp() override;
  void update_uniform(const std::string& name, int value) { _int_uniforms[name] = value; }
  void update_uniform(const std::string& name, float value) { _float_uniforms[name] = value; }
  void update_uniform(const std::string& name, const Vector4& value);
  void reset_correction_param();
  // Take ownership.
  void set_lips_mask_texture(TextureObject* texture);
  TextureObject* get_lips_mask_texture() const { return _mask; }
  void set_second_texture(TextureObject* texture);
  TextureObject* get_second_texture() const { return _second; }
  int int_uniform(const std::string& name) const;
  float float_uniform(const std::string& name) const;
  const Vector4& correction_color() const { return _correction; }

 protected:
  bool init_shader() override;
  bool bind_texture() override;
  bool bind_uniform() override;
  bool set_blend_mode() override;

 private:
  std::map<std::string, int> _int_uniforms = {
      {"texture_blend_mode", 1}, {"second_texture_blend_mode", 0}, {"lipstick_render_mode", 0}};
  std::map<std::string, float> _float_uniforms = {{"matt_smooth_intensity", 0.0f}};
  TextureObject* _mask = nullptr;
  TextureObject* _second = nullptr;
  Vector4 _correction{0, 0, 0, 1};
};

}  // namespace ae
