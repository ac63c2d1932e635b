#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "areffect/render/filter/filter.h"

// Exchanges the faces of two to four people: face i is redrawn from the
// image content of face i + 1 (the last from the first), feathered by the
// mask picture "res/texture/faceswap_mask.png" of the loaded package.
namespace ae {

class FaceSwapFilter : public Filter {
 public:
  static constexpr int kMaxFaces = 4;

  static FaceSwapFilter* create();
  ~FaceSwapFilter() override;
  bool init();
  bool prepare_framebuffer() override;
  void prepare_vertices() override;
  void prepare_textures() override;
  void draw() override;
  void set_is_enable(int enable) override { _is_enable = enable != 0; }

  int face_count() const { return _face_count; }
  bool has_mask() const { return _mask != nullptr; }

 private:
  FaceSwapFilter() = default;
  void fill_vertex_indices_texcood();
  void fill_vertex_texcood();

  std::vector<float> _mask_uv;
  std::vector<int32_t> _triangles;
  std::vector<float> _face_vertices;
  uint32_t _mask_uv_buffer = 0;
  uint32_t _triangle_buffer = 0;
  std::array<uint32_t, kMaxFaces> _face_buffers = {};
  uint32_t _quad_vertex_buffer = 0;
  uint32_t _quad_index_buffer = 0;
  int _face_count = 0;
  TextureObject* _mask = nullptr;
};

}  // namespace ae
