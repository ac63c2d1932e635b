#pragma once

#include <cstdint>

#include "areffect/render/filter/filter.h"

// Copies its input on a full-screen quad whose texture coordinates run top
// down, so the picture comes out upside down in texture space.
namespace ae {

class oriimg_filter : public Filter {
 public:
  static oriimg_filter* create();
  ~oriimg_filter() override;
  bool init();

  bool prepare_framebuffer() override;
  void prepare_textures() override;
  void draw() override;

  // What the last draw gave "texture_dim".
  float texture_dim_width() const { return _texture_dim[0]; }
  float texture_dim_height() const { return _texture_dim[1]; }

  static const std::string k_oriimg_vertex_shader_string;
  static const std::string k_oriimg_fragment_shader_string;

 private:
  void create_oriimg_vbo();

  int _input_image_texture_location = -1;
  int _texture_dim_location = -1;
  int _vertex_location = -1;
  int _tex_coord_location = -1;
  uint32_t _position_buffer = 0;
  uint32_t _tex_coord_buffer_object = 0;
  uint32_t _index_buffer = 0;
  float _texture_dim[2] = {0.0f, 0.0f};
};

}  // namespace ae
