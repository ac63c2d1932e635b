#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "areffect/render/filter/filter.h"

// Paints virtual makeup on one tracked face: eight layers (cover, highlight,
// eyeball, cheeks, eyeshadow, eyeliner, eyebrow, lips, in that draw order),
// each a mesh over the face landmarks blended onto the frame by its own
// program. Input 0 is drawn on in place and is the output; input 1 is the
// camera image the layers blend with. Effect packages drive it through
// about a hundred "<layer>/<setting>" properties.
namespace ae {

class BaseMakeUp;
class MakeUpDebugDrawer;
class TextureObject;

class BeautyMakeupFilter : public Filter {
 public:
  enum BeautyMakeupType : int32_t {
    CHEEKS = 0,
    EYEBROW = 1,
    EYESHADOW = 2,
    EYELINER = 3,
    LIPS = 4,
    HIGHLIGHT = 5,
    EYEBALL = 6,
    COVER = 7,
  };
  static constexpr int k_layer_count = 8;

  static BeautyMakeupFilter* create();
  ~BeautyMakeupFilter() override;
  bool init();

  bool prepare_framebuffer() override;
  void prepare_textures() override {}
  void prepare_vertices() override {}
  void draw() override;

  void update_and_render_makeup(int type);
  bool global_status_enabled() const;
  void set_opacity(int type, float value);
  void set_material_texture(int type, const std::string& path);
  void set_debug_draw_mode(int mode);
  void bind_all_face_data();
  void set_enable_flags(int type, int value);
  bool enable_flag(int type) const { return type >= 0 && type < k_layer_count && _enable[type]; }
  // Raises the listed contour points to the brow and eye lines (not used by drawing).
  static void adjust_mesh_position(std::vector<float>& vertices);

  BaseMakeUp* layer(int type) const;
  bool has_debug_drawer() const { return _debug_drawer != nullptr; }
  const std::vector<float>& face_vertices() const { return _vertices; }
  int current_face_data_index() const { return _face_data_index; }
  // The file names the next animation load of a layer reads, in order.
  static std::vector<std::string> sequence_paths(const std::string& folder, int count);
  static std::vector<std::string> cheeks_sequence_paths(const std::string& prefix, int count);

 private:
  BeautyMakeupFilter() = default;
  void init_all_private_property();
  void register_int_property_callback();
  void register_float_property_callback();
  void register_string_property_callback();
  void register_vector_property_callback();
  void bind_const_uv_and_indices();
  void load_sequence(int type, const std::string& folder);
  void load_cheeks_sequence(const std::string& prefix);
  // The picture at `path` into a fresh texture; null when it does not decode.
  static TextureObject* load_texture(const std::string& path);
  static TextureObject* replace_texture(TextureObject* current, const std::string& path);

  struct Mesh {
    uint32_t element_buffer = 0;
    uint32_t coordinate_buffer = 0;
    int index_count = 0;
  };

  std::map<int, std::unique_ptr<BaseMakeUp>> _layers;
  std::vector<bool> _enable;
  std::vector<float> _vertices;
  uint32_t _vertex_buffer = 0;
  bool _vertex_storage = false;
  std::vector<Mesh> _meshes;
  int _face_node_index = 0;
  int _face_data_index = 0;
  bool _multi_face = false;
  std::unique_ptr<MakeUpDebugDrawer> _debug_drawer;
};

}  // namespace ae
