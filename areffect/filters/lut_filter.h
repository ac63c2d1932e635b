#pragma once

#include <string>

#include "areffect/render/filter/filter.h"

// Recolours the frame through a colour lookup table laid out as a grid of
// square tiles (blue picks the tile, red runs along x and green along y in
// it) and blends the result with the frame by an intensity. A case table
// (the loaded effect's look) wins over a global one (the host's) while it is
// active. Input 0 is the image, input 1 the table, bound every frame.
namespace ae {

class LUTFilter : public Filter {
 public:
  static LUTFilter* create();
  ~LUTFilter() override;
  bool init();

  void set_intensity(float v);
  void set_global_intensity(float v);
  // A table that does not decode keeps the table inactive.
  void set_case_lut_path(const std::string& path);
  void set_global_lut_path(const std::string& path);
  // width × height × 4 RGBA bytes at the global size set before; makes the
  // global table the active one, with no bytes (none uploaded) too.
  void set_global_lut_texture(const unsigned char* bytes);
  void disable_case_lut() { _case_lut_active = false; }
  void set_global_lut_width(float w) { _global_width = w; }
  void set_global_lut_height(float h) { _global_height = h; }
  void prepare_textures() override;

  float case_intensity() const { return _case_intensity; }
  float global_intensity() const { return _global_intensity; }
  bool case_lut_active() const { return _case_lut_active; }
  bool global_lut_active() const { return _global_lut_active; }
  float case_dimension() const { return _case_dimension; }
  float global_dimension() const { return _global_dimension; }

  static const std::string k_bitmap_fragment_shader_string;
  // GLSL: `vec3 lut_tile_colour(sampler2D table, vec3 c, float width, float
  // height, float dimension)`, the colour c maps to in a tiled table; the
  // skin smoothing's merge reads tables the same way. A plain literal, so
  // other sources' statics may use it.
  static const char* const k_tile_lookup_function;
  // The tile edge of a table w pixels wide: w / w^(1/3), rounded.
  static float dimension_of(float w);
  // A table side in whole pixels: truncated, held at an int's ends; a side
  // that is no number has none.
  static int table_side(float v);

 private:
  // Loads the picture at path into *texture (made when missing); false when
  // the texture holds no picture afterwards, leaving the sizes alone.
  static bool load_table(const std::string& path, TextureObject** texture, float* w, float* h);

  float _case_intensity = 0.0f;
  float _global_intensity = 0.0f;
  int _intensity_location = -1;
  int _width_location = -1;
  int _height_location = -1;
  int _dimension_location = -1;
  bool _case_lut_active = false;
  float _case_width = 512.0f;
  float _case_height = 512.0f;
  float _case_dimension = 64.0f;
  TextureObject* _case_texture = nullptr;
  bool _global_lut_active = false;
  float _global_width = 512.0f;
  float _global_height = 512.0f;
  float _global_dimension = 64.0f;
  TextureObject* _global_texture = nullptr;
};

}  // namespace ae
