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

const bool g_registered = [] {
  Filter::_register_filter_class("beard_filter",
                                 [] { return static_cast<Filter*>(beard_filter::create()); });
  return true;
}();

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

// The lower face: the contour below the ears, the lower nose and the outer
// lips; every point is below 134.
std::vector<int> beard_points() {
  std::vector<int> p;
  for (size_t j = 2; j <= 22; ++j) p.push_back(face_model::smallFaceIndx[j]);
  for (int k : {50, 51, 52, 53, 55, 56, 57, 110, 111, 112, 113, 114, 116, 117}) p.push_back(k);
  for (int k = 58; k <= 65; ++k) p.push_back(k);
  for (int k = 118; k <= 133; ++k) p.push_back(k);
  return p;
}

void point_attribute(int location, uint32_t buffer) {
  if (location < 0) return;
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  glVertexAttribPointer(static_cast<GLuint>(location), 2, GL_FLOAT, GL_FALSE, 8, nullptr);
  glEnableVertexAttribArray(static_cast<GLuint>(location));
}

void fill(uint32_t buffer, const face_model::Model& values, GLenum usage) {
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  glBufferData(GL_ARRAY_BUFFER, face_model::kBytes, values.data(), usage);
}

}  // namespace

beard_filter* beard_filter::create() {
  return init_or_release(new (std::nothrow) beard_filter(),
                         [&](beard_filter& made) { return made.init(); });
}

beard_filter::~beard_filter() {
  for (uint32_t b : {_position_buffer, _image_coord_buffer, _beard_coord_buffer, _index_buffer}) {
    if (b != 0) glDeleteBuffers(1, &b);
  }
  if (_beard != nullptr) _beard->release(true);
}

bool beard_filter::init() {
  init_with_shader_string(kVertexShader, kFragmentShader);
  if (!_program || _position_location < 0) return false;
  required_inputs_ = 2;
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
  _triangles = face_model::triangulate(face_model::default_layout().data(), beard_points());
  _index_count = static_cast<int>(_triangles.size());
  enlarge_face(0.4f);
  GLuint b[4] = {0, 0, 0, 0};
  glGenBuffers(4, b);
  _position_buffer = b[0], _image_coord_buffer = b[1];
  _beard_coord_buffer = b[2], _index_buffer = b[3];
  fill(_position_buffer, _model, GL_DYNAMIC_DRAW);
  fill(_image_coord_buffer, _model, GL_DYNAMIC_DRAW);
  fill(_beard_coord_buffer, _beard_coords, GL_STATIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _index_buffer);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(_triangles.size() * 4),
               _triangles.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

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
  _program->set_uniform_value(_image_location, 0);
  glActiveTexture(GL_TEXTURE2);
  glBindTexture(static_cast<GLenum>(_beard->attributes().target), _beard->get_texture());
  _program->set_uniform_value(_beard_location, 2);
  glActiveTexture(GL_TEXTURE0);
}

void beard_filter::draw() {
  if (!_has_image) return;
  const auto in = inputs_.find(0);
  float dim[2] = {static_cast<float>(in->second.texture->width),
                  static_cast<float>(in->second.texture->height)};
  if (need_swap_width_height()) {
    dim[0] = static_cast<float>(texture_object_->height);
    dim[1] = static_cast<float>(texture_object_->width);
  }
  _program->set_uniform_value(_dim_location, 1, dim, 2);
  glBindBuffer(GL_ARRAY_BUFFER, _position_buffer);
  glBufferSubData(GL_ARRAY_BUFFER, 0, face_model::kBytes, _model.data());
  glBindBuffer(GL_ARRAY_BUFFER, _image_coord_buffer);
  glBufferSubData(GL_ARRAY_BUFFER, 0, face_model::kBytes, _model.data());
  point_attribute(_position_location, _position_buffer);
  point_attribute(_tex_coord_location, _image_coord_buffer);
  point_attribute(_beard_coord_location, _beard_coord_buffer);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _index_buffer);
  glDrawElements(GL_TRIANGLES, _index_count, GL_UNSIGNED_INT, nullptr);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  for (int location : {_position_location, _tex_coord_location, _beard_coord_location}) {
    if (location >= 0) glDisableVertexAttribArray(static_cast<GLuint>(location));
  }
}

}  // namespace ae
