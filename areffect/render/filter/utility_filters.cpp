/*
 * Implements filters that redraw a frame through one shader pass: plain and external-texture
 * copies, passes that pack RGB or YUV bytes into RGBA texels, and rings that keep past output
 * textures. A static create allocates the filter, stores its type and runs init, which builds the
 * program and looks up uniform locations; draw then uploads the uniforms and hands over to
 * Filter::draw. The packing shaders measure in output texels, so their draw needs texture_object_
 * to hold the target already. The ring filters choose that target themselves in
 * prepare_framebuffer, moving one slot on for each frame.
 */
#include "areffect/render/filter/utility_filters.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "areffect/render/base/context.h"
#include "areffect/render/gl/framebuffer_object.h"
#include "areffect/render/gl/gl_api.h"
#include "areffect/render/gl/gl_program.h"
#include "areffect/render/gl/texture_object.h"

namespace ae {
namespace {

// Allocates without throwing, initialises, and gives null when either fails.
template <class F, class... A>
F* make(A... args) {
  F* f = new (std::nothrow) F();
  if (f == nullptr) return nullptr;
  if (!f->init(args...)) {
    // A failed init gives the object up through release rather than delete, because it is
    // reference counted.
    f->Source::release();
    return nullptr;
  }
  return f;
}

// The external-texture set-up both copies share: shaders by type, then the
// "tex_matrix" property over the filter's matrix.
bool init_external(Filter* f, int type, Matrix4* tex_matrix, int* location) {
  // Both types use the vertex shader that applies tex_matrix, so the matrix takes effect for 2-D
  // textures as well; the type changes only how the fragment shader samples.
  f->init_with_shader_string(OESFilter::k_oes_vertex_shader_string,
                             type == 0 ? OESFilter::k_oes_fragment_shader_string
                                       : Filter::k_default_fragment_shader);
  // Stops before the lookup, leaving the caller's location at its initial -1.
  if (f->program() == nullptr) return false;
  *location = f->program()->get_uniform_location("tex_matrix");
  // The lambda keeps a pointer to the filter's own matrix, so the property must not be used after
  // the filter is gone. A new value is only stored here and reaches the shader at the next draw.
  f->property_helper()->register_property("tex_matrix", tex_matrix->m,
                                          "The matrix of the Texture", [tex_matrix](float*& m) {
                                            if (m != nullptr) tex_matrix->set(m);
                                          });
  return true;
}

// True when exactly one of the matrix's quarter turn and the input's turn.
bool external_swaps(const Matrix4& tex_matrix, bool input_turns) {
  // Turns the x axis by the matrix; the 0 in w keeps any translation out of the result. An image
  // of (0, -1) counts as a quarter turn, while (1, 0) or (-1, 0) does not. If the input is turned
  // as well, the two turns cancel and width and height stay as they are.
  const Vector4 v = tex_matrix.multiply(Vector4(1, 0, 0, 0));
  const bool quarter = std::fabs(v.x) < 1e-6f && std::fabs(std::fabs(v.y) - 1.0f) < 1e-6f;
  return quarter != input_turns;
}

}  // namespace

Tex2DFilter* Tex2DFilter::create() { return make<Tex2DFilter>(); }

bool Tex2DFilter::init() {
  return init_with_shader_string(k_default_vertex_shader, k_default_fragment_shader);
}

// The matrix is applied per vertex, before interpolation. The varying must keep the name
// v_tex_coord, since the fragment shaders read it under that name.
const std::string OESFilter::k_oes_vertex_shader_string =
    "attribute vec4 position;\n"
    "attribute vec4 tex_coord;\n"
    "uniform lowp mat4 mvp_matrix;\n"
    "uniform lowp mat4 tex_matrix;\n"
    "varying vec2 v_tex_coord;\n"
    "void main() {\n"
    "  gl_Position = mvp_matrix * position;\n"
    "  v_tex_coord = (tex_matrix * tex_coord).xy;\n"
    "}\n";

// The samplerExternalOES type exists only with the extension, hence require: a driver without it
// fails the compile instead of sampling wrongly.
const std::string OESFilter::k_oes_fragment_shader_string =
    "#extension GL_OES_EGL_image_external : require\n"
    "precision lowp float;\n"
    "varying highp vec2 v_tex_coord;\n"
    "uniform samplerExternalOES color_map;\n"
    "void main() {\n"
    "  gl_FragColor = texture2D(color_map, v_tex_coord);\n"
    "}\n";

OESFilter* OESFilter::create(int type) { return make<OESFilter>(type); }

bool OESFilter::init(int type) {
  _type = type;
  return init_external(this, type, &_tex_matrix, &_tex_matrix_location);
}

bool OESFilter::need_swap_width_height() {
  return external_swaps(_tex_matrix, Filter::need_swap_width_height());
}

void OESFilter::draw() {
  // Uploaded on each draw, ahead of the base class's work, so a matrix set since the last frame
  // applies to this one.
  _program->set_uniform_value(_tex_matrix_location, _tex_matrix);
  Filter::draw();
}

// Type 1 swaps red and blue: with all adjustments at 1, a texel (0.2, 0.4, 0.6, 1) is written as
// (0.6, 0.4, 0.2, 1), so reading the target as RGBA bytes yields BGRA order. Alpha is passed
// through unadjusted. A type other than 0 or 1 discards the fragment, which leaves the target's
// content as it was.
const std::string FourChannelFilter::k_bgra_fragment_shader_string =
    "precision mediump float;\n"
    "varying highp vec2 v_tex_coord;\n"
    "uniform sampler2D color_map;\n"
    "uniform float red_adjustment;\n"
    "uniform float green_adjustment;\n"
    "uniform float blue_adjustment;\n"
    "uniform int type;\n"
    "void main() {\n"
    "  vec4 c = texture2D(color_map, v_tex_coord);\n"
    "  if (type == 0) {\n"
    "    gl_FragColor = vec4(c.r * blue_adjustment, c.g * green_adjustment,\n"
    "                        c.b * red_adjustment, c.a);\n"
    "  } else if (type == 1) {\n"
    "    gl_FragColor = vec4(c.b * blue_adjustment, c.g * green_adjustment,\n"
    "                        c.r * red_adjustment, c.a);\n"
    "  } else {\n"
    "    discard;\n"
    "  }\n"
    "}\n";

FourChannelFilter* FourChannelFilter::create(int type) {
  auto* f = new (std::nothrow) FourChannelFilter();
  if (f == nullptr) return nullptr;
  // The type is only stored here; draw sends it to the shader, so it could not be uploaded before
  // init has built the program.
  f->_type = type;
  if (!f->init()) {
    f->Source::release();
    return nullptr;
  }
  return f;
}

bool FourChannelFilter::init() {
  if (!init_with_fragment_shader_string(k_bgra_fragment_shader_string, 1) || !_program) {
    return false;
  }
  _type_location = _program->get_uniform_location("type");
  _red_adjustment = _green_adjustment = _blue_adjustment = 1.0f;
  const char* comment = "The %s adjustment of the image.The range is from 0.0 up, with 1.0 as the default.";
  char text[160];
  // One buffer serves all three texts, because each is copied into a std::string before the next
  // overwrites it.
  std::snprintf(text, sizeof text, comment, "red");
  // Goes through the setter so that its clamp applies to property values too: -0.5 becomes 0,
  // while 3.0 stays, as there is no upper limit.
  register_property("red_adjustment", 1.0f, std::string(text),
                    [this](float& v) { set_red_adjustment(v); });
  std::snprintf(text, sizeof text, comment, "green");
  register_property("green_adjustment", 1.0f, std::string(text),
                    [this](float& v) { set_green_adjustment(v); });
  std::snprintf(text, sizeof text, comment, "blue");
  register_property("blue_adjustment", 1.0f, std::string(text),
                    [this](float& v) { set_blue_adjustment(v); });
  return true;
}

void FourChannelFilter::draw() {
  _program->set_uniform_value("red_adjustment", _red_adjustment);
  _program->set_uniform_value("green_adjustment", _green_adjustment);
  _program->set_uniform_value("blue_adjustment", _blue_adjustment);
  _program->set_uniform_value(_type_location, _type);
  Filter::draw();
}

const std::string ThreeChannelFilter::k_fragment_shader_bgr =
    "precision mediump float;\n"
    "varying highp vec2 v_tex_coord;\n"
    "uniform sampler2D color_map;\n"
    "uniform int type;\n"
    "uniform highp float tex_width;\n"
    "void main() {\n"
    "  highp float w = tex_width;\n"
    "  highp float start = floor(w * v_tex_coord.x * 0.333333) * 3.0;\n"
    "  highp float pos = w * v_tex_coord.x;\n"
    "  highp float offset = pos - start;\n"
    "  mat3 m = mat3(1.0);\n"
    "  if (type == 0) m = mat3(0.0, 0.0, 1.0, 0.0, 1.0, 0.0, 1.0, 0.0, 0.0);\n"
    "  vec3 c0 = m * texture2D(color_map,\n"
    "      vec2((start + offset * 0.75) / w, v_tex_coord.y)).rgb;\n"
    "  vec3 c1 = m * texture2D(color_map,\n"
    "      vec2((start + offset * 0.75 + 0.75) / w, v_tex_coord.y)).rgb;\n"
    "  if (offset <= 1.0) gl_FragColor = vec4(c0.x, c0.y, c0.z, c1.x);\n"
    "  else if (offset <= 2.0) gl_FragColor = vec4(c0.y, c0.z, c1.x, c1.y);\n"
    "  else if (offset <= 3.0) gl_FragColor = vec4(c0.z, c1.x, c1.y, c1.z);\n"
    "  else gl_FragColor = vec4(0.0);\n"
    "}\n";

ThreeChannelFilter* ThreeChannelFilter::create(int type) {
  auto* f = new (std::nothrow) ThreeChannelFilter();
  if (f == nullptr) return nullptr;
  f->_type = type;
  // The qualified call sets the scale directly. The class's own override would multiply by 0.75
  // once more and give 0.5625.
  f->Filter::set_texture_scale(0.75f, 1.0f);
  if (!f->init()) {
    f->Source::release();
    return nullptr;
  }
  return f;
}

bool ThreeChannelFilter::init() {
  if (!init_with_fragment_shader_string(k_fragment_shader_bgr, 1) || !_program) return false;
  _type_location = _program->get_uniform_location("type");
  _tex_width_location = _program->get_uniform_location("tex_width");
  return true;
}

void ThreeChannelFilter::draw() {
  _program->set_uniform_value(_type_location, _type);
  // This is the width of the target being drawn into, not of the input: 3 for an input 4 pixels
  // wide. The shader's grouping by three depends on that.
  _program->set_uniform_value(_tex_width_location, static_cast<float>(texture_object_->width));
  Filter::draw();
}

// After to_yuv, x is luma, y is U and z is V. A luma texel takes four neighbouring input pixels,
// at -3, -1, 1 and 3 times dx from its centre. White sums to 0.8589, and with 0.0625 added gives
// 0.9214, or 235 as a byte. Types 0 and 1 write two chroma pairs per texel, each sampled where a 2
// by 2 block of pixels meets. Types 2 and 3 split the lower third into two planes, and take_v
// picks V for the second plane of type 2 and the first of type 3.
const std::string Rgb2YuvFilter::k_fragment_shader_rgb2yuv =
    "precision mediump float;\n"
    "varying highp vec2 v_tex_coord;\n"
    "uniform sampler2D color_map;\n"
    "uniform int type;\n"
    "uniform highp float tex_width;\n"
    "uniform highp float tex_height;\n"
    "const mat3 to_yuv = mat3(0.2568, -0.1482, 0.4392, 0.5041, -0.2910, -0.3678,\n"
    "                         0.0980, 0.4392, -0.0714);\n"
    "vec3 yuv_at(highp vec2 p) { return to_yuv * texture2D(color_map, p).rgb; }\n"
    "void main() {\n"
    "  highp float x = v_tex_coord.x;\n"
    "  highp float y = v_tex_coord.y;\n"
    "  highp float dx = 0.125 / tex_width;\n"
    "  if (y <= 2.0 / 3.0) {\n"
    "    highp vec2 s = vec2(1.0, 1.5);\n"
    "    gl_FragColor = vec4(yuv_at(vec2(x - 3.0 * dx, y) * s).x,\n"
    "                        yuv_at(vec2(x - dx, y) * s).x,\n"
    "                        yuv_at(vec2(x + dx, y) * s).x,\n"
    "                        yuv_at(vec2(x + 3.0 * dx, y) * s).x) + 0.0625;\n"
    "    return;\n"
    "  }\n"
    "  highp float dy = 1.0 / tex_height;\n"
    "  if (type == 0 || type == 1) {\n"
    "    highp vec2 t = vec2(x, (y - 2.0 / 3.0) * 3.0);\n"
    "    vec3 c0 = yuv_at(t + vec2(-0.25 / tex_width, 0.0));\n"
    "    vec3 c1 = yuv_at(t + vec2(0.25 / tex_width, 0.0));\n"
    "    if (type == 0) gl_FragColor = vec4(c0.y, c0.z, c1.y, c1.z) + 0.5;\n"
    "    else gl_FragColor = vec4(c0.z, c0.y, c1.z, c1.y) + 0.5;\n"
    "  } else if (type == 2 || type == 3) {\n"
    "    highp float right = x >= 0.5 ? 1.0 : 0.0;\n"
    "    bool second = y >= 5.0 / 6.0;\n"
    "    highp float base = second ? 5.0 / 6.0 : 2.0 / 3.0;\n"
    // Each texel row holds plane rows 2j (left half) and 2j + 1 (right); plane
    // row r covers input rows 2r and 2r + 1, so sample between the two.
    "    highp vec2 t = vec2(x - 0.5 * right, (y - base - 0.25 * dy + 0.5 * dy * right) * 6.0);\n"
    "    bool take_v = (type == 2) == second;\n"
    "    vec4 c;\n"
    "    vec3 a = yuv_at((t + vec2(-3.0 * dx, 0.0)) * vec2(2.0, 1.0));\n"
    "    vec3 b = yuv_at((t + vec2(-dx, 0.0)) * vec2(2.0, 1.0));\n"
    "    vec3 d = yuv_at((t + vec2(dx, 0.0)) * vec2(2.0, 1.0));\n"
    "    vec3 e = yuv_at((t + vec2(3.0 * dx, 0.0)) * vec2(2.0, 1.0));\n"
    "    if (take_v) c = vec4(a.z, b.z, d.z, e.z); else c = vec4(a.y, b.y, d.y, e.y);\n"
    "    gl_FragColor = c + 0.5;\n"
    "  } else {\n"
    "    gl_FragColor = vec4(0.0);\n"
    "  }\n"
    "}\n";

Rgb2YuvFilter* Rgb2YuvFilter::create(int type) {
  auto* f = new (std::nothrow) Rgb2YuvFilter();
  if (f == nullptr) return nullptr;
  f->_type = type;
  // Four luma bytes share a texel and chroma adds half the height again, so 8 by 4 pixels become 2
  // by 6 texels. The base version is called because the override would apply both factors a second
  // time.
  f->Filter::set_texture_scale(0.25f, 1.5f);
  if (!f->init()) {
    f->Source::release();
    return nullptr;
  }
  return f;
}

bool Rgb2YuvFilter::init() {
  if (!init_with_fragment_shader_string(k_fragment_shader_rgb2yuv, 1) || !_program) return false;
  _type_location = _program->get_uniform_location("type");
  _tex_width_location = _program->get_uniform_location("tex_width");
  _tex_height_location = _program->get_uniform_location("tex_height");
  return true;
}

void Rgb2YuvFilter::draw() {
  _program->set_uniform_value(_type_location, _type);
  // Both sizes are the target's. For an 8 by 4 input they are 2 and 6, which makes dx 0.125 / 2 =
  // 0.0625, half an input pixel.
  _program->set_uniform_value(_tex_width_location, static_cast<float>(texture_object_->width));
  _program->set_uniform_value(_tex_height_location, static_cast<float>(texture_object_->height));
  Filter::draw();
}

TexCacheFilter* TexCacheFilter::create(int count) {
  auto* f = new (std::nothrow) TexCacheFilter(count);
  if (f == nullptr) return nullptr;
  if (!f->init()) {
    f->Source::release();
    return nullptr;
  }
  return f;
}

// The vectors are sized from _cache_count, which works because it is declared before them and so
// initialised first. Counts below 1 become 1, which keeps the modulo operations from dividing by
// zero.
TexCacheFilter::TexCacheFilter(int count)
    : _cache_count(count < 1 ? 1 : count),
      _cached_textures(static_cast<size_t>(_cache_count), nullptr),
      _need_resize(static_cast<size_t>(_cache_count), false) {}

// Drops only the references held by the slots; the one in texture_object_ is separate.
TexCacheFilter::~TexCacheFilter() {
  for (TextureObject*& t : _cached_textures) {
    if (t != nullptr) t->release(true);
    t = nullptr;
  }
}

bool TexCacheFilter::init() { return init_with_fragment_shader_string(k_default_fragment_shader, 1); }

// Picks the next slot's texture as the render target and binds it. Without an input texture it
// returns false before the ring moves, so no cached frame is lost to an empty update.
bool TexCacheFilter::prepare_framebuffer() {
  auto lowest = inputs_.begin();
  TextureObject* t = lowest != inputs_.end() ? lowest->second.texture : nullptr;
  if (t == nullptr) return false;
  // The index starts at -1, so the first frame lands in slot 0; with three slots the fourth frame
  // reuses slot 0.
  _cache_index = (_cache_index + 1) % _cache_count;
  const size_t slot = static_cast<size_t>(_cache_index);
  // The filter's own reference on its output, dropped at the end of update.
  if (texture_object_ != nullptr) texture_object_->release(true);
  texture_object_ = _cached_textures[slot];
  if (texture_object_ != nullptr) texture_object_->retain();
  const bool plain = !_use_fb_fetch && !_property_helper->has_attribute();
  // With framebuffer fetch or an attribute in play, an empty slot takes the input's own texture as
  // the target instead of a new one. The retain gives the filter its own reference to it.
  if (!plain && texture_object_ == nullptr) {
    t->retain();
    texture_object_ = t;
  }
  // A slot marked for resizing gives up two references, the filter's and the slot's, so the null
  // pointer below leads to a texture of the current output size.
  if (texture_object_ != nullptr && _need_resize[slot]) {
    texture_object_->release(true);
    texture_object_ = nullptr;
    if (_cached_textures[slot] != nullptr) _cached_textures[slot]->release(true);
    _cached_textures[slot] = nullptr;
  }
  if (texture_object_ == nullptr) {
    int w = 0;
    int h = 0;
    output_size(*t, &w, &h);
    Context::get_instance()->set_active_shader_program(_program.get());
    auto a = TextureObject::_s_default_texture_attributes;
    texture_object_ = Context::get_instance()->texture_cache()->fetch_object(w, h, &a);
    _need_resize[slot] = false;
  }
  Context::get_instance()->set_active_shader_program(_program.get());
  auto fa = FramebufferObject::_s_default_framebuffer_attributes;
  _framebuffer = Context::get_instance()->framebuffer_cache()->fetch_object(0, 0, &fa);
  // Must come before active, which takes the viewport from the bound texture and falls back to
  // framebuffer 0 when there is none.
  _framebuffer->bind_texture(texture_object_);
  _framebuffer->active();
  // Otherwise the content is left alone, since the target may be the input frame itself.
  if (plain) {
    glClearColor(_clear_color[0], _clear_color[1], _clear_color[2], _clear_color[3]);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  // The slot keeps the frame drawn into it.
  if (_cached_textures[slot] != texture_object_) {
    if (_cached_textures[slot] != nullptr) _cached_textures[slot]->release(true);
    _cached_textures[slot] = texture_object_;
    // The slot needs a reference besides the filter's, or the frame would be given back once the
    // filter drops its own.
    texture_object_->retain();
  }
  return true;
}

TextureObject* TexCacheFilter::get_texture_at_index(int i) const {
  // The inner modulo can be negative in C++, so the count is added and the modulo taken again.
  // With three slots, -4 gives -1, then 2.
  const int slot = ((i % _cache_count) + _cache_count) % _cache_count;
  return _cached_textures[static_cast<size_t>(slot)];
}

TextureObject* TexCacheFilter::get_texture_by_pts(int64_t pts) const {
  TextureObject* best = nullptr;
  int64_t best_diff = 0;
  for (TextureObject* t : _cached_textures) {
    if (t == nullptr) continue;
    // Frames before pts are passed over. For pts 100 and timestamps 80, 120 and 110, the
    // differences are -20, 20 and 10, so the frame at 110 is returned. On a tie the lower slot
    // wins.
    const int64_t diff = t->get_timestamp() - pts;
    if (diff < 0) continue;
    if (best == nullptr || diff < best_diff) {
      best = t;
      best_diff = diff;
    }
  }
  return best;
}

int TexCacheFilter::get_valid_cache_size(int64_t pts) const {
  int n = 0;
  for (TextureObject* t : _cached_textures) {
    // Counts the slots that get_texture_by_pts would pass over, so a result equal to the ring's
    // size means that it would return null. A frame exactly at pts is not counted.
    if (t == nullptr || t->get_timestamp() < pts) ++n;
  }
  return n;
}

// Only sets marks. Each slot is replaced when the ring reaches it, and until then lookups still
// return its old texture.
void TexCacheFilter::set_need_change_tex_size() {
  for (size_t i = 0; i < _need_resize.size(); ++i) _need_resize[i] = true;
}

// Empties the ring, even when the count stays the same. Resetting the index to -1 sends the next
// frame to slot 0, and assign overwrites the pointers just released.
void TexCacheFilter::resize_cache_count(int n) {
  for (TextureObject*& t : _cached_textures) {
    if (t != nullptr) t->release(true);
  }
  _cache_count = n < 1 ? 1 : n;
  _cached_textures.assign(static_cast<size_t>(_cache_count), nullptr);
  _need_resize.assign(static_cast<size_t>(_cache_count), false);
  _cache_index = -1;
}

// Luma is taken from its 16 to 235 range: byte 235 gives 219 / 255 = 0.859, and times 1.164 about
// 1.0. With U and V at 0.5 the chroma terms vanish and the result is white. Alpha is fixed at 1.
const std::string YUVCacheFilter::k_yuv_filter_fragment =
    "precision mediump float;\n"
    "varying highp vec2 v_tex_coord;\n"
    "varying highp vec2 v_tex_coord1;\n"
    "uniform sampler2D color_map;\n"
    "uniform sampler2D color_map1;\n"
    "void main() {\n"
    "  float y = texture2D(color_map, v_tex_coord).r - 16.0 / 255.0;\n"
    "  vec4 c = texture2D(color_map1, v_tex_coord1);\n"
    "  float u = c.r - 0.5;\n"
    "  float v = c.a - 0.5;\n"
    "  gl_FragColor = vec4(1.164 * y + 1.596 * v, 1.164 * y - 0.392 * u - 0.813 * v,\n"
    "                      1.164 * y + 2.017 * u, 1.0);\n"
    "}\n";

YUVCacheFilter* YUVCacheFilter::create(int count) {
  auto* f = new (std::nothrow) YUVCacheFilter(count);
  if (f == nullptr) return nullptr;
  if (!f->init()) {
    f->Source::release();
    return nullptr;
  }
  return f;
}

// The 2 goes with the shader's two samplers, where the one-texture filters pass 1.
bool YUVCacheFilter::init() { return init_with_fragment_shader_string(k_yuv_filter_fragment, 2); }

OESCacheFilter* OESCacheFilter::create(int count, int type) {
  // The type goes in through the constructor because init takes no arguments and already needs it
  // to choose the fragment shader.
  auto* f = new (std::nothrow) OESCacheFilter(count, type);
  if (f == nullptr) return nullptr;
  if (!f->init()) {
    f->Source::release();
    return nullptr;
  }
  return f;
}

bool OESCacheFilter::init() {
  return init_external(this, _type, &_tex_matrix, &_tex_matrix_location);
}

bool OESCacheFilter::need_swap_width_height() {
  return external_swaps(_tex_matrix, Filter::need_swap_width_height());
}

void OESCacheFilter::draw() {
  _program->set_uniform_value(_tex_matrix_location, _tex_matrix);
  Filter::draw();
}

}  // namespace ae
