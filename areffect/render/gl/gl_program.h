#pragma once

#include <cstdint>
#include <string>

#include "areffect/render/math/matrix.h"
#include "areffect/render/math/vector.h"

// One linked GL program from a vertex and a fragment source. Both sources
// get a preamble that defines GLSL ES precision qualifiers away, so the
// filters' mobile-style shaders compile on desktop GL. Compile and link
// failures are printed with the GL log; the object is returned all the same.
// Every uniform setter first makes the program active through the rendering
// context. GL calls need the GL context current.
namespace ae {

class GLProgram {
 public:
  static const char* const k_fb_fetch_ext_heander;
  static const char* const k_fb_fetch_ext_color;
  static const char* const k_fb_fetch_arm_heander;
  static const char* const k_fb_fetch_arm_color;
  static const char* const k_empty_string;
  // The text put before every source.
  static const char* const k_source_preamble;

  // Null only when allocation fails.
  static GLProgram* create_by_shader_string(const std::string& vertex,
                                            const std::string& fragment);
  GLProgram();
  // Deletes the GL program unless another live object holds the same name.
  ~GLProgram();
  GLProgram(const GLProgram&) = delete;
  GLProgram& operator=(const GLProgram&) = delete;

  // Always true; failures are printed.
  bool _init_with_shader_string(const std::string& vertex, const std::string& fragment);
  void use();
  int get_attrib_location(const std::string& name) const;
  int get_uniform_location(const std::string& name) const;
  uint32_t program_id() const { return program_id_; }
  // Gives the object another object's GL name (both then hold it).
  void adopt_program_id(uint32_t id) { program_id_ = id; }

  void set_uniform_value(int location, int value);
  void set_uniform_value(int location, float value);
  // Count vectors of `components` (1-4) values; other component counts
  // set nothing.
  void set_uniform_value(int location, int count, const int* values, int components);
  void set_uniform_value(int location, int count, const float* values, int components);
  void set_uniform_value(int location, const Vector2& v);
  void set_uniform_value(int location, const Vector3& v);
  void set_uniform_value(int location, const Vector4& v);
  void set_uniform_value(int location, const Matrix3& m);
  void set_uniform_value(int location, const Matrix4& m);
  template <class... V>
  void set_uniform_value(const std::string& name, const V&... v) {
    set_uniform_value(get_uniform_location(name), v...);
  }

  // Runs the framebuffer-fetch probe once.
  static void check_fb_fetch();
  static const char* get_fb_fetch_header();
  static const char* get_fb_fetch_color();
  static int fb_fetch_type() { return s_fb_fetch_type; }

 private:
  void activate();

  uint32_t program_id_ = 0xFFFFFFFFu;
  static inline int s_fb_fetch_type = 0;
  static inline bool s_is_fb_fetch_checked = false;
};

}  // namespace ae
