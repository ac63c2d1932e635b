/*
 * Draws the iris makeup in three passes that hand coverage to one another through the frame's
 * alpha channel. draw_eye_only first writes zeros over the eye-only mesh; update_and_draw then
 * lays the iris where alpha is low, and its closing sublayer pass fills in the camera image where
 * the iris left alpha below one. Both layers use the same vertex buffer and camera texture, so
 * those setters forward to the sublayer, while each layer has its own program and mesh. Uniform
 * values and eye openings are stored first and reach the shader in bind_uniform.
 */
#include "areffect/filters/eyeball_makeup.h"

#include <algorithm>
#include <cmath>

#include "areffect/engine/face/land_mark.h"
#include "areffect/filters/makeup_support.h"
#include "areffect/render/base/context.h"
#include "areffect/render/gl/gl_api.h"
#include "areffect/render/gl/gl_program.h"
#include "areffect/render/gl/texture_object.h"

namespace ae {

namespace {

// Positions arrive in 0..1 and are stretched to clip space, so background_texcoord ends up equal
// to position: 0.25 becomes -0.5 and then 0.25 again. The iris texture is flipped vertically, and
// left_right_flag travels along so that the fragment shader can tell the eyes apart.
const char* const k_eyeball_vertex =
    "attribute vec2 position;\n"
    "attribute vec2 texcoord;\n"
    "attribute float left_right_flag;\n"
    "varying vec2 eyeball_uv;\n"
    "varying vec2 background_texcoord;\n"
    "varying float left_right;\n"
    "void main() {\n"
    "  vec4 clip = vec4(position * 2.0 - 1.0, 0.0, 1.0);\n"
    "  gl_Position = clip;\n"
    "  eyeball_uv = vec2(texcoord.x, 1.0 - texcoord.y);\n"
    "  left_right = left_right_flag;\n"
    "  background_texcoord = clip.xy * 0.5 + 0.5;\n"
    "}\n";

// Where the mean luminance of nine camera samples exceeds 0.60, opacity drops to a fifth, so
// bright reflections in the eye stay visible: 0.5 becomes 0.1. An eye with an open coefficient
// below 0.2 gets no makeup: mix mode 0 sets its opacity to zero, mode 1 its alpha. The material's
// alpha goes out as the fragment's alpha because the restoring pass weighs the camera image by it.
const char* const k_eyeball_fragment =
    "precision highp float;\n"
    "varying vec2 eyeball_uv;\n"
    "varying vec2 background_texcoord;\n"
    "varying float left_right;\n"
    "uniform sampler2D camera_background;\n"
    "uniform sampler2D material_texture;\n"
    "uniform sampler2D reflective_texture;\n"
    "uniform float u_makeup_opacity;\n"
    "uniform int u_blend_mode;\n"
    "uniform int u_reflective_blend_mode;\n"
    "uniform float u_reflect_coef;\n"
    "uniform int u_is_mix_bg_color;\n"
    "uniform float left_eye_open_coef;\n"
    "uniform float right_eye_open_coef;\n"
    "float overlay(float x, float y) { return x < 0.5 ? 2.0 * x * y : 1.0 - 2.0 * (1.0 - x) * (1.0 "
    "- y); }\n"
    "vec3 soft_light(vec3 x, vec3 y) {\n"
    "  vec3 lo = 2.0 * x * y + x * x * (1.0 - 2.0 * y);\n"
    "  vec3 hi = sqrt(x) * (2.0 * y - 1.0) + 2.0 * x * (1.0 - y);\n"
    "  return mix(lo, hi, step(0.5, y));\n"
    "}\n"
    "vec4 blend(int mode, vec4 bg, vec4 c) {\n"
    "  if (mode == 0) return vec4(mix(bg.rgb, c.rgb, c.a), bg.a);\n"
    "  if (mode == 1) return vec4(mix(bg.rgb, bg.rgb * c.rgb, c.a), bg.a);\n"
    "  if (mode == 2) return vec4(1.0 - (1.0 - bg.rgb) * (1.0 - c.rgb), bg.a);\n"
    "  if (mode == 3) return vec4(mix(bg.rgb, max(bg.rgb, c.rgb * c.a), c.a), bg.a);\n"
    "  if (mode == 4) return vec4(mix(bg.rgb, soft_light(bg.rgb, c.rgb), c.a), bg.a);\n"
    "  if (mode == 5) {\n"
    "    vec3 h = vec3(overlay(c.r, bg.r), overlay(c.g, bg.g), overlay(c.b, bg.b));\n"
    "    return vec4(h * c.a + bg.rgb * (1.0 - c.a), bg.a);\n"
    "  }\n"
    "  return bg;\n"
    "}\n"
    "bool closed() {\n"
    "  return (left_right < 1.1 && left_eye_open_coef < 0.2) ||\n"
    "         (left_right > 1.9 && right_eye_open_coef < 0.2);\n"
    "}\n"
    "void main() {\n"
    "  vec4 bg = texture2D(camera_background, background_texcoord);\n"
    "  vec4 c = texture2D(material_texture, eyeball_uv);\n"
    "  if (u_is_mix_bg_color == 0) {\n"
    "    vec2 step_size = 2.0 / vec2(720.0, 1280.0);\n"
    "    float grey = 0.0;\n"
    "    for (int i = -1; i <= 1; ++i) {\n"
    "      for (int j = -1; j <= 1; ++j) {\n"
    "        vec3 s = texture2D(camera_background,\n"
    "                           background_texcoord + vec2(float(i) * step_size.x, float(j) * "
    "step_size.y)).rgb;\n"
    "        grey += dot(s, vec3(0.299, 0.587, 0.114));\n"
    "      }\n"
    "    }\n"
    "    grey /= 9.0;\n"
    "    float o = u_makeup_opacity;\n"
    "    if (closed()) o = 0.0;\n"
    "    if (grey > 0.60) o = o * 0.2;\n"
    "    vec4 d = blend(u_blend_mode, bg, c);\n"
    "    if (u_reflect_coef > 0.01) {\n"
    "      vec4 r = texture2D(reflective_texture, eyeball_uv);\n"
    "      d.rgb = mix(d.rgb, 1.0 - (1.0 - d.rgb) * (1.0 - r.rgb), u_reflect_coef * r.a);\n"
    "    }\n"
    "    gl_FragColor = vec4(mix(bg.rgb, d.rgb, o), c.a);\n"
    "  } else if (u_is_mix_bg_color == 1) {\n"
    "    gl_FragColor = closed() ? vec4(c.rgb, 0.0) : c;\n"
    "  } else {\n"
    "    gl_FragColor = bg;\n"
    "  }\n"
    "}\n";

const char* const k_eye_only_fragment =
    "precision highp float;\n"
    "varying vec2 uv;\n"
    "varying vec2 background_texcoord;\n"
    "uniform sampler2D camera_background;\n"
    "uniform sampler2D material_texture;\n"
    "uniform int u_draw_mode;\n"
    "uniform float u_makeup_opacity;\n"
    "void main() {\n"
    "  vec4 bg = texture2D(camera_background, background_texcoord);\n"
    "  vec4 mask = texture2D(material_texture, uv);\n"
    "  gl_FragColor = u_draw_mode == 0 ? vec4(bg.rgb, 1.0 - mask.r) : vec4(bg.rgb, 1.0);\n"
    "}\n";

// Points are packed as x, y pairs, so point a sits at 2 * a and 2 * a + 1. Nothing is
// bounds-checked here; the caller must have made sure both points exist.
float distance(const std::vector<float>& v, int a, int b) {
  return std::hypot(v[2 * a] - v[2 * b], v[2 * a + 1] - v[2 * b + 1]);
}

}  // namespace

// ---- eye-only sublayer

EyeonlyMakeUp::~EyeonlyMakeUp() {
  if (_second != nullptr) _second->release(true);
  if (_own_ibo != 0) glDeleteBuffers(1, &_own_ibo);
  if (_own_uv != 0) glDeleteBuffers(1, &_own_uv);
}

// Can be called again: the buffer names are generated once and later calls upload into the same
// ones. The mesh holds no positions, since those come from the vertex buffer shared with the iris.
void EyeonlyMakeUp::set_uv_indice_bo() {
  std::vector<int> indices;
  std::vector<float> uv;
  LandMark::get_instance()->get_eye_only_indices_texcood(indices, uv);
  if (_own_ibo == 0) glGenBuffers(1, &_own_ibo);
  if (_own_uv == 0) glGenBuffers(1, &_own_uv);
  const int count = upload_mesh_buffers(_own_ibo, _own_uv, indices, uv);
  set_ibo(_own_ibo, count);
  BaseMakeUp::set_uv_bo(_own_uv);
}

// The mode has to be stored before drawing, because bind_uniform and set_blend_mode read it. The
// iris uses another program, so this one is made active first.
void EyeonlyMakeUp::draw_eye(int mode) {
  _mode = mode;
  Context::get_instance()->set_active_shader_program(_program.get());
  BaseMakeUp::update_and_draw();
}

bool EyeonlyMakeUp::init_shader() { return compile(k_makeup_vertex_shader, k_eye_only_fragment); }

// Unlike the iris, this layer reports failure when its material, the mask, is absent.
bool EyeonlyMakeUp::bind_texture() {
  if (_camera_background == nullptr || _base_material == nullptr) return false;
  bind_unit(0, _camera_background, "camera_background");
  bind_unit(1, _base_material, "material_texture");
  return true;
}

bool EyeonlyMakeUp::bind_uniform() {
  _program->set_uniform_value("u_draw_mode", _mode);
  _program->set_uniform_value("u_makeup_opacity", _opacity);
  return true;
}

bool EyeonlyMakeUp::set_blend_mode() {
  glEnable(GL_BLEND);
  if (_mode == 1) {
    // The camera image gets weight one minus the frame's alpha. Where the iris left 0.75, the
    // result is a quarter camera and three quarters iris.
    glBlendFunc(GL_ONE_MINUS_DST_ALPHA, GL_DST_ALPHA);
  } else {
    // Both factors are zero, so colour and alpha become 0 whatever the shader outputs. That zero
    // alpha is what lets the iris in afterwards.
    glBlendFunc(GL_ZERO, GL_ZERO);
  }
  return true;
}

// ---- eyeball

EyeBallMakeUp::EyeBallMakeUp() : _eye_only(std::make_unique<EyeonlyMakeUp>()) {}

EyeBallMakeUp::~EyeBallMakeUp() {
  if (_reflective != nullptr) _reflective->release(true);
  _eye_only.reset();
  if (_flag_buffer != 0) glDeleteBuffers(1, &_flag_buffer);
}

// Both results are taken before they are combined, so the sublayer is initialised even when the
// iris layer fails.
bool EyeBallMakeUp::init() {
  const bool own = BaseMakeUp::init();
  const bool sub = _eye_only->init();
  return own && sub;
}

void EyeBallMakeUp::set_vbo(uint32_t buffer) {
  BaseMakeUp::set_vbo(buffer);
  _eye_only->set_vbo(buffer);
}

void EyeBallMakeUp::set_uv_bo(uint32_t buffer) {
  BaseMakeUp::set_uv_bo(buffer);
  set_vertex_of_face_part();
  _eye_only->set_uv_indice_bo();
}

// Uploads one float per vertex telling the eyes apart: the shader takes values below 1.1 as the
// left eye and above 1.9 as the right.
void EyeBallMakeUp::set_vertex_of_face_part() {
  std::vector<float> flags;
  LandMark::get_instance()->get_eye_pupil_flag(flags);
  if (_flag_buffer == 0) glGenBuffers(1, &_flag_buffer);
  glBindBuffer(GL_ARRAY_BUFFER, _flag_buffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(flags.size() * sizeof(float)), flags.data(),
               GL_STATIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void EyeBallMakeUp::set_camera_background_texture(TextureObject* texture) {
  BaseMakeUp::set_camera_background_texture(texture);
  _eye_only->set_camera_background_texture(texture);
}

// Takes over the texture and releases the one it replaces. The equality test comes first, as
// setting the same texture again would otherwise release the one being kept.
void EyeBallMakeUp::set_eyeball_reflective_texture(TextureObject* texture) {
  if (texture == _reflective) return;
  if (_reflective != nullptr) _reflective->release(true);
  _reflective = texture;
}

void EyeBallMakeUp::set_eyeball_mask_texture(TextureObject* texture) {
  _eye_only->set_base_material_texture(texture);
}

// The argument's type picks the overload, and keys it doesn't know are ignored. An integer passed
// for "eyeball/opacity_scale" lands here and changes nothing.
void EyeBallMakeUp::update_uniform(const std::string& key, int value) {
  if (key == "eyeball/blend_mode") _blend_mode = value;
  if (key == "eyeball/reflective_blend_mode") _reflective_blend_mode = value;
  if (key == "eyeball/is_mix_bg_color") _mix_mode = value;
}

void EyeBallMakeUp::update_uniform(const std::string& key, float value) {
  if (key == "eyeball/opacity_scale") _opacity_scale = value;
  if (key == "eyeball/reflect_coef") _reflect_coef = value;
}

// Point 110 is the highest one read, hence at least 111 pairs. A shorter list leaves the previous
// openings in place.
void EyeBallMakeUp::update_eye_open_angle(const std::vector<float>& v) {
  if (v.size() < 2 * 111) return;
  // Dividing by a reference distance on the same face keeps the opening independent of the face's
  // size. Lids 0.03 apart against a reference of 0.2 give 0.15, which the shader treats as closed.
  const float s = distance(v, 109, 110);
  // Coinciding reference points divide by zero: an opening that is no
  // number or infinite is held at the fully open 1.
  _left_open = std::min(1.0f, distance(v, 15, 19) / s);
  // The constant must stay the first argument: std::min returns it when the comparison with a NaN
  // is false.
  _right_open = std::min(1.0f, distance(v, 32, 36) / s);
}

// Must run before update_and_draw. Where the frame's alpha is still 1, the iris is blended with
// weight zero and leaves no trace.
void EyeBallMakeUp::draw_eye_only() { _eye_only->draw_eye(0); }

void EyeBallMakeUp::update_and_draw() {
  BaseMakeUp::update_and_draw();
  // An enabled attribute array stays enabled for later draws, which would then go on fetching from
  // the flag buffer at this location.
  if (_flag_location >= 0) glDisableVertexAttribArray(static_cast<GLuint>(_flag_location));
  _eye_only->draw_eye(1);
}

bool EyeBallMakeUp::init_shader() {
  if (!compile(k_eyeball_vertex, k_eyeball_fragment)) return false;
  _flag_location = _program->get_attrib_location("left_right_flag");
  return true;
}

bool EyeBallMakeUp::bind_texture() {
  if (_camera_background == nullptr) return false;
  bind_unit(0, _camera_background, "camera_background");
  // The iris draws without an iris or a reflective texture too: such a
  // unit is left empty, and samples as opaque black.
  if (!bind_material_texture()) bind_unit(1, nullptr, "material_texture");
  bind_unit(2, _reflective, "reflective_texture");
  return true;
}

bool EyeBallMakeUp::bind_attribute() {
  if (_flag_location >= 0 && _flag_buffer != 0) {
    // glVertexAttribPointer records the buffer bound at that moment, so the flag buffer must be
    // bound first.
    glBindBuffer(GL_ARRAY_BUFFER, _flag_buffer);
    glVertexAttribPointer(static_cast<GLuint>(_flag_location), 1, GL_FLOAT, GL_FALSE, 0, nullptr);
    glEnableVertexAttribArray(static_cast<GLuint>(_flag_location));
  }
  return BaseMakeUp::bind_attribute();
}

bool EyeBallMakeUp::bind_uniform() {
  _program->set_uniform_value("u_makeup_opacity", _opacity * _opacity_scale);
  _program->set_uniform_value("u_blend_mode", _blend_mode);
  _program->set_uniform_value("u_reflective_blend_mode", _reflective_blend_mode);
  _program->set_uniform_value("u_reflect_coef", _reflect_coef);
  _program->set_uniform_value("u_is_mix_bg_color", _mix_mode);
  _program->set_uniform_value("left_eye_open_coef", _left_open);
  _program->set_uniform_value("right_eye_open_coef", _right_open);
  return true;
}

bool EyeBallMakeUp::set_blend_mode() {
  glEnable(GL_BLEND);
  // Cleared pixels with alpha 0 take the iris in full, while pixels with alpha 1 keep the frame.
  // This confines the iris to the opening without a stencil.
  glBlendFunc(GL_ONE_MINUS_DST_ALPHA, GL_DST_ALPHA);
  return true;
}

}  // namespace ae
