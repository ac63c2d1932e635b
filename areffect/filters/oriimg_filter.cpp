/*
 * Draws input 0 with its colours unchanged over the whole viewport, as one indexed quad. A factory
 * is registered under a name during static initialisation; init then builds the program, looks up
 * its locations and fills three buffers that later draws reuse. Within a frame, prepare_textures
 * puts the input on unit 0 and draw sends the size and issues the triangles, so the textures have
 * to be prepared first. Creation, drawing and destruction need the GL context current.
 */
#include "areffect/filters/oriimg_filter.h"

#include <new>

#include "areffect/render/gl/gl_api.h"
#include "areffect/render/gl/gl_program.h"
#include "areffect/render/gl/texture_object.h"

namespace ae {

namespace {

// Runs for its side effect while statics are initialised. The shader strings below are initialised
// after it, so the factory must not be called until that has finished.
const bool g_registered = [] {
  Filter::_register_filter_class("oriimg_filter",
                                 [] { return static_cast<Filter*>(oriimg_filter::create()); });
  return true;
}();

// Four corners of x, y, z, from top left round to bottom left. They pair by position with
// k_tex_coords, so v = 0 lands on the top edge at y = 1; reordering one array alone would twist
// the picture.
constexpr float k_positions[] = {-1.0f, 1.0f,  0.0f, 1.0f,  1.0f,  0.0f,
                                 1.0f,  -1.0f, 0.0f, -1.0f, -1.0f, 0.0f};
constexpr float k_tex_coords[] = {0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f};
// Two triangles share the diagonal from corner 0 to corner 2, so four stored vertices serve six
// indices.
constexpr uint32_t k_indices[] = {0, 1, 2, 2, 3, 0};

}  // namespace

const std::string oriimg_filter::k_oriimg_vertex_shader_string =
    "attribute vec4 position;\n"
    "attribute vec2 inputTextureCoordinate;\n"
    "varying vec2 textureCoordinate;\n"
    "void main() {\n"
    "  gl_Position = position;\n"
    "  textureCoordinate = inputTextureCoordinate;\n"
    "}\n";

const std::string oriimg_filter::k_oriimg_fragment_shader_string =
    "precision highp float;\n"
    "varying highp vec2 textureCoordinate;\n"
    "uniform sampler2D inputImageTexture;\n"
    "uniform vec2 texture_dim;\n"
    "void main() {\n"
    "  gl_FragColor = texture2D(inputImageTexture, textureCoordinate);\n"
    "}\n";

oriimg_filter* oriimg_filter::create() {
  return init_or_release(new (std::nothrow) oriimg_filter(),
                         [&](oriimg_filter& made) { return made.init(); });
}

oriimg_filter::~oriimg_filter() {
  for (uint32_t* b : {&_position_buffer, &_tex_coord_buffer_object, &_index_buffer}) {
    // A name of 0 means the buffer was not created, as when init fails at the shaders.
    if (*b != 0) glDeleteBuffers(1, b);
    *b = 0;
  }
}

bool oriimg_filter::init() {
  if (!init_with_shader_string(k_oriimg_vertex_shader_string, k_oriimg_fragment_shader_string) ||
      !_program)
    return false;
  _input_image_texture_location = _program->get_uniform_location("inputImageTexture");
  _texture_dim_location = _program->get_uniform_location("texture_dim");
  _vertex_location = _program->get_attrib_location("position");
  _tex_coord_location = _program->get_attrib_location("inputTextureCoordinate");
  // Comes after the program has been built, so a shader failure returns before any buffer is
  // generated.
  create_oriimg_vbo();
  return true;
}

// Meant to run once per object: glGenBuffers overwrites the three fields, and names already held
// there would be lost without being deleted.
void oriimg_filter::create_oriimg_vbo() {
  glGenBuffers(1, &_position_buffer);
  glBindBuffer(GL_ARRAY_BUFFER, _position_buffer);
  glBufferData(GL_ARRAY_BUFFER, sizeof(k_positions), k_positions, GL_STATIC_DRAW);
  glGenBuffers(1, &_tex_coord_buffer_object);
  glBindBuffer(GL_ARRAY_BUFFER, _tex_coord_buffer_object);
  glBufferData(GL_ARRAY_BUFFER, sizeof(k_tex_coords), k_tex_coords, GL_STATIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glGenBuffers(1, &_index_buffer);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _index_buffer);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(k_indices), k_indices, GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

bool oriimg_filter::prepare_framebuffer() { return Filter::prepare_framebuffer(); }

void oriimg_filter::prepare_textures() {
  const auto in = inputs_.find(0);
  if (in == inputs_.end() || in->second.texture == nullptr) return;
  // The unit is selected before the bind, because glBindTexture acts on the active unit. The
  // sampler then receives the unit number 0, not the texture's name.
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(static_cast<GLenum>(in->second.texture->attributes().target),
                in->second.texture->get_texture());
  _program->set_uniform_value(_input_image_texture_location, 0);
}

void oriimg_filter::draw() {
  const auto in = inputs_.find(0);
  if (in != inputs_.end() && in->second.texture != nullptr) {
    // With swapped sides the size comes from texture_object_, crossed over: 480 by 640 is sent as
    // (640, 480). Otherwise it is the input's own size. Without an input, the values of the
    // previous draw stay and are sent again.
    if (need_swap_width_height() && texture_object_ != nullptr) {
      _texture_dim[0] = static_cast<float>(texture_object_->height);
      _texture_dim[1] = static_cast<float>(texture_object_->width);
    } else {
      _texture_dim[0] = static_cast<float>(in->second.texture->width);
      _texture_dim[1] = static_cast<float>(in->second.texture->height);
    }
  }
  _program->set_uniform_value(_texture_dim_location, Vector2(_texture_dim[0], _texture_dim[1]));
  // A location of -1 would turn into a huge index in the casts below. Leaving here also comes
  // before the culling state is touched.
  if (_vertex_location < 0 || _tex_coord_location < 0) return;
  // The quad winds clockwise: with culling left on by an earlier pass
  // nothing would be drawn. Later passes get the culling state back.
  const GLboolean culling = glIsEnabled(GL_CULL_FACE);
  glDisable(GL_CULL_FACE);
  const auto position = static_cast<GLuint>(_vertex_location);
  const auto tex_coord = static_cast<GLuint>(_tex_coord_location);
  glBindBuffer(GL_ARRAY_BUFFER, _position_buffer);
  // The pointer call records whichever buffer is bound to GL_ARRAY_BUFFER, so each bind must
  // directly precede its own call. Three floats feed a vec4 attribute; GL fills in w as 1.
  glVertexAttribPointer(position, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
  glEnableVertexAttribArray(position);
  glBindBuffer(GL_ARRAY_BUFFER, _tex_coord_buffer_object);
  glVertexAttribPointer(tex_coord, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  glEnableVertexAttribArray(tex_coord);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _index_buffer);
  // The null pointer is an offset of 0 into the bound index buffer. The type matches the uint32_t
  // indices, and 6 is their count.
  glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  // Attribute arrays are context state; left enabled, they could make a later pass fetch from
  // these buffers.
  glDisableVertexAttribArray(position);
  glDisableVertexAttribArray(tex_coord);
  if (culling) glEnable(GL_CULL_FACE);
}

}  // namespace ae
