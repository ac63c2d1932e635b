#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "areffect/filters/face_model.h"
#include "areffect/render/filter/filter.h"

// Draws the beard picture "res/texture/beard.png" over the lower face of the
// 225-point face model, each pixel blended with a slightly blurred copy of
// the camera image (input 1), in place into input 0's texture; the written
// alpha is the beard's.
//
// Face 0 comes from the landmark store, its 496-point mesh mapped onto the
// model (face_model::take_face); a read of the model's own 225 points is
// taken as it is. No face, or a read of any other size, leaves the beard
// where it was last drawn, at first the default model widened once.
namespace ae {

class beard_filter : public Filter {
 public:
  static beard_filter* create();
  ~beard_filter() override;
  bool init();
  bool prepare_framebuffer() override;
  void prepare_vertices() override;
  void prepare_textures() override;
  void draw() override;

  // Face 0's source; the landmark store unless replaced.
  void set_face_reader(face_model::FaceReader reader) { _read_face = std::move(reader); }
  // Widens (below 0.5) or narrows the contour of the model in place.
  void enlarge_face(float ratio);

  const face_model::Model& faceVertexArray_cpy() const { return _model; }
  const face_model::Model& bgVertexArray_cpy() const { return _beard_coords; }
  bool has_beard() const { return _beard != nullptr; }
  // The indices each frame draws.
  int index_count() const { return _index_count; }

  static constexpr int kIndexCount = 135;
  // The beard's triangles over the model's points, three indices each.
  static const std::array<uint32_t, kIndexCount> beard_triangle;

 private:
  beard_filter() = default;
  void create_vbo();

  face_model::FaceReader _read_face = face_model::store_face_reader();
  face_model::Model _model = face_model::default_layout();
  face_model::Model _beard_coords = face_model::default_layout();
  std::vector<float> _read;
  int _vertex_count = 0;
  int _index_count = 0;
  int _tex_coord_location = -1;
  int _beard_coord_location = -1;
  int _image_location = -1;
  int _dim_location = -1;
  int _beard_location = -1;
  uint32_t _position_buffer = 0;
  uint32_t _image_coord_buffer = 0;
  uint32_t _beard_coord_buffer = 0;
  uint32_t _index_buffer = 0;
  bool _has_image = false;
  TextureObject* _beard = nullptr;
};

}  // namespace ae
