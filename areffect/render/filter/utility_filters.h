#pragma once

#include <string>
#include <vector>

#include "areffect/render/filter/filter.h"

// Small filters that move frames into and out of the pipeline: a plain copy
// (also the registered class "Tex2DFilter"), the external-texture copy, and
// the packing filters that lay a frame out as RGBA/BGRA, packed BGR/RGB or
// YUV before it is read back.
namespace ae {

class Tex2DFilter : public Filter {
 public:
  static Tex2DFilter* create();
  bool init();
};

class OESFilter : public Filter {
 public:
  // Type 0 samples an external texture, any other a 2-D texture.
  static OESFilter* create(int type);
  bool init(int type);
  void set_tex_matrix(const float* m) { _tex_matrix.set(m); }
  bool need_swap_width_height() override;
  void draw() override;

  static const std::string k_oes_vertex_shader_string;
  static const std::string k_oes_fragment_shader_string;

 private:
  int _tex_matrix_location = -1;
  Matrix4 _tex_matrix;
  int _type = 0;
};

enum FourChannelType : int { FOUR_CHANNEL_RGBA = 0, FOUR_CHANNEL_BGRA = 1 };

class FourChannelFilter : public Filter {
 public:
  static FourChannelFilter* create(int type);
  bool init();
  void draw() override;
  void set_red_adjustment(float v) { _red_adjustment = v < 0 ? 0 : v; }
  void set_green_adjustment(float v) { _green_adjustment = v < 0 ? 0 : v; }
  void set_blue_adjustment(float v) { _blue_adjustment = v < 0 ? 0 : v; }
  float red_adjustment() const { return _red_adjustment; }

  static const std::string k_bgra_fragment_shader_string;

 private:
  float _red_adjustment = 1.0f;
  float _green_adjustment = 1.0f;
  float _blue_adjustment = 1.0f;
  int _type_location = -1;
  int _type = 0;
};

enum ThreeChannelType : int { THREE_CHANNEL_BGR = 0, THREE_CHANNEL_RGB = 1 };

// Packs 3-byte pixels into RGBA texels: the output is ¾ of the input wide.
class ThreeChannelFilter : public Filter {
 public:
  static ThreeChannelFilter* create(int type);
  bool init();
  void draw() override;
  void set_texture_scale(float x, float y) override { Filter::set_texture_scale(x * 0.75f, y); }

  static const std::string k_fragment_shader_bgr;

 private:
  int _type_location = -1;
  int _tex_width_location = -1;
  int _type = 0;
};

// 8-bit YUV in an RGBA texture a quarter of the input wide and 1.5 times as
// high: luma rows, then the chroma layout of the type (0 NV12, 1 NV21,
// 2 I420, 3 YV12).
class Rgb2YuvFilter : public Filter {
 public:
  static Rgb2YuvFilter* create(int type);
  bool init();
  void draw() override;
  void set_texture_scale(float x, float y) override {
    Filter::set_texture_scale(x * 0.25f, y * 1.5f);
  }

  static const std::string k_fragment_shader_rgb2yuv;

 private:
  int _type = 0;
  int _type_location = -1;
  int _tex_width_location = -1;
  int _tex_height_location = -1;
};

// A ring of the last N frames, each kept in its slot's texture with that
// frame's timestamp until the ring comes round again.
class TexCacheFilter : public Filter {
 public:
  static TexCacheFilter* create(int count);
  explicit TexCacheFilter(int count);
  ~TexCacheFilter() override;
  virtual bool init();

  bool prepare_framebuffer() override;
  // Slot (i + N) mod N, not retained for the caller: -1 is the last slot.
  TextureObject* get_texture_at_index(int i) const;
  // The earliest cached frame at or after pts; null when none.
  TextureObject* get_texture_by_pts(int64_t pts) const;
  // Slots that are empty or hold a frame older than pts.
  int get_valid_cache_size(int64_t pts) const;
  void set_need_change_tex_size();
  void resize_cache_count(int n);
  int cache_index() const { return _cache_index; }

 protected:
  int _cache_count;
  int _cache_index = -1;
  std::vector<TextureObject*> _cached_textures;
  std::vector<bool> _need_resize;
};

// Two planes in (luminance; chroma with U in red and V in alpha), RGBA out.
class YUVCacheFilter : public TexCacheFilter {
 public:
  static YUVCacheFilter* create(int count);
  explicit YUVCacheFilter(int count) : TexCacheFilter(count) {}
  bool init() override;

  static const std::string k_yuv_filter_fragment;
};

// The texture ring of TexCacheFilter over the external-texture copy.
class OESCacheFilter : public TexCacheFilter {
 public:
  static OESCacheFilter* create(int count, int type);
  OESCacheFilter(int count, int type) : TexCacheFilter(count), _type(type) {}
  bool init() override;
  void set_tex_matrix(const float* m) { _tex_matrix.set(m); }
  bool need_swap_width_height() override;
  void draw() override;

 private:
  int _tex_matrix_location = -1;
  Matrix4 _tex_matrix;
  int _type = 0;
};

}  // namespace ae
