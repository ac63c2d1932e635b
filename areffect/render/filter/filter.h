#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "areffect/render/filter/property_helper.h"
#include "areffect/render/math/matrix.h"
#include "areffect/render/node/node.h"

// One GL pass of the render pipeline: takes its inputs, draws into an output
// texture from the context's cache and hands it to its targets, which run
// depth-first inside the frame. Concrete filters change the shaders, their
// properties and some of the per-frame steps. Everything runs on the GL
// thread, from construction to destruction.
namespace ae {

class GLProgram;
class FramebufferObject;
class TextureObject;

// The common end of every filter class's `create`: `filter` was allocated
// without throwing; runs `init` on it and gives it back, or null (releasing
// it) when either failed.
template <class F, class Init>
F* init_or_release(F* filter, Init&& init) {
  if (filter == nullptr) return nullptr;
  if (!init(*filter)) {
    filter->release();
    return nullptr;
  }
  return filter;
}

class Filter : public Source, public Target {
 public:
  struct BlendFunction {
    bool enable = false;
    int32_t src_rgb, dst_rgb, src_alpha, dst_alpha;
  };
  using Factory = std::function<Filter*()>;
  using ShaderFactory = std::function<Filter*(const std::string&, const std::string&)>;

  static const std::string k_default_vertex_shader;
  static const std::string k_default_fragment_shader;

  static void _register_filter_class(const std::string& name, Factory factory);
  static void _register_filter_class_by_shader(const std::string& name, ShaderFactory factory);
  // Null for an unknown class or a factory that makes nothing.
  static Filter* create(const std::string& name);
  static Filter* create(const std::string& name, const std::string& vertex,
                        const std::string& fragment);
  static Filter* create_with_shader_string(const std::string& vertex, const std::string& fragment);
  static Filter* create_with_fragment_shader_string(const std::string& fragment, int inputs);
  static Filter* create_with_shader_file_path(const std::string& vertex_path,
                                              const std::string& fragment_path);
  static Filter* create_with_fragment_shader_file_path(const std::string& path, int inputs);
  // The file's lines, each followed by "\n"; "" when it cannot be read.
  static std::string get_shader_from_file(const std::string& path);

  Filter();
  ~Filter() override;

  // Always true; with no program nothing is registered.
  bool init_with_shader_string(const std::string& vertex, const std::string& fragment);
  virtual bool init_with_fragment_shader_string(const std::string& fragment, int inputs);
  bool init_with_shader_file_path(const std::string& vertex_path, const std::string& fragment_path);
  bool init_with_fragment_shader_file_path(const std::string& path, int inputs);
  std::string _get_vertex_shader_string() const;

  void on_updated() override;
  void update(int64_t time) override;
  virtual bool need_swap_width_height();
  // False when the lowest input holds no texture: the pass is then skipped.
  virtual bool prepare_framebuffer();
  virtual void prepare_textures();
  virtual void prepare_vertices();
  virtual void draw();
  virtual void set_is_enable(int enable) { _is_enable = enable != 0; }

  void set_mvp_matrix(const float* m) { _mvp_matrix.set(m); }
  bool set_blend_func(int src, int dst);
  void set_blend_func_separate(int src_rgb, int dst_rgb, int src_alpha, int dst_alpha);
  // Codes 1-10; anything else GL_ZERO.
  static int get_factor_enum(int code);
  static void save_blend_state(BlendFunction& out);
  static void set_blend_state(const BlendFunction& state);
  void generate_tex_coord_buffers();
  void release_tex_coord_buffers();
  static int _get_texure_coord_index(const RotationMode& mode);

  template <class... A>
  bool register_property(A&&... args) {
    return _property_helper->register_property(std::forward<A>(args)...);
  }
  template <class... A>
  bool register_property_texture(A&&... args) {
    return _property_helper->register_property_texture(std::forward<A>(args)...);
  }
  template <class... A>
  bool register_property_matrix(A&&... args) {
    return _property_helper->register_property_matrix(std::forward<A>(args)...);
  }
  template <class V>
  bool set_property(const std::string& name, const V& value) {
    return _property_helper->set_property(name, value);
  }
  bool set_property_texture(const std::string& name, const std::string& path) {
    return _property_helper->set_property_texture(name, path);
  }
  bool set_property_texture_handle(const std::string& name, const std::string& handle) {
    return _property_helper->set_property_texture_handle(name, handle);
  }
  bool set_property_float_data_handle(const std::string& name, const std::string& handle) {
    return _property_helper->set_property_float_data_handle(name, handle);
  }
  bool set_property_matrix(const std::string& name, const std::string& text) {
    return _property_helper->set_property_matrix(name, text);
  }
  PropertyHelper* property_helper() const { return _property_helper.get(); }
  GLProgram* program() const { return _program.get(); }
  const std::string& filter_type() const { return _filter_type; }
  void set_filter_type(const std::string& type) { _filter_type = type; }
  void set_filter_name(const std::string& name) { _filter_name = name; }
  const std::string& filter_name() const { return _filter_name; }
  bool is_enable() const { return _is_enable; }
  const Matrix4& mvp_matrix() const { return _mvp_matrix; }
  const BlendFunction& blend_function() const { return _blend_function; }
  void set_clear_color(float r, float g, float b, float a) {
    _clear_color[0] = r, _clear_color[1] = g, _clear_color[2] = b, _clear_color[3] = a;
  }

 protected:
  int _mvp_matrix_location = -1;
  Matrix4 _mvp_matrix;
  std::string _filter_type;
  std::string _filter_name;
  std::unique_ptr<GLProgram> _program;
  int _position_location = -1;
  std::unique_ptr<PropertyHelper> _property_helper;
  bool _use_fb_fetch = false;
  float _clear_color[4] = {0, 0, 0, 1};
  FramebufferObject* _framebuffer = nullptr;
  bool _is_enable = true;
  uint32_t _tex_coord_buffer = 0xFFFFFFFFu;
  bool _is_blend_func_set = false;
  BlendFunction _blend_function;
  BlendFunction _saved_blend_function;

  // The output size for an input: the texture scale (halves away from
  // zero), the quarter-turn swap, then the size overrides.
  void output_size(const TextureObject& input, int* w, int* h);

 private:
  const InputTextureObjectInfo* lowest_input() const;
};

}  // namespace ae
