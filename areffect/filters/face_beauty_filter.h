#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "areffect/render/filter/filter.h"

// Knead deformation of faces: the points of each face's 496-point mesh move
// as an effect package's configuration says, each movement scaled by a named
// intensity ("knead" value) that the host sets as a filter property, and the
// frame is redrawn through the moved mesh, one pass per face.
namespace ae {

// One configured movement of a mesh point.
struct per_stretching {
  int32_t origin_index = 0;
  int32_t target_index = 0;
  int32_t distance_origin = 0;
  int32_t distance_target = 0;
  int32_t line_right = 0;
  int32_t line_left = 0;
  int32_t line_max = 0;
  int32_t kind = 0;
  std::string knead_name;
  float ratio = 0.0f;
};

// The configuration documents and the knead values, without GL: parsing,
// patching and applying the movements to a face's points.
class KneadConfig {
 public:
  static constexpr int kMeshPoints = 496;
  static constexpr float kThreshold = 0.03f;
  // Names met in a document that are not yet in the table.
  using NewNameHandler = std::function<void(const std::string&)>;

  KneadConfig();
  void set_new_name_handler(NewNameHandler handler) { _on_new_name = std::move(handler); }

  // Empty text does nothing; otherwise the lists are replaced and the
  // result says whether stretch items came of it.
  void parse_config_json(const std::string& text);
  void parse_config_json_by_path(const std::string& path);
  // Replaces the records of the document's name and origin indices.
  void parse_config_knead_json(const std::string& text);
  bool stretch_enabled() const { return _stretch_enabled; }

  void set_intensity(const std::string& name, float value) { _intensities[name] = value; }
  // An absent name is entered with 0.
  float get_intensity(const std::string& name);
  bool has_intensity(const std::string& name) const { return _intensities.count(name) != 0; }
  void reset();
  void disable_basic_beauty();
  void disable_advance_beauty();

  // Moves the points (x, y pairs) by every list, in list order.
  void update_stretch_list(std::vector<float>& points);
  const std::array<std::vector<per_stretching>, 6>& lists() const { return _lists; }

  static const std::array<const char*, 16> k_builtin_names;
  static const std::map<int32_t, std::string> k_kind_names;

 private:
  bool fill_stretch_list(const void* document);
  bool parse_knead_item_data(const std::string& name, const void* item);
  void delete_knead_item_by_index(const std::string& name, int32_t origin);
  void register_name(const std::string& name);

  std::array<std::vector<per_stretching>, 6> _lists;
  std::map<std::string, float> _intensities;
  bool _stretch_enabled = false;
  NewNameHandler _on_new_name;
};

class MakeUpDebugDrawer;

// The file's lines, each followed by "\n"; "" when it cannot be opened.
std::string get_file_contents(const std::string& path);

class FaceBeautyFilter : public Filter {
 public:
  static constexpr int kMaxFaces = 4;

  static FaceBeautyFilter* create();
  ~FaceBeautyFilter() override;
  bool init();
  void prepare_vertices() override;
  void draw() override;

  void set_face_knead_adjustment(const std::string& name, float value);
  float get_intensity(const std::string& name) { return _config.get_intensity(name); }
  void set_debug_draw_mode(int mode) { _debug_draw_mode = mode; }
  void set_is_disable_basic_beauty(bool flag);
  void set_is_disable_advance_beauty(bool flag);
  void reset() { _config.reset(); }
  void disable_basic_beauty() { _config.disable_basic_beauty(); }
  void disable_advance_beauty() { _config.disable_advance_beauty(); }

  void update_vertex_by_one_index(int i, int j, float w);
  void update_vertex_by_one_point(int i, float x, float y, float w);
  void update_vertex_by_distance(float dx, float dy, int i, float w);
  void update_vertex_by_distance(float dx, float dy, int i, int j, float w);
  void update_vertex_by_angle(float dx, float dy, int i, int j, float angle);
  static bool calc_by_two_thres(bool state, float value, float on, float off);
  static bool is_face_box_intersect(const std::array<float, 4>& a, const std::array<float, 4>& b);
  static int sum_vector(const std::vector<bool>& flags);

  const KneadConfig& config() const { return _config; }
  int face_count() const { return _face_count; }
  bool has_face() const { return _has_face; }
  int clear_all() const { return _clear_all; }
  int debug_draw_mode() const { return _debug_draw_mode; }
  const std::vector<float>& working_points() const { return _working; }

  static const std::string k_vertex_shader_string;
  static const std::string k_fragment_shader_string;

 protected:
  FaceBeautyFilter() = default;

 private:
  // The input copied over the whole output.
  void copy_pass();
  // Each face's moved mesh, one pass after another.
  void draw_faces();
  void init_vertices_tex_coord();
  void register_properties();
  void register_properties_ext(const std::string& name);
  bool valid_point(int i) const {
    return i >= 0 && static_cast<size_t>(i) * 2 + 1 < _working.size();
  }

  int _tex_coord_location = -1;
  int _has_face_location = -1;
  uint32_t _quad_vertex_buffer = 0;
  uint32_t _quad_index_buffer = 0;
  std::array<uint32_t, kMaxFaces> _face_buffers = {};
  uint32_t _face_index_buffer = 0;
  KneadConfig _config;
  int _clear_all = 0;
  bool _has_face = false;
  int _face_count = 0;
  std::vector<float> _vertices;
  std::vector<uint16_t> _indices;
  int64_t _vertex_bytes = 0;
  std::vector<float> _working;
  bool _disable_basic = false;
  bool _disable_advance = false;
  int _debug_draw_mode = -1;
  // Made on the first frame drawn with a positive debug mode.
  std::unique_ptr<MakeUpDebugDrawer> _debug_drawer;
};

// The same filter under its second class name.
class FaceFilter : public FaceBeautyFilter {
 public:
  static FaceFilter* create();
  ~FaceFilter() override = default;
};

}  // namespace ae
