#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// Green wireframes of the landmark meshes over the frame, so the fit of a
// mesh on the face can be judged. The debug mode is a bit set of the parts
// to draw, in the order of `Part`; the owner hands over its face vertices
// after its own drawing.
namespace ae {

class GLProgram;

class MakeUpDebugDrawer {
 public:
  enum Part : int32_t {
    FACE = 1,
    EYE = 2,
    MOUTH = 4,
    FACE_EDIT = 8,
    FACE_SMOOTH = 16,
    EYE_PUPIL = 32,
  };

  MakeUpDebugDrawer();
  ~MakeUpDebugDrawer();
  MakeUpDebugDrawer(const MakeUpDebugDrawer&) = delete;
  MakeUpDebugDrawer& operator=(const MakeUpDebugDrawer&) = delete;

  void set_debug_mode(int mode) { _debug_mode = mode; }
  int debug_mode() const { return _debug_mode; }
  // Draws the parts of the mode over the active framebuffer; `vertices` are
  // x, y pairs of the face mesh in 0..1.
  void update_and_draw(const std::vector<float>& vertices);

  void render_face_part();
  void render_eye_part();
  void render_mouth_part();
  void render_face_edit();
  void render_face_smooth();
  void render_eye_pupil();

 private:
  static constexpr int k_slots = 6;
  void bind_const_uv_and_indices();
  void render_part(int bit, int slot);
  void render_internal(int slot);

  int _debug_mode = 0;
  std::unique_ptr<GLProgram> _program;
  int _position_location = -1;
  float _color[4] = {0.0f, 1.0f, 0.0f, 1.0f};
  uint32_t _vertex_buffer = 0;
  bool _vertex_storage = false;
  std::vector<uint32_t> _element_buffers;
  std::vector<int> _index_counts;
};

}  // namespace ae
