/*
 * Grades colours with a shader and a tone curve lookup texture, behind a haze stage. Control
 * points, from a curve file or from float arrays, are turned by a cubic spline into tables of 256
 * offsets, one table per channel and one composite. Once all four tables are full they are
 * combined into a 256 x 1 texture, which is bound as the second input before drawing. The group at
 * the end owns the haze and colour filters, chains them in that order and passes its property
 * values on to them.
 */
#include "areffect/filters/tune_color_filter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "areffect/engine/base/config/ar_engine_configs.h"
#include "areffect/filters/haze_filter.h"
#include "areffect/render/base/context.h"
#include "areffect/render/gl/gl_program.h"
#include "areffect/render/gl/texture_object.h"

namespace ae {

namespace {

const bool g_registered = [] {
  Filter::_register_filter_class("TuneColorFilter",
                                 [] { return static_cast<Filter*>(TuneColorFilter::create()); });
  return true;
}();

// Second derivatives of the natural cubic spline through `p`.
std::vector<double> second_derivative(const std::vector<Point2f>& p) {
  // Solves a tridiagonal system with one row per point. The end rows keep diagonal 1 and right
  // side 0, which makes the curvature zero at both ends. For (0,0), (1,1), (2,0) the middle row
  // has rhs = -1 - 1 = -2 and diag = 2/3, so the result is 0, -3, 0. The x values must be strictly
  // increasing, or the slopes divide by zero.
  const size_t n = p.size();
  if (n <= 1) return {};
  std::vector<double> lower(n, 0), diag(n, 1), upper(n, 0), rhs(n, 0);
  for (size_t i = 1; i + 1 < n; ++i) {
    lower[i] = (p[i].x - p[i - 1].x) / 6.0;
    diag[i] = (p[i + 1].x - p[i - 1].x) / 3.0;
    upper[i] = (p[i + 1].x - p[i].x) / 6.0;
    rhs[i] = (p[i + 1].y - p[i].y) / static_cast<double>(p[i + 1].x - p[i].x) -
             (p[i].y - p[i - 1].y) / static_cast<double>(p[i].x - p[i - 1].x);
  }
  // The forward sweep removes the entries below the diagonal and the backward one those above it,
  // leaving one division per row.
  for (size_t i = 1; i < n; ++i) {
    const double k = lower[i] / diag[i - 1];
    diag[i] -= k * upper[i - 1];
    lower[i] = 0;
    rhs[i] -= k * rhs[i - 1];
  }
  // Decrementing inside the condition visits n - 2 down to 0 without wrapping the unsigned index.
  for (size_t i = n - 1; i-- > 0;) {
    const double k = upper[i] / diag[i + 1];
    diag[i] -= k * lower[i + 1];
    upper[i] = 0;
    rhs[i] -= k * rhs[i + 1];
  }
  std::vector<double> out(n);
  for (size_t i = 0; i < n; ++i) out[i] = rhs[i] / diag[i];
  return out;
}

// The levels a table holds: the texture reads its first 256 entries.
constexpr size_t kLevels = 256;

// A position as an integer level: truncated, held at an int's ends (no
// number: 0), where converting it would be undefined.
int level_of(double x) {
  if (!(x == x)) return 0;
  if (x >= 2147483647.0) return 2147483647;
  // Written as a subtraction because 2147483648 does not fit an int literal.
  if (x <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(x);
}

// A level's byte: truncated into 0..255 (no number: 0).
int byte_of(double v) { return !(v > 0.0) ? 0 : v >= 255.0 ? 255 : static_cast<int>(v); }

// Samples the spline at whole levels, each segment stopping before the level of its end point so
// that no level appears twice. For points at x = 0, 127.5 and 255 the first segment gives 0 to
// 126, the second 127 to 254, and the last point completes 256 entries. The input must not be
// empty, as its last point is read.
std::vector<Point2f> spline_curve(const std::vector<Point2f>& p) {
  const std::vector<double> y2 = second_derivative(p);
  std::vector<Point2f> out;
  // Entries past the levels the table serves change nothing it gives; points
  // far outside a byte would otherwise make billions of them.
  for (size_t i = 0; i + 1 < p.size() && out.size() < kLevels; ++i) {
    const double h = p[i + 1].x - p[i].x;
    const int end = level_of(p[i + 1].x);
    for (int x = level_of(p[i].x); x < end && out.size() < kLevels; ++x) {
      const double t = (x - p[i].x) / h;
      const double a = 1 - t;
      double y = a * p[i].y + t * p[i + 1].y +
                 (h * h / 6) * ((a * a * a - a) * y2[i] + (t * t * t - t) * y2[i + 1]);
      // A cubic can swing beyond its control points between them, so the sampled value is held to
      // the byte range.
      y = std::clamp(y, 0.0, 255.0);
      out.push_back({static_cast<float>(x), static_cast<float>(y)});
    }
  }
  out.push_back(p.back());
  return out;
}

// The high byte comes first: bytes 1 and 2 give 258. The caller must have checked that two bytes
// remain.
uint16_t read16(const unsigned char* data) { return static_cast<uint16_t>(data[0] << 8 | data[1]); }

}  // namespace

bool parse_acv_curves(const unsigned char* data, size_t length,
                      std::vector<std::vector<Point2f>>* out) {
  // Four bytes cover the two skipped at the start and the curve count, so the first read stays
  // inside the data.
  if (data == nullptr || length < 4) return false;
  size_t at = 2;
  int count = read16(data + at);
  at += 2;
  if (count == 0) count = 1;
  std::vector<std::vector<Point2f>> curves;
  // Curves after the fourth are not read, and fewer than four make the parse fail.
  for (int c = 0; c < count && curves.size() < 4; ++c) {
    if (at + 2 > length) return false;
    const int points = read16(data + at);
    at += 2;
    // Checking the whole point block here lets the inner loop read without further tests. Four
    // curves of two points each need 4 + 4 * (2 + 8) = 44 bytes.
    if (at + static_cast<size_t>(points) * 4 > length) return false;
    std::vector<Point2f> curve;
    for (int k = 0; k < points; ++k) {
      // The data stores output before input, while a point is (input, output), so the two are
      // swapped. The factor is about 1/255, taking 255 to roughly 1.
      const int output = read16(data + at), input = read16(data + at + 2);
      curve.push_back({input * 0.003921569f, output * 0.003921569f});
      at += 4;
    }
    curves.push_back(std::move(curve));
  }
  // The result is handed over only on success; on failure the caller's vector keeps its contents.
  if (curves.size() < 4) return false;
  *out = std::move(curves);
  return true;
}

// Appends to the table rather than replacing it, so callers clear it first. Entries are offsets
// from the level, not final values: points (0, 0.2) and (1, 1) give about 131 at level 100, stored
// as 31. With fewer than two usable points nothing is added, and the table stays too short for an
// upload.
void get_prepared_spline_curve(const std::vector<Point2f>& points, std::vector<float>* table) {
  if (points.size() < 2) return;
  // A coordinate that is no number has no place in the order the sort
  // needs (which would then read outside the points): such a point is left
  // out.
  std::vector<Point2f> sorted;
  for (const Point2f& p : points) {
    if (p.x == p.x && p.y == p.y) sorted.push_back(p);
  }
  // Stability keeps points that compare equal in the order given, which decides which of them
  // survives the duplicate test below.
  std::stable_sort(sorted.begin(), sorted.end(), sort_ascend_points);
  // Equal x would divide the spline by zero: the first point of an x holds.
  std::vector<Point2f> scaled;
  for (const Point2f& p : sorted) {
    const Point2f s{p.x * 255, p.y * 255};
    // The test uses scaled values because the spline divides by their differences, and scaling can
    // round two close x values to the same float.
    if (!scaled.empty() && s.x == scaled.back().x) continue;
    scaled.push_back(s);
  }
  // Checked again because dropped NaN and duplicate points may leave fewer than two.
  if (scaled.size() < 2) return;
  std::vector<Point2f> s = spline_curve(scaled);
  // Levels below the first point take its value, one entry per level.
  if (s.front().x > 0) {
    const float y0 = s.front().y;
    // A curve starting at x = 51 gets 51 entries for levels 0 to 50 ahead of it, so that an
    // entry's index matches its level.
    const int first = level_of(s.front().x);
    std::vector<Point2f> filled;
    for (int k = 0; k < first && filled.size() < kLevels; ++k)
      filled.push_back({static_cast<float>(k), y0});
    filled.insert(filled.end(), s.begin(), s.end());
    s = std::move(filled);
  }
  if (s.back().x < 255) {
    // Copied, not referenced, because push_back may reallocate the vector.
    const Point2f last = s.back();
    // The last point stands for its own truncated level, so filling starts one above it: a last x
    // of 200.7 holds level 200 and the loop goes on from 201 to 255.
    for (int k = level_of(last.x + 1.0); k <= 255 && s.size() < 2 * kLevels; ++k)
      s.push_back({static_cast<float>(k), last.y});
  }
  for (const Point2f& p : s) {
    if (table->size() == kLevels) break;
    table->push_back(p.y - p.x);
  }
}

}  // namespace ae

using ae::Point2f;

// The steps run in the order saturation, temperature and tint, hue, curve, contrast, brightness,
// and each is skipped within 0.001 of its neutral value. Since the curve lookup comes before
// contrast and brightness, those two do not shift where the table is read. Saturation 0 gives
// plain luma. A negative temperature makes mix extrapolate away from the warm blend. Contrast
// pivots on 0.5: at 2.0, 0.75 becomes 1.0 and 0.25 becomes 0.
const std::string TuneColorQualityFilter::k_picture_quality_optimization_fragment_shader_string =
    "precision highp float;\n"
    "varying highp vec2 v_tex_coord;\n"
    "uniform sampler2D color_map;\n"
    "uniform sampler2D color_map1;\n"
    "uniform float brightness;\n"
    "uniform float contrast;\n"
    "uniform float saturation;\n"
    "uniform float temperature;\n"
    "uniform float tint;\n"
    "uniform float hue_adjust;\n"
    "uniform float shadows;\n"
    "uniform float highlights;\n"
    "uniform float curve_intensity;\n"
    "const mat3 rgb_to_yiq = mat3(0.299, 0.587, 0.114, 0.596, -0.274, -0.322, 0.212, -0.523, "
    "0.311);\n"
    "const mat3 yiq_to_rgb = mat3(1.0, 0.956, 0.621, 1.0, -0.272, -0.647, 1.0, -1.105, 1.702);\n"
    "const vec3 warm = vec3(0.93, 0.54, 0.0);\n"
    "void main() {\n"
    "  vec4 colour = texture2D(color_map, v_tex_coord);\n"
    "  vec3 rgb = colour.rgb;\n"
    "  if (abs(saturation - 1.0) >= 0.001) {\n"
    "    float l = dot(rgb, vec3(0.2125, 0.7154, 0.0721));\n"
    "    rgb = mix(vec3(l), rgb, saturation);\n"
    "  }\n"
    "  if (abs(temperature) >= 0.001 || abs(tint) >= 0.001) {\n"
    "    vec3 yiq = rgb_to_yiq * rgb;\n"
    "    yiq.b = clamp(yiq.b + tint * 0.5226 * 0.1, -0.5226, 0.5226);\n"
    "    vec3 c = yiq_to_rgb * yiq;\n"
    "    vec3 p = vec3(c.r < 0.5 ? 2.0 * c.r * warm.r : 1.0 - 2.0 * (1.0 - c.r) * (1.0 - warm.r),\n"
    "                  c.g < 0.5 ? 2.0 * c.g * warm.g : 1.0 - 2.0 * (1.0 - c.g) * (1.0 - warm.g),\n"
    "                  c.b < 0.5 ? 2.0 * c.b * warm.b : 1.0 - 2.0 * (1.0 - c.b) * (1.0 - "
    "warm.b));\n"
    "    rgb = mix(c, p, temperature);\n"
    "  }\n"
    "  if (abs(hue_adjust) >= 0.001) {\n"
    "    float y = dot(rgb, vec3(0.299, 0.587, 0.114));\n"
    "    float i = dot(rgb, vec3(0.595716, -0.274453, -0.321263));\n"
    "    float q = dot(rgb, vec3(0.211456, -0.522591, 0.31135));\n"
    "    float angle = atan(q, i) - hue_adjust;\n"
    "    float chroma = sqrt(i * i + q * q);\n"
    "    i = chroma * cos(angle);\n"
    "    q = chroma * sin(angle);\n"
    "    rgb = vec3(y + 0.9563 * i + 0.6210 * q, y - 0.2721 * i - 0.6474 * q, y - 1.1070 * i + "
    "1.7046 * q);\n"
    "  }\n"
    "  if (abs(curve_intensity) >= 0.001) {\n"
    "    vec3 t = vec3(texture2D(color_map1, vec2(rgb.r, 0.0)).r, texture2D(color_map1, "
    "vec2(rgb.g, 0.0)).g,\n"
    "                  texture2D(color_map1, vec2(rgb.b, 0.0)).b);\n"
    "    rgb = mix(rgb, t, curve_intensity);\n"
    "  }\n"
    "  if (abs(contrast - 1.0) >= 0.001) rgb = (rgb - vec3(0.5)) * contrast + vec3(0.5);\n"
    "  if (abs(brightness) >= 0.001) rgb = rgb + vec3(brightness);\n"
    "  gl_FragColor = vec4(rgb, colour.a);\n"
    "}\n";

TuneColorQualityFilter* TuneColorQualityFilter::create() {
  return init_or_release(new (std::nothrow) TuneColorQualityFilter(),
                         [&](TuneColorQualityFilter& made) { return made.init(); });
}

TuneColorQualityFilter::~TuneColorQualityFilter() {
  if (_tone_curve_texture != nullptr) _tone_curve_texture->release(true);
}

bool TuneColorQualityFilter::init() {
  init_with_fragment_shader_string(k_picture_quality_optimization_fragment_shader_string, 2);
  if (_program == nullptr) return false;
  // A configured skin type of 1 or less sets the is_enable property to 0, but setup still
  // continues, so locations and curves are prepared either way.
  if (ae::AREngineConfigs::get_instance()->get_config_int(ae::CONFIG_SKIN_TYPE) <= 1) {
    set_property("is_enable", 0);
  }
  // Order matters: a name's index is also the index of its location and of its value in draw.
  static const char* const kNames[VALUE_COUNT] = {"brightness",  "contrast",   "saturation",
                                                  "temperature", "tint",       "hue_adjust",
                                                  "shadows",     "highlights", "curve_intensity"};
  for (int i = 0; i < VALUE_COUNT; ++i) _locations[i] = _program->get_uniform_location(kNames[i]);
  // The curve texture takes this slot later, in prepare_textures, once it has pixels.
  set_input_texture_object(nullptr, true, ae::NO_ROTATION, 1);
  _red_table.reserve(256);
  _green_table.reserve(256);
  _blue_table.reserve(256);
  _composite_table.reserve(256);
  set_default_curve();
  return true;
}

// A file that cannot be opened, is empty or is read only in part leaves the current curves in
// place.
void TuneColorQualityFilter::set_tone_curve_res_path(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return;
  std::vector<unsigned char> data;
  if (std::fseek(f, 0, SEEK_END) == 0) {
    const long length = std::ftell(f);
    if (length > 0 && std::fseek(f, 0, SEEK_SET) == 0) {
      data.resize(static_cast<size_t>(length));
      // A short read discards the buffer, so a truncated curve set never reaches the parser.
      if (std::fread(data.data(), 1, data.size(), f) != data.size()) data.clear();
    }
  }
  std::fclose(f);
  if (!data.empty()) init_acv_file_data(data.data(), static_cast<long>(data.size()));
}

void TuneColorQualityFilter::init_acv_file_data(const unsigned char* data, long length) {
  if (length <= 0) return;
  std::vector<std::vector<Point2f>> curves;
  // Parsing goes into a local vector, so rejected data changes neither the points nor the tables.
  if (!ae::parse_acv_curves(data, static_cast<size_t>(length), &curves)) return;
  _composite_file = curves[0];
  _red_file = curves[1];
  _green_file = curves[2];
  _blue_file = curves[3];
  // Emptying all four tables first keeps old and new curves from being mixed in one texture. The
  // first three setters below then stop at the size check, and only the blue one, being last, can
  // upload. A curve with fewer than two points leaves its table empty, and the earlier pixels
  // stay.
  _composite_table.clear();
  _red_table.clear();
  _green_table.clear();
  _blue_table.clear();
  set_rgb_composite_control_points(_composite_file);
  set_red_control_points(_red_file);
  set_green_control_points(_green_file);
  set_blue_control_points(_blue_file);
}

void TuneColorQualityFilter::set_default_curve() {
  // All three points lie on y = x, so the spline is straight, the offsets are zero and each level
  // maps to itself. During init the tables start empty, so the texture is first filled by the last
  // of these four calls.
  const std::vector<Point2f> identity{{0.0f, 0.0f}, {0.5f, 0.5f}, {1.0f, 1.0f}};
  set_rgb_composite_control_points(identity);
  set_red_control_points(identity);
  set_green_control_points(identity);
  set_blue_control_points(identity);
}

void TuneColorQualityFilter::set_curve(std::vector<Point2f>* points, std::vector<float>* table,
                                       const std::vector<Point2f>& given) {
  *points = given;
  // The table builder only appends and stops at 256 entries, so a full table left in place would
  // keep the old curve.
  table->clear();
  ae::get_prepared_spline_curve(*points, table);
  update_tone_curve_texture();
}

void TuneColorQualityFilter::set_rgb_composite_control_points(const std::vector<Point2f>& points) {
  set_curve(&_composite_points, &_composite_table, points);
}
void TuneColorQualityFilter::set_red_control_points(const std::vector<Point2f>& points) {
  set_curve(&_red_points, &_red_table, points);
}
void TuneColorQualityFilter::set_green_control_points(const std::vector<Point2f>& points) {
  set_curve(&_green_points, &_green_table, points);
}
void TuneColorQualityFilter::set_blue_control_points(const std::vector<Point2f>& points) {
  set_curve(&_blue_points, &_blue_table, points);
}

// Reads count pairs of x and y in the range 0 to 255 and scales them to 0 to 1; the pair 51, 102
// becomes (0.2, 0.4). The array must hold 2 * count floats, which cannot be checked here. It is
// read only during this call. A null pointer or a count of zero or less leaves the curve as it
// was.
void TuneColorQualityFilter::set_curve_by_floats(std::vector<Point2f>* points,
                                                 std::vector<Point2f>* file_curve,
                                                 std::vector<float>* table, int count,
                                                 const float* p) {
  if (p == nullptr || count <= 0) return;
  points->clear();
  // Points given directly replace the curve loaded from a file, so its stored copy is dropped.
  file_curve->clear();
  table->clear();
  std::vector<Point2f> given;
  for (int k = 0; k < count; ++k) given.push_back({p[2 * k] / 255.0f, p[2 * k + 1] / 255.0f});
  set_curve(points, table, given);
}

// The length comes from the stored count, so that count has to be set before the array is passed.
// The same holds for the three channels below.
void TuneColorQualityFilter::set_rgb_composite_control_points_by_float_array(const float* p) {
  set_curve_by_floats(&_composite_points, &_composite_file, &_composite_table, _composite_count, p);
}
void TuneColorQualityFilter::set_red_control_points_by_float_array(const float* p) {
  set_curve_by_floats(&_red_points, &_red_file, &_red_table, _red_count, p);
}
void TuneColorQualityFilter::set_green_control_points_by_float_array(const float* p) {
  set_curve_by_floats(&_green_points, &_green_file, &_green_table, _green_count, p);
}
void TuneColorQualityFilter::set_blue_control_points_by_float_array(const float* p) {
  set_curve_by_floats(&_blue_points, &_blue_file, &_blue_table, _blue_count, p);
}

// Combines the tables into RGBA pixels and uploads them. It runs after each curve change, so it
// has to cope with tables that are not yet filled.
void TuneColorQualityFilter::update_tone_curve_texture() {
  if (_tone_curve_texture != nullptr &&
      (_tone_curve_texture->width != 256 || _tone_curve_texture->height != 1)) {
    _tone_curve_texture->release(true);
    _tone_curve_texture = nullptr;
  }
  if (_tone_curve_texture == nullptr) {
    auto attributes = ae::TextureObject::_s_default_texture_attributes;
    _tone_curve_texture =
        ae::Context::get_instance()->texture_cache()->fetch_object(256, 1, &attributes);
    // 1024 bytes are 256 pixels of four channels.
    _tone_curve_pixels.assign(1024, 0);
    if (_tone_curve_texture == nullptr) return;
  }
  for (const auto* table : {&_red_table, &_green_table, &_blue_table, &_composite_table}) {
    // A table shorter than 256 would be read past its end below; returning here keeps the pixels
    // uploaded earlier.
    if (table->size() < 256) return;
  }
  // The channel curve is applied first and the composite curve to its result. With level 100, a
  // channel offset of 20 and a composite offset of -10 at level 120, the byte is 110. Clamping the
  // first result to 0..255 also keeps it a valid index into the composite table.
  const auto level = [this](const std::vector<float>& channel, int i) {
    const int c = ae::byte_of(static_cast<double>(i) + channel[i]);
    return static_cast<unsigned char>(ae::byte_of(static_cast<double>(c) + _composite_table[c]));
  };
  for (int i = 0; i < 256; ++i) {
    unsigned char* px = &_tone_curve_pixels[static_cast<size_t>(i) * 4];
    px[0] = level(_red_table, i);
    px[1] = level(_green_table, i);
    px[2] = level(_blue_table, i);
    px[3] = 255;
  }
  _tone_curve_texture->upload_pixels(_tone_curve_pixels.data());
  // Set only after an upload, so that prepare_textures does not bind a texture without curve
  // pixels.
  _tone_curve_uploaded = true;
}

// Binds the curve texture only when slot 1 holds a different one, and does so before the base
// class prepares the inputs.
void TuneColorQualityFilter::prepare_textures() {
  if (_tone_curve_texture != nullptr && _tone_curve_uploaded &&
      inputs_.at(1).texture != _tone_curve_texture) {
    set_input_texture_object(_tone_curve_texture, true, ae::NO_ROTATION, 1);
  }
  Filter::prepare_textures();
}

void TuneColorQualityFilter::draw() {
  // The values are sent for each draw, so a change made by set_value shows in the next frame.
  for (int i = 0; i < VALUE_COUNT; ++i) _program->set_uniform_value(_locations[i], _values[i]);
  Filter::draw();
}

namespace ae {

TuneColorFilter* TuneColorFilter::create() {
  return init_or_release(new (std::nothrow) TuneColorFilter(),
                         [&](TuneColorFilter& made) { return made.init(); });
}

// Takes the filters out of the group and cuts the link from haze to colour before dropping this
// object's own references. The null checks matter when init stopped early and one of the two was
// not created.
TuneColorFilter::~TuneColorFilter() {
  remove_all_filters();
  if (_haze != nullptr) _haze->remove_all_targets();
  if (_haze != nullptr) _haze->release();
  if (_colour != nullptr) _colour->release();
}

// Both filters must exist before the properties are registered, because the setters use them
// without a null check. The image passes through haze into input 0 of the colour filter, whose
// output is the group's result.
bool TuneColorFilter::init() {
  if (!FilterGroup::init()) return false;
  _haze = HazeFilter::create();
  _colour = TuneColorQualityFilter::create();
  if (_haze == nullptr || _colour == nullptr) return false;
  add_filter(_haze);
  _haze->add_target(_colour, 0);
  set_terminal_filter(_colour);
  using Q = TuneColorQualityFilter;
  // Most setters here follow this pattern: the comma operator keeps the given value in the group
  // and then passes it to the colour filter.
  register_property("intensity_brightness", 0.0f,
                    "The brightness adjustment of the image.The range is from -1.0 up to 1.0, with "
                    "0.0 as the default.",
                    [this](float& v) { _brightness = v, _colour->set_value(Q::BRIGHTNESS, v); });
  register_property("intensity_contrast", 1.0f,
                    "The contrast adjustment of the image.The range is from 0.0 up to 4.0, with "
                    "1.0 as the default.",
                    [this](float& v) { _contrast = v, _colour->set_value(Q::CONTRAST, v); });
  register_property("intensity_saturation", 1.0f,
                    "The saturation adjustment of the image.The range is from 0.0 up to 2.0, with "
                    "1.0 as the default.",
                    [this](float& v) { _saturation = v, _colour->set_value(Q::SATURATION, v); });
  register_property("intensity_temperature", 0.0f,
                    "The temperature adjustment of the image.The range is from 2000 up to 8000, "
                    "with 5000 as the default.",
                    [this](float& v) {
                      _temperature = v;
                      // Two slopes meet at 5000, which gives 0 and makes the shader skip its
                      // temperature blend. The cool side is steeper: 2000 gives -3000 * 0.0004 =
                      // -1.2, while 8000 gives 3000 * 0.00006 = 0.18.
                      _colour->set_value(Q::TEMPERATURE,
                                         v < 5000 ? (v - 5000) * 0.0004f : (v - 5000) * 0.00006f);
                    });
  // Dividing by 100 turns 200 into 2.0, which the shader scales to a shift of about 0.105 in the
  // third YIQ component.
  register_property("intensity_tint", 0.0f,
                    "The tint adjustment of the image.The range is from -200 up to 200, with 5000 "
                    "as the default.",
                    [this](float& v) { _tint = v, _colour->set_value(Q::TINT, v / 100.0f); });
  register_property(
      "intensity_hue", 0,
      "The hue adjustment of the image.The range is from 0 up to 360, with 0 as the default.",
      [this](int& v) {
        _hue = static_cast<float>(v);
        // Whole turns are removed before converting to radians: 450 becomes 90, or about 1.571,
        // and 360 becomes 0, which skips the hue step. The remainder keeps the sign, so -90 turns
        // the other way.
        _colour->set_value(Q::HUE_ADJUST, static_cast<float>(v % 360) * 3.1415927f / 180.0f);
      });
  register_property("intensity_shadows", 0.0f,
                    "The shadows adjustment of the image.The range is from 0.0 up to 1.0, with 0.0 "
                    "as the default.",
                    [this](float& v) { _shadows = v; });
  register_property("intensity_highlights", 0.0f,
                    "The highlights adjustment of the image.The range is from 0.0 up to 1.0, with "
                    "1.0 as the default.",
                    [this](float& v) { _highlights = v; });
  // Loading a file rebuilds the lookup texture at once, but the shader reads it only while the
  // magnitude of the curve intensity is at least 0.001.
  register_property("tone_curve_res_path", "", "tone curve resource path",
                    [this](std::string& v) { _colour->set_tone_curve_res_path(v); });
  register_property(
      "intensity_curve", 0.0f,
      "The curve intensity adjustment of the image.The range is from 0.0 up to 1.0, with 0 as the "
      "default.",
      [this](float& v) { _curve_intensity = v, _colour->set_value(Q::CURVE_INTENSITY, v); });
  // The count in force when the pointer arrives decides how many pairs are read, so the matching
  // count property must be set first.
  register_property("rgb_curve_composite_points", static_cast<float*>(nullptr),
                    "rgb composite points from outside.", [this](float*& v) {
                      _colour->set_rgb_composite_control_points_by_float_array(v);
                    });
  register_property("red_curve_points", static_cast<float*>(nullptr), "red points from outside.",
                    [this](float*& v) { _colour->set_red_control_points_by_float_array(v); });
  register_property("green_curve_points", static_cast<float*>(nullptr),
                    "green points from outside.",
                    [this](float*& v) { _colour->set_green_control_points_by_float_array(v); });
  register_property("blue_curve_points", static_cast<float*>(nullptr), "blue points from outside.",
                    [this](float*& v) { _colour->set_blue_control_points_by_float_array(v); });
  register_property("rgb_curve_composite_points_count", 0,
                    "rgb composite points count from outside.",
                    [this](int& v) { _composite_count = v, _colour->set_composite_count(v); });
  register_property("red_curve_points_count", 0, "red points count from outside.",
                    [this](int& v) { _red_count = v, _colour->set_red_count(v); });
  register_property("green_curve_points_count", 0, "green points count from outside.",
                    [this](int& v) { _green_count = v, _colour->set_green_count(v); });
  register_property("blue_curve_points_count", 0, "blue points count from outside.",
                    [this](int& v) { _blue_count = v, _colour->set_blue_count(v); });
  // Haze values go to the first filter in the chain, so they act on the image before the colour
  // steps.
  register_property("haze_atom", 0.0f, "The atom adjustment of the haze.",
                    [this](float& v) { _haze->set_atom_adjustment(v); });
  register_property("haze_blend", 0.0f, "The blend adjustment of the haze.",
                    [this](float& v) { _haze->set_blend_adjustment(v); });
  return true;
}

}  // namespace ae
