/*
 * Moves decoded pictures and mesh data into GL objects and records GL state around a draw. A
 * picture file is decoded, passed to the raw pixel path and freed, so both texture functions
 * follow one rule for refilling or replacing. The buffer functions fill names made by the caller
 * and leave their targets unbound. A GL context must be current for these calls.
 */
#include "areffect/filters/makeup_support.h"

#include <stb/stb_image.h>

#include "areffect/render/base/context.h"
#include "areffect/render/gl/gl_api.h"
#include "areffect/render/gl/texture_object.h"

namespace ae {

// Face points are stretched to clip space and mapped back for the background: x = 0.25 becomes
// -0.5, then 0.25 again. The flip turns a v of 0.2 into 0.8.
const char* const k_makeup_vertex_shader =
    "attribute vec2 position;\n"
    "attribute vec2 texcoord;\n"
    "varying vec2 uv;\n"
    "varying vec2 background_texcoord;\n"
    "void main() {\n"
    "  vec4 clip = vec4(position * 2.0 - 1.0, 0.0, 1.0);\n"
    "  gl_Position = clip;\n"
    "  uv = vec2(texcoord.x, 1.0 - texcoord.y);\n"
    "  background_texcoord = clip.xy * 0.5 + 0.5;\n"
    "}\n";

// Callers must store the result in place of the pointer they passed, which may have been released
// here. It is null when the cache yields no texture.
TextureObject* upload_texture_from_char(TextureObject* texture, const unsigned char* pixels,
                                        int width, int height) {
  if (pixels == nullptr || width <= 0 || height <= 0) return texture;
  if (texture != nullptr && texture->width == width && texture->height == height) {
    texture->upload_pixels(pixels);
    return texture;
  }
  if (texture != nullptr) texture->release(true);
  auto attributes = TextureObject::_s_default_texture_attributes;
  texture = Context::get_instance()->texture_cache()->fetch_object(width, height, &attributes);
  if (texture != nullptr) texture->upload_pixels(pixels);
  return texture;
}

TextureObject* upload_texture_from_res_path(TextureObject* texture, const std::string& path) {
  int w = 0, h = 0, channels = 0;
  // The 4 forces four bytes per pixel, whatever the file holds; `channels` receives the file's own
  // count and does not describe `pixels`.
  unsigned char* pixels = stbi_load(path.c_str(), &w, &h, &channels, 4);
  if (pixels == nullptr) return texture;
  texture = upload_texture_from_char(texture, pixels, w, h);
  stbi_image_free(pixels);
  return texture;
}

// The storage keeps the size of the first call: after 200 floats (800 bytes), a call with 201
// raises GL_INVALID_VALUE and writes nothing.
void upload_vertex_buffer(uint32_t buffer, bool& allocated, const std::vector<float>& values) {
  const auto bytes = static_cast<GLsizeiptr>(values.size() * sizeof(float));
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  if (!allocated) {
    glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_DYNAMIC_DRAW);
    allocated = true;
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, values.data());
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

int upload_mesh_buffers(uint32_t element_buffer, uint32_t coordinate_buffer,
                        const std::vector<int>& indices, const std::vector<float>& coordinates) {
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, element_buffer);
  // The indices stay 32 bits wide, so a draw from this buffer must pass GL_UNSIGNED_INT.
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(int)),
               indices.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  const auto bytes = static_cast<GLsizeiptr>(coordinates.size() * sizeof(float));
  glBindBuffer(GL_ARRAY_BUFFER, coordinate_buffer);
  glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_DYNAMIC_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, coordinates.data());
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  return static_cast<int>(indices.size());
}

// Reads the state on construction, so the object must be made before the draw changes culling or
// blending.
CullBlendState::CullBlendState() {
  culling_ = glIsEnabled(GL_CULL_FACE) == GL_TRUE;
  glGetIntegerv(GL_CULL_FACE_MODE, &cull_mode_);
  blending_ = glIsEnabled(GL_BLEND) == GL_TRUE;
  glGetIntegerv(GL_BLEND_SRC_ALPHA, &src_alpha_);
  glGetIntegerv(GL_BLEND_DST_ALPHA, &dst_alpha_);
}

void CullBlendState::restore() const {
  if (culling_) {
    glEnable(GL_CULL_FACE);
    glCullFace(static_cast<GLenum>(cull_mode_));
  }
  if (blending_) {
    glBlendFunc(static_cast<GLenum>(src_alpha_), static_cast<GLenum>(dst_alpha_));
  } else {
    glDisable(GL_BLEND);
  }
}

}  // namespace ae
