#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "areffect/render/filter/filter_group.h"

// Whole-frame skin retouching: an edge-preserving smoothing strongest on
// skin-coloured, low-detail areas, a sharpening of the result and a
// whitening through a colour lookup table or a logarithmic curve. Two
// pipelines, chosen by the skin type of the engine configuration (and the
// GPU): the guided kind (types 0, 1) applies guided-filter coefficients of a
// downscaled copy, followed by the face cover; the high-pass kind (types 2,
// 3) blends the frame with a blur of a downscaled copy where a high-pass
// detail measure is low, weighted by a face mask drawn from the face mesh.
// All blurring runs on the downscaled copy; only the merge and the face
// cover run at frame size.

// Stages of the skin smoothing, outside the namespace as the pipeline names them.
class FaceMaskFilter;
class MergeFilter;
class HighpassFilter;

namespace ae {

class FaceCoverFilter;
class GuidedFilter;
class Tex2DFilter;

enum FilterSkinType : int32_t {
  SKIN_TYPE_GUIDED_FINE = 0,    // guided, window 3 on a quarter-size copy
  SKIN_TYPE_GUIDED = 1,         // guided, window 2 on a sixth-size copy
  SKIN_TYPE_HIGHPASS = 2,       // high-pass with a Gaussian blur
  SKIN_TYPE_HIGHPASS_MEAN = 3,  // high-pass with a box blur
};

class SkinFilter : public FilterGroup {
 public:
  static SkinFilter* create();
  ~SkinFilter() override;
  bool init() override;
  void on_updated() override;
  // The group's switch; the guided kind's face cover (its terminal stage)
  // keeps the state "face_cover/is_enable" gave it.
  void set_is_enable(int enable) override;

  void set_smooth_adjustment(float v);
  void set_whiten_adjustment(float v);
  void set_sharpness_adjustment(float v);
  // Between types 1 and 2 only, and only on a device whose skin type was 2
  // or more at initialisation; the group's targets stay attached.
  void change_beauty_type(FilterSkinType type);
  // Keeps the downscaled copy's width near the reference width / factor.
  void handle_filter_scale(int width);

  int skin_type() const { return _skin_type; }
  float smooth() const { return _smooth; }
  float whiten() const { return _whiten; }
  float sharpness() const { return _sharpness; }
  // The factor of the current skin type.
  float downscale_factor() const { return _factors[_skin_type == 0 ? 1 : 0]; }
  int reference_width() const { return _reference_width; }
  Tex2DFilter* downscale_stage() const { return _downscale; }
  Filter* main_blur_stage() const { return _main_blur; }
  MergeFilter* merge_stage() const { return _merge; }
  FaceMaskFilter* face_mask_stage() const { return _face_mask; }
  FaceCoverFilter* face_cover_stage() const { return _face_cover; }
  Tex2DFilter* cover_blur_copy_stage() const { return _cover_blur_copy; }
  GuidedFilter* cover_guided_stage() const { return _cover_guided; }

 private:
  SkinFilter();
  bool configure_filter();
  void configure_pipeline();
  void configure_gauss_property();
  bool reconfigure_filter();
  void break_current_pipeline();
  void set_cover_enable(int v);
  void set_cover_texel_scale(float v);
  // A new merge stage of the current kind with the values held here.
  MergeFilter* make_merge();

  Tex2DFilter* _downscale = nullptr;
  Filter* _main_blur = nullptr;
  HighpassFilter* _highpass = nullptr;
  Filter* _detail_blur = nullptr;
  FaceMaskFilter* _face_mask = nullptr;
  MergeFilter* _merge = nullptr;
  FaceCoverFilter* _face_cover = nullptr;
  Tex2DFilter* _cover_copy = nullptr;
  Tex2DFilter* _cover_blur_copy = nullptr;
  GuidedFilter* _cover_guided = nullptr;
  float _smooth = 0.0f;
  float _whiten = 0.0f;
  float _sharpness = 0.0f;
  int32_t _skin_type = 2;
  int32_t _whiten_type = 0;
  int32_t _initial_skin_type = 2;
  bool _mask_properties_registered = false;
  float _default_smooth_mask_value = 0.5f;
  float _default_whiten_mask_value = 0.5f;
  int32_t _use_face_mask_to_smooth = 1;
  int32_t _use_face_mask_to_whiten = 1;
  std::string _whiten_gray_path;
  std::string _whiten_skin_path;
  std::string _lut_path;
  float _lut_width = 512.0f;
  float _lut_height = 512.0f;
  const unsigned char* _lut_bytes = nullptr;
  int32_t _reference_width = 720;
  float _factors[2] = {6.0f, 4.0f};
};

}  // namespace ae

// The face mask image mapped onto every face of the landmark store, opaque
// black elsewhere; drawn at the size of its input.
class FaceMaskFilter : public ae::Filter {
 public:
  static FaceMaskFilter* create();
  ~FaceMaskFilter() override;
  bool init();
  // An image that does not decode changes nothing.
  void upload_face_mask_texture(const std::string& path);
  void draw() override;
  bool use_face_mask() const { return _use_face_mask; }

 private:
  void get_location();
  void create_vbo();
  void init_buffer_data();
  void draw_single_face_mask(int face);

  std::vector<float> _vertices;
  std::vector<float> _texcoords;
  std::vector<int> _indices;
  int _position_attribute = -1;
  int _texcoord_attribute = -1;
  bool _buffers_sized = false;
  bool _use_face_mask = false;
  uint32_t _buffers[3] = {0, 0, 0};  // positions, texture coordinates, indices
  ae::TextureObject* _face_mask_texture = nullptr;
};

// Applies the smoothing at frame size and whitens the result. Inputs: 0 the
// frame, 1 the blur (or the guided coefficients), 2 the lookup table; the
// high-pass merge also takes 3 the detail blur, 4 the face mask, 5 the gray
// curve and 6 the skin table.
class MergeFilter : public ae::Filter {
 public:
  enum Type : int32_t { GUIDED_MERGE = 0, HIGHPASS_MERGE = 1 };

  static MergeFilter* create(int kind);
  ~MergeFilter() override;
  bool init();
  void draw() override;

  // A table that does not decode leaves the table as it was.
  void set_lut_path(const std::string& path);
  // RGBA bytes of lookup table width × height; null is ignored.
  void set_lut_texture(const unsigned char* bytes);
  // The whitening gray curve (256 × 1) and skin table (64 × 64) pictures;
  // high-pass merge only, a picture that does not decode changes nothing.
  void set_gray_curve_path(const std::string& path);
  void set_skin_table_path(const std::string& path);

  void set_smooth_skin(float v) { _smooth_skin = v; }
  void set_whiten(float v) { _whiten = v; }
  void set_sharpness(float v) { _sharpness = v; }
  void set_lut_width(float v) { _lut_width = v; }
  void set_lut_height(float v) { _lut_height = v; }
  void set_use_lut(int v) { _use_lut = v; }
  void set_default_smooth_mask_value(float v) { _default_smooth_mask_value = v; }
  void set_default_whiten_mask_value(float v) { _default_whiten_mask_value = v; }
  void set_use_face_mask_to_smooth(int v) { _use_face_mask_to_smooth = v; }
  void set_use_face_mask_to_whiten(int v) { _use_face_mask_to_whiten = v; }

  int kind() const { return _kind; }
  float smooth_skin() const { return _smooth_skin; }
  float whiten() const { return _whiten; }
  float sharpness() const { return _sharpness; }
  float dimension() const { return _dimension; }
  float default_smooth_mask_value() const { return _default_smooth_mask_value; }
  // What "use_lut" gets: the setting, once all the tables it needs are loaded.
  int effective_use_lut() const;

  static const std::string k_highpass_merge_vertex_shader_string;
  static const std::string k_highpass_merge_fragment_shader_string;
  static const std::string k_guided_merge_fragment_shader_string;

 private:
  explicit MergeFilter(int kind) : _kind(kind) {}
  // Loads a picture file into *texture; true when it decoded.
  static bool load_picture(ae::TextureObject* texture, const std::string& path);

  float _smooth_skin = 0.7f;
  float _whiten = 0.0f;
  float _sharpness = 0.55f;
  float _lut_width = 512.0f;
  float _lut_height = 512.0f;
  float _texel_width = 1.0f / 720.0f;
  float _texel_height = 1.0f / 1280.0f;
  float _dimension = 64.0f;
  int32_t _use_lut = 0;
  float _default_smooth_mask_value = 0.5f;
  float _default_whiten_mask_value = 0.5f;
  int32_t _use_face_mask_to_smooth = 1;
  int32_t _use_face_mask_to_whiten = 1;
  int32_t _disable_complex_whiten = 0;
  int _locations[14] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  bool _lut_loaded = false;
  bool _gray_loaded = false;
  bool _skin_loaded = false;
  int32_t _kind;
  ae::TextureObject* _lut_texture = nullptr;
  ae::TextureObject* _gray_texture = nullptr;
  ae::TextureObject* _skin_texture = nullptr;
};

// (source - blur) × 7.07, squared per channel and cut at 1: a local detail
// measure of the downscaled copy.
class HighpassFilter : public ae::Filter {
 public:
  static HighpassFilter* create();
  ~HighpassFilter() override = default;
  static const std::string k_highpass_fragment_shader_string;

 private:
  HighpassFilter() = default;
};
