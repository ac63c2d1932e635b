/*
 * Fills the frame with a grid of repeated tiles, each coloured by its own lookup table or showing
 * an older frame. SplitSelectFilter crops the frame to the part one tile shows, and
 * SplitMergeFilter repeats that crop over the grid, choosing a texture for each tile in its
 * fragment shader. SplitFilter owns both stages, chains them and turns property values into crop,
 * mirror and grid settings through a table of split types. In the delayed types the merge stage
 * reaches back through its owner to the select stage's ring of past outputs, so the delay switch
 * has to be set before the grid that sizes this ring. Table pictures are decoded when their path
 * is set but become textures only in prepare_textures.
 */
#include "areffect/filters/split_filter.h"

#include <stb/stb_image.h>

#include <cmath>
#include <cstdint>
#include <new>

#include "areffect/engine/base/config/ar_engine_configs.h"
#include "areffect/render/base/context.h"
#include "areffect/render/base/str_format.h"
#include "areffect/render/gl/gl_api.h"
#include "areffect/render/gl/gl_program.h"
#include "areffect/render/gl/texture_object.h"

namespace ae {

namespace {

float clamp01(float v) { return v > 1.0f ? 1.0f : (v < 0.0f ? 0.0f : v); }

// The initialiser runs while the program's static objects are built, so the class can be created
// by name without any call into this code. The lambda returns a value only because a variable has
// to be initialised with something.
const bool g_registered = [] {
  Filter::_register_filter_class("SplitFilter",
                                 [] { return static_cast<Filter*>(SplitFilter::create()); });
  return true;
}();

// One row of the split types: crop, mirroring and grid.
struct SplitType {
  // The value set_split_type searches for; the first row that matches wins.
  int type;
  // True when the tiles show frames of different ages instead of being coloured by lookup tables.
  bool delayed;
  // With 1, every second tile along that axis is mirrored, so neighbouring tiles meet at the same
  // edge of the picture; with 0 each tile repeats unchanged.
  int wrap_s, wrap_t;
  // The crop: coordinates are divided by the scale, then moved by 1 / offset, where offset 0 means
  // no move. Scale 2 with offset 4 maps 0..1 to 0.25..0.75, the middle half; scale 1.5 with offset
  // 6 gives 1/6..5/6.
  float scale_x, scale_y, scale_x_offset, scale_y_offset;
  int columns, rows;
};

// The crops keep the picture's proportions: in a grid of 2 columns and 3 rows a tile has 1/2 of
// the width and 1/3 of the height, and a crop of the full width and 2/3 of the height shrinks by
// 1/2 both ways. Types 10, 12 and 11 repeat the settings of 2, 4 and 6.
constexpr SplitType k_split_types[] = {
    {1, false, 0, 0, 1, 2, 0, 4, 1, 2},    {2, false, 0, 0, 1, 3, 0, 3, 1, 3},
    {10, false, 0, 0, 1, 3, 0, 3, 1, 3},   {3, false, 0, 0, 1, 1, 0, 0, 2, 2},
    {4, false, 0, 0, 1, 1.5f, 0, 6, 2, 3}, {12, false, 0, 0, 1, 1.5f, 0, 6, 2, 3},
    {5, false, 0, 1, 1, 2, 0, 0, 1, 2},    {6, false, 0, 0, 1, 1, 0, 0, 3, 3},
    {11, false, 0, 0, 1, 1, 0, 0, 3, 3},   {7, false, 1, 0, 2, 1, 0, 0, 2, 1},
    {8, false, 1, 1, 2, 2, 0, 0, 2, 2},    {13, true, 0, 0, 1, 2, 0, 4, 1, 2},
    {14, true, 0, 0, 1, 3, 0, 3, 1, 3},    {15, true, 0, 0, 1, 1, 0, 0, 2, 2},
    {16, true, 0, 0, 1, 1.5f, 0, 6, 2, 3}, {17, true, 0, 0, 1, 1, 0, 0, 3, 3},
    {18, true, 0, 1, 1, 2, 0, 2, 1, 2},    {19, true, 1, 0, 2, 1, 0, 0, 2, 1},
    {20, true, 1, 1, 2, 2, 0, 0, 2, 2},
};

// Has no row in the table because it changes only a shader switch: the left half of each repeat
// then uses tile 0 and the right half tile 1.
constexpr int k_one_screen_split_type = 9;
// A delayed grid shows every tile this many frames after the one before.
constexpr int k_delay_step = 5;

}  // namespace

// ---------------------------------------------------------------- select

const std::string SplitSelectFilter::k_select_vertex_shader_string =
    "attribute vec4 position;\n"
    "attribute vec4 tex_coord;\n"
    "uniform lowp mat4 mvp_matrix;\n"
    "uniform float scale_x;\n"
    "uniform float scale_y;\n"
    "uniform float scale_x_offset;\n"
    "uniform float scale_y_offset;\n"
    "varying vec2 v_tex_coord;\n"
    "void main() {\n"
    "  gl_Position = mvp_matrix * position;\n"
    "  vec2 t = tex_coord.xy / vec2(scale_x, scale_y);\n"
    "  if (scale_x_offset > 0.0) t.x += 1.0 / scale_x_offset;\n"
    "  if (scale_y_offset > 0.0) t.y += 1.0 / scale_y_offset;\n"
    "  v_tex_coord = t;\n"
    "}\n";

SplitSelectFilter* SplitSelectFilter::create(int cache_count) {
  return init_or_release(new (std::nothrow) SplitSelectFilter(cache_count),
                         [&](SplitSelectFilter& made) { return made.init(); });
}

bool SplitSelectFilter::init() {
  if (!init_with_shader_string(k_select_vertex_shader_string, k_default_fragment_shader) ||
      !_program)
    return false;
  _scale_x_location = _program->get_uniform_location("scale_x");
  _scale_y_location = _program->get_uniform_location("scale_y");
  _scale_x_offset_location = _program->get_uniform_location("scale_x_offset");
  _scale_y_offset_location = _program->get_uniform_location("scale_y_offset");
  return true;
}

// Only stores the values; draw hands them to the shader. The scales are divisors there and must
// not be 0, while an offset of 0 or less leaves the crop where it is.
void SplitSelectFilter::set_repeat_param(float scale_x, float scale_y, float scale_x_offset,
                                         float scale_y_offset) {
  _scale_x = scale_x;
  _scale_y = scale_y;
  _scale_x_offset = scale_x_offset;
  _scale_y_offset = scale_y_offset;
}

// Steps back k_delay_step slots per tile from the current cache index, wrapping round the ring. In
// C++ the inner remainder may be negative, so c is added and the remainder taken again: with 6
// slots, index 2 and tile 1, 2 - 5 = -3 becomes slot 3. The slot count must not be 0.
TextureObject* SplitSelectFilter::get_cache_by_tile_index(int tile) const {
  const int c = _cache_count;
  const int slot = (c + (_cache_index - k_delay_step * tile) % c) % c;
  TextureObject* t = get_texture_at_index(slot);
  // A slot that holds no texture yet is replaced by slot 0, so a tile can still get a picture
  // before the ring has filled.
  return t != nullptr ? t : get_texture_at_index(0);
}

void SplitSelectFilter::draw() {
  _program->set_uniform_value(_scale_x_location, _scale_x);
  _program->set_uniform_value(_scale_y_location, _scale_y);
  _program->set_uniform_value(_scale_x_offset_location, _scale_x_offset);
  _program->set_uniform_value(_scale_y_offset_location, _scale_y_offset);
  Filter::draw();
}

// ----------------------------------------------------------------- merge

const std::string SplitMergeFilter::k_merge_vertex_shader_string =
    "attribute vec4 position;\n"
    "attribute vec4 tex_coord;\n"
    "uniform lowp mat4 mvp_matrix;\n"
    "uniform float repeat_count_x;\n"
    "uniform float repeat_count_y;\n"
    "varying highp vec2 v_repeat;\n"
    "void main() {\n"
    "  gl_Position = mvp_matrix * position;\n"
    "  v_repeat = tex_coord.xy * vec2(repeat_count_x, repeat_count_y);\n"
    "}\n";

// Samplers are chosen by branches and the tile's index by a loop: a
// fragment shader may index neither by a computed value everywhere.
const std::string SplitMergeFilter::k_merge_fragment_shader_string =
    "precision lowp float;\n"
    "varying highp vec2 v_repeat;\n"
    "uniform sampler2D color_map;\n"
    "uniform sampler2D color_map1;\n"
    "uniform sampler2D color_map2;\n"
    "uniform sampler2D color_map3;\n"
    "uniform sampler2D color_map4;\n"
    "uniform sampler2D color_map5;\n"
    "uniform sampler2D color_map6;\n"
    "uniform float repeat_x;\n"
    "uniform float wrap_mode_s;\n"
    "uniform float wrap_mode_t;\n"
    "uniform float lut_height;\n"
    "uniform float lut_width;\n"
    "uniform float dimension;\n"
    "uniform int indexes[9];\n"
    "uniform float strength;\n"
    "uniform int one_screen_split;\n"
    "uniform int use_delayed_cache;\n"
    "vec4 sample_unit(int k, highp vec2 p) {\n"
    "  if (k == 1) return texture2D(color_map1, p);\n"
    "  if (k == 2) return texture2D(color_map2, p);\n"
    "  if (k == 3) return texture2D(color_map3, p);\n"
    "  if (k == 4) return texture2D(color_map4, p);\n"
    "  if (k == 5) return texture2D(color_map5, p);\n"
    "  return texture2D(color_map6, p);\n"
    "}\n"
    "vec4 lut_tex(int k, vec4 src) {\n"
    "  highp float rows = lut_height / dimension;\n"
    "  highp float cols = lut_width / dimension;\n"
    "  highp float n = rows * cols - 1.0;\n"
    "  highp float b = src.b * n;\n"
    "  highp float y1 = floor(floor(b) / cols);\n"
    "  highp float x1 = floor(b) - y1 * rows;\n"
    "  highp float y2 = floor(ceil(b) / cols);\n"
    "  highp float x2 = ceil(b) - y2 * rows;\n"
    "  highp vec2 p1 = vec2((x1 * dimension + 0.5 + src.r * n) / lut_width,\n"
    "                       (y1 * dimension + 0.5 + src.g * n) / lut_height);\n"
    "  highp vec2 p2 = vec2((x2 * dimension + 0.5 + src.r * n) / lut_width,\n"
    "                       (y2 * dimension + 0.5 + src.g * n) / lut_height);\n"
    "  vec4 c = mix(sample_unit(k, p1), sample_unit(k, p2), fract(b));\n"
    "  return vec4(mix(src.rgb, c.rgb, strength), 1.0);\n"
    "}\n"
    "void main() {\n"
    "  highp vec2 s = fract(v_repeat);\n"
    "  s.x = mix(s.x, 1.0 - s.x, wrap_mode_s * mod(floor(v_repeat.x), 2.0));\n"
    "  s.y = mix(s.y, 1.0 - s.y, wrap_mode_t * mod(floor(v_repeat.y), 2.0));\n"
    "  int tile;\n"
    "  if (one_screen_split == 1) {\n"
    "    tile = int(s.x * 2.0);\n"
    "  } else {\n"
    "    tile = int(floor(v_repeat.y) * floor(repeat_x) + floor(v_repeat.x));\n"
    "  }\n"
    "  int k = 0;\n"
    "  for (int i = 0; i < 9; ++i) {\n"
    "    if (i == tile) k = indexes[i];\n"
    "  }\n"
    "  vec4 src = texture2D(color_map, s);\n"
    "  if (k >= 1 && k <= 6) {\n"
    "    if (use_delayed_cache == 1) {\n"
    "      gl_FragColor = vec4(sample_unit(k, s).rgb, 1.0);\n"
    "    } else {\n"
    "      gl_FragColor = lut_tex(k, src);\n"
    "    }\n"
    "  } else if (k == -1) {\n"
    "    gl_FragColor = vec4(src.rgb, 1.0);\n"
    "  } else {\n"
    "    gl_FragColor = vec4(0.0);\n"
    "  }\n"
    "}\n";

// The owner is kept as a plain pointer and read in prepare_textures for the grid, the delay switch
// and the select stage, so it has to stay alive as long as this stage is drawn.
SplitMergeFilter* SplitMergeFilter::create(SplitFilter* owner) {
  return init_or_release(new (std::nothrow) SplitMergeFilter(owner),
                         [&](SplitMergeFilter& made) { return made.init(); });
}

SplitMergeFilter::~SplitMergeFilter() {
  for (Tile& tile : _tiles) {
    if (tile.lut != nullptr) tile.lut->release(true);
    tile.lut = nullptr;
    // The frame is borrowed from the select stage's cache, so it is only forgotten here, while the
    // lookup table belongs to the tile and is released.
    tile.frame = nullptr;
    free_pixels(tile);
    tile.pending_path.clear();
  }
}

bool SplitMergeFilter::init() {
  if (!init_with_shader_string(k_merge_vertex_shader_string, k_merge_fragment_shader_string) ||
      !_program)
    return false;
  _repeat_count_x_location = _program->get_uniform_location("repeat_count_x");
  _repeat_x_location = _program->get_uniform_location("repeat_x");
  _repeat_count_y_location = _program->get_uniform_location("repeat_count_y");
  _wrap_mode_s_location = _program->get_uniform_location("wrap_mode_s");
  _wrap_mode_t_location = _program->get_uniform_location("wrap_mode_t");
  _lut_height_location = _program->get_uniform_location("lut_height");
  _lut_width_location = _program->get_uniform_location("lut_width");
  _dimension_location = _program->get_uniform_location("dimension");
  _indexes_location = _program->get_uniform_location("indexes");
  _strength_location = _program->get_uniform_location("strength");
  _one_screen_split_location = _program->get_uniform_location("one_screen_split");
  _use_delayed_cache_location = _program->get_uniform_location("use_delayed_cache");
  // The slots start without a texture; update_input_texture binds the tile textures itself at draw
  // time.
  for (int slot = 1; slot <= k_tile_samplers; ++slot)
    set_input_texture_object(nullptr, true, NO_ROTATION, slot);
  return true;
}

// The strength is the mixing weight in the shader: 0 keeps the source colour and 1 takes the
// table's colour in full. It has no effect on delayed tiles, which skip the table lookup.
void SplitMergeFilter::set_strength(float v) { _strength = clamp01(v); }

void SplitMergeFilter::set_tex_id_for_tile(int tile, int id) {
  if (tile >= 0 && tile < k_tile_count) _indexes[tile] = id;
}

// One size serves all tiles, because the shader has a single set of table uniforms. A size that is
// not positive is ignored.
void SplitMergeFilter::set_lut_texture_size(int width, int height) {
  if (width <= 0 || height <= 0) return;
  if (static_cast<float>(width) == _lut_width && static_cast<float>(height) == _lut_height) return;
  _lut_width = static_cast<float>(width);
  _lut_height = static_cast<float>(height);
  // The side of one square cell of the table, derived from the width alone: 512 / cbrt(512) = 512
  // / 8 = 64, so a 512 × 512 picture holds 8 × 8 cells of 64 × 64. Rounding absorbs the small
  // error of the floating-point cube root.
  _dimension = static_cast<float>(std::lround(_lut_width / std::cbrt(_lut_width)));
}

// The bytes come from stbi_load and so go back through stbi_image_free. Clearing the pointer makes
// a second call harmless.
void SplitMergeFilter::free_pixels(Tile& tile) {
  if (tile.pixels != nullptr) stbi_image_free(tile.pixels);
  tile.pixels = nullptr;
  tile.pixels_width = tile.pixels_height = 0;
}

// Decodes the picture into memory without any GL call; prepare_textures uploads it later. An empty
// path or a tile out of range changes nothing, and when decoding fails the tile keeps the table
// texture it already had.
void SplitMergeFilter::set_lut_texture_at_index(const std::string& path, int tile) {
  if (path.empty() || tile < 0 || tile >= k_tile_count) return;
  Tile& t = _tiles[tile];
  t.pending_path = path;
  free_pixels(t);
  int w = 0, h = 0, channels = 0;
  // The last argument forces four channels per pixel whatever the file holds; channels only
  // reports the file's own count.
  t.pixels = stbi_load(path.c_str(), &w, &h, &channels, 4);
  if (t.pixels == nullptr) return;
  t.pixels_width = w;
  t.pixels_height = h;
  // The size of the picture decoded last becomes the shared size for all tiles.
  set_lut_texture_size(w, h);
}

// Turns the decoded bytes of one tile into its texture. The caller frees the bytes afterwards,
// whether or not the upload took place.
void SplitMergeFilter::refresh_lut_texture(Tile& tile) {
  if (tile.pixels == nullptr) return;
  const int w = static_cast<int>(_lut_width), h = static_cast<int>(_lut_height);
  // The texture takes the shared table size: a picture holding fewer
  // pixels than that would be read past its end.
  if (static_cast<int64_t>(tile.pixels_width) * tile.pixels_height < static_cast<int64_t>(w) * h) {
    // The tile keeps its earlier texture, if it had one.
    return;
  }
  // A texture of the right size is reused and only its content replaced; otherwise the old one is
  // released before another is fetched, so the tile never holds two.
  if (tile.lut == nullptr || tile.lut->width != w || tile.lut->height != h) {
    if (tile.lut != nullptr) tile.lut->release(true);
    auto attributes = TextureObject::_s_default_texture_attributes;
    tile.lut = Context::get_instance()->texture_cache()->fetch_object(w, h, &attributes);
    if (tile.lut == nullptr) return;
  }
  tile.lut->upload_pixels(tile.pixels);
}

// Only tiles inside the current grid are handled, so a picture set for a later tile stays pending
// until a larger grid shows it. Each pending picture is tried once, since its path is cleared even
// when no upload happened.
void SplitMergeFilter::prepare_textures() {
  const int n = _owner->columns() * _owner->rows();
  for (int j = 0; j < k_tile_count && j < n; ++j) {
    Tile& tile = _tiles[j];
    if (_owner->delayed() != 0) {
      // Looked up again on every call, because the slot that is a given number of frames old moves
      // as the ring advances.
      tile.frame = _owner->select_filter()->get_cache_by_tile_index(j);
    } else if (!tile.pending_path.empty()) {
      refresh_lut_texture(tile);
      free_pixels(tile);
      tile.pending_path.clear();
    }
  }
  Filter::prepare_textures();
}

// Binds the tile's texture to a unit and records that unit in _indexes, where the shader finds
// which sampler the tile reads. Unit 0 is left to the cropped frame, color_map, so tile units
// start at 1.
void SplitMergeFilter::update_input_texture(int tile, int unit) {
  const Tile& t = _tiles[tile];
  TextureObject* texture = _use_delay != 0 ? t.frame : t.lut;
  if (texture == nullptr) {
    // Without a texture nothing is bound, and the tile gets this marker instead of a unit number.
    _indexes[tile] = USE_ORIGIN_SRC_COLOR;
    return;
  }
  glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
  glBindTexture(static_cast<GLenum>(texture->attributes().target), texture->get_texture());
  // The sampler's name carries the unit number: unit 3 belongs to color_map3.
  _program->set_uniform_value(str_format("color_map%d", unit), unit);
  _indexes[tile] = unit;
}

void SplitMergeFilter::draw() {
  _program->set_uniform_value(_repeat_count_x_location, _repeat_count_x);
  // The fragment shader has its own copy of the column count under another name. Its floats
  // default to lowp and the vertex shader's to highp, and GLSL ES requires a uniform shared by
  // both stages to have the same precision.
  _program->set_uniform_value(_repeat_x_location, _repeat_count_x);
  _program->set_uniform_value(_repeat_count_y_location, _repeat_count_y);
  _program->set_uniform_value(_wrap_mode_s_location, _wrap_mode_s);
  _program->set_uniform_value(_wrap_mode_t_location, _wrap_mode_t);
  _program->set_uniform_value(_lut_height_location, _lut_height);
  _program->set_uniform_value(_lut_width_location, _lut_width);
  _program->set_uniform_value(_dimension_location, _dimension);
  _program->set_uniform_value(_strength_location, _strength);
  _program->set_uniform_value(_one_screen_split_location, _one_screen_split);
  _program->set_uniform_value(_use_delayed_cache_location, _use_delay);
  // The shader has six tile samplers, so a 2 × 3 grid fits in one pass while a 3 × 3 grid needs
  // two: tiles 0 to 5, then 6 to 8.
  if (_repeat_count_x * _repeat_count_y > static_cast<float>(k_tile_samplers)) {
    // Each pass leaves the other pass's tiles transparent.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Index 0 makes the shader write a fully transparent colour, so tiles not given a unit below
    // are left out of this pass.
    for (int& i : _indexes) i = 0;
    for (int tile = 0; tile < k_tile_samplers; ++tile) update_input_texture(tile, tile + 1);
    _program->set_uniform_value(_indexes_location, k_tile_count, _indexes, 1);
    Filter::draw();
    // Clears the first six tiles again; otherwise they would be drawn a second time with the
    // textures now bound for the last three.
    for (int& i : _indexes) i = 0;
    // The units are used again from 1: tile 6 takes unit 1 and tile 8 takes unit 3.
    for (int tile = k_tile_samplers; tile < k_tile_count; ++tile)
      update_input_texture(tile, tile - k_tile_samplers + 1);
    _program->set_uniform_value(_indexes_location, k_tile_count, _indexes, 1);
    Filter::draw();
    // Blending is global GL state and would otherwise carry over into whatever is drawn next.
    glDisable(GL_BLEND);
  } else {
    // Tiles past the sixth never show in a grid this small.
    for (int tile = 0; tile < k_tile_samplers; ++tile) update_input_texture(tile, tile + 1);
    _program->set_uniform_value(_indexes_location, k_tile_count, _indexes, 1);
    Filter::draw();
  }
  // The loops leave a higher unit active, and later texture calls that expect unit 0 would change
  // that one instead.
  glActiveTexture(GL_TEXTURE0);
}

// ----------------------------------------------------------------- group

SplitFilter* SplitFilter::create() {
  return init_or_release(new (std::nothrow) SplitFilter(),
                         [&](SplitFilter& made) { return made.init(); });
}

// Picks the table quality once, at construction, as an index into k_grade_of_level. Poor and low
// grades share level 2, and any grade not named here gets level 0, which uses the path as given.
SplitFilter::SplitFilter() {
  switch (AREngineConfigs::get_instance()->get_config_grade(CONFIG_LUT_QUALITY)) {
    case GRADE_POOR:
    case GRADE_LOW:
      _lut_level = 2;
      break;
    case GRADE_MIDDLE:
      _lut_level = 1;
      break;
    default:
      _lut_level = 0;
      break;
  }
}

// The stages are checked for null because init can fail after creating only one of them. The
// select stage drops its link to the merge stage before the merge stage is released.
SplitFilter::~SplitFilter() {
  remove_all_filters();
  if (_select != nullptr) {
    _select->remove_all_targets();
    _select->Source::release();
  }
  if (_merge != nullptr) {
    _merge->remove_all_targets();
    _merge->Source::release();
  }
}

// Both stages have to exist before the properties are registered, since the property callbacks use
// them without a check.
bool SplitFilter::init() {
  if (!FilterGroup::init()) return false;
  // One cached output is enough for the plain types; set_split_merge_param enlarges the cache for
  // the delayed ones.
  _select = SplitSelectFilter::create(1);
  _merge = SplitMergeFilter::create(this);
  if (_select == nullptr || _merge == nullptr) return false;
  _select->add_target(_merge);
  add_filter(_select);
  set_terminal_filter(_merge);
  register_property("intensity", 0.5f, "intensity of lut filter",
                    [this](float& v) { set_strength(v); });
  register_property("split_type", _split_type, "split type", [this](int& v) { set_split_type(v); });
  static const char* const k_tile_names[] = {"first", "second",  "third",  "fourth", "fifth",
                                             "sixth", "seventh", "eighth", "ninth"};
  // Property names count from 1 and tiles from 0, so "res_path_tile3" sets tile 2. The callback
  // captures tile by value because the loop variable is gone by the time it runs.
  for (int tile = 0; tile < SplitMergeFilter::k_tile_count; ++tile) {
    register_property(str_format("res_path_tile%d", tile + 1), "",
                      str_format("split %s image texture", k_tile_names[tile]),
                      [this, tile](std::string& v) { set_lut_texture_at_index(v, tile); });
  }
  set_is_enable(1);
  return true;
}

void SplitFilter::set_is_enable(int enable) { FilterGroup::set_is_enable(enable != 0 ? 1 : 0); }

// Type 9 switches on the split inside each repeat and leaves grid and crop as they are. A type
// without a row changes nothing.
void SplitFilter::set_split_type(int type) {
  if (type == k_one_screen_split_type) {
    set_one_screen_split(1);
    return;
  }
  for (const SplitType& t : k_split_types) {
    if (t.type != type) continue;
    // Has to come before set_split_merge_param, which reads the switch to decide whether to resize
    // the cache.
    if (t.delayed) set_use_delayed_split(1);
    set_split_select_param(t.scale_x, t.scale_y, t.scale_x_offset, t.scale_y_offset, t.wrap_s,
                           t.wrap_t);
    set_split_merge_param(t.columns, t.rows);
    return;
  }
}

void SplitFilter::set_split_merge_param(int columns, int rows) {
  _columns = columns;
  _rows = rows;
  // The last tile lies (n - 1) × 5 frames back and the current frame needs a slot too, which makes
  // 5n - 4 slots. A 3 × 3 grid needs 41, its last tile being 40 frames old; two tiles need 6.
  if (_delayed != 0)
    _select->resize_cache_count(columns * rows * k_delay_step - (k_delay_step - 1));
  // The two stages get reciprocal scales, so what the select stage shrinks the merge stage undoes:
  // for 2 × 3 tiles 1/2 and 1/3 here, then 2 and 3 below.
  _select->set_texture_scale(1.0f / static_cast<float>(columns), 1.0f / static_cast<float>(rows));
  _merge->set_repeat_count_x(columns);
  _merge->set_repeat_count_y(rows);
  _merge->set_texture_scale(static_cast<float>(columns), static_cast<float>(rows));
}

// The settings are divided between the stages: the crop happens while the frame is selected, but
// mirroring depends on which repeat a pixel falls in, which only the merge stage knows.
void SplitFilter::set_split_select_param(float scale_x, float scale_y, float scale_x_offset,
                                         float scale_y_offset, int wrap_s, int wrap_t) {
  _merge->set_wrap_mode_s(static_cast<float>(wrap_s));
  _merge->set_wrap_mode_t(static_cast<float>(wrap_t));
  _select->set_repeat_param(scale_x, scale_y, scale_x_offset, scale_y_offset);
}

void SplitFilter::set_one_screen_split(int v) { _merge->set_one_screen_split(v); }

// The switch is held twice and both copies must agree: the one here sizes the cache and makes
// prepare_textures fetch past frames, the merge stage's own makes it bind those frames and skip
// the table lookup.
void SplitFilter::set_use_delayed_split(int v) {
  _delayed = v;
  _merge->set_use_delay(v);
}

void SplitFilter::set_strength(float v) { _merge->set_strength(v); }

void SplitFilter::set_lut_texture_at_index(const std::string& path, int tile) {
  // Indexed by _lut_level. The first entry only keeps the positions aligned, as level 0 takes the
  // path unchanged; level 1 asks for the middle variant and level 2 for the low one.
  static constexpr int k_grade_of_level[] = {GRADE_HIGH, GRADE_MIDDLE, GRADE_LOW};
  const std::string chosen =
      _lut_level == 0 ? path : TextureObject::lut_variant_path(path, k_grade_of_level[_lut_level]);
  _merge->set_lut_texture_at_index(chosen, tile);
}

}  // namespace ae
