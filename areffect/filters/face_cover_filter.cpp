/*
 * Brightens chosen areas of one face: a mesh fitted to it is drawn into input 1's texture, mixing
 * the camera image (input 0) with a blurred copy (input 2) where a mask texture allows. A frame
 * goes through prepare_framebuffer, prepare_textures, prepare_vertices and draw, in that order.
 * They share the _draw flag: the first step raises it, and a later step that lacks an image, a
 * mask or face data lowers it, so the remaining steps return early and the target keeps its
 * content. Setters only store values, which reach the shader as uniforms on the next
 * prepare_vertices.
 */
#include "areffect/filters/face_cover_filter.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "areffect/engine/face/land_mark.h"
#include "areffect/filters/makeup_debug_drawer.h"
#include "areffect/filters/makeup_support.h"
#include "areffect/render/base/context.h"
#include "areffect/render/gl/framebuffer_object.h"
#include "areffect/render/gl/gl_api.h"
#include "areffect/render/gl/gl_program.h"
#include "areffect/render/gl/texture_object.h"

namespace ae {

namespace {

// toneup can only brighten, because the added amount is clamped at 0 from below. With o = 0.5, b =
// 0.6 and values 1.5, 0.05 and 0.3, d is 0.15 + 0.03 = 0.18, giving 0.68; k = 0.5 then yields
// 0.59. Each mask channel starts again from bg, so where channels overlap the last passing one
// wins, blue over green over red. Beyond 28 degrees of yaw, one half of the mesh in uv.x keeps the
// camera colour.
const char* const k_fragment =
    "precision highp float;\n"
    "varying vec2 uv;\n"
    "varying vec2 background_texcoord;\n"
    "uniform sampler2D camera_background;\n"
    "uniform sampler2D blur_camera_background;\n"
    "uniform sampler2D mask_texture;\n"
    "uniform float u_intensity_red;\n"
    "uniform float u_intensity_green;\n"
    "uniform float u_intensity_blue;\n"
    "uniform float u_toneup_value_1;\n"
    "uniform float u_toneup_value_2;\n"
    "uniform float u_toneup_max_clamp;\n"
    "uniform float u_head_yaw;\n"
    "uniform float u_blur_type;\n"
    "const float YAW_ANGLE = 28.0;\n"
    "vec3 toneup(vec3 o, vec3 b, float k) {\n"
    "  vec3 d = clamp((b - o) * u_toneup_value_1 + u_toneup_value_2 * b, 0.0, "
    "u_toneup_max_clamp);\n"
    "  d = min(o + d, 1.0);\n"
    "  return mix(o, d, k);\n"
    "}\n"
    "void main() {\n"
    "  vec4 bg = texture2D(camera_background, background_texcoord);\n"
    "  vec4 bl = texture2D(blur_camera_background, background_texcoord);\n"
    "  vec4 m = texture2D(mask_texture, uv);\n"
    "  if (u_blur_type < 0.99) bl.rgb = bl.a * bg.rgb + bl.rgb;\n"
    "  bool facing = !((u_head_yaw > YAW_ANGLE && uv.x > 0.5) ||\n"
    "                  (u_head_yaw < -YAW_ANGLE && uv.x < 0.5));\n"
    "  vec4 result = bg;\n"
    "  if (facing) {\n"
    "    if (m.r > 0.05 && u_intensity_red > 0.0)\n"
    "      result.rgb = toneup(bg.rgb, bl.rgb, m.r * u_intensity_red);\n"
    "    if (m.g > 0.05 && u_intensity_green > 0.0)\n"
    "      result.rgb = toneup(bg.rgb, bl.rgb, m.g * u_intensity_green);\n"
    "    if (m.b > 0.05 && u_intensity_blue > 0.0)\n"
    "      result.rgb = toneup(bg.rgb, bl.rgb, m.b * u_intensity_blue);\n"
    "  }\n"
    "  gl_FragColor = result;\n"
    "}\n";

}  // namespace

FaceCoverFilter* FaceCoverFilter::create() {
  return init_or_release(new (std::nothrow) FaceCoverFilter(),
                         [&](FaceCoverFilter& made) { return made.init(); });
}

// Deleting buffers needs the GL context that made them to be current.
FaceCoverFilter::~FaceCoverFilter() {
  const uint32_t buffers[] = {_vertex_buffer, _coordinate_buffer, _element_buffer};
  for (uint32_t b : buffers) {
    if (b != 0) glDeleteBuffers(1, &b);
  }
  if (_mask_texture != nullptr) _mask_texture->release(true);
}

// The attribute locations can be read only once the program is built, so the shader step comes
// first. Texture coordinates and indices are uploaded once here, since they don't depend on the
// face; the vertex buffer only gets its name and is filled when a frame brings points.
bool FaceCoverFilter::init() {
  if (!init_with_shader_string(k_makeup_vertex_shader, k_fragment) || !_program) return false;
  _position_location = _program->get_attrib_location("position");
  _texcoord_location = _program->get_attrib_location("texcoord");
  _vertex_storage = false;
  required_inputs_ = 3;
  glGenBuffers(1, &_vertex_buffer);
  register_property("debug_draw_mode", 0, "debug_draw_mode",
                    [this](int& v) { set_debug_draw_mode(v); });
  register_property("intensity_red", 1.0f, "intensity_red",
                    [this](float& v) { set_intensity_red(v); });
  register_property("intensity_green", 1.0f, "intensity_green",
                    [this](float& v) { set_intensity_green(v); });
  register_property("intensity_blue", 1.0f, "intensity_blue",
                    [this](float& v) { set_intensity_blue(v); });
  register_property("mask_texture_path", "", "mask_texture_path",
                    [this](std::string& v) { set_mask_texture(v); });
  bind_const_uv_and_indices();
  return true;
}

void FaceCoverFilter::bind_const_uv_and_indices() {
  std::vector<int> indices;
  std::vector<float> coordinates;
  LandMark::get_instance()->get_skin_smooth_indices_texcood(indices, coordinates);
  glGenBuffers(1, &_element_buffer);
  glGenBuffers(1, &_coordinate_buffer);
  _index_count = upload_mesh_buffers(_element_buffer, _coordinate_buffer, indices, coordinates);
}

// NaN is dropped and the old value stays: std::clamp would pass it through, as each comparison
// with NaN is false. Otherwise 1.7 is stored as 1 and -0.2 as 0.
void FaceCoverFilter::set_clamped(float& field, float v) {
  if (std::isnan(v)) return;
  field = std::clamp(v, 0.0f, 1.0f);
}

// If this leaves _mask_texture null, prepare_textures turns the pass off.
void FaceCoverFilter::set_mask_texture(const std::string& path) {
  _mask_texture = upload_texture_from_res_path(_mask_texture, path);
}
void FaceCoverFilter::set_intensity_red(float v) { set_clamped(_intensity[0], v); }
void FaceCoverFilter::set_intensity_green(float v) { set_clamped(_intensity[1], v); }
void FaceCoverFilter::set_intensity_blue(float v) { set_clamped(_intensity[2], v); }

// The index check keeps writes inside the two coefficients that toneup_values reads.
void FaceCoverFilter::set_correction_coefficient(int index, float v) {
  if (index != 0 && index != 1) return;
  set_clamped(_correction[index], v);
}

// A negative mode changes nothing, 0 drops the drawer, and a positive mode creates it on first use
// and afterwards only switches its mode.
void FaceCoverFilter::set_debug_draw_mode(int mode) {
  if (mode < 0) return;
  if (mode == 0) {
    _debug_drawer.reset();
    return;
  }
  if (!_debug_drawer) _debug_drawer = std::make_unique<MakeUpDebugDrawer>();
  _debug_drawer->set_debug_mode(mode);
}

// The smaller coefficient decides, and only up to 0.5. The formulas meet the defaults there: g =
// 0.5 gives 1.5, 0.05 and 0.3, so there is no jump. At g = 0 the result is weakest: 1.0, 0.03 and
// 0.2.
void FaceCoverFilter::toneup_values(float out[3]) const {
  out[0] = 1.5f, out[1] = 0.05f, out[2] = 0.3f;
  if (!_correction_enabled) return;
  const float g = std::min(_correction[0], _correction[1]);
  if (g > 0.5f) return;
  out[0] = g + 1.0f;
  out[1] = 0.04f * g + 0.03f;
  out[2] = 0.2f * g + 0.2f;
}

// Only ever lowers _draw, so it can't undo an earlier decision to skip the frame.
bool FaceCoverFilter::check_algo_data_status() {
  const bool status = LandMark::get_instance()->get_algo_data_status();
  if (!status) _draw = false;
  return status;
}

// Returns false only when input 1 has no texture. Without face data it still binds the framebuffer
// and returns true, with _draw lowered.
bool FaceCoverFilter::prepare_framebuffer() {
  _draw = true;
  const auto in = inputs_.find(1);
  TextureObject* target = in != inputs_.end() ? in->second.texture : nullptr;
  if (target == nullptr) {
    _draw = false;
    return false;
  }
  if (texture_object_ != target) {
    // The new target is retained before the old one is let go, and the member changes only when
    // the texture differs, so the reference count stays balanced from frame to frame.
    target->retain();
    if (texture_object_ != nullptr) texture_object_->release(true);
    texture_object_ = target;
  }
  // The program must be current before the later steps set their uniforms.
  Context::get_instance()->set_active_shader_program(_program.get());
  auto attributes = FramebufferObject::_s_default_framebuffer_attributes;
  _framebuffer = Context::get_instance()->framebuffer_cache()->fetch_object(0, 0, &attributes);
  _framebuffer->bind_texture(texture_object_);
  _framebuffer->active();
  check_algo_data_status();
  return true;
}

void FaceCoverFilter::prepare_textures() {
  if (!_draw) return;
  const auto camera = inputs_.find(0);
  const auto blurred = inputs_.find(2);
  // Without the camera or the blurred image the units would keep whatever
  // they held last; the frame is left as it came.
  if (camera == inputs_.end() || camera->second.texture == nullptr || blurred == inputs_.end() ||
      blurred->second.texture == nullptr || _mask_texture == nullptr) {
    _draw = false;
    return;
  }
  TextureObject* units[] = {camera->second.texture, blurred->second.texture, _mask_texture};
  const char* names[] = {"camera_background", "blur_camera_background", "mask_texture"};
  // The array position serves as both texture unit and sampler value, so the two arrays must keep
  // the same order.
  for (int unit = 0; unit < 3; ++unit) {
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
    glBindTexture(GL_TEXTURE_2D, units[unit]->get_texture());
    _program->set_uniform_value(names[unit], unit);
  }
  glActiveTexture(GL_TEXTURE0);
}

void FaceCoverFilter::bind_all_face_data() {
  upload_vertex_buffer(_vertex_buffer, _vertex_storage, _vertices);
}

// The overall status was checked earlier; this checks the one face being drawn. When no new points
// arrive but _vertex_storage is set, the pass goes on with the buffer and head angles it already
// has.
void FaceCoverFilter::prepare_vertices() {
  if (!_draw) return;
  LandMark* store = LandMark::get_instance();
  _face_data_index = _multi_face ? store->get_face_data_index(_face_node_index) : _face_node_index;
  if (!store->get_algo_data_status(_face_data_index)) {
    _draw = false;
    return;
  }
  if (store->get_face_vertex(_vertices, _face_data_index)) {
    bind_all_face_data();
    store->get_head_angle(_head_angles, _face_data_index);
  } else if (!_vertex_storage) {
    _draw = false;
    return;
  }
  // glVertexAttribPointer records the buffer bound at the time of the call, so each bind must come
  // right before its pointer.
  glBindBuffer(GL_ARRAY_BUFFER, _vertex_buffer);
  glVertexAttribPointer(static_cast<GLuint>(_position_location), 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  glEnableVertexAttribArray(static_cast<GLuint>(_position_location));
  glBindBuffer(GL_ARRAY_BUFFER, _coordinate_buffer);
  glVertexAttribPointer(static_cast<GLuint>(_texcoord_location), 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  glEnableVertexAttribArray(static_cast<GLuint>(_texcoord_location));
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _element_buffer);

  // With GUIDED, an intensity of 1.0 reaches the shader as 0.8; the stored value is not changed.
  const float scale = _blur_type == GUIDED ? 0.8f : 1.0f;
  _program->set_uniform_value("u_intensity_red", _intensity[0] * scale);
  _program->set_uniform_value("u_intensity_green", _intensity[1] * scale);
  _program->set_uniform_value("u_intensity_blue", _intensity[2] * scale);
  float toneup[3];
  toneup_values(toneup);
  _program->set_uniform_value("u_toneup_value_1", toneup[0]);
  _program->set_uniform_value("u_toneup_value_2", toneup[1]);
  _program->set_uniform_value("u_toneup_max_clamp", toneup[2]);
  // With fewer than two angles the yaw counts as 0, so neither half of the face is left out.
  _program->set_uniform_value("u_head_yaw", _head_angles.size() > 1 ? _head_angles[1] : 0.0f);
  // 0.0 selects the shader branch that treats the blurred image as a factor in alpha and an offset
  // in rgb, applied to the camera colour.
  _program->set_uniform_value("u_blur_type", _blur_type != GUIDED ? 1.0f : 0.0f);
}

void FaceCoverFilter::render() {
  // The null pointer is an offset of 0 into the bound element buffer, whose indices must be
  // 32-bit.
  glDrawElements(GL_TRIANGLES, _index_count, GL_UNSIGNED_INT, nullptr);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  // This clears unit 0 only, which prepare_textures made active again.
  glBindTexture(GL_TEXTURE_2D, 0);
  glDisableVertexAttribArray(static_cast<GLuint>(_position_location));
  glDisableVertexAttribArray(static_cast<GLuint>(_texcoord_location));
}

void FaceCoverFilter::draw() {
  if (!_draw) return;
  // Taken before the two glDisable calls, so that restore puts back the caller's culling and
  // blending.
  const CullBlendState saved;
  glDisable(GL_CULL_FACE);
  // The tone-up replaces the pixels inside the mesh; nothing is blended.
  glDisable(GL_BLEND);
  render();
  saved.restore();
  _draw = true;
  // The debug drawing comes last, so it lies over the finished tone-up.
  if (_debug_drawer) _debug_drawer->update_and_draw(_vertices);
}

}  // namespace ae
