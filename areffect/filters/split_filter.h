#pragma once

#include <string>

#include "areffect/render/filter/filter_group.h"
#include "areffect/render/filter/utility_filters.h"

// Shows the frame as a grid of tiles (1 × 2 up to 3 × 3), each coloured
// through its own lookup table, or, in the delayed kinds, each showing the
// frame of a few frames earlier so that a motion runs through the grid. Two
// stages: the select stage crops the part a tile shows at a tile's size and
// keeps a ring of its recent outputs; the merge stage repeats it over the
// grid at the frame's size.
namespace ae {

class SplitFilter;

class SplitSelectFilter : public TexCacheFilter {
 public:
  static SplitSelectFilter* create(int cache_count);
  explicit SplitSelectFilter(int cache_count) : TexCacheFilter(cache_count) {}
  bool init() override;
  void draw() override;

  // The crop: tex_coord / scale, shifted by 1 / offset where an offset is
  // above 0.
  void set_repeat_param(float scale_x, float scale_y, float scale_x_offset, float scale_y_offset);
  // The cached frame 5 × tile frames old; slot 0 when that slot is empty.
  TextureObject* get_cache_by_tile_index(int tile) const;
  int cache_count() const { return _cache_count; }

  static const std::string k_select_vertex_shader_string;

 private:
  int _scale_x_location = -1;
  int _scale_y_location = -1;
  int _scale_x_offset_location = -1;
  int _scale_y_offset_location = -1;
  float _scale_x = 1.0f;
  float _scale_y = 1.0f;
  float _scale_x_offset = 0.0f;
  float _scale_y_offset = 0.0f;
};

class SplitMergeFilter : public Filter {
 public:
  static constexpr int k_tile_count = 9;
  // Only six tile samplers: larger grids are drawn in two passes.
  static constexpr int k_tile_samplers = 6;
  static constexpr int USE_ORIGIN_SRC_COLOR = -1;

  static SplitMergeFilter* create(SplitFilter* owner);
  explicit SplitMergeFilter(SplitFilter* owner) : _owner(owner) {}
  ~SplitMergeFilter() override;
  bool init();

  void set_wrap_mode_s(float v) { _wrap_mode_s = v; }
  void set_wrap_mode_t(float v) { _wrap_mode_t = v; }
  void set_repeat_count_x(int n) { _repeat_count_x = static_cast<float>(n); }
  void set_repeat_count_y(int n) { _repeat_count_y = static_cast<float>(n); }
  // Kept in 0..1.
  void set_strength(float v);
  void set_one_screen_split(int v) { _one_screen_split = v; }
  void set_use_delay(int v) { _use_delay = v; }
  // Tiles 0 to 8; any other tile is ignored.
  void set_tex_id_for_tile(int tile, int id);
  // Ignored unless both are above 0 and one differs from the table's.
  void set_lut_texture_size(int width, int height);
  // Decodes the picture now; the upload waits for the next frame. An empty
  // path, a tile above 8 or a picture that does not decode keeps the tile's
  // table as it was.
  void set_lut_texture_at_index(const std::string& path, int tile);
  void prepare_textures() override;
  void draw() override;

  float strength() const { return _strength; }
  float wrap_mode_s() const { return _wrap_mode_s; }
  float wrap_mode_t() const { return _wrap_mode_t; }
  float repeat_count_x() const { return _repeat_count_x; }
  float repeat_count_y() const { return _repeat_count_y; }
  int one_screen_split() const { return _one_screen_split; }
  int use_delay() const { return _use_delay; }
  float lut_width() const { return _lut_width; }
  float lut_height() const { return _lut_height; }
  float dimension() const { return _dimension; }
  const std::string& pending_path(int tile) const { return _tiles[tile].pending_path; }
  bool has_lut(int tile) const { return _tiles[tile].lut != nullptr; }

  static const std::string k_merge_vertex_shader_string;
  static const std::string k_merge_fragment_shader_string;

 private:
  struct Tile {
    // The tile's own table; a delayed grid borrows the select stage's
    // frames in `frame` instead, so the table survives a switch of kind.
    TextureObject* lut = nullptr;
    TextureObject* frame = nullptr;
    std::string pending_path;
    unsigned char* pixels = nullptr;
    int pixels_width = 0;
    int pixels_height = 0;
  };

  void refresh_lut_texture(Tile& tile);
  void update_input_texture(int tile, int unit);
  static void free_pixels(Tile& tile);

  SplitFilter* _owner;
  int _repeat_count_x_location = -1;
  int _repeat_x_location = -1;
  int _repeat_count_y_location = -1;
  int _wrap_mode_s_location = -1;
  int _wrap_mode_t_location = -1;
  int _lut_height_location = -1;
  int _lut_width_location = -1;
  int _dimension_location = -1;
  int _indexes_location = -1;
  int _strength_location = -1;
  int _one_screen_split_location = -1;
  int _use_delayed_cache_location = -1;
  float _repeat_count_x = 1.0f;
  float _repeat_count_y = 1.0f;
  float _wrap_mode_s = 0.0f;
  float _wrap_mode_t = 0.0f;
  float _lut_height = 512.0f;
  float _lut_width = 512.0f;
  float _dimension = 64.0f;
  float _strength = 0.5f;
  int _one_screen_split = 0;
  int _use_delay = 0;
  int _indexes[k_tile_count] = {};
  Tile _tiles[k_tile_count];
};

class SplitFilter : public FilterGroup {
 public:
  static SplitFilter* create();
  SplitFilter();
  ~SplitFilter() override;
  bool init() override;
  void set_is_enable(int enable) override;

  // Types 1 to 20 choose a grid, its crop and mirroring, delayed or not;
  // type 9 splits every tile into halves; any other type changes nothing.
  void set_split_type(int type);
  void set_split_merge_param(int columns, int rows);
  void set_split_select_param(float scale_x, float scale_y, float scale_x_offset,
                              float scale_y_offset, int wrap_s, int wrap_t);
  void set_one_screen_split(int v);
  void set_use_delayed_split(int v);
  void set_strength(float v);
  // Prefers the table variant of the device's lookup-table grade.
  void set_lut_texture_at_index(const std::string& path, int tile);

  int columns() const { return _columns; }
  int rows() const { return _rows; }
  int delayed() const { return _delayed; }
  int lut_level() const { return _lut_level; }
  SplitSelectFilter* select_filter() const { return _select; }
  SplitMergeFilter* merge_filter() const { return _merge; }

 private:
  int _split_type = 0;
  int _columns = 1;
  int _rows = 1;
  int _delayed = 0;
  SplitSelectFilter* _select = nullptr;
  SplitMergeFilter* _merge = nullptr;
  // 0 full, 1 "_mid", 2 "_low" table pictures.
  int _lut_level = 0;
};

}  // namespace ae
