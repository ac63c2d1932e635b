/*
 * Draws line lists over the current framebuffer in one flat colour. The constructor builds the
 * program and fills one index buffer per part from the landmark store, once. Each
 * update_and_draw() uploads the vertices a single time and then runs the six parts, which index
 * that shared buffer and drop out when their mode bit is clear. A current GL context is needed
 * from construction to destruction.
 */
#include "areffect/filters/makeup_debug_drawer.h"

#include "areffect/engine/face/land_mark.h"
#include "areffect/filters/makeup_support.h"
#include "areffect/render/base/context.h"
#include "areffect/render/gl/gl_api.h"
#include "areffect/render/gl/gl_program.h"
#include "areffect/render/math/vector.h"

namespace ae {

namespace {

// Maps 0..1 to clip space: 0 goes to -1, 0.5 to 0 and 1 to 1.
const char* const k_vertex =
    "attribute vec2 position;\n"
    "uniform vec4 u_color;\n"
    "varying vec4 v_color;\n"
    "void main() {\n"
    "  gl_Position = vec4(position * 2.0 - 1.0, 0.0, 1.0);\n"
    "  v_color = u_color;\n"
    "}\n";
const char* const k_fragment =
    "precision mediump float;\n"
    "varying vec4 v_color;\n"
    "void main() { gl_FragColor = v_color; }\n";

}  // namespace

MakeUpDebugDrawer::MakeUpDebugDrawer() {
  _program.reset(GLProgram::create_by_shader_string(k_vertex, k_fragment));
  if (_program) _position_location = _program->get_attrib_location("position");
  _element_buffers.assign(k_slots, 0);
  _index_counts.assign(k_slots, 0);
  glGenBuffers(1, &_vertex_buffer);
  glGenBuffers(k_slots, _element_buffers.data());
  bind_const_uv_and_indices();
}

MakeUpDebugDrawer::~MakeUpDebugDrawer() {
  _program.reset();
  if (_vertex_buffer != 0) glDeleteBuffers(1, &_vertex_buffer);
  for (uint32_t b : _element_buffers) {
    if (b != 0) glDeleteBuffers(1, &b);
  }
}

// The slot number doubles as the kind asked of the landmark store, so slots, kinds and the bits of
// Part must keep one order.
void MakeUpDebugDrawer::bind_const_uv_and_indices() {
  LandMark* store = LandMark::get_instance();
  std::vector<int> lines;
  for (int kind = 0; kind < k_slots; ++kind) {
    lines.clear();
    store->get_indices_for_lines(kind, lines);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _element_buffers[kind]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(lines.size() * sizeof(int)),
                 lines.data(), GL_STATIC_DRAW);
    // The count is of indices, as glDrawElements expects; GL_LINES uses two for a line.
    _index_counts[kind] = static_cast<int>(lines.size());
  }
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void MakeUpDebugDrawer::update_and_draw(const std::vector<float>& vertices) {
  // Leaves before any GL state is touched, so there is nothing to restore.
  if (!_program || _program->program_id() == 0 || vertices.empty()) return;
  // Captured ahead of the culling and blending changes below, so that restore() hands the caller
  // its own state back.
  const CullBlendState saved;
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  Context::get_instance()->set_active_shader_program(_program.get());
  _program->set_uniform_value("u_color", Vector4(_color[0], _color[1], _color[2], _color[3]));
  upload_vertex_buffer(_vertex_buffer, _vertex_storage, vertices);
  render_face_part();
  render_eye_part();
  render_mouth_part();
  render_face_edit();
  render_face_smooth();
  render_eye_pupil();
  saved.restore();
}

void MakeUpDebugDrawer::render_face_part() { render_part(FACE, 0); }
void MakeUpDebugDrawer::render_eye_part() { render_part(EYE, 1); }
void MakeUpDebugDrawer::render_mouth_part() { render_part(MOUTH, 2); }
void MakeUpDebugDrawer::render_face_edit() { render_part(FACE_EDIT, 3); }
void MakeUpDebugDrawer::render_face_smooth() { render_part(FACE_SMOOTH, 4); }
void MakeUpDebugDrawer::render_eye_pupil() { render_part(EYE_PUPIL, 5); }

// The bit is 1 shifted by the slot. Mode 5 (1 + 4) draws slots 0 and 2, the face and the mouth.
// Program and colour are set again here, so a single part can be drawn by itself once vertices
// have been uploaded.
void MakeUpDebugDrawer::render_part(int bit, int slot) {
  if ((_debug_mode & bit) == 0) return;
  Context::get_instance()->set_active_shader_program(_program.get());
  _program->set_uniform_value("u_color", Vector4(_color[0], _color[1], _color[2], _color[3]));
  render_internal(slot);
}

void MakeUpDebugDrawer::render_internal(int slot) {
  glBindBuffer(GL_ARRAY_BUFFER, _vertex_buffer);
  const auto position = static_cast<GLuint>(_position_location < 0 ? 0 : _position_location);
  glVertexAttribPointer(position, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  glEnableVertexAttribArray(position);
  // With an index buffer bound, the null pointer in the draw means offset 0 in it. It is unbound
  // afterwards, since it would change how a later draw reads its own pointer.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _element_buffers[slot]);
  glDrawElements(GL_LINES, _index_counts[slot], GL_UNSIGNED_INT, nullptr);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
  glDisableVertexAttribArray(position);
}

}  // namespace ae
