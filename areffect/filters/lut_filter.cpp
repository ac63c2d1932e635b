/*
 * Turns table pictures or raw pixels into the second input of a one-pass shader. init() compiles
 * the program, looks up its uniforms and registers properties whose callbacks run the setters. The
 * setters load a table, work out its tile edge and switch the active flags, but touch no uniform.
 * prepare_textures() then picks one table per frame and sends its size, tile edge and intensity
 * together, so a setter's effect shows from the next frame.
 */
#include "areffect/filters/lut_filter.h"

#include <cmath>
#include <new>

#include "areffect/render/base/context.h"
#include "areffect/render/gl/gl_program.h"
#include "areffect/render/gl/texture_object.h"

namespace ae {

namespace {

float clamp01(float v) { return v > 1.0f ? 1.0f : (v < 0.0f ? 0.0f : v); }

// The initializer runs as the program starts, so the class can be made by name without other code
// calling in here. The flag exists to give the lambda a reason to run.
const bool g_registered = [] {
  Filter::_register_filter_class("LUTFilter",
                                 [] { return static_cast<Filter*>(LUTFilter::create()); });
  return true;
}();

}  // namespace

// Blue falls between two tiles, so both are read and mixed by the fraction. With a 512 by 512
// table and tiles of 64 there are 8 by 8 tiles and n is 63; blue 0.5 gives b = 31.5, so tile 31
// (column 7, row 3) and tile 32 (column 0, row 4) mix half and half. The added 0.5 aims at texel
// centres, and red and green span n texels, which keeps the read inside its tile.
const char* const LUTFilter::k_tile_lookup_function =
    "vec3 lut_tile_colour(sampler2D table, vec3 c, float width, float height,\n"
    "                     float dimension) {\n"
    "  float rows = height / dimension;\n"
    "  float cols = width / dimension;\n"
    "  float n = rows * cols - 1.0;\n"
    "  float b = c.b * n;\n"
    "  float y1 = floor(floor(b) / cols);\n"
    "  float x1 = floor(b) - y1 * rows;\n"
    "  float y2 = floor(ceil(b) / cols);\n"
    "  float x2 = ceil(b) - y2 * rows;\n"
    "  vec2 p1 = vec2((x1 * dimension + 0.5 + c.r * n) / width,\n"
    "                 (y1 * dimension + 0.5 + c.g * n) / height);\n"
    "  vec2 p2 = vec2((x2 * dimension + 0.5 + c.r * n) / width,\n"
    "                 (y2 * dimension + 0.5 + c.g * n) / height);\n"
    "  return mix(texture2D(table, p1).rgb, texture2D(table, p2).rgb, fract(b));\n"
    "}\n";

// An intensity up to 0.01 returns the frame untouched, alpha included, before the table is read.
// Above that the alpha written is 1.0.
const std::string LUTFilter::k_bitmap_fragment_shader_string =
    std::string(
        "precision highp float;\n"
        "varying highp vec2 v_tex_coord;\n"
        "uniform sampler2D color_map;\n"
        "uniform sampler2D color_map1;\n"
        "uniform float intensity;\n"
        "uniform float width;\n"
        "uniform float height;\n"
        "uniform float dimension;\n") +
    k_tile_lookup_function +
    "void main() {\n"
    "  vec4 c = texture2D(color_map, v_tex_coord);\n"
    "  if (intensity <= 0.01) {\n"
    "    gl_FragColor = c;\n"
    "    return;\n"
    "  }\n"
    "  vec3 t = lut_tile_colour(color_map1, c.rgb, width, height, dimension);\n"
    "  gl_FragColor = vec4(mix(c.rgb, t, intensity), 1.0);\n"
    "}\n";

LUTFilter* LUTFilter::create() {
  return init_or_release(new (std::nothrow) LUTFilter(),
                         [&](LUTFilter& made) { return made.init(); });
}

LUTFilter::~LUTFilter() {
  if (_case_texture != nullptr) _case_texture->release(true);
  if (_global_texture != nullptr) _global_texture->release(true);
}

bool LUTFilter::init() {
  // The program must exist before the lookups below. The 2 matches the image and the table, which
  // sits at index 1.
  if (!init_with_fragment_shader_string(k_bitmap_fragment_shader_string, 2) || !_program)
    return false;
  _intensity_location = _program->get_uniform_location("intensity");
  _width_location = _program->get_uniform_location("width");
  _height_location = _program->get_uniform_location("height");
  _dimension_location = _program->get_uniform_location("dimension");
  set_input_texture_object(nullptr, true, NO_ROTATION, 1);

  register_property("intensity", 0.0f, "lut property", [this](float& v) { set_intensity(v); });
  register_property("global_intensity", 0.0f, "lut property",
                    [this](float& v) { set_global_intensity(v); });
  register_property("res_path", "", "lut texture resource path",
                    [this](std::string& v) { set_case_lut_path(v); });
  register_property("global_path", "", "lut texture resource path",
                    [this](std::string& v) { set_global_lut_path(v); });
  register_property("texture_byte_array", static_cast<unsigned char*>(nullptr), "lut texture id",
                    [this](unsigned char*& v) { set_global_lut_texture(v); });
  register_property("texture_width", 0.0f, "lut texture width",
                    [this](float& v) { set_global_lut_width(v); });
  register_property("texture_height", 0.0f, "lut texture height",
                    [this](float& v) { set_global_lut_height(v); });
  // Zero switches the case table off. Other values do nothing, as a case table becomes active by
  // being loaded.
  register_property("has_case_pixel", 1, "lut has_case_pixel", [this](int& v) {
    if (v == 0) disable_case_lut();
  });
  return true;
}

void LUTFilter::set_intensity(float v) { _case_intensity = clamp01(v); }

void LUTFilter::set_global_intensity(float v) { _global_intensity = clamp01(v); }

// Assumes a square picture holding a cube of colours, where the edge is the width to the power
// 2/3: 512 / 8 = 64, and 64 / 4 = 16. Rounding absorbs the small error of cbrt.
float LUTFilter::dimension_of(float w) { return static_cast<float>(std::lround(w / std::cbrt(w))); }

bool LUTFilter::load_table(const std::string& path, TextureObject** texture, float* w, float* h) {
  if (*texture == nullptr) {
    *texture = TextureObject::create(0, 0, nullptr);
    if (*texture == nullptr) return false;
  }
  TextureObject* t = *texture;
  t->upload_pixel_from_path(path);
  // A file that does not decode leaves the texture as it was; a texture that
  // never held a picture has no tiles to compute, so no table comes of it.
  if (t->width <= 0 || t->height <= 0) return false;
  *w = static_cast<float>(t->width);
  *h = static_cast<float>(t->height);
  return true;
}

void LUTFilter::set_case_lut_path(const std::string& path) {
  // On failure the sizes, the tile edge and the active flag all stay as they were.
  if (!load_table(path, &_case_texture, &_case_width, &_case_height)) return;
  _case_dimension = dimension_of(_case_width);
  _case_lut_active = true;
}

void LUTFilter::set_global_lut_path(const std::string& path) {
  if (!load_table(path, &_global_texture, &_global_width, &_global_height)) return;
  _global_dimension = dimension_of(_global_width);
  _global_lut_active = true;
  // prepare_textures() looks at the case table first, so it has to be switched off for the global
  // one to show.
  _case_lut_active = false;
}

int LUTFilter::table_side(float v) {
  // NaN is the one value unequal to itself.
  if (!(v == v)) return 0;
  // The bounds come before the cast because converting a float outside int's range is undefined.
  // As a float, 2147483647 rounds up to 2147483648, so the test stops the first value that would
  // not fit.
  if (v >= 2147483647.0f) return 2147483647;
  if (v <= -2147483648.0f) return -2147483647 - 1;
  return static_cast<int>(v);
}

void LUTFilter::set_global_lut_texture(const unsigned char* bytes) {
  const int w = table_side(_global_width);
  const int h = table_side(_global_height);
  // Pixels are uploaded at the texture's own size, so one of another size is given up and a new
  // one fetched. At an unchanged size the texture is reused.
  if (_global_texture != nullptr && (_global_texture->width != w || _global_texture->height != h)) {
    _global_texture->release(true);
    _global_texture = nullptr;
  }
  if (_global_texture == nullptr) {
    auto attributes = TextureObject::_s_default_texture_attributes;
    _global_texture = Context::get_instance()->texture_cache()->fetch_object(w, h, &attributes);
  }
  _global_lut_active = true;
  _case_lut_active = false;
  // The flags are already switched here. Without a texture, prepare_textures() finds no table and
  // passes the frame through.
  if (_global_texture == nullptr) return;
  _global_texture->upload_pixels(bytes);
  _global_dimension = dimension_of(_global_width);
}

void LUTFilter::prepare_textures() {
  TextureObject* table = nullptr;
  float intensity = 0.0f, w = 0.0f, h = 0.0f, d = 0.0f;
  if (_case_texture != nullptr && _case_lut_active) {
    table = _case_texture, intensity = _case_intensity;
    w = _case_width, h = _case_height, d = _case_dimension;
  } else if (_global_texture != nullptr && _global_lut_active) {
    table = _global_texture, intensity = _global_intensity;
    w = _global_width, h = _global_height, d = _global_dimension;
  }
  if (table != nullptr) {
    // The input is set again just when the chosen table changes.
    if (inputs_.at(1).texture != table) set_input_texture_object(table, true, NO_ROTATION, 1);
    _program->set_uniform_value(_intensity_location, intensity);
    _program->set_uniform_value(_width_location, w);
    _program->set_uniform_value(_height_location, h);
    _program->set_uniform_value(_dimension_location, d);
  } else {
    // Zero takes the shader's early return, so the stale size uniforms and whatever input 1 holds
    // do not matter.
    _program->set_uniform_value(_intensity_location, 0.0f);
  }
  // Comes last, after input 1 is settled, so the base class prepares the table chosen for this
  // frame.
  Filter::prepare_textures();
}

}  // namespace ae
