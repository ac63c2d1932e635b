#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What the makeup layers, the face cover and the debug wireframes share:
// replacing a texture with a decoded picture, the face-vertex upload into a
// buffer allocated once, the cull and blend state saved around their draws,
// and the vertex stage that lays a mesh over the face.
namespace ae {

class TextureObject;

// The makeup vertex stage: "position" is a face point in 0..1, "texcoord" its
// mesh coordinate; gives uv (v flipped) and background_texcoord (the point
// itself) to the fragment stage.
extern const char* const k_makeup_vertex_shader;

// No pixels: `texture` unchanged. A texture of that size is refilled;
// otherwise it is released and one of that size comes from the cache.
TextureObject* upload_texture_from_char(TextureObject* texture, const unsigned char* pixels,
                                        int width, int height);
// The picture at `path` decoded to RGBA; a file that does not decode keeps
// `texture` as it is.
TextureObject* upload_texture_from_res_path(TextureObject* texture, const std::string& path);

// Writes `values` into `buffer`, allocating dynamic storage of their size
// the first time (`allocated` records that) and overwriting from 0 after.
void upload_vertex_buffer(uint32_t buffer, bool& allocated, const std::vector<float>& values);
// An element buffer of static indices and a coordinate buffer filled from
// offset 0; returns the index count.
int upload_mesh_buffers(uint32_t element_buffer, uint32_t coordinate_buffer,
                        const std::vector<int>& indices, const std::vector<float>& coordinates);

// Face culling and blending as they were, put back by `restore`: culling
// with its mode when it was on; the saved alpha factors when blending was
// on, otherwise blending off.
class CullBlendState {
 public:
  CullBlendState();
  void restore() const;

 private:
  bool culling_ = false;
  int32_t cull_mode_ = 0;
  bool blending_ = false;
  int32_t src_alpha_ = 0;
  int32_t dst_alpha_ = 0;
};

}  // namespace ae
