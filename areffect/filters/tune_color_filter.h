#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "areffect/render/filter/filter_group.h"

class TuneColorQualityFilter;

// Photo adjustments: brightness, contrast, saturation, white balance, hue and
// per-channel tone curves, behind a dehaze pass. A group of the haze filter
// and the colour stage, which does all colour work in one pass and owns the
// curves (from a curve file or control points) baked into a 256 × 1 texture.
namespace ae {

class HazeFilter;

struct Point2f {
  float x = 0;
  float y = 0;
};
inline bool sort_ascend_points(const Point2f& a, const Point2f& b) { return b.x > a.x; }

// The composite, red, green and blue curves of a curve file (16-bit
// big-endian counts and output/input pairs of levels 0..255). False, with
// `out` untouched, for a file shorter than it declares, holding fewer than
// four curves or a level above 255.
bool parse_acv_curves(const unsigned char* data, size_t length, std::vector<std::vector<Point2f>>* out);
// The per-level offsets (y − x) of the natural cubic spline through
// `points` (0..1), appended to `table`; nothing for fewer than two points.
// Points of an x already taken are dropped.
void get_prepared_spline_curve(const std::vector<Point2f>& points, std::vector<float>* table);

class TuneColorFilter : public FilterGroup {
 public:
  static TuneColorFilter* create();
  ~TuneColorFilter() override;
  bool init() override;

  TuneColorQualityFilter* colour_stage() const { return _colour; }
  HazeFilter* haze_stage() const { return _haze; }

 private:
  TuneColorQualityFilter* _colour = nullptr;
  HazeFilter* _haze = nullptr;
  float _brightness = 0.0f;
  float _contrast = 1.0f;
  float _saturation = 1.0f;
  float _temperature = 0.0f;
  float _tint = 0.0f;
  float _hue = 0.0f;
  float _shadows = 0.0f;
  float _highlights = 0.0f;
  float _curve_intensity = 0.0f;
  int _composite_count = 0;
  int _red_count = 0;
  int _green_count = 0;
  int _blue_count = 0;
};

}  // namespace ae

class TuneColorQualityFilter : public ae::Filter {
 public:
  enum Value : int { BRIGHTNESS, CONTRAST, SATURATION, TEMPERATURE, TINT, HUE_ADJUST, SHADOWS,
                     HIGHLIGHTS, CURVE_INTENSITY, VALUE_COUNT };

  static TuneColorQualityFilter* create();
  ~TuneColorQualityFilter() override;
  bool init();

  void set_value(Value which, float v) { _values[which] = v; }
  float value(Value which) const { return _values[which]; }

  // A file that cannot be read, is empty or does not hold four curves
  // changes nothing.
  void set_tone_curve_res_path(const std::string& path);
  void init_acv_file_data(const unsigned char* data, long length);
  void set_default_curve();
  void set_rgb_composite_control_points(const std::vector<ae::Point2f>& points);
  void set_red_control_points(const std::vector<ae::Point2f>& points);
  void set_green_control_points(const std::vector<ae::Point2f>& points);
  void set_blue_control_points(const std::vector<ae::Point2f>& points);
  // count (x, y) pairs of input values 0..255, count set before.
  void set_rgb_composite_control_points_by_float_array(const float* p);
  void set_red_control_points_by_float_array(const float* p);
  void set_green_control_points_by_float_array(const float* p);
  void set_blue_control_points_by_float_array(const float* p);
  void set_composite_count(int n) { _composite_count = n; }
  void set_red_count(int n) { _red_count = n; }
  void set_green_count(int n) { _green_count = n; }
  void set_blue_count(int n) { _blue_count = n; }

  void update_tone_curve_texture();
  void prepare_textures() override;
  void draw() override;

  bool tone_curve_uploaded() const { return _tone_curve_uploaded; }
  // The baked 256 × 1 RGBA bytes.
  const unsigned char* tone_curve_pixels() const { return _tone_curve_pixels.data(); }

  static const std::string k_picture_quality_optimization_fragment_shader_string;

 private:
  void set_curve(std::vector<ae::Point2f>* points, std::vector<float>* table,
                 const std::vector<ae::Point2f>& given);
  void set_curve_by_floats(std::vector<ae::Point2f>* points, std::vector<ae::Point2f>* file_curve,
                           std::vector<float>* table, int count, const float* p);

  std::vector<ae::Point2f> _red_points, _green_points, _blue_points, _composite_points;
  float _values[VALUE_COUNT] = {0, 1, 1, 0, 0, 0, 0, 0, 0};
  int _locations[VALUE_COUNT] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
  std::vector<ae::Point2f> _composite_file, _red_file, _green_file, _blue_file;
  std::vector<float> _red_table, _green_table, _blue_table, _composite_table;
  ae::TextureObject* _tone_curve_texture = nullptr;
  float _tone_curve_width = 256.0f;
  float _tone_curve_height = 1.0f;
  bool _tone_curve_uploaded = false;
  std::vector<unsigned char> _tone_curve_pixels;
  int _composite_count = 0;
  int _red_count = 0;
  int _green_count = 0;
  int _blue_count = 0;
};
