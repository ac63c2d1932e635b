/*
 * Draws a video picture as background and blends the camera face over it, using one shader program
 * whose is_face uniform switches between the two jobs. init builds the program, looks up its
 * locations, creates the buffers, loads the mask and registers host properties whose callbacks
 * store values in plain fields. For a frame, prepare_vertices uploads the camera and video meshes
 * and sets _face_ready, prepare_textures binds the samplers, and draw paints the rectangle and
 * then the face. Both prepare steps have to come before draw, which reads the buffers, uniforms
 * and bindings they leave behind.
 */
#include "areffect/filters/video_swap_filter.h"

#include <stb/stb_image.h>

#include <algorithm>
#include <new>

#include "areffect/engine/face/land_mark.h"
#include "areffect/render/base/context.h"
#include "areffect/render/gl/gl_api.h"
#include "areffect/render/gl/gl_program.h"
#include "areffect/render/gl/texture_object.h"

namespace ae {

namespace {

// Registration happens as a side effect of initialising this constant, before main or when the
// library is loaded, so the class can be made by name without a setup call.
const bool g_registered = [] {
  Filter::_register_filter_class("VideoSwapFilter",
                                 [] { return static_cast<Filter*>(VideoSwapFilter::create()); });
  return true;
}();

// Corners run from 0 to 1 because the vertex shader uses them twice, as texture coordinates and,
// after stretching to -1..1, as clip positions.
constexpr float k_rect_corners[] = {0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f};
// Two triangles share the diagonal from corner 1 (1, 1) to corner 3 (0, 0). Both wind clockwise,
// which GL takes for back faces by default.
constexpr uint32_t k_rect_indices[] = {0, 1, 3, 1, 2, 3};
// A whole mesh is therefore 102 floats, an x and a y per point; prepare_vertices compares against
// that size.
constexpr int k_swap_points = 51;
// The mesh point whose camera colour stands for the skin.
constexpr int k_skin_probe_point = 30;

}  // namespace

const char* const VideoSwapFilter::k_mask_path = "res/texture/faceswap_mask.png";

// One position gives both the place on screen and the spot sampled in the video: 0.25 lands at
// clip -0.5 and reads the video at 0.25, so the face stays registered with the background behind
// it. The mask coordinate is flipped vertically. With is_face at 0 the two face coordinates are
// set to zero, so the rectangle pass does not depend on attributes that are not enabled for it.
const std::string VideoSwapFilter::k_video_swap_vertex_shader_string =
    "precision highp float;\n"
    "attribute vec2 position;\n"
    "attribute vec2 texcoord;\n"
    "attribute vec2 texcoord_mask;\n"
    "uniform float is_face;\n"
    "varying vec2 uv_base;\n"
    "varying vec2 uv_dest;\n"
    "varying vec2 uv_mask;\n"
    "void main() {\n"
    "  gl_Position = vec4(position * 2.0 - 1.0, 1.0, 1.0);\n"
    "  uv_base = position;\n"
    "  uv_dest = vec2(0.0);\n"
    "  uv_mask = vec2(0.0);\n"
    "  if (is_face > 0.5) {\n"
    "    uv_dest = texcoord;\n"
    "    uv_mask = vec2(texcoord_mask.x, 1.0 - texcoord_mask.y);\n"
    "  }\n"
    "}\n";

// The probe's camera colour is kept above zero: a black probe would turn
// the tint ratio infinite.
const std::string VideoSwapFilter::k_video_swap_fragment_shader_string =
    "precision highp float;\n"
    "varying vec2 uv_base;\n"
    "varying vec2 uv_dest;\n"
    "varying vec2 uv_mask;\n"
    "uniform sampler2D camera_src;\n"
    "uniform sampler2D s_mask;\n"
    "uniform sampler2D vid_bg;\n"
    "uniform float is_face;\n"
    "uniform int type;\n"
    "uniform float pip_x;\n"
    "uniform float pip_y;\n"
    "uniform float pip_width;\n"
    "uniform float pip_height;\n"
    "uniform vec3 vid_col;\n"
    "uniform vec2 cam_loc;\n"
    "void main() {\n"
    "  vec4 colour = texture2D(vid_bg, uv_base);\n"
    "  if (is_face > 0.5) {\n"
    "    vec4 base = texture2D(vid_bg, uv_base);\n"
    "    vec4 dest = texture2D(camera_src, uv_dest);\n"
    "    float a = texture2D(s_mask, uv_mask).r;\n"
    "    vec3 cam = max(texture2D(camera_src, cam_loc).rgb, vec3(1.0 / 255.0));\n"
    "    vec3 ratio = vid_col / cam;\n"
    "    colour = vec4(dest.rgb * ratio * a + base.rgb * (1.0 - a), 1.0);\n"
    "  }\n"
    "  if (type == 1 && uv_base.x > pip_x && uv_base.x < pip_x + pip_width && uv_base.y > pip_y "
    "&&\n"
    "      uv_base.y < pip_y + pip_height) {\n"
    "    colour = texture2D(vid_bg, (uv_base - vec2(pip_x, pip_y)) / vec2(pip_width, "
    "pip_height));\n"
    "  }\n"
    "  gl_FragColor = colour;\n"
    "}\n";

// The nothrow form yields a null pointer when memory runs out, so init_or_release is handed null
// instead of an exception passing through.
VideoSwapFilter* VideoSwapFilter::create() {
  return init_or_release(new (std::nothrow) VideoSwapFilter(),
                         [&](VideoSwapFilter& made) { return made.init(); });
}

// Deletes GL objects, so the GL context they belong to has to be current.
VideoSwapFilter::~VideoSwapFilter() {
  for (uint32_t* b : {&_camera_vertex_buffer, &_video_vertex_buffer, &_mask_uv_buffer,
                      &_triangle_buffer, &_rect_vertex_buffer, &_rect_index_buffer}) {
    // A name of 0 means create_buffers was not reached, as when the shaders failed to build.
    if (*b != 0) glDeleteBuffers(1, b);
    *b = 0;
  }
  if (_mask_texture != nullptr) _mask_texture->release(true);
  _mask_texture = nullptr;
}

// Fails just when the program cannot be built. A mask that cannot be loaded still gives true;
// has_mask tells the two cases apart.
bool VideoSwapFilter::init() {
  if (!init_with_shader_string(k_video_swap_vertex_shader_string,
                               k_video_swap_fragment_shader_string) ||
      !_program)
    return false;
  for (auto [name, location] :
       std::initializer_list<std::pair<const char*, int*>>{{"camera_src", &_camera_src_location},
                                                           {"s_mask", &_s_mask_location},
                                                           {"vid_bg", &_vid_bg_location},
                                                           {"is_face", &_is_face_location},
                                                           {"type", &_type_location},
                                                           {"pip_x", &_pip_x_location},
                                                           {"pip_y", &_pip_y_location},
                                                           {"pip_width", &_pip_width_location},
                                                           {"pip_height", &_pip_height_location},
                                                           {"vid_col", &_vid_col_location},
                                                           {"cam_loc", &_cam_loc_location}}) {
    *location = _program->get_uniform_location(name);
  }
  // GL reports -1 for an attribute the linked program does not have. draw tests all three for that
  // before casting them to unsigned.
  _position_attribute = _program->get_attrib_location("position");
  _texcoord_attribute = _program->get_attrib_location("texcoord");
  _texcoord_mask_attribute = _program->get_attrib_location("texcoord_mask");
  create_buffers();

  // The last argument of stbi_load forces four channels, so the pixels are RGBA whatever the file
  // holds, while channels receives the file's own count. The shader reads just the red channel as
  // blend weight.
  int w = 0, h = 0, channels = 0;
  // Resource paths resolve to themselves (relative to the working folder);
  // the lookup that says so lives with the scripts, which filters do not link.
  if (unsigned char* pixels = stbi_load(k_mask_path, &w, &h, &channels, 4)) {
    auto attributes = TextureObject::_s_default_texture_attributes;
    // The cache may give no texture; the pixels are freed below in either case.
    _mask_texture = Context::get_instance()->texture_cache()->fetch_object(w, h, &attributes);
    if (_mask_texture != nullptr) _mask_texture->upload_pixels(pixels);
    stbi_image_free(pixels);
  }

  // The pointer properties hand over raw arrays that the callbacks copy at once, so nothing here
  // keeps the host's pointer. This one has to point to 300 floats, an x and a y for 150 points.
  register_property("landmark", static_cast<float*>(nullptr),
                    "video swap filter video face landmark",
                    [this](float*& v) { set_video_landmarks(v); });
  register_property("type", 0, "video swap filter merge type",
                    [this](int& v) { set_merge_type(v); });
  register_property("vid_texture", 0, "video swap filter video texture",
                    [this](int& v) { set_video_texture(v); });
  // Width and height arrive as separate properties, so the callback passes the stored value of the
  // other one along. If that is still 0, set_video_size ignores it, and the order in which the two
  // arrive does not matter.
  register_property("vid_width", 0.0f, "video swap filter video width",
                    [this](float& v) { set_video_size(v, _video_height); });
  register_property("vid_height", 0.0f, "video swap filter video height",
                    [this](float& v) { set_video_size(_video_width, v); });
  // The four window properties work the same way: one new value goes in with the three stored
  // ones, which set_pip writes back unchanged.
  register_property("pip_x", 0.0f, "video swap filter pip x",
                    [this](float& v) { set_pip(v, _pip_y, _pip_width, _pip_height); });
  register_property("pip_y", 0.0f, "video swap filter pip y",
                    [this](float& v) { set_pip(_pip_x, v, _pip_width, _pip_height); });
  register_property("pip_width", 0.0f, "video swap filter pip width",
                    [this](float& v) { set_pip(_pip_x, _pip_y, v, _pip_height); });
  register_property("pip_height", 0.0f, "video swap filter pip height",
                    [this](float& v) { set_pip(_pip_x, _pip_y, _pip_width, v); });
  register_property("merge_rgb", static_cast<float*>(nullptr), "video skin rgb",
                    [this](float*& v) { set_video_skin_rgb(v); });
  // The array has to hold at least k_camera_image_bytes bytes, since that many are copied without
  // a length from the host.
  register_property("cam_src", static_cast<unsigned char*>(nullptr), "camera source bgr",
                    [this](unsigned char*& v) {
                      if (v != nullptr) _camera_image.assign(v, v + k_camera_image_bytes);
                    });
  register_property("cam_rect", static_cast<float*>(nullptr), "camera face rect",
                    [this](float*& v) {
                      if (v != nullptr) std::copy_n(v, 4, _camera_face_rect);
                    });
  return true;
}

// Uploads the data that stays the same for the filter's life: mask coordinates, mesh indices and
// the rectangle. The camera and video vertex buffers get just a name here; their storage comes
// from prepare_vertices.
void VideoSwapFilter::create_buffers() {
  LandMark* store = LandMark::get_instance();
  store->get_face_swap_mask_uv(_mask_uv);
  store->get_face_swap_triangle_indices(_triangles);
  uint32_t* buffers[] = {&_camera_vertex_buffer, &_video_vertex_buffer, &_mask_uv_buffer,
                         &_triangle_buffer,      &_rect_vertex_buffer,  &_rect_index_buffer};
  for (uint32_t* b : buffers) glGenBuffers(1, b);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _triangle_buffer);
  // The indices are stored as int and drawn as GL_UNSIGNED_INT, which fits because both are 32
  // bits wide and indices are not negative.
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(_triangles.size() * sizeof(int)),
               _triangles.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _rect_index_buffer);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(k_rect_indices), k_rect_indices, GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ARRAY_BUFFER, _mask_uv_buffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_mask_uv.size() * sizeof(float)),
               _mask_uv.data(), GL_DYNAMIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, _rect_vertex_buffer);
  glBufferData(GL_ARRAY_BUFFER, sizeof(k_rect_corners), k_rect_corners, GL_STATIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void VideoSwapFilter::set_video_landmarks(const float* points) {
  if (points != nullptr) std::copy_n(points, k_video_landmark_points * 2, _video_landmarks);
}

// A name of 0 or below keeps the previous texture, so a video once set stays bound until another
// replaces it.
void VideoSwapFilter::set_video_texture(int name) {
  if (name > 0) _video_texture = name;
}

// The two sides are checked separately: (1280, 0) updates the width and keeps the height.
void VideoSwapFilter::set_video_size(float width, float height) {
  if (width > 0.0f) _video_width = width;
  if (height > 0.0f) _video_height = height;
}

// Values are in the units of the output size, since draw divides them by its width and height. A 0
// keeps the stored value: after an x of 40, passing 0 leaves it at 40.
void VideoSwapFilter::set_pip(float x, float y, float width, float height) {
  if (x > 0.0f) _pip_x = x;
  if (y > 0.0f) _pip_y = y;
  if (width > 0.0f) _pip_width = width;
  if (height > 0.0f) _pip_height = height;
}

// Takes three values on a 0..255 scale; prepare_vertices divides them by 255.
void VideoSwapFilter::set_video_skin_rgb(const float* rgb) {
  if (rgb != nullptr) std::copy_n(rgb, 3, _video_skin_rgb);
}

// Builds both meshes for the frame from the landmark store: the camera face gives the texture
// coordinates and the video face the positions. The two have the same point order, so one index
// list serves both.
void VideoSwapFilter::prepare_vertices() {
  LandMark* store = LandMark::get_instance();
  _face_count = store->get_face_list();
  // Cleared before the early returns, so a frame without a face or a video size cannot draw the
  // mesh left from an earlier one.
  _face_ready = false;
  if (_face_count <= 0) return;
  // Index 0 takes the first face; further faces in the store are counted but not drawn.
  store->get_swap_face_vertex(_swap_vertices, 0);
  // A face the store cannot give a whole mesh of is not drawn this frame.
  if (_swap_vertices.size() != static_cast<size_t>(k_swap_points * 2)) return;
  // Point 30 sits at floats 60 and 61. The shader uses it as a texture coordinate in the camera
  // picture, so it must be read before the vector is refilled for the video face.
  _program->set_uniform_value(
      _cam_loc_location,
      Vector2(_swap_vertices[2 * k_skin_probe_point], _swap_vertices[2 * k_skin_probe_point + 1]));
  glBindBuffer(GL_ARRAY_BUFFER, _camera_vertex_buffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_swap_vertices.size() * sizeof(float)),
               _swap_vertices.data(), GL_DYNAMIC_DRAW);
  // Without a video size the video face has no place yet.
  if (_video_width <= 0.0f || _video_height <= 0.0f) {
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return;
  }
  // Reuses the same vector. That works because glBufferData has already copied the camera mesh
  // into its own buffer.
  store->get_swap_face_vertex(_swap_vertices, _video_landmarks, _video_width, _video_height);
  // Scales to the 0..1 range of texture colours. A video red of 204 becomes 0.8; with 0.4 at the
  // camera probe the shader multiplies the face's red by 2.
  _program->set_uniform_value(_vid_col_location,
                              Vector3(_video_skin_rgb[0] / 255.0f, _video_skin_rgb[1] / 255.0f,
                                      _video_skin_rgb[2] / 255.0f));
  glBindBuffer(GL_ARRAY_BUFFER, _video_vertex_buffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_swap_vertices.size() * sizeof(float)),
               _swap_vertices.data(), GL_DYNAMIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  // The camera mesh passed the size test above, so testing the video mesh completes the pair.
  _face_ready = _swap_vertices.size() == static_cast<size_t>(k_swap_points * 2);
}

// Gives the camera unit 0, the mask unit 1 and the video unit 2. A missing texture leaves its unit
// and sampler uniform as they were.
void VideoSwapFilter::prepare_textures() {
  const auto in = inputs_.find(0);
  if (in != inputs_.end() && in->second.texture != nullptr) {
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(static_cast<GLenum>(in->second.texture->attributes().target),
                  in->second.texture->get_texture());
    _program->set_uniform_value(_camera_src_location, 0);
  }
  if (_mask_texture != nullptr) {
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(static_cast<GLenum>(_mask_texture->attributes().target),
                  _mask_texture->get_texture());
    _program->set_uniform_value(_s_mask_location, 1);
  }
  if (_video_texture > 0) {
    glActiveTexture(GL_TEXTURE2);
    // The video comes as a bare texture name without attributes, so its target is fixed to
    // GL_TEXTURE_2D.
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(_video_texture));
    _program->set_uniform_value(_vid_bg_location, 2);
  }
  // Makes unit 0 active again, so a later bind that does not choose a unit cannot replace the
  // video on unit 2.
  glActiveTexture(GL_TEXTURE0);
}

// Paints the background in one or two halves, then the face mesh over the last viewport used, and
// puts the culling state back at the end.
void VideoSwapFilter::draw() {
  const GLboolean culling = glIsEnabled(GL_CULL_FACE);
  GLint cull_mode = GL_BACK;
  glGetIntegerv(GL_CULL_FACE_MODE, &cull_mode);
  // The rectangle winds clockwise and would vanish under default back-face culling. The winding of
  // the face triangles depends on the landmarks.
  glDisable(GL_CULL_FACE);

  // Without an output texture the size is 0, and the checks below keep the window uniforms from
  // dividing by it.
  const int w = texture_object_ != nullptr ? texture_object_->width : 0;
  const int h = texture_object_ != nullptr ? texture_object_->height : 0;
  _program->set_uniform_value(_is_face_location, 0.0f);
  _program->set_uniform_value(_type_location, _merge_type);
  // Turns the window into fractions of the output for comparison with uv_base: an x of 180 in a
  // 720 wide output becomes 0.25.
  _program->set_uniform_value(_pip_x_location, w > 0 ? _pip_x / static_cast<float>(w) : 0.0f);
  _program->set_uniform_value(_pip_y_location, h > 0 ? _pip_y / static_cast<float>(h) : 0.0f);
  _program->set_uniform_value(_pip_width_location,
                              w > 0 ? _pip_width / static_cast<float>(w) : 0.0f);
  _program->set_uniform_value(_pip_height_location,
                              h > 0 ? _pip_height / static_cast<float>(h) : 0.0f);

  const GLuint position = static_cast<GLuint>(_position_attribute);
  // Side by side halves the width and keeps the height, one above the other does the reverse: 1280
  // x 720 gives 640 x 720 or 1280 x 360. Other types use the full output.
  const int half_w = _merge_type == MERGE_LEFT_RIGHT ? w / 2 : w;
  const int half_h = _merge_type == MERGE_UP_DOWN ? h / 2 : h;
  glViewport(0, 0, half_w, half_h);
  if (_position_attribute >= 0) {
    glBindBuffer(GL_ARRAY_BUFFER, _rect_vertex_buffer);
    glVertexAttribPointer(position, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glEnableVertexAttribArray(position);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _rect_index_buffer);
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
    // The whole video is drawn again, squeezed into the other half. GL counts y from the bottom,
    // so the second half of MERGE_UP_DOWN starts at y = half_h.
    if (_merge_type == MERGE_LEFT_RIGHT || _merge_type == MERGE_UP_DOWN) {
      // The face goes into this second half.
      glViewport(_merge_type == MERGE_LEFT_RIGHT ? half_w : 0,
                 _merge_type == MERGE_UP_DOWN ? half_h : 0, half_w, half_h);
      glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
    }
  }

  // _face_ready vouches for the contents of both vertex buffers; the locations are tested because
  // a -1 cast to unsigned is no valid attribute index.
  if (_face_count > 0 && _face_ready && _position_attribute >= 0 && _texcoord_attribute >= 0 &&
      _texcoord_mask_attribute >= 0) {
    // Set after the background draws, which need 0. The mask blend happens inside the shader,
    // which samples the video itself, so GL blending is not needed.
    _program->set_uniform_value(_is_face_location, 1.0f);
    const GLuint texcoord = static_cast<GLuint>(_texcoord_attribute);
    const GLuint texcoord_mask = static_cast<GLuint>(_texcoord_mask_attribute);
    glBindBuffer(GL_ARRAY_BUFFER, _mask_uv_buffer);
    glVertexAttribPointer(texcoord_mask, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glEnableVertexAttribArray(texcoord_mask);
    // This pairing makes the warp: the camera mesh says where to read the camera picture, the
    // video mesh where to put it.
    glBindBuffer(GL_ARRAY_BUFFER, _camera_vertex_buffer);
    glVertexAttribPointer(texcoord, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glEnableVertexAttribArray(texcoord);
    // Points position at the video mesh in place of the rectangle; the attribute is still enabled
    // from the background pass.
    glBindBuffer(GL_ARRAY_BUFFER, _video_vertex_buffer);
    glVertexAttribPointer(position, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _triangle_buffer);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(_triangles.size()), GL_UNSIGNED_INT, nullptr);
    // An array left enabled would be fetched by later draws of other programs that use the same
    // index.
    glDisableVertexAttribArray(texcoord);
    glDisableVertexAttribArray(texcoord_mask);
  }
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  if (_position_attribute >= 0) glDisableVertexAttribArray(position);
  // Undoes the half-size viewport of the split modes.
  glViewport(0, 0, w, h);
  if (culling) glEnable(GL_CULL_FACE);
  glCullFace(static_cast<GLenum>(cull_mode));
}

}  // namespace ae
