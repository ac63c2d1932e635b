/*
 * Draws makeup layers over a face mesh, each with its own shader, textures and blending.
 * BaseMakeUp::update_and_draw() fixes the order: textures, uniforms, attributes, blend mode, draw;
 * a step that returns false ends the draw, and the subclasses fill in the steps. init_shader()
 * must have succeeded first. Most shaders read the camera image and mix the makeup in themselves,
 * so a shader's output (colour multiplied by alpha or not) and its layer's blend function have to
 * be changed together. Layers own the textures set on them, but the camera image is not released
 * here.
 */
#include "areffect/filters/makeup_layers.h"

#include <sys/time.h>

#include <algorithm>

#include "areffect/engine/bridge/ar_bridge.h"
#include "areffect/engine/bridge/map_data.h"
#include "areffect/filters/makeup_support.h"
#include "areffect/render/gl/gl_api.h"
#include "areffect/render/gl/gl_program.h"
#include "areffect/render/gl/texture_object.h"

namespace ae {

namespace {

// Clearing the slot makes a second call do nothing, which lets setters and destructors share it.
void release(TextureObject*& t) {
  if (t != nullptr) t->release(true);
  t = nullptr;
}

// Replaces an owned slot.
void replace(TextureObject*& slot, TextureObject* texture) {
  // Setting the texture already held must not release it, or the slot would keep a texture that
  // was just given up.
  if (slot == texture) return;
  release(slot);
  slot = texture;
}

// The results are multiplied by alpha, to suit GL_ONE in the layer's blend mode. Type 0 multiplies
// the camera by the material, type 2 shows the sequence frame alone, and the last branch puts the
// frame over a multiplied background: c2 * a2 + c1 * a1 * (1 - a2), written out. Alphas of 0.5 and
// 0.5 cover 0.75.
const char* const k_cheeks_fragment =
    "precision highp float;\n"
    "varying vec2 uv;\n"
    "varying vec2 background_texcoord;\n"
    "uniform sampler2D camera_background;\n"
    "uniform sampler2D material_texture;\n"
    "uniform sampler2D sequence_texture;\n"
    "uniform sampler2D seq_bg_texture;\n"
    "uniform int u_makeup_type;\n"
    "uniform float u_makeup_opacity;\n"
    "void main() {\n"
    "  vec4 bg = texture2D(camera_background, background_texcoord);\n"
    "  if (u_makeup_type == 0) {\n"
    "    vec4 m = texture2D(material_texture, uv);\n"
    "    float a = m.a * u_makeup_opacity;\n"
    "    gl_FragColor = vec4(bg.rgb * m.rgb * a, a);\n"
    "  } else if (u_makeup_type == 2) {\n"
    "    vec4 s = texture2D(sequence_texture, uv);\n"
    "    float a = s.a * u_makeup_opacity;\n"
    "    gl_FragColor = vec4(s.rgb * a, a);\n"
    "  } else {\n"
    "    vec4 m = texture2D(seq_bg_texture, uv);\n"
    "    float a1 = m.a * u_makeup_opacity;\n"
    "    vec3 c1 = bg.rgb * m.rgb;\n"
    "    vec4 s = texture2D(sequence_texture, uv);\n"
    "    float a2 = s.a * u_makeup_opacity;\n"
    "    vec3 c2 = s.rgb;\n"
    "    gl_FragColor = vec4(c1 * a1 + c2 * a2 - c1 * a1 * a2, a1 + a2 - a1 * a2);\n"
    "  }\n"
    "}\n";

// Three layers are blended in turn, each on the result of the one before, and mode 0 skips a layer
// with its alpha. Modes 1 to 5 are multiply, screen, lighten, soft light and plain mix. The final
// alpha is the union 1 - (1 - a1)(1 - a2)(1 - a3), so 0.5, 0.5 and 0 give 0.75, times the opacity.
// Screen divides by alpha first, with 1e-6 guarding a fully clear texel. The two soft light
// formulas meet at y = 0.5, where both return x unchanged.
const char* const k_eye_fragment =
    "precision highp float;\n"
    "varying vec2 uv;\n"
    "varying vec2 background_texcoord;\n"
    "uniform sampler2D camera_background;\n"
    "uniform sampler2D material_texture;\n"
    "uniform sampler2D material_texture2;\n"
    "uniform sampler2D material_texture3;\n"
    "uniform float u_makeup_opacity;\n"
    "uniform int u_blend_mode1;\n"
    "uniform int u_blend_mode2;\n"
    "uniform int u_blend_mode3;\n"
    "vec3 soft_light(vec3 x, vec3 y) {\n"
    "  vec3 lo = 2.0 * x * y + x * x * (1.0 - 2.0 * y);\n"
    "  vec3 hi = sqrt(x) * (2.0 * y - 1.0) + 2.0 * x * (1.0 - y);\n"
    "  return mix(lo, hi, step(0.5, y));\n"
    "}\n"
    "vec4 blend(int mode, vec4 base, vec4 b) {\n"
    "  if (mode == 1) return vec4(mix(base.rgb, base.rgb * b.rgb, b.a), base.a);\n"
    "  if (mode == 2) {\n"
    "    vec3 s = clamp(b.rgb / max(b.a, 1e-6), 0.0, 1.0);\n"
    "    return vec4(mix(base.rgb, 1.0 - (1.0 - base.rgb) * (1.0 - s), b.a), base.a);\n"
    "  }\n"
    "  if (mode == 3) return vec4(mix(base.rgb, max(base.rgb, b.rgb * b.a), b.a), base.a);\n"
    "  if (mode == 4) return vec4(mix(base.rgb, soft_light(base.rgb, b.rgb), b.a), base.a);\n"
    "  if (mode == 5) return mix(base, b, b.a);\n"
    "  return base;\n"
    "}\n"
    "void main() {\n"
    "  vec4 colour = texture2D(camera_background, background_texcoord);\n"
    "  float a1 = 0.0;\n"
    "  float a2 = 0.0;\n"
    "  float a3 = 0.0;\n"
    "  if (u_blend_mode1 != 0) {\n"
    "    vec4 s = texture2D(material_texture, uv);\n"
    "    colour = blend(u_blend_mode1, colour, s);\n"
    "    a1 = s.a;\n"
    "  }\n"
    "  if (u_blend_mode2 != 0) {\n"
    "    vec4 s = texture2D(material_texture2, uv);\n"
    "    colour = blend(u_blend_mode2, colour, s);\n"
    "    a2 = s.a;\n"
    "  }\n"
    "  if (u_blend_mode3 != 0) {\n"
    "    vec4 s = texture2D(material_texture3, uv);\n"
    "    colour = blend(u_blend_mode3, colour, s);\n"
    "    a3 = s.a;\n"
    "  }\n"
    "  float a = (a1 + a2 + a3 - a1 * a2 - a1 * a3 - a2 * a3 + a1 * a2 * a3) * u_makeup_opacity;\n"
    "  gl_FragColor = vec4(colour.rgb * a, a);\n"
    "}\n";

// Opacity is applied here by mixing with the camera colour, and the alpha written is 1.0, so the
// blend stage replaces the pixel. A mode outside 1 to 4 leaves the colour as it is.
const char* const k_highlight_fragment =
    "precision highp float;\n"
    "varying vec2 uv;\n"
    "varying vec2 background_texcoord;\n"
    "uniform sampler2D camera_background;\n"
    "uniform sampler2D material_texture;\n"
    "uniform sampler2D material_texture2;\n"
    "uniform float u_makeup_opacity;\n"
    "uniform int u_blend_mode1;\n"
    "uniform int u_blend_mode2;\n"
    "vec3 soft_light(vec3 x, vec3 y) {\n"
    "  vec3 lo = 2.0 * x * y + x * x * (1.0 - 2.0 * y);\n"
    "  vec3 hi = sqrt(x) * (2.0 * y - 1.0) + 2.0 * x * (1.0 - y);\n"
    "  return mix(lo, hi, step(0.5, y));\n"
    "}\n"
    "vec3 blend(int mode, vec3 base, vec4 b) {\n"
    "  if (mode == 1) return mix(base, base * b.rgb, b.a);\n"
    "  if (mode == 2) return mix(base, 1.0 - (1.0 - base) * (1.0 - b.rgb * b.a), b.a);\n"
    "  if (mode == 3) return mix(base, max(base, b.rgb * b.a), b.a);\n"
    "  if (mode == 4) return mix(base, soft_light(base, b.rgb), b.a);\n"
    "  return base;\n"
    "}\n"
    "void main() {\n"
    "  vec4 bg = texture2D(camera_background, background_texcoord);\n"
    "  vec3 colour = bg.rgb;\n"
    "  if (u_blend_mode1 != 0) colour = blend(u_blend_mode1, colour, texture2D(material_texture, "
    "uv));\n"
    "  if (u_blend_mode2 != 0) colour = blend(u_blend_mode2, colour, texture2D(material_texture2, "
    "uv));\n"
    "  gl_FragColor = vec4(mix(bg.rgb, colour, u_makeup_opacity), 1.0);\n"
    "}\n";

// Mesh positions are already in 0..1, so they serve as camera coordinates too. The thinned
// position travels beside them for the fragment shader to compare, and the material's y is
// flipped: 0.2 becomes 0.8.
const char* const k_eyebrow_vertex =
    "attribute vec2 position;\n"
    "attribute vec2 texcoord;\n"
    "attribute vec2 thin_position;\n"
    "varying vec2 background_texcoord;\n"
    "varying vec2 thin_background_texcoord;\n"
    "varying vec2 material_uv;\n"
    "void main() {\n"
    "  gl_Position = vec4(position * 2.0 - 1.0, 0.0, 1.0);\n"
    "  background_texcoord = position;\n"
    "  thin_background_texcoord = thin_position;\n"
    "  material_uv = vec2(texcoord.x, 1.0 - texcoord.y);\n"
    "}\n";

const char* const k_eyebrow_fragment =
    "precision highp float;\n"
    "varying vec2 background_texcoord;\n"
    "varying vec2 thin_background_texcoord;\n"
    "varying vec2 material_uv;\n"
    "uniform sampler2D camera_background;\n"
    "uniform sampler2D material_texture;\n"
    "uniform sampler2D mask_texture;\n"
    "uniform float u_makeup_opacity;\n"
    "uniform int u_first_blend_mode;\n"
    "uniform int u_first_shrink_mode;\n"
    "void main() {\n"
    "  vec4 bg = texture2D(camera_background, background_texcoord);\n"
    "  vec4 mask = texture2D(mask_texture, material_uv);\n"
    "  if (u_first_shrink_mode == 1) {\n"
    "    vec2 offset = (background_texcoord - thin_background_texcoord) * mask.r;\n"
    "    bg = texture2D(camera_background, background_texcoord + offset);\n"
    "  }\n"
    "  vec4 colour = bg;\n"
    "  if (u_first_blend_mode == 1) {\n"
    "    vec4 m = texture2D(material_texture, material_uv);\n"
    "    vec3 rgb = bg.rgb * m.rgb;\n"
    "    float a = m.a * u_makeup_opacity;\n"
    "    colour = vec4(rgb, a);\n"
    "    if (u_first_shrink_mode == 1) colour = vec4(mix(bg.rgb, rgb, a), mask.r);\n"
    "  }\n"
    "  gl_FragColor = colour;\n"
    "}\n";

const char* const k_cover_vertex =
    "attribute vec2 position;\n"
    "attribute vec2 texcoord;\n"
    "varying vec2 uv;\n"
    "void main() {\n"
    "  gl_Position = vec4(position * 2.0 - 1.0, 0.0, 1.0);\n"
    "  uv = vec2(texcoord.x, 1.0 - texcoord.y);\n"
    "}\n";

// No camera image is involved: the texture's own alpha decides what covers the face.
const char* const k_cover_fragment =
    "precision highp float;\n"
    "varying vec2 uv;\n"
    "uniform sampler2D material_texture;\n"
    "void main() { gl_FragColor = texture2D(material_texture, uv); }\n";

}  // namespace

// ---- the base

BaseMakeUp::BaseMakeUp() = default;

// The base material and the animation frames belong to this object. Textures a subclass adds are
// released by that subclass's destructor.
BaseMakeUp::~BaseMakeUp() {
  _program.reset();
  release(_base_material);
  for (TextureObject*& t : _frames) release(t);
}

bool BaseMakeUp::compile(const char* vertex, const char* fragment) {
  _program.reset(GLProgram::create_by_shader_string(vertex, fragment));
  if (!_program) return false;
  // An attribute the program lacks gives -1, which makes bind_attribute() refuse to draw.
  _position_location = _program->get_attrib_location("position");
  _texcoord_location = _program->get_attrib_location("texcoord");
  return true;
}

// A null texture binds name 0, which clears what an earlier layer left on that unit. Unit 0 is
// made active again because the plain glBindTexture calls elsewhere count on it.
void BaseMakeUp::bind_unit(int unit, TextureObject* texture, const char* sampler) {
  glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
  glBindTexture(GL_TEXTURE_2D, texture != nullptr ? texture->get_texture() : 0);
  _program->set_uniform_value(sampler, unit);
  glActiveTexture(GL_TEXTURE0);
}

void BaseMakeUp::set_base_material_texture(TextureObject* texture) {
  replace(_base_material, texture);
}

void BaseMakeUp::update_and_draw() {
  if (!_program || _play_state == HIDDEN) return;
  if (!bind_texture()) {
    glBindTexture(GL_TEXTURE_2D, 0);
    return;
  }
  if (!bind_uniform()) return;
  // Failing here can leave buffers bound, so both targets are cleared as draw_internal() would
  // have done.
  if (!bind_attribute()) {
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    return;
  }
  set_blend_mode();
  draw_internal();
}

// Relies on the index buffer from bind_attribute() still being bound, as the null pointer is an
// offset into it. Blending stays as set_blend_mode() left it.
void BaseMakeUp::draw_internal() {
  glDrawElements(GL_TRIANGLES, _index_count, GL_UNSIGNED_INT, nullptr);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
  if (_position_location >= 0) glDisableVertexAttribArray(static_cast<GLuint>(_position_location));
  if (_texcoord_location >= 0) glDisableVertexAttribArray(static_cast<GLuint>(_texcoord_location));
}

// Position and texture coordinate come from separate buffers of tightly packed pairs.
// glVertexAttribPointer remembers the buffer bound when it is called, so each bind must come right
// before its pointer call.
bool BaseMakeUp::bind_attribute() {
  if (_position_location < 0 || _texcoord_location < 0) return false;
  glBindBuffer(GL_ARRAY_BUFFER, _vbo);
  glVertexAttribPointer(static_cast<GLuint>(_position_location), 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  glBindBuffer(GL_ARRAY_BUFFER, _uv_bo);
  glVertexAttribPointer(static_cast<GLuint>(_texcoord_location), 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  glEnableVertexAttribArray(static_cast<GLuint>(_position_location));
  glEnableVertexAttribArray(static_cast<GLuint>(_texcoord_location));
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _ibo);
  return true;
}

// An animation frame wins over the base material. Asking for it also moves the animation on, so
// call this once per draw.
bool BaseMakeUp::bind_material_texture() {
  TextureObject* t = get_animate_tex();
  if (t == nullptr) t = _base_material;
  if (t == nullptr) return false;
  bind_unit(1, t, "material_texture");
  return true;
}

// The layer takes over the new frames after releasing the old ones, so the two lists must not
// share a texture.
void BaseMakeUp::set_textures(const std::vector<TextureObject*>& frames) {
  reset_textures();
  _frames = frames;
}

void BaseMakeUp::reset_textures() {
  for (TextureObject*& t : _frames) release(t);
  _frames.clear();
  // The frame index and pass count are kept; setting RESTART is what clears them.
  _play_state = PLAYING;
}

// Picks the current frame and steps the animation when the interval has passed. A late call moves
// on by one frame and does not catch up. Null means there are no frames, and the caller falls back
// to the base material.
TextureObject* BaseMakeUp::get_animate_tex() {
  const int n = static_cast<int>(_frames.size());
  if (_play_state == RESTART) {
    _frame_index = -1, _play_state = PLAYING, _completed_passes = 0;
  }
  // The index is clamped because the list may have been replaced by a shorter one while holding.
  if (_play_state == HOLD)
    return n == 0 ? nullptr : _frames[std::min(std::max(_frame_index, 0), n - 1)];
  if (n == 0) return nullptr;
  // A single frame is returned without timing, so it completes no pass and sends no message.
  if (n == 1) return _frames[0];
  const std::clock_t now = std::clock();
  if (_frame_index < 0) {
    _frame_index = 0;
    _last_switch = now;
    return _frames[0];
  }
  // Both sides are std::clock ticks, CLOCKS_PER_SEC to the second. A negative interval freezes the
  // animation on its current frame.
  if (_frame_interval >= 0 && now - _last_switch > _frame_interval) {
    const int next = _frame_index + 1;
    // A pass counts on reaching the last frame, not on wrapping. With four frames and a play count
    // of 2, the first arrival at index 3 makes the count 1 and play goes on to 0; the second makes
    // it 2 and holds there. A play count of 0 loops on, as the counter has just been raised when
    // compared.
    if (next == n - 1) {
      ++_completed_passes;
      if (_completed_passes == _play_count) {
        _frame_index = n - 1;
        _play_state = HOLD;
        send_suc_msg();
        return _frames[n - 1];
      }
      if (_completed_passes >= 5000) _completed_passes = 0;
    }
    _frame_index = next % n;
    _last_switch = now;
  }
  if (_frame_index == 1000) _frame_index = 0;
  // A shorter list taken in between switches starts again from its first frame.
  if (_frame_index >= n) _frame_index = 0;
  return _frames[_frame_index];
}

// Reports that the play count was reached. The state is already HOLD by then, so it goes out once
// per run.
void BaseMakeUp::send_suc_msg() {
  MapData payload;
  payload.put_string("action_id", "makeup_filter_play_suc");
  ArBridge* bridge = ArBridge::get_instance();
  bridge->receive_msg_from_top(1902, bridge->get_msg_id(), payload, -1);
}

// ---- cheeks

CheeksMakeUp::~CheeksMakeUp() { remove_all_seq_textures(); }

// Drops the old sequence and its background, so call it before adding frames. A negative count
// still clears them but leaves the stored count alone.
void CheeksMakeUp::set_seq_count(int n) {
  remove_all_seq_textures();
  if (n >= 0) _cheeks_seq_count = n;
}

void CheeksMakeUp::set_seq_interval(int ms) {
  if (ms > 0) _seq_interval_ms = ms;
}

void CheeksMakeUp::add_sequence(TextureObject* texture) {
  // A repeated texture would be released twice, and would trap playback: in A, B, A, C the search
  // for the current frame finds the first A each time, so C is not reached.
  if (texture == nullptr || has_seq_texture(texture)) return;
  _sequence.push_back(texture);
}

bool CheeksMakeUp::has_seq_texture(TextureObject* texture) const {
  return std::find(_sequence.begin(), _sequence.end(), texture) != _sequence.end();
}

void CheeksMakeUp::remove_all_seq_textures() {
  release(_seq_bg);
  for (TextureObject*& t : _sequence) release(t);
  _sequence.clear();
  // Points into the sequence without owning, so it must not outlive the frames.
  _current = nullptr;
}

int64_t CheeksMakeUp::get_cur_time() {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  return static_cast<int64_t>(tv.tv_sec) * 1000 + tv.tv_usec / 1000;
}

// Starts at the first frame and moves one step once more than the interval has passed, however
// late the call. After index 2 of three frames, (2 + 1) % 3 returns to 0.
TextureObject* CheeksMakeUp::get_cur_frame_texture() {
  if (_sequence.empty()) return nullptr;
  const int64_t now = get_cur_time();
  if (_current == nullptr) {
    _current = _sequence.front();
    _seq_switch_ms = now;
    return _current;
  }
  if (now - _seq_switch_ms <= _seq_interval_ms) return _current;
  const auto at = static_cast<size_t>(std::find(_sequence.begin(), _sequence.end(), _current) -
                                      _sequence.begin());
  _current = _sequence[(at + 1) % _sequence.size()];
  _seq_switch_ms = now;
  return _current;
}

bool CheeksMakeUp::init_shader() { return compile(k_makeup_vertex_shader, k_cheeks_fragment); }

// Besides binding, this chooses the type that bind_uniform() sends next. Later cases override
// earlier ones: a sequence frame hides the base material, and a background counts only along with
// a frame. The base material is read directly, so frames given to set_textures() are not shown by
// this layer.
bool CheeksMakeUp::bind_texture() {
  TextureObject* frame = get_cur_frame_texture();
  if (_camera_background == nullptr || (_base_material == nullptr && frame == nullptr))
    return false;
  bind_unit(0, _camera_background, "camera_background");
  if (_base_material != nullptr) {
    bind_unit(1, _base_material, "material_texture");
    _makeup_type = NORMAL;
  }
  if (frame != nullptr) {
    bind_unit(2, frame, "sequence_texture");
    _makeup_type = FLASHING_WITHOUT_BG;
    if (_seq_bg != nullptr) {
      bind_unit(3, _seq_bg, "seq_bg_texture");
      _makeup_type = FLASHING_WITH_BG;
    }
  }
  return true;
}

bool CheeksMakeUp::bind_uniform() {
  _program->set_uniform_value("u_makeup_type", _makeup_type);
  _program->set_uniform_value("u_makeup_opacity", _opacity);
  return true;
}

bool CheeksMakeUp::set_blend_mode() {
  glEnable(GL_BLEND);
  // The shader has already multiplied colour by alpha; GL_SRC_ALPHA here would apply it twice and
  // darken the edges.
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  return true;
}

// ---- eyeshadow and eyeliner

EyeMakeUp::~EyeMakeUp() {
  release(_extra[0]);
  release(_extra[1]);
}

TextureObject* EyeMakeUp::get_texture_object_by_index(int i) const {
  if (i == 0) return _base_material;
  if (i == 1 || i == 2) return _extra[i - 1];
  return nullptr;
}

// Slot 0 is the base material, 1 and 2 the extra layers. The layer owns what it accepts; for
// another index nothing is stored and the texture stays the caller's.
void EyeMakeUp::set_texture_object_by_index(TextureObject* texture, int i) {
  if (i == 0) set_base_material_texture(texture);
  if (i == 1 || i == 2) replace(_extra[i - 1], texture);
}

void EyeMakeUp::update_uniform(int i, int value) {
  if (i >= 0 && i < 3) _blend_modes[i] = value;
}

bool EyeMakeUp::update_second_circle_position(std::vector<float>& vertices) const {
  if (_extend_coef < 1.00001f || vertices.size() < 2 * (247 + 32)) return false;
  const double dx = (static_cast<double>(vertices[2 * 108]) - vertices[2 * 110]) * 0.2;
  const double dy = (static_cast<double>(vertices[2 * 108 + 1]) - vertices[2 * 110 + 1]) * 0.2;
  static const double kWeights[8] = {0, 0.3, 0.6, 0.75, 0.8, 0.75, 0.6, 0.3};
  const double k = static_cast<double>(_extend_coef) - 1.0;
  for (int j = 0; j < 32; ++j) {
    const int r = j % 16;
    if (r == 0 || r == 8) continue;
    const double sign = r < 8 ? 1.0 : -1.0;
    const double w = kWeights[j % 8];
    float& x = vertices[2 * (247 + j)];
    float& y = vertices[2 * (247 + j) + 1];
    x = static_cast<float>(x + sign * k * w * dx);
    y = static_cast<float>(y + sign * k * w * dy);
  }
  return true;
}

bool EyeMakeUp::init_shader() { return compile(k_makeup_vertex_shader, k_eye_fragment); }

// The extra layers may be null; their units are then cleared, and a blend mode of 0 keeps the
// shader from sampling them.
bool EyeMakeUp::bind_texture() {
  if (_camera_background == nullptr) return false;
  bind_unit(0, _camera_background, "camera_background");
  if (!bind_material_texture()) return false;
  bind_unit(2, _extra[0], "material_texture2");
  bind_unit(3, _extra[1], "material_texture3");
  return true;
}

bool EyeMakeUp::bind_uniform() {
  _program->set_uniform_value("u_makeup_opacity", _opacity);
  _program->set_uniform_value("u_blend_mode1", _blend_modes[0]);
  _program->set_uniform_value("u_blend_mode2", _blend_modes[1]);
  _program->set_uniform_value("u_blend_mode3", _blend_modes[2]);
  return true;
}

bool EyeMakeUp::set_blend_mode() {
  glEnable(GL_BLEND);
  // Colour is already multiplied by alpha. The alpha channel adds the squares of both alphas, so a
  // target at 1 stays at 1 after clamping: 0.25 + 1 for a source of 0.5.
  glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_DST_ALPHA);
  return true;
}

// ---- highlight

HighLightMakeUp::~HighLightMakeUp() { release(_second); }

void HighLightMakeUp::set_second_texture_object(TextureObject* texture) {
  replace(_second, texture);
}

// Keys carry the full "highlight/" prefix, and any other key is ignored.
void HighLightMakeUp::update_uniform(const std::string& key, int value) {
  if (key == "highlight/first_blend_mode") _blend_mode1 = value;
  if (key == "highlight/second_blend_mode") _blend_mode2 = value;
}

bool HighLightMakeUp::init_shader() {
  return compile(k_makeup_vertex_shader, k_highlight_fragment);
}

bool HighLightMakeUp::bind_texture() {
  if (_camera_background == nullptr) return false;
  bind_unit(0, _camera_background, "camera_background");
  if (!bind_material_texture()) return false;
  bind_unit(2, _second, "material_texture2");
  return true;
}

bool HighLightMakeUp::bind_uniform() {
  _program->set_uniform_value("u_makeup_opacity", _opacity);
  _program->set_uniform_value("u_blend_mode1", _blend_mode1);
  _program->set_uniform_value("u_blend_mode2", _blend_mode2);
  return true;
}

bool HighLightMakeUp::set_blend_mode() {
  glEnable(GL_BLEND);
  // The shader writes alpha 1.0, so this replaces the target with the colour it has already mixed.
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  return true;
}

// ---- eyebrow

EyebrowMakeUp::~EyebrowMakeUp() {
  release(_mask);
  // Zero means init_shader() did not get as far as making the buffer. Deleting it needs a current
  // GL context.
  if (_thin_buffer != 0) glDeleteBuffers(1, &_thin_buffer);
}

void EyebrowMakeUp::set_mask_texture_object(TextureObject* texture) { replace(_mask, texture); }

// Pulls paired points of rows 0 and 1, and of rows 2 and 3, towards each other, the second of a
// pair mostly further. In the middle column, y values of 0.40 and 0.50 give hy = -0.0175 and
// become 0.407 and 0.472, so the gap shrinks from 0.1 to 0.065.
void EyebrowMakeUp::shrinkEyeBrowHeight(std::vector<float>& v) {
  static const int kRows[4][5] = {
      {85, 25, 24, 23, 84}, {26, 27, 28, 29, 22}, {86, 40, 41, 42, 87}, {39, 46, 45, 44, 43}};
  static const float kG[5] = {1.0f, 0.55f, 0.4f, 0.45f, 0.95f};
  static const float kE[5] = {1.0f, 1.25f, 1.6f, 1.55f, 1.05f};
  // Point 87 is the highest used, so 88 pairs are needed; a shorter list stays unthinned.
  if (v.size() < 2 * 88) return;
  for (int i = 0; i < 5; ++i) {
    for (int pair = 0; pair < 2; ++pair) {
      const int a = kRows[2 * pair][i], b = kRows[2 * pair + 1][i];
      // Both halves of the step are taken before either point moves, so the second does not react
      // to the first's new place.
      const float hx = (v[getVertexX(a)] - v[getVertexX(b)]) * 0.175f;
      const float hy = (v[getVertexY(a)] - v[getVertexY(b)]) * 0.175f;
      v[getVertexX(a)] -= kG[i] * hx;
      v[getVertexY(a)] -= kG[i] * hy;
      v[getVertexX(b)] += kE[i] * hx;
      v[getVertexY(b)] += kE[i] * hy;
    }
  }
}

// Works on a copy, leaving the caller's mesh alone. The list must have the order and length of the
// drawn mesh, since the same indices read both. Before init_shader() has made the buffer, the copy
// is kept but not uploaded.
void EyebrowMakeUp::update_thin_position(const std::vector<float>& vertices) {
  _thin = vertices;
  shrinkEyeBrowHeight(_thin);
  if (_thin_buffer == 0) return;
  // The storage follows the list's size, as a new face list may differ.
  glBindBuffer(GL_ARRAY_BUFFER, _thin_buffer);
  // Fresh storage first, then the data: the driver need not wait for a draw that still reads the
  // old contents.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_thin.size() * sizeof(float)), nullptr,
               GL_DYNAMIC_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(_thin.size() * sizeof(float)),
                  _thin.data());
  if (_thin_location >= 0) {
    glVertexAttribPointer(static_cast<GLuint>(_thin_location), 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glEnableVertexAttribArray(static_cast<GLuint>(_thin_location));
  }
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

bool EyebrowMakeUp::init_shader() {
  if (!compile(k_eyebrow_vertex, k_eyebrow_fragment)) return false;
  _thin_location = _program->get_attrib_location("thin_position");
  glGenBuffers(1, &_thin_buffer);
  return true;
}

bool EyebrowMakeUp::bind_texture() {
  if (_camera_background == nullptr) return false;
  bind_unit(0, _camera_background, "camera_background");
  if (!bind_material_texture()) return false;
  bind_unit(2, _mask, "mask_texture");
  return true;
}

// Adds the thinned positions to the base's two attributes. The pointer is set again for each draw
// because other layers may have used the same attribute location in between.
bool EyebrowMakeUp::bind_attribute() {
  if (_thin_location >= 0 && !_thin.empty()) {
    glBindBuffer(GL_ARRAY_BUFFER, _thin_buffer);
    glVertexAttribPointer(static_cast<GLuint>(_thin_location), 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glEnableVertexAttribArray(static_cast<GLuint>(_thin_location));
  }
  return BaseMakeUp::bind_attribute();
}

bool EyebrowMakeUp::bind_uniform() {
  _program->set_uniform_value("u_makeup_opacity", _opacity);
  // Keys are stored without the prefix: "first_blend_mode" sets u_first_blend_mode.
  for (const auto& [name, value] : _uniforms) _program->set_uniform_value("u_" + name, value);
  return true;
}

bool EyebrowMakeUp::set_blend_mode() {
  glEnable(GL_BLEND);
  // This shader does not multiply its colour by alpha, so the blend stage has to.
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  return true;
}

// ---- cover

bool FaceCover::init_shader() { return compile(k_cover_vertex, k_cover_fragment); }

// Needs just the base material, so a cover can be drawn with no camera image set. Animation frames
// are not looked at.
bool FaceCover::bind_texture() {
  if (_base_material == nullptr) return false;
  bind_unit(0, _base_material, "material_texture");
  return true;
}

bool FaceCover::set_blend_mode() {
  glEnable(GL_BLEND);
  // The texture's colour is written as stored, so its alpha is applied here.
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  return true;
}

}  // namespace ae
