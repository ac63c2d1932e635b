/*
 * Renders a textured face mesh in one indexed draw call, straight into the texture of input 0.
 * init builds the program, loads the picture and creates four buffers; after that the prepare
 * steps refresh the model and bind the textures, and draw uploads the model and issues the call.
 * The prepare steps have to come before draw, which takes _model and _has_image as they left them.
 * _model supplies both the screen positions and the image coordinates, while _beard_coords keeps
 * the unwidened layout for looking up the picture.
 */
#include "areffect/filters/beard_filter.h"

#include <algorithm>
#include <new>

#include "areffect/engine/base/application/resource_manager.h"
#include "areffect/filters/makeup_support.h"
#include "areffect/render/gl/gl_api.h"
#include "areffect/render/gl/gl_program.h"
#include "areffect/render/gl/texture_object.h"

namespace ae {

namespace {

// The variable exists for its initializer, which registers the class under this name during static
// initialization, before any code asks for the filter by name.
const bool g_registered = [] {
  Filter::_register_filter_class("beard_filter",
                                 [] { return static_cast<Filter*>(beard_filter::create()); });
  return true;
}();

// Model points run from 0 to 1 and are used as positions directly: 0 maps to -1, 0.5 to 0 and 1 to
// 1 in clip space. There is no vertical flip.
const char* const kVertexShader =
    "attribute vec2 position;\n"
    "attribute vec2 inputTextureCoordinate;\n"
    "attribute vec2 bgInputTextureCoordinate;\n"
    "varying vec2 textureCoordinate;\n"
    "varying vec2 bgTextureCoordinate;\n"
    "void main() {\n"
    "  gl_Position = vec4(position * 2.0 - 1.0, 0.5, 1.0);\n"
    "  bgTextureCoordinate = bgInputTextureCoordinate;\n"
    "  textureCoordinate = inputTextureCoordinate;\n"
    "}\n";

// Nine image samples lie four pixels apart in a 3 by 3 grid. The beard colour is the same in all
// nine, so the average comes to 0.02 of the beard plus 0.98 of the blurred image.
const char* const kFragmentShader =
    "precision highp float;\n"
    "varying vec2 textureCoordinate;\n"
    "varying vec2 bgTextureCoordinate;\n"
    "uniform sampler2D inputImageTexture;\n"
    "uniform sampler2D bgTexture;\n"
    "uniform vec2 texture_dim;\n"
    "void main() {\n"
    "  vec4 beard = texture2D(bgTexture, bgTextureCoordinate);\n"
    "  vec2 step = 4.0 / texture_dim;\n"
    "  vec3 sum = vec3(0.0);\n"
    "  for (int i = -1; i <= 1; ++i) {\n"
    "    for (int j = -1; j <= 1; ++j) {\n"
    "      vec2 at = textureCoordinate + vec2(float(i) * step.x, float(j) * step.y);\n"
    "      sum += mix(beard.rgb, texture2D(inputImageTexture, at).rgb, 0.98);\n"
    "    }\n"
    "  }\n"
    "  gl_FragColor = vec4(sum / 9.0, beard.a);\n"
    "}\n";

// Rising from the ears to the chin.
constexpr std::array<float, face_model::kContour> kEnlarge = {
    0.025f, 0.04f,  0.055f, 0.07f, 0.085f, 0.1f,   0.115f, 0.13f,  0.145f,
    0.16f,  0.175f, 0.19f,  0.2f,  0.19f,  0.175f, 0.16f,  0.145f, 0.13f,
    0.115f, 0.1f,   0.085f, 0.07f, 0.055f, 0.04f,  0.025f};

}  // namespace

// The lower face, from the jaw below the ears to the chin and up to the nose
// wings, the lips inside it: 45 triangles over model points up to 133, each
// counter-clockwise on the default layout so that back-face culling keeps it.
// Five triangles a line.
// clang-format off
const std::array<uint32_t, beard_filter::kIndexCount> beard_filter::beard_triangle = {
    3,   74,  50,  75,  3,   50,  4,   75,  50,  80,  8,   53,  9,   80,  53,
    81,  9,   53,  4,   50,  114, 53,  8,   116, 50,  53,  117, 114, 50,  117,
    53,  116, 117, 126, 7,   127, 5,   133, 132, 6,   78,  128, 78,  127, 128,
    127, 7,   128, 5,   132, 131, 132, 77,  131, 77,  6,   131, 76,  4,   58,
    4,   114, 58,  5,   76,  58,  133, 5,   58,  8,   79,  62,  116, 8,   62,
    79,  7,   62,  7,   126, 62,  6,   77,  59,  114, 117, 59,  77,  132, 59,
    132, 133, 59,  133, 58,  59,  58,  114, 59,  78,  6,   61,  117, 116, 61,
    127, 78,  61,  126, 127, 61,  116, 62,  61,  62,  126, 61,  6,   59,  60,
    59,  117, 60,  117, 61,  60,  61,  6,   60,  6,   128, 64,  131, 6,   64,
};
// clang-format on

namespace {

// A location of -1 means the linked program has no such attribute, and it is skipped. The buffer
// must be bound before the pointer call, which records the buffer bound at that moment; the stride
// of 8 bytes is one x, y pair of floats.
void point_attribute(int location, uint32_t buffer) {
  if (location < 0) return;
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  glVertexAttribPointer(static_cast<GLuint>(location), 2, GL_FLOAT, GL_FALSE, 8, nullptr);
  glEnableVertexAttribArray(static_cast<GLuint>(location));
}

// Allocates exactly kBytes, the size that draw later overwrites in place with glBufferSubData.
void fill(uint32_t buffer, const face_model::Model& values, GLenum usage) {
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  glBufferData(GL_ARRAY_BUFFER, face_model::kBytes, values.data(), usage);
}

}  // namespace

beard_filter* beard_filter::create() {
  return init_or_release(new (std::nothrow) beard_filter(),
                         [&](beard_filter& made) { return made.init(); });
}

// init can return before create_vbo, in which case the handles are still 0 and there is nothing to
// delete.
beard_filter::~beard_filter() {
  for (uint32_t b : {_position_buffer, _image_coord_buffer, _beard_coord_buffer, _index_buffer}) {
    if (b != 0) glDeleteBuffers(1, &b);
  }
  if (_beard != nullptr) _beard->release(true);
}

bool beard_filter::init() {
  init_with_shader_string(kVertexShader, kFragmentShader);
  // Without a position nothing can be drawn, so this fails the filter. The other locations may be
  // -1 without failing it.
  if (!_program || _position_location < 0) return false;
  required_inputs_ = 2;
  // A picture that does not load is not an error here: _beard stays null and prepare_textures then
  // switches the drawing off.
  _beard = upload_texture_from_res_path(
      nullptr, ResourceManager::get_instance()->fix_path("res/texture/beard.png"));
  _image_location = _program->get_uniform_location("inputImageTexture");
  _dim_location = _program->get_uniform_location("texture_dim");
  _beard_location = _program->get_uniform_location("bgTexture");
  _tex_coord_location = _program->get_attrib_location("inputTextureCoordinate");
  _beard_coord_location = _program->get_attrib_location("bgInputTextureCoordinate");
  create_vbo();
  return true;
}

void beard_filter::create_vbo() {
  _vertex_count = face_model::kFloats;
  _index_count = kIndexCount;
  // Widens the default layout once, so that the model has its final shape even before a face has
  // been read.
  enlarge_face(0.4f);
  GLuint b[4] = {0, 0, 0, 0};
  glGenBuffers(4, b);
  _position_buffer = b[0], _image_coord_buffer = b[1];
  _beard_coord_buffer = b[2], _index_buffer = b[3];
  fill(_position_buffer, _model, GL_DYNAMIC_DRAW);
  // Same values as the positions, so each pixel samples the image at its own place. The picture's
  // coordinates below do not follow the face, hence the static buffer.
  fill(_image_coord_buffer, _model, GL_DYNAMIC_DRAW);
  fill(_beard_coord_buffer, _beard_coords, GL_STATIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _index_buffer);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(beard_triangle), beard_triangle.data(),
               GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// The pull is measured from 0.5: 0.4 hands over -0.1, and 0.5 hands over 0. It works on _model as
// it stands, so repeated calls add up unless fresh points are written in between.
void beard_filter::enlarge_face(float ratio) {
  face_model::pull_contour(_model.data(), kEnlarge, ratio - 0.5f);
}

bool beard_filter::prepare_framebuffer() {
  const auto out = inputs_.find(0);
  return face_model::bind_in_place(out != inputs_.end() ? out->second.texture : nullptr,
                                   texture_object_, _framebuffer, _program.get());
}

void beard_filter::prepare_vertices() {
  _read.clear();
  // Widening follows only when take_face has just written new points. Doing it on a failed read
  // would widen the old model again, and the beard would grow frame by frame.
  if (_read_face && _read_face(_read) && face_model::take_face(_read, _model.data())) {
    enlarge_face(0.4f);
  }
}

void beard_filter::prepare_textures() {
  const auto in = inputs_.find(1);
  // Without the image or the beard the samplers would read whatever their
  // units held last: the frame is left as it came.
  _has_image = in != inputs_.end() && in->second.texture != nullptr && _beard != nullptr;
  if (!_has_image) return;
  TextureObject* image = in->second.texture;
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(static_cast<GLenum>(image->attributes().target), image->get_texture());
  // A sampler uniform takes the number of the texture unit, not the texture's name: 0 for the
  // image here, 2 for the beard below.
  _program->set_uniform_value(_image_location, 0);
  glActiveTexture(GL_TEXTURE2);
  glBindTexture(static_cast<GLenum>(_beard->attributes().target), _beard->get_texture());
  _program->set_uniform_value(_beard_location, 2);
  // Leaves unit 0 active, so that a later bind which does not choose a unit lands there and does
  // not replace the beard on unit 2.
  glActiveTexture(GL_TEXTURE0);
}

void beard_filter::draw() {
  if (!_has_image) return;
  const auto in = inputs_.find(0);
  float dim[2] = {static_cast<float>(in->second.texture->width),
                  static_cast<float>(in->second.texture->height)};
  // With swapped sides the target's height serves as the width: a 1280 by 720 texture gives 720
  // and 1280, and the blur step becomes 4/720 across and 4/1280 down.
  if (need_swap_width_height()) {
    dim[0] = static_cast<float>(texture_object_->height);
    dim[1] = static_cast<float>(texture_object_->width);
  }
  _program->set_uniform_value(_dim_location, 1, dim, 2);
  glBindBuffer(GL_ARRAY_BUFFER, _position_buffer);
  // The model may have changed since the last frame, so both buffers that mirror it are rewritten.
  // Updating one alone would shift the image under the beard.
  glBufferSubData(GL_ARRAY_BUFFER, 0, face_model::kBytes, _model.data());
  glBindBuffer(GL_ARRAY_BUFFER, _image_coord_buffer);
  glBufferSubData(GL_ARRAY_BUFFER, 0, face_model::kBytes, _model.data());
  point_attribute(_position_location, _position_buffer);
  point_attribute(_tex_coord_location, _image_coord_buffer);
  point_attribute(_beard_coord_location, _beard_coord_buffer);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _index_buffer);
  // The null pointer is an offset of 0 into the bound index buffer, so that buffer must still be
  // bound here. The index type matches the uint32_t table.
  glDrawElements(GL_TRIANGLES, _index_count, GL_UNSIGNED_INT, nullptr);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  // Attribute arrays are global state here; left enabled, they would make later draws fetch from
  // this filter's buffers.
  for (int location : {_position_location, _tex_coord_location, _beard_coord_location}) {
    if (location >= 0) glDisableVertexAttribArray(static_cast<GLuint>(location));
  }
}

}  // namespace ae
