/*
 * Runs one GL pass per frame and passes the result down the chain. Setup builds the shader
 * program, attaches it to the property helper and registers the common properties; registered
 * factories make filters by class name. The steps of an update depend on their order: the output
 * texture is chosen, the program activated and the framebuffer bound, then textures, vertices and
 * properties feed that program, and the draw follows. The result sits in texture_object_, which a
 * disabled filter fills with its input instead; proceed hands it on, and afterwards the filter
 * lets go of it.
 */
#include "areffect/render/filter/filter.h"

#include <cmath>
#include <fstream>
#include <regex>

#include "areffect/render/base/context.h"
#include "areffect/render/base/str_format.h"
#include "areffect/render/gl/framebuffer_object.h"
#include "areffect/render/gl/gl_api.h"
#include "areffect/render/gl/gl_program.h"
#include "areffect/render/gl/texture_object.h"

namespace ae {
namespace {

std::mutex g_factories_lock;
// Built at the first call and deliberately left undestroyed, so a registration made during static
// initialisation finds the map ready whatever the order of the source files, and it stays usable
// while the process shuts down.
std::map<std::string, Filter::Factory>& factories() {
  static auto* m = new std::map<std::string, Filter::Factory>();
  return *m;
}
std::mutex g_shader_factories_lock;
// Kept apart from the plain factories because these take two shader sources; one name may be
// registered in both maps.
std::map<std::string, Filter::ShaderFactory>& shader_factories() {
  static auto* m = new std::map<std::string, Filter::ShaderFactory>();
  return *m;
}

// A full-screen quad as a triangle strip.
const float s_vertices_coords[8] = {-1, -1, 1, -1, -1, 1, 1, 1};

// Texture coordinates of the four vertices, one set per rotation mode.
const float kTexCoords[64] = {
    0, 0, 1, 0, 0, 1, 1, 1,  // NO_ROTATION
    1, 0, 1, 1, 0, 0, 0, 1,  // ROTATE_LEFT
    0, 1, 0, 0, 1, 1, 1, 0,  // ROTATE_RIGHT
    0, 1, 1, 1, 0, 0, 1, 0,  // FLIP_VERTICAL
    1, 0, 0, 0, 1, 1, 0, 1,  // FLIP_HORIZONTAL
    0, 0, 0, 1, 1, 0, 1, 1,  // ROTATE_RIGHT_FLIP_VERTICAL
    1, 1, 1, 0, 0, 1, 0, 0,  // ROTATE_RIGHT_FLIP_HORIZONTAL
    1, 1, 0, 1, 1, 0, 0, 0,  // ROTATE_180
};

// w × s, halves away from zero; exactly w for a scale within 1e-9 of 1.
int scaled(int w, float s) {
  // The floats next to 1 are about 6e-8 away, so in effect this catches exactly 1.0f. Below, 5 at
  // scale 0.5 is 2.5 and becomes 3.
  if (std::fabs(static_cast<double>(s) - 1.0) <= 1e-9) return w;
  return static_cast<int>(std::lround(static_cast<double>(w) * static_cast<double>(s)));
}

// Index 0 has no number and index 2 gives "color_map2"; fragment shaders must declare their
// samplers under these names to receive the inputs.
std::string sampler_name(int index) {
  return index == 0 ? std::string("color_map") : str_format("color_map%d", index);
}

std::string tex_coord_name(int index) {
  return index == 0 ? std::string("tex_coord") : str_format("tex_coord%d", index);
}

}  // namespace

const std::string Filter::k_default_vertex_shader =
    "attribute vec4 position;\n"
    "attribute vec4 tex_coord;\n"
    "uniform lowp mat4 mvp_matrix;\n"
    "varying vec2 v_tex_coord;\n"
    "void main() {\n"
    "  gl_Position = mvp_matrix * position;\n"
    "  v_tex_coord = tex_coord.xy;\n"
    "}\n";

const std::string Filter::k_default_fragment_shader =
    "precision lowp float;\n"
    "varying highp vec2 v_tex_coord;\n"
    "uniform sampler2D color_map;\n"
    "void main() {\n"
    "  gl_FragColor = texture2D(color_map, v_tex_coord);\n"
    "}\n";

// An empty name or empty factory is ignored, and registering a name again replaces the earlier
// factory.
void Filter::_register_filter_class(const std::string& name, Factory factory) {
  if (name.empty() || !factory) return;
  std::lock_guard<std::mutex> lock(g_factories_lock);
  factories()[name] = std::move(factory);
}

void Filter::_register_filter_class_by_shader(const std::string& name, ShaderFactory factory) {
  if (name.empty() || !factory) return;
  std::lock_guard<std::mutex> lock(g_shader_factories_lock);
  shader_factories()[name] = std::move(factory);
}

Filter* Filter::create(const std::string& name) {
  auto it = factories().find(name);
  if (it == factories().end()) return nullptr;
  Filter* f = it->second();
  if (f != nullptr) f->_filter_type = name;
  return f;
}

Filter* Filter::create(const std::string& name, const std::string& vertex,
                       const std::string& fragment) {
  auto it = shader_factories().find(name);
  if (it == shader_factories().end()) return nullptr;
  Filter* f = it->second(vertex, fragment);
  if (f != nullptr) f->_filter_type = name;
  return f;
}

Filter* Filter::create_with_shader_string(const std::string& vertex, const std::string& fragment) {
  auto* f = new Filter();
  f->init_with_shader_string(vertex, fragment);
  return f;
}

Filter* Filter::create_with_fragment_shader_string(const std::string& fragment, int inputs) {
  auto* f = new Filter();
  if (!f->init_with_fragment_shader_string(fragment, inputs)) {
    f->Source::release();
    return nullptr;
  }
  return f;
}

Filter* Filter::create_with_shader_file_path(const std::string& vertex_path,
                                             const std::string& fragment_path) {
  const std::string vs = get_shader_from_file(vertex_path);
  const std::string fs = get_shader_from_file(fragment_path);
  if (vs.empty() || fs.empty()) return nullptr;
  return create_with_shader_string(vs, fs);
}

Filter* Filter::create_with_fragment_shader_file_path(const std::string& path, int inputs) {
  const std::string fs = get_shader_from_file(path);
  if (fs.empty()) return nullptr;
  return create_with_fragment_shader_string(fs, inputs);
}

std::string Filter::get_shader_from_file(const std::string& path) {
  if (path.empty()) return {};
  std::ifstream in(path);
  if (!in) return {};
  std::string out;
  std::string line;
  while (std::getline(in, line)) out += line + "\n";
  return out;
}

Filter::Filter() : Target(1), _property_helper(std::make_unique<PropertyHelper>()) {
  _blend_function = {false, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA,
                     GL_ONE_MINUS_SRC_ALPHA};
  // BlendFunction gives its four factors no defaults, and save_blend_state leaves them untouched
  // while blending is off, so this copy is what gives the saved state defined values from the
  // start.
  _saved_blend_function = _blend_function;
  generate_tex_coord_buffers();
}

Filter::~Filter() {
  remove_all_targets();
  // The helper was given a raw pointer to the program in init_with_shader_string, so it has to go
  // before the program does.
  _property_helper.reset();
  // Otherwise the context would keep this program recorded as the active one after its deletion.
  if (_program && Context::get_instance()->active_program() == _program.get()) {
    Context::get_instance()->clear_active_program();
  }
  _program.reset();
  release_tex_coord_buffers();
}

bool Filter::init_with_shader_string(const std::string& vertex, const std::string& fragment) {
  std::string fs = fragment;
  if (_use_fb_fetch) {
    // Matches reads of the first input at its own coordinate, with or without spaces after the
    // comma. Reads of color_map1, or of color_map at another coordinate, stay ordinary texture
    // reads. _use_fb_fetch has to be set before this call to have an effect on the shader.
    static const std::regex kRead("texture2D\\(color_map, *v_tex_coord\\)",
                                  std::regex::ECMAScript);
    fs = std::string(GLProgram::get_fb_fetch_header()) +
         std::regex_replace(fs, kRead, GLProgram::get_fb_fetch_color());
  }
  _program.reset(GLProgram::create_by_shader_string(vertex, fs));
  _property_helper->set_program(_program.get());
  if (!_program) return true;
  _position_location = _program->get_attrib_location("position");
  _mvp_matrix_location = _program->get_uniform_location("mvp_matrix");
  _property_helper->register_property(
      "mvp_matrix", _mvp_matrix.m, "The matrix of the Vertices",
      [this](float*& m) {
        if (m != nullptr) _mvp_matrix.set(m);
      });
  // The callback multiplies the current scale and does not replace it: run twice with 0.5, it
  // leaves a quarter of the starting scale.
  _property_helper->register_property("tex_scale_x", 1.0f, "The scale of output texture",
                                      [this](float& v) { scale_x_ *= v; });
  _property_helper->register_property("tex_scale_y", 1.0f, "The scale of output texture",
                                      [this](float& v) { scale_y_ *= v; });
  _property_helper->register_property("output_width", 0, "The width of output texture",
                                      [this](int& v) { on_size_changed(v, height_); });
  _property_helper->register_property("output_height", 0, "The height of output texture",
                                      [this](int& v) { on_size_changed(width_, v); });
  _property_helper->register_property("is_enable", 1, "enable this filter or not",
                                      [this](int& v) { set_is_enable(v); });
  // The low eight bits decide: 1 and 257 switch blending on, 0 and 256 switch it off.
  _property_helper->register_property("is_blend_enable", 1, "enable this filter blend or not",
                                      [this](int& v) { _blend_function.enable = (v & 0xFF) != 0; });
  Context::get_instance()->set_active_shader_program(_program.get());
  // A location of -1 means the program has no such attribute; cast to GLuint it would be an index
  // far beyond what GL accepts.
  if (_position_location >= 0) glEnableVertexAttribArray(static_cast<GLuint>(_position_location));
  return true;
}

bool Filter::init_with_fragment_shader_string(const std::string& fragment, int inputs) {
  // Must be stored first: the vertex shader built on the next line is sized by it.
  required_inputs_ = inputs;
  return init_with_shader_string(_get_vertex_shader_string(), fragment);
}

bool Filter::init_with_shader_file_path(const std::string& vertex_path,
                                        const std::string& fragment_path) {
  const std::string vs = get_shader_from_file(vertex_path);
  const std::string fs = get_shader_from_file(fragment_path);
  if (vs.empty() || fs.empty()) return false;
  return init_with_shader_string(vs, fs);
}

bool Filter::init_with_fragment_shader_file_path(const std::string& path, int inputs) {
  const std::string fs = get_shader_from_file(path);
  if (fs.empty()) return false;
  return init_with_fragment_shader_string(fs, inputs);
}

std::string Filter::_get_vertex_shader_string() const {
  const int n = required_inputs_;
  if (n <= 1) return k_default_vertex_shader;
  std::string decl =
      "attribute vec4 position;\n"
      "attribute vec4 tex_coord;\n"
      "uniform lowp mat4 mvp_matrix;\n"
      "varying vec2 v_tex_coord;\n";
  std::string body =
      "  gl_Position = mvp_matrix * position;\n"
      "  v_tex_coord = tex_coord.xy;\n";
  // With three inputs this adds tex_coord1 and tex_coord2 with their varyings, the names that
  // tex_coord_name looks up when the inputs are bound.
  for (int j = 1; j < n; ++j) {
    decl += str_format("attribute vec4 tex_coord%d;\nvarying vec2 v_tex_coord%d;\n", j, j);
    body += str_format("  v_tex_coord%d = tex_coord%d.xy;\n", j, j);
  }
  return decl + "void main() {\n" + body + "}\n";
}

const Target::InputTextureObjectInfo* Filter::lowest_input() const {
  // The map is ordered, so its first entry has the lowest index, which need not be 0. That entry
  // may hold a null texture; callers check for it, and higher inputs are not tried instead.
  return inputs_.empty() ? nullptr : &inputs_.begin()->second;
}

void Filter::on_updated() {
  // The output is dropped at the moment the count reaches exactly 0; a further call takes it to -1
  // and releases nothing.
  if (--pending_updates_ == 0) release_texture_object(true);
}

bool Filter::need_swap_width_height() {
  const InputTextureObjectInfo* in = lowest_input();
  return in != nullptr && rotation_swaps_size(in->rotation);
}

void Filter::update(int64_t time) {
  if (inputs_.empty()) return;
  if (_is_enable) {
    // Runs ahead of the other steps, since they ask has_attribute to choose between the built-in
    // quad and custom vertices.
    _property_helper->handle_attribute();
    // Without a texture at the lowest input there is nothing to draw over or
    // size from: the pass is skipped for this frame.
    if (prepare_framebuffer()) {
      prepare_textures();
      prepare_vertices();
      _property_helper->update_all_properties(required_inputs_);
      if (_is_blend_func_set) {
        // Blending is global GL state. It has to be saved before it is replaced and put back after
        // the draw, or the next pass would inherit this filter's mode.
        save_blend_state(_saved_blend_function);
        set_blend_state(_blend_function);
      }
      draw();
      if (_is_blend_func_set) set_blend_state(_saved_blend_function);
      _framebuffer->inactive();
      _framebuffer->release(true);
      _framebuffer = nullptr;
    }
  } else {
    const InputTextureObjectInfo* in = lowest_input();
    TextureObject* passed = in != nullptr ? in->texture : nullptr;
    if (passed != texture_object_) {
      // Takes its own reference before the old output is let go. When the input already is the
      // output, the outer check leaves the counts alone.
      if (passed != nullptr) passed->retain();
      if (texture_object_ != nullptr) texture_object_->release(true);
      texture_object_ = passed;
    }
  }
  if (texture_object_ != nullptr) texture_object_->set_timestamp(time);
  // Reached by a drawn, a skipped and a disabled pass alike, so the rest of the chain still gets
  // its turn in this frame.
  un_prepare();
  notify_updated();
  proceed(true, time);
  if (texture_object_ != nullptr) release_texture_object(true);
}

// A 1280 x 720 input at scale 0.5 gives 640 x 360, and a quarter turn makes it 360 x 640. With
// width_ at 400 the result is 400 x 640: overrides apply to the turned picture, and 0 means no
// override.
void Filter::output_size(const TextureObject& input, int* w, int* h) {
  *w = scaled(input.width, scale_x_);
  *h = scaled(input.height, scale_y_);
  if (need_swap_width_height()) std::swap(*w, *h);
  if (width_ != 0) *w = width_;
  if (height_ != 0) *h = height_;
}

bool Filter::prepare_framebuffer() {
  const InputTextureObjectInfo* in = lowest_input();
  TextureObject* t = in != nullptr ? in->texture : nullptr;
  if (t == nullptr) return false;
  const bool in_place = _property_helper->has_attribute();
  // Both cases build on what the target already holds: custom vertices are drawn over the input
  // picture, and a framebuffer-fetch shader reads the existing colour. Clearing would erase it.
  const bool no_clear = in_place || _use_fb_fetch;
  // With custom vertices the input texture itself becomes the output, so the drawing lands in the
  // picture that other holders of that texture see too.
  if (in_place && texture_object_ != t) {
    t->retain();
    if (texture_object_ != nullptr) texture_object_->release(true);
    texture_object_ = t;
  }
  if (texture_object_ == nullptr) {
    int w = 0;
    int h = 0;
    output_size(*t, &w, &h);
    auto a = TextureObject::_s_default_texture_attributes;
    texture_object_ = Context::get_instance()->texture_cache()->fetch_object(w, h, &a);
  }
  // The uniform uploads in the following steps go to the active program, so it has to be this one
  // from here on.
  Context::get_instance()->set_active_shader_program(_program.get());
  auto fa = FramebufferObject::_s_default_framebuffer_attributes;
  _framebuffer = Context::get_instance()->framebuffer_cache()->fetch_object(0, 0, &fa);
  _framebuffer->bind_texture(texture_object_);
  _framebuffer->active();
  if (!no_clear) {
    glClearColor(_clear_color[0], _clear_color[1], _clear_color[2], _clear_color[3]);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  return true;
}

void Filter::prepare_textures() {
  glBindBuffer(GL_ARRAY_BUFFER, _tex_coord_buffer);
  const bool custom = _property_helper->has_attribute();
  bool first = true;
  for (const auto& [index, in] : inputs_) {
    if (in.texture == nullptr) continue;
    // The shader reads the first non-null input from the framebuffer in this mode, so that input
    // needs neither a texture unit nor a sampler.
    const bool fetched = _use_fb_fetch && first;
    first = false;
    if (fetched) continue;
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + index));
    glBindTexture(static_cast<GLenum>(in.texture->attributes().target), in.texture->get_texture());
    _program->set_uniform_value(sampler_name(index), index);
    if (custom) continue;
    const int location = _program->get_attrib_location(tex_coord_name(index));
    if (location < 0) continue;
    // One rotation set is 8 floats, or 32 bytes. ROTATE_180 has index 7 and starts at byte 224 of
    // the 256. The value is an offset into the buffer bound at the top of this method.
    const auto offset = static_cast<uintptr_t>(32 * _get_texure_coord_index(in.rotation));
    glVertexAttribPointer(static_cast<GLuint>(location), 2, GL_FLOAT, GL_FALSE, 0,
                          reinterpret_cast<const void*>(offset));
    glEnableVertexAttribArray(static_cast<GLuint>(location));
  }
  glActiveTexture(GL_TEXTURE0);
  // prepare_vertices passes a pointer to client memory. With a buffer still bound, GL would take
  // that address for an offset into the buffer.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void Filter::prepare_vertices() {
  _program->set_uniform_value(_mvp_matrix_location, _mvp_matrix);
  if (_property_helper->has_attribute() || _position_location < 0) return;
  glVertexAttribPointer(static_cast<GLuint>(_position_location), 2, GL_FLOAT, GL_FALSE, 0,
                        s_vertices_coords);
  glEnableVertexAttribArray(static_cast<GLuint>(_position_location));
}

void Filter::draw() {
  glEnable(GL_CULL_FACE);
  glFrontFace(GL_CCW);
  // The quad runs counter-clockwise and so counts as front-facing. A matrix that mirrors it
  // reverses the winding, and the quad is then culled.
  glCullFace(GL_BACK);
  const int mode = _property_helper->_draw_mode;
  if (!_property_helper->has_attribute()) {
    const GLenum kinds[] = {GL_TRIANGLE_STRIP, GL_POINTS, GL_LINES};
    // Modes 0, 1 and 2 pick from the table; other values draw nothing, and the check also keeps
    // the index inside the array.
    if (mode >= 0 && mode < 3) glDrawArrays(kinds[mode], 0, 4);
  } else {
    const GLboolean culling = glIsEnabled(GL_CULL_FACE);
    GLint cull_mode = GL_BACK;
    glGetIntegerv(GL_CULL_FACE_MODE, &cull_mode);
    // Custom vertices may wind either way, so culling would drop part of such a mesh.
    glDisable(GL_CULL_FACE);
    if (_property_helper->has_indices()) {
      const GLenum kinds[] = {GL_TRIANGLES, GL_POINTS, GL_LINES};
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _property_helper->index_buffer());
      if (mode >= 0 && mode < 3) {
        // The null pointer means offset 0 in the index buffer bound above. Indices are 16 bits
        // wide, so they reach vertices 0 to 65535. Mode 0 draws separate triangles here, but a
        // strip when there are no indices.
        glDrawElements(kinds[mode], _property_helper->index_count(), GL_UNSIGNED_SHORT, nullptr);
      }
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    } else {
      const GLenum kinds[] = {GL_TRIANGLE_STRIP, GL_POINTS, GL_LINES};
      if (mode >= 0 && mode < 3) glDrawArrays(kinds[mode], 0, _property_helper->vertex_count());
    }
    if (culling) {
      glEnable(GL_CULL_FACE);
      glCullFace(static_cast<GLenum>(cull_mode));
    }
  }
  glDisable(GL_CULL_FACE);
}

// Changes the GL state at once and records nothing in _blend_function, so update neither reapplies
// nor undoes it.
bool Filter::set_blend_func(int src, int dst) {
  glEnable(GL_BLEND);
  glBlendFunc(static_cast<GLenum>(get_factor_enum(src)), static_cast<GLenum>(get_factor_enum(dst)));
  return true;
}

// Stores the factors for update to apply around the draw. Codes 6, 7, 1, 7 mean source-alpha
// blending for colour, with source alpha added at full weight. The enable flag is left alone:
// while it is false, update turns blending off for this pass.
void Filter::set_blend_func_separate(int src_rgb, int dst_rgb, int src_alpha, int dst_alpha) {
  _blend_function.src_rgb = get_factor_enum(src_rgb);
  _blend_function.dst_rgb = get_factor_enum(dst_rgb);
  _blend_function.src_alpha = get_factor_enum(src_alpha);
  _blend_function.dst_alpha = get_factor_enum(dst_alpha);
  _is_blend_func_set = true;
}

int Filter::get_factor_enum(int code) {
  switch (code) {
    case 1: return GL_ONE;
    case 2: return GL_SRC_COLOR;
    case 3: return GL_DST_COLOR;
    case 4: return GL_ONE_MINUS_SRC_COLOR;
    case 5: return GL_ONE_MINUS_DST_COLOR;
    case 6: return GL_SRC_ALPHA;
    // Both codes are in use by effect packages with this meaning.
    case 7:
    case 8: return GL_ONE_MINUS_SRC_ALPHA;
    case 9: return GL_ONE_MINUS_DST_ALPHA;
    case 10: return GL_SRC_ALPHA_SATURATE;
    default: return GL_ZERO;
  }
}

void Filter::save_blend_state(BlendFunction& out) {
  if (glIsEnabled(GL_BLEND) != GL_TRUE) {
    // The factors are not read in this case. Restoring such a state just disables blending, so
    // they are not needed.
    out.enable = false;
    return;
  }
  out.enable = true;
  glGetIntegerv(GL_BLEND_SRC_RGB, &out.src_rgb);
  glGetIntegerv(GL_BLEND_DST_RGB, &out.dst_rgb);
  glGetIntegerv(GL_BLEND_SRC_ALPHA, &out.src_alpha);
  glGetIntegerv(GL_BLEND_DST_ALPHA, &out.dst_alpha);
}

void Filter::set_blend_state(const BlendFunction& state) {
  if (!state.enable) {
    glDisable(GL_BLEND);
    return;
  }
  glEnable(GL_BLEND);
  glBlendFuncSeparate(static_cast<GLenum>(state.src_rgb), static_cast<GLenum>(state.dst_rgb),
                      static_cast<GLenum>(state.src_alpha), static_cast<GLenum>(state.dst_alpha));
}

void Filter::generate_tex_coord_buffers() {
  // 0xFFFFFFFF marks that no buffer exists; a repeated call keeps the present one. Creating it
  // needs a current GL context, and so does constructing a filter.
  if (_tex_coord_buffer != 0xFFFFFFFFu) return;
  GLuint b = 0;
  glGenBuffers(1, &b);
  _tex_coord_buffer = b;
  glBindBuffer(GL_ARRAY_BUFFER, b);
  glBufferData(GL_ARRAY_BUFFER, sizeof kTexCoords, kTexCoords, GL_STATIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void Filter::release_tex_coord_buffers() {
  if (_tex_coord_buffer == 0xFFFFFFFFu) return;
  const GLuint b = _tex_coord_buffer;
  glDeleteBuffers(1, &b);
  _tex_coord_buffer = 0xFFFFFFFFu;
}

int Filter::_get_texure_coord_index(const RotationMode& mode) {
  // An unknown mode falls back to the unrotated set, which keeps the buffer offset within the
  // table.
  return mode >= 1 && mode <= 7 ? static_cast<int>(mode) : 0;
}

}  // namespace ae
