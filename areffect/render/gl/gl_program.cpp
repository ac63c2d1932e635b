/*
 * Compiles and links shader pairs into GL programs, sets their uniforms and finds out which
 * framebuffer-fetch extension the driver accepts. Creation puts the shared preamble before both
 * sources, links them and prints any failure log. Uniform setters first make the program active
 * through the context, whose record of the active program must agree with GL's. A list of live
 * objects lets the destructor tell whether another object still holds the same GL name.
 */
#include "areffect/render/gl/gl_program.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <vector>

#include "areffect/render/base/context.h"
#include "areffect/render/gl/gl_api.h"

namespace ae {
namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;

// Live programs in construction order: a GL name stays while any holds it.
std::vector<GLProgram*>& programs() {
  // Allocated once and not destroyed, so programs destroyed during static destruction can still
  // take themselves off the list.
  static auto* list = new std::vector<GLProgram*>();
  return *list;
}

GLuint compile(GLenum kind, const std::string& source, bool with_preamble) {
  const GLuint shader = glCreateShader(kind);
  const std::string text = with_preamble ? GLProgram::k_source_preamble + source : source;
  const char* p = text.c_str();
  // GL copies the source during this call, so the local string may go out of scope afterwards.
  glShaderSource(shader, 1, &p, nullptr);
  glCompileShader(shader);
  return shader;
}

void report_compile(GLuint shader, const char* message) {
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok == GL_TRUE) return;
  char log[512] = {};
  glGetShaderInfoLog(shader, sizeof log, nullptr, log);
  std::printf("%s%s\n", message, log);
  std::fflush(stdout);
}

// Judges a shader by GL's error flag. A failed compile or link raises no error by itself, but
// glUseProgram on an unlinked program does, and the last line picks that up.
bool test_fragment_shader(GLuint program, const std::string& source) {
  // Clears errors left by earlier calls, which would otherwise be counted against this shader.
  while (glGetError() != GL_NO_ERROR) {
  }
  const GLuint shader = compile(GL_FRAGMENT_SHADER, source, false);
  glAttachShader(program, shader);
  glLinkProgram(program);
  glUseProgram(program);
  // Detached so that the next candidate can be attached to the same program with the same vertex
  // shader.
  glDetachShader(program, shader);
  glDeleteShader(shader);
  return glGetError() == GL_NO_ERROR;
}

}  // namespace

const char* const GLProgram::k_fb_fetch_ext_heander =
    "#extension GL_EXT_shader_framebuffer_fetch : enable\n";
const char* const GLProgram::k_fb_fetch_ext_color = "gl_LastFragData[0]";
const char* const GLProgram::k_fb_fetch_arm_heander =
    "#extension GL_ARM_shader_framebuffer_fetch : enable\n";
const char* const GLProgram::k_fb_fetch_arm_color = "gl_LastFragColorARM";
const char* const GLProgram::k_empty_string = "";
// Defines the GLSL ES precision words as nothing, so that desktop GL accepts the sources:
// "precision mediump float;" shrinks to "float;". It holds only preprocessor lines, so an
// #extension line at the start of a source is still allowed after it.
const char* const GLProgram::k_source_preamble =
    "    #ifdef OSAR_WIN \n"
    "    #version 130 \n"
    "    #endif \n"
    "    #define precision \n"
    "    #define lowp \n"
    "    #define mediump \n"
    "    #define highp \n"
    "    ";

// Null means that allocation failed. Compile and link errors are only printed, and the object is
// still returned.
GLProgram* GLProgram::create_by_shader_string(const std::string& vertex,
                                              const std::string& fragment) {
  auto* p = new (std::nothrow) GLProgram();
  if (p != nullptr) p->_init_with_shader_string(vertex, fragment);
  return p;
}

GLProgram::GLProgram() { programs().push_back(this); }

GLProgram::~GLProgram() {
  auto& list = programs();
  auto self = std::find(list.begin(), list.end(), this);
  // Must come before the search below, or the object would find its own name and the program would
  // never be deleted.
  if (self != list.end()) list.erase(self);
  if (program_id_ == kNone) return;
  const bool shared = std::any_of(list.begin(), list.end(),
                                  [this](const GLProgram* o) { return o->program_id_ == program_id_; });
  if (!shared) {
    glDeleteProgram(program_id_);
    Context* context = Context::get_instance();
    // A deleted program must not stay recorded as the active one.
    if (context != nullptr && context->active_program() == this) context->clear_active_program();
  }
  program_id_ = kNone;
}

bool GLProgram::_init_with_shader_string(const std::string& vertex, const std::string& fragment) {
  if (program_id_ != kNone) {
    glDeleteProgram(program_id_);
    program_id_ = kNone;
  }
  program_id_ = glCreateProgram();
  const GLuint vs = compile(GL_VERTEX_SHADER, vertex, true);
  const GLuint fs = compile(GL_FRAGMENT_SHADER, fragment, true);
  report_compile(vs, "ERROR::SHADER::VERTEX1::COMPILATION_FAILED\n");
  report_compile(fs, "ERROR::SHADER::VERTEX2::COMPILATION_FAILED\n");
  glAttachShader(program_id_, vs);
  glAttachShader(program_id_, fs);
  glLinkProgram(program_id_);
  GLint linked = GL_FALSE;
  glGetProgramiv(program_id_, GL_LINK_STATUS, &linked);
  if (linked != GL_TRUE) {
    char log[512] = {};
    glGetProgramInfoLog(program_id_, sizeof log, nullptr, log);
    std::printf("ERROR::SHADER::PROGRAM::LINKING_FAILED\n%s\n", log);
    std::fflush(stdout);
  }
  // The shaders are still attached, so this only marks them; GL frees them along with the program.
  glDeleteShader(vs);
  glDeleteShader(fs);
  return true;
}

void GLProgram::use() { glUseProgram(program_id_); }

int GLProgram::get_attrib_location(const std::string& name) const {
  return glGetAttribLocation(program_id_, name.c_str());
}

// Gives -1 for a name the linked program does not use, including a uniform the compiler removed.
// The glUniform calls ignore location -1, so callers need not check.
int GLProgram::get_uniform_location(const std::string& name) const {
  return glGetUniformLocation(program_id_, name.c_str());
}

// The glUniform calls write to whichever program is current, so each setter runs this first.
void GLProgram::activate() {
  if (Context* c = Context::get_instance()) c->set_active_shader_program(this);
}

void GLProgram::set_uniform_value(int location, int value) {
  activate();
  glUniform1i(location, value);
}

void GLProgram::set_uniform_value(int location, float value) {
  activate();
  glUniform1f(location, value);
}

// The count is in vectors, not numbers: a count of 2 with 3 components reads 6 values. Component
// counts outside 1 to 4 set nothing.
void GLProgram::set_uniform_value(int location, int count, const int* values, int components) {
  activate();
  switch (components) {
    case 1: glUniform1iv(location, count, values); break;
    case 2: glUniform2iv(location, count, values); break;
    case 3: glUniform3iv(location, count, values); break;
    case 4: glUniform4iv(location, count, values); break;
    default: break;
  }
}

void GLProgram::set_uniform_value(int location, int count, const float* values, int components) {
  activate();
  switch (components) {
    case 1: glUniform1fv(location, count, values); break;
    case 2: glUniform2fv(location, count, values); break;
    case 3: glUniform3fv(location, count, values); break;
    case 4: glUniform4fv(location, count, values); break;
    default: break;
  }
}

void GLProgram::set_uniform_value(int location, const Vector2& v) {
  activate();
  glUniform2f(location, v.x, v.y);
}

void GLProgram::set_uniform_value(int location, const Vector3& v) {
  activate();
  glUniform3f(location, v.x, v.y, v.z);
}

void GLProgram::set_uniform_value(int location, const Vector4& v) {
  activate();
  glUniform4f(location, v.x, v.y, v.z, v.w);
}

void GLProgram::set_uniform_value(int location, const Matrix3& m) {
  activate();
  glUniformMatrix3fv(location, 1, GL_FALSE, m.m);
}

// GL_FALSE means the array is read column by column, so elements 12 to 14 hold the translation.
void GLProgram::set_uniform_value(int location, const Matrix4& m) {
  activate();
  glUniformMatrix4fv(location, 1, GL_FALSE, m.m);
}

// Needs a current GL context, and does its work once; the flag set at the end makes later calls
// return at once.
void GLProgram::check_fb_fetch() {
  if (s_is_fb_fetch_checked) return;
  static const std::string normal_vs =
      "attribute vec4 position; attribute vec4 tex_coord; varying vec2 v_tex_coord; void main() "
      "{ gl_Position = position; v_tex_coord = tex_coord.xy; }";
  // With enable, a missing extension brings only a warning, so it is the use of gl_LastFragData
  // that makes the test fail on a driver without it.
  static const std::string ext_fs =
      std::string(k_fb_fetch_ext_heander) +
      "precision lowp float; varying highp vec2 v_tex_coord; uniform sampler2D color_map; void "
      "main() { gl_FragColor = gl_LastFragData[0]; }";
  static const std::string arm_fs =
      std::string(k_fb_fetch_arm_heander) +
      "precision lowp float; varying highp vec2 v_tex_coord; uniform sampler2D color_map; void "
      "main() { gl_FragColor = gl_LastFragColorARM; }";
  const GLuint program = glCreateProgram();
  const GLuint vs = compile(GL_VERTEX_SHADER, normal_vs, false);
  glAttachShader(program, vs);
  int type = 0;
  // The EXT form is tried first and therefore wins on a driver that accepts both.
  if (test_fragment_shader(program, ext_fs)) {
    type = 1;
  } else if (test_fragment_shader(program, arm_fs)) {
    type = 2;
  }
  s_fb_fetch_type = type;
  glDetachShader(program, vs);
  glDeleteShader(vs);
  // A program in use is only marked for deletion, so it is made non-current first.
  glUseProgram(0);
  glDeleteProgram(program);
  // Program 0 is current now: the context's record must not claim otherwise,
  // or the next switch to the recorded program would be skipped.
  if (Context* c = Context::get_instance()) c->clear_active_program();
  s_is_fb_fetch_checked = true;
}

const char* GLProgram::get_fb_fetch_header() {
  switch (s_fb_fetch_type) {
    case 1: return k_fb_fetch_ext_heander;
    case 2: return k_fb_fetch_arm_heander;
    default: return k_empty_string;
  }
}

// Switches on the same type as get_fb_fetch_header; a shader needs both strings from the same
// extension, as each built-in exists only under its own header.
const char* GLProgram::get_fb_fetch_color() {
  switch (s_fb_fetch_type) {
    case 1: return k_fb_fetch_ext_color;
    case 2: return k_fb_fetch_arm_color;
    default: return k_empty_string;
  }
}

}  // namespace ae
