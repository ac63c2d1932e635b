/*
 * Builds up a touch trail by sampling the previous mask while writing the next one, with two
 * textures swapping those roles each frame. Touch positions arrive through properties, are
 * converted to mask coordinates and kept as a segment from the last drawn position to the current
 * one. A state value tells the shader whether to copy, begin or extend the trail. The drawn flag
 * links input and rendering: the segment's start moves on only after a frame has used it.
 * prepare_framebuffer has to run before draw, since it picks the output and binds the old mask.
 */
#include "areffect/filters/track_filter.h"

#include <new>

#include "areffect/render/base/context.h"
#include "areffect/render/gl/framebuffer_object.h"
#include "areffect/render/gl/gl_api.h"
#include "areffect/render/gl/gl_program.h"
#include "areffect/render/gl/texture_object.h"

namespace ae {

namespace {

// The flag exists only so that its initializer runs during static initialization and registers the
// creator under its name.
const bool g_registered = [] {
  Filter::_register_filter_class("TrackFilter",
                                 [] { return static_cast<Filter*>(TrackFilter::create()); });
  return true;
}();

// Both coordinates must match, as a single -1 can be a real position outside the mask.
bool is_unset(const Vector2& p) { return p.x == -1.0f && p.y == -1.0f; }

}  // namespace

// State 0 returns the old mask unchanged, so a resting finger neither paints nor fades. Otherwise
// a pixel is covered inside the disc around the current point or the rectangle joining both
// points; the disc at the last point is added only in state 2, since in state 1 an earlier frame
// normally painted it. Distances are taken in mask pixels to keep discs round: 0.08 of a width of
// 360 is a radius of 28.8. The dot test keeps normalize away from a zero vector.
const std::string TrackFilter::k_track_fragment_shader_string =
    "precision highp float;\n"
    "varying highp vec2 v_tex_coord;\n"
    "uniform sampler2D color_map;\n"
    "uniform vec2 u_curr_position;\n"
    "uniform vec2 u_last_position;\n"
    "uniform int u_init;\n"
    "uniform int u_touch_state;\n"
    "uniform int u_width;\n"
    "uniform int u_height;\n"
    "uniform float u_track_width;\n"
    "uniform float u_fade_speed;\n"
    "float cross2(vec2 a, vec2 b) { return a.x * b.y - a.y * b.x; }\n"
    "void main() {\n"
    "  if (u_init > 0) {\n"
    "    gl_FragColor = vec4(0.0);\n"
    "    return;\n"
    "  }\n"
    "  vec4 previous = texture2D(color_map, v_tex_coord);\n"
    "  if (u_touch_state == 0) {\n"
    "    gl_FragColor = previous;\n"
    "    return;\n"
    "  }\n"
    "  vec2 size = vec2(float(u_width), float(u_height));\n"
    "  float radius = u_track_width * size.x;\n"
    "  vec2 p = v_tex_coord * size;\n"
    "  vec2 c = u_curr_position * size;\n"
    "  vec2 l = u_last_position * size;\n"
    "  bool covered = distance(p, c) < radius;\n"
    "  if (u_touch_state == 2 && distance(p, l) < radius) covered = true;\n"
    "  vec2 d = c - l;\n"
    "  if (!covered && dot(d, d) > 0.0) {\n"
    "    vec2 n = normalize(vec2(-d.y, d.x)) * radius;\n"
    "    vec2 a = l + n;\n"
    "    vec2 b = c + n;\n"
    "    vec2 e = c - n;\n"
    "    vec2 f = l - n;\n"
    "    bool between_sides = cross2(b - a, p - a) * cross2(f - e, p - e) > 0.0;\n"
    "    bool between_ends = cross2(e - b, p - b) * cross2(a - f, p - f) > 0.0;\n"
    "    covered = between_sides && between_ends;\n"
    "  }\n"
    "  float kept = clamp(previous.a - 0.0022 * u_fade_speed, 0.0, 1.0);\n"
    "  gl_FragColor = vec4(0.0, 0.0, 0.0, max(covered ? 1.0 : 0.0, kept));\n"
    "}\n";

TrackFilter* TrackFilter::create() {
  return init_or_release(new (std::nothrow) TrackFilter(),
                         [&](TrackFilter& made) { return made.init(); });
}

TrackFilter::~TrackFilter() { release_textures(); }

bool TrackFilter::init() {
  if (!init_with_fragment_shader_string(k_track_fragment_shader_string, 1) || !_program)
    return false;
  _curr_position_location = _program->get_uniform_location("u_curr_position");
  _last_position_location = _program->get_uniform_location("u_last_position");
  _init_location = _program->get_uniform_location("u_init");
  _touch_state_location = _program->get_uniform_location("u_touch_state");
  _width_location = _program->get_uniform_location("u_width");
  _height_location = _program->get_uniform_location("u_height");
  _track_width_location = _program->get_uniform_location("u_track_width");
  _fade_speed_location = _program->get_uniform_location("u_fade_speed");
  register_property("u_curr_position", Vector2(-1.0f, -1.0f), "Current position of touch event",
                    [this](Vector2& v) { set_current_position(v); });
  // Only the end is acted on; set_current_position detects the start of a stroke by itself.
  register_property("touch_state", "", "Is this a start of the touch event",
                    [this](std::string& v) {
                      if (v == "touch_end") end_touch();
                    });
  register_property("screen_size", Vector2(0.0f, 0.0f), "Size of the touch window",
                    [this](Vector2& v) { set_screen_size(v); });
  // Slot 0 has no texture yet; prepare_framebuffer puts the previous mask there.
  set_input_texture_object(nullptr, true, NO_ROTATION, 0);
  return true;
}

void TrackFilter::generate_scaled_pos(Vector2& position) const {
  Vector2 p(position.x / static_cast<float>(_window_width),
            position.y / static_cast<float>(_window_height));
  // Comparing the aspects decides which axis is stretched about the centre. A 1080 x 2400 window
  // has r = 2.222 against m = 1.778, so s.y = 1.25 and y = 0 maps to -0.125, outside the mask. The
  // divisions rely on set_screen_size never storing a zero side.
  const float r = static_cast<float>(_window_height) / static_cast<float>(_window_width);
  const float m = static_cast<float>(_mask_height) / static_cast<float>(_mask_width);
  Vector2 s(1.0f, 1.0f);
  if (r > m) {
    s.y = r / m;
  } else {
    s.x = m / r;
  }
  position = Vector2((p.x - 0.5f) * s.x + 0.5f, (p.y - 0.5f) * s.y + 0.5f);
}

void TrackFilter::set_current_position(const Vector2& window_position) {
  Vector2 p = window_position;
  generate_scaled_pos(p);
  // Moves between two frames make one segment from where the last frame was.
  if (_drawn) {
    _last_position = _curr_position;
    _drawn = false;
  }
  _curr_position = p;
  // The first position of a stroke has no predecessor and a repeated one has no length, so both
  // are idle. With a frame drawn after each call, three different positions give idle, first move,
  // then moving.
  if (is_unset(_last_position) || (_last_position.x == p.x && _last_position.y == p.y)) {
    _touch_state = TOUCH_IDLE;
  } else if (_started) {
    _touch_state = TOUCH_MOVING;
  } else {
    _touch_state = TOUCH_FIRST_MOVE;
    _started = true;
  }
  // Until the first position arrives, the shader writes an empty mask on each frame.
  _init = false;
}

// Unsetting both points makes the next position idle, so a new stroke is not joined to the end of
// this one.
void TrackFilter::end_touch() {
  _started = false;
  _curr_position = Vector2(-1.0f, -1.0f);
  _last_position = Vector2(-1.0f, -1.0f);
}

namespace {
// The integer part of a side, held at an int's largest; 0 for no number.
int integer_part(float v) {
  // The negated test also catches NaN, which fails every comparison.
  if (!(v >= 1.0f)) return 0;
  return v >= 2147483647.0f ? 2147483647 : static_cast<int>(v);
}
}  // namespace

void TrackFilter::set_screen_size(const Vector2& size) {
  const int w = integer_part(size.x), h = integer_part(size.y);
  // One bad side rejects the pair: 720 x 0.5 becomes 720 x 0 and the earlier window size stays.
  if (w <= 0 || h <= 0) return;
  _window_width = w;
  _window_height = h;
}

void TrackFilter::create_textures() {
  release_textures();
  auto attributes = TextureObject::_s_default_texture_attributes;
  auto fa = FramebufferObject::_s_default_framebuffer_attributes;
  // This framebuffer only serves as an attachment point for clearing the two textures and is given
  // back afterwards.
  FramebufferObject* fb = Context::get_instance()->framebuffer_cache()->fetch_object(0, 0, &fa);
  for (TextureObject*& t : _textures) {
    t = Context::get_instance()->texture_cache()->fetch_object(_mask_width, _mask_height,
                                                               &attributes);
    // A cached texture may still hold another filter's picture: the trail
    // starts from an empty mask.
    if (t == nullptr || fb == nullptr) continue;
    fb->bind_texture(t);
    fb->active();
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    fb->inactive();
  }
  if (fb != nullptr) fb->release(true);
}

void TrackFilter::release_textures() {
  for (TextureObject*& t : _textures) {
    if (t != nullptr) t->release(true);
    // Nulling the pointer lets both create_textures and the destructor call this without a double
    // release.
    t = nullptr;
  }
}

bool TrackFilter::prepare_framebuffer() {
  if (_textures_needed) {
    create_textures();
    _textures_needed = false;
  }
  if (_textures[0] == nullptr || _textures[1] == nullptr) return false;
  // With _index 0, texture 0 is written and texture 1 is read; the next frame reads the texture 0
  // just written. Sampling the texture being rendered to is undefined in GL, hence the pair.
  TextureObject* out = _textures[_index];
  if (texture_object_ != out) {
    // texture_object_ holds a reference of its own besides the one in _textures, so each is
    // released separately.
    out->retain();
    if (texture_object_ != nullptr) texture_object_->release(true);
    texture_object_ = out;
  }
  _index = 1 - _index;
  set_input_texture_object(_textures[_index], true, NO_ROTATION, 0);
  return Filter::prepare_framebuffer();
}

void TrackFilter::draw() {
  _program->set_uniform_value(_init_location, _init ? 1 : 0);
  _program->set_uniform_value(_touch_state_location, _touch_state);
  _program->set_uniform_value(_curr_position_location, _curr_position);
  _program->set_uniform_value(_last_position_location, _last_position);
  _program->set_uniform_value(_width_location, _mask_width);
  _program->set_uniform_value(_height_location, _mask_height);
  _program->set_uniform_value(_track_width_location, _track_width);
  _program->set_uniform_value(_fade_speed_location, _fade_speed);
  Filter::draw();
  // Tells set_current_position that this segment is on the mask and the next may start at its end.
  _drawn = true;
}

}  // namespace ae
