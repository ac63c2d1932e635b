/*
 * Draws the camera frame as a full-screen quad and then, when at least two faces are tracked,
 * redraws each face mesh with the camera pixels found at the next face's points, feathered by a
 * mask. init builds the buffers that stay the same between frames: the quad, the triangle list and
 * the mask coordinates. For each frame prepare_vertices sets the face count and refills one vertex
 * buffer per face, and prepare_textures binds camera and mask. draw relies on both having run,
 * since it reads that count, those buffers and those texture units.
 */
#include "areffect/filters/face_swap_filter.h"

#include <algorithm>
#include <new>

#include "areffect/engine/base/application/resource_manager.h"
#include "areffect/engine/face/land_mark.h"
#include "areffect/render/gl/gl_api.h"
#include "areffect/render/gl/gl_program.h"
#include "areffect/render/gl/texture_object.h"

namespace ae {

namespace {

// The value itself carries nothing; initialising it runs the lambda, which puts the class in the
// filter table under its string name during static initialisation.
const bool g_registered = [] {
  Filter::_register_filter_class("FaceSwapFilter",
                                 [] { return static_cast<Filter*>(FaceSwapFilter::create()); });
  return true;
}();

// Corners in 0 to 1 picture space; the two triangles below share the diagonal between corners 1
// and 3.
const float kQuadVertices[8] = {0, 1, 1, 1, 1, 0, 0, 0};
const uint32_t kQuadIndices[6] = {0, 1, 3, 1, 2, 3};

// position serves both as the place to draw (0.25 becomes -0.5 in clip space) and as uv_base, so
// the base sample is the camera pixel lying under the fragment. Only the face pass flips the
// mask's y.
const char* const kVertexShader =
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
    "  if (is_face > 0.5) {\n"
    "    uv_dest = texcoord;\n"
    "    uv_mask = vec2(texcoord_mask.x, 1.0 - texcoord_mask.y);\n"
    "  } else {\n"
    "    uv_dest = position;\n"
    "    uv_mask = position;\n"
    "  }\n"
    "}\n";

// The mask's red channel is the blend weight: 0 keeps the camera pixel, 1 takes the other face,
// and 0.25 mixes a quarter of it in.
const char* const kFragmentShader =
    "precision highp float;\n"
    "varying vec2 uv_base;\n"
    "varying vec2 uv_dest;\n"
    "varying vec2 uv_mask;\n"
    "uniform float is_face;\n"
    "uniform sampler2D camera_background;\n"
    "uniform sampler2D s_mask;\n"
    "void main() {\n"
    "  vec4 base = texture2D(camera_background, uv_base);\n"
    "  if (is_face > 0.5) {\n"
    "    vec4 dest = texture2D(camera_background, uv_dest);\n"
    "    float a = texture2D(s_mask, uv_mask).r;\n"
    "    gl_FragColor = vec4(dest.rgb * a + base.rgb * (1.0 - a), 1.0);\n"
    "  } else {\n"
    "    gl_FragColor = base;\n"
    "  }\n"
    "}\n";

// A location below 0 means the linked program has no such active attribute, so nothing is bound.
// The stride of 8 is two packed floats. glVertexAttribPointer records the buffer, which is why it
// can be unbound straight after.
void bind_attribute(GLProgram& program, const char* name, uint32_t buffer) {
  const int location = program.get_attrib_location(name);
  if (location < 0) return;
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  glVertexAttribPointer(static_cast<GLuint>(location), 2, GL_FLOAT, GL_FALSE, 8, nullptr);
  glEnableVertexAttribArray(static_cast<GLuint>(location));
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void disable_attribute(GLProgram& program, const char* name) {
  const int location = program.get_attrib_location(name);
  if (location >= 0) glDisableVertexAttribArray(static_cast<GLuint>(location));
}

}  // namespace

FaceSwapFilter* FaceSwapFilter::create() {
  return init_or_release(new (std::nothrow) FaceSwapFilter(),
                         [&](FaceSwapFilter& made) { return made.init(); });
}

FaceSwapFilter::~FaceSwapFilter() {
  // Names stay 0 when init gave up before generating the buffers, so those are skipped. The
  // deletes need the GL context to be current.
  for (uint32_t b : {_mask_uv_buffer, _triangle_buffer, _quad_vertex_buffer, _quad_index_buffer}) {
    if (b != 0) glDeleteBuffers(1, &b);
  }
  for (uint32_t b : _face_buffers) {
    if (b != 0) glDeleteBuffers(1, &b);
  }
  if (_mask != nullptr) _mask->release(true);
}

bool FaceSwapFilter::init() {
  init_with_shader_string(kVertexShader, kFragmentShader);
  // Returning here comes before any buffer is generated, so a failed init leaves nothing for the
  // destructor to delete.
  if (!_program || _position_location < 0) return false;
  glGenBuffers(1, &_mask_uv_buffer);
  glGenBuffers(1, &_triangle_buffer);
  glGenBuffers(kMaxFaces, _face_buffers.data());
  glGenBuffers(1, &_quad_vertex_buffer);
  glGenBuffers(1, &_quad_index_buffer);
  // Must run before the uploads below, which take both size and data from the vectors it fills.
  fill_vertex_indices_texcood();
  required_inputs_ = 1;
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _triangle_buffer);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(_triangles.size() * 4),
               _triangles.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _quad_index_buffer);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof kQuadIndices, kQuadIndices, GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ARRAY_BUFFER, _mask_uv_buffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_mask_uv.size() * 4), _mask_uv.data(),
               GL_DYNAMIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, _quad_vertex_buffer);
  glBufferData(GL_ARRAY_BUFFER, sizeof kQuadVertices, kQuadVertices, GL_STATIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  TextureObject* mask = TextureObject::create(0, 0, nullptr);
  if (mask != nullptr) {
    mask->upload_pixel_from_path(
        ResourceManager::get_instance()->fix_path("res/texture/faceswap_mask.png"));
    // A package without the picture leaves the filter without a mask.
    if (mask->width > 0 && mask->height > 0) {
      // The filter takes over this reference and gives it back in the destructor; a picture that
      // did not load is released at once.
      _mask = mask;
    } else {
      mask->release(true);
    }
  }
  set_is_enable(1);
  return true;
}

void FaceSwapFilter::fill_vertex_indices_texcood() {
  LandMark::get_instance()->get_face_swap_mask_uv(_mask_uv);
  std::vector<int> indices;
  LandMark::get_instance()->get_face_swap_triangle_indices(indices);
  _triangles.assign(indices.begin(), indices.end());
}

bool FaceSwapFilter::prepare_framebuffer() { return Filter::prepare_framebuffer(); }

void FaceSwapFilter::fill_vertex_texcood() {
  // Six tracked faces count as four, the size of _face_buffers. Below two there is no partner to
  // swap with, so the buffers keep their old content and draw skips the face pass by the same
  // test.
  _face_count = std::min(LandMark::get_instance()->get_face_list(), kMaxFaces);
  if (_face_count < 2) return;
  for (int i = 0; i < _face_count; ++i) {
    // _face_vertices is one scratch vector for all faces, so each face has to be uploaded before
    // the next overwrites it.
    LandMark::get_instance()->get_swap_face_vertex(_face_vertices, i);
    glBindBuffer(GL_ARRAY_BUFFER, _face_buffers[static_cast<size_t>(i)]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_face_vertices.size() * 4),
                 _face_vertices.data(), GL_DYNAMIC_DRAW);
  }
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void FaceSwapFilter::prepare_vertices() { fill_vertex_texcood(); }

void FaceSwapFilter::prepare_textures() {
  if (inputs_.empty() || inputs_.begin()->second.texture == nullptr) return;
  TextureObject* input = inputs_.begin()->second.texture;
  // The camera goes to unit 0 and the mask to unit 1; unit 0 is made active again at the end.
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(static_cast<GLenum>(input->attributes().target), input->get_texture());
  _program->set_uniform_value("camera_background", 0);
  if (_mask != nullptr) {
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(static_cast<GLenum>(_mask->attributes().target), _mask->get_texture());
    _program->set_uniform_value("s_mask", 1);
    glActiveTexture(GL_TEXTURE0);
  }
}

void FaceSwapFilter::draw() {
  // Culling is switched off so that triangles are drawn whatever their winding, and put back below
  // only if it was on at entry.
  const GLboolean culling = glIsEnabled(GL_CULL_FACE);
  GLint cull_mode = GL_BACK;
  glGetIntegerv(GL_CULL_FACE_MODE, &cull_mode);
  glDisable(GL_CULL_FACE);
  // The first pass lays down the whole camera picture; the texcoord attributes are not needed
  // because the shader takes the position instead.
  _program->set_uniform_value("is_face", 0.0f);
  bind_attribute(*_program, "position", _quad_vertex_buffer);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _quad_index_buffer);
  glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  if (_face_count >= 2) {
    for (int i = 0; i < _face_count; ++i) {
      _program->set_uniform_value("is_face", 1.0f);
      bind_attribute(*_program, "texcoord_mask", _mask_uv_buffer);
      // With three faces, face 0 samples face 1, face 1 samples face 2 and face 2 samples face 0.
      // All share one triangle list, so vertex k of one face must correspond to vertex k of the
      // other. The pixels come from the camera texture, so a face already redrawn is not passed on
      // to the next.
      bind_attribute(*_program, "texcoord",
                     _face_buffers[static_cast<size_t>((i + 1) % _face_count)]);
      bind_attribute(*_program, "position", _face_buffers[static_cast<size_t>(i)]);
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _triangle_buffer);
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(_triangles.size()), GL_UNSIGNED_INT,
                     nullptr);
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
      disable_attribute(*_program, "texcoord_mask");
      disable_attribute(*_program, "texcoord");
      disable_attribute(*_program, "position");
    }
  }
  if (culling) {
    glEnable(GL_CULL_FACE);
    glCullFace(static_cast<GLenum>(cull_mode));
  }
}

}  // namespace ae
