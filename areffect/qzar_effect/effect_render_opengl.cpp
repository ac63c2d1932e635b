/*
 * Draws one frame through the engine and copies the picture back to memory. update_render makes or
 * grows the GL objects, uploads the pixels as the camera source, has the filter manager render,
 * then reads the engine's output framebuffer into one pack buffer and maps one into the staging
 * memory it returns. Which buffer is filled and which is mapped is decided by a rotation state
 * shared by the whole process, while textures, buffers and staging memory belong to the instance.
 * GL state changed on the way is put back, because the engine draws in the same context.
 */
#include "areffect/qzar_effect/effect_render_opengl.h"

#include <algorithm>
#include <cstring>

#include "areffect/qzar_effect/effect_clock.h"
#include "areffect/render/base/context.h"
#include "areffect/render/gl/framebuffer_object.h"
#include "areffect/render/gl/gl_api.h"
#include "areffect/render/manager/filter_manager.h"

namespace qzar {

namespace {

// One controller per process, so one read-back rotation per process.
struct ReadBackState {
  // True once a buffer has received a picture since the last restart; an unfilled buffer must not
  // be mapped for output.
  bool filled[2] = {false, false};
  int32_t index = 0;
  double last_ms = 0;
};
ReadBackState g_read_back;

// After a gap this long the buffers hold a picture from before the pause, so the rotation starts
// afresh instead of showing it. A gap of 79 ms goes on, one of 80 ms restarts.
constexpr double kRestartAfterMs = 80.0;

struct Formats {
  GLint internal;
  GLenum upload;
  GLenum read;
};

// The upload and read orders agree for each code, so the caller gets its bytes back in the order
// it sent them. Codes 7 and 8 have no alpha and are stored as GL_RGB.
Formats formats_of(int32_t code) {
  switch (code) {
    case 3:
      return {GL_RGBA, GL_BGRA, GL_BGRA};
    case 7:
      return {GL_RGB, GL_RGB, GL_RGB};
    case 8:
      return {GL_RGB, GL_BGR, GL_BGR};
    default:
      return {GL_RGBA, GL_RGBA, GL_RGBA};
  }
}

// The filter must be set: GL's default minifying filter expects mipmaps, and without them the
// texture would be incomplete and sample as black.
void make_texture(uint32_t& name) {
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  name = t;
}

void upload_plane(uint32_t texture, GLint internal, GLenum format, int w, int h,
                  const uint8_t* pixels) {
  // Storage is specified anew for each frame, so a change of size or format needs no other path.
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, internal, w, h, 0, format, GL_UNSIGNED_BYTE, pixels);
}

}  // namespace

void reset_read_back_state() { g_read_back = ReadBackState{}; }

int EffectRenderOpengl::bytes_per_pixel(int32_t format) {
  return format == 7 || format == 8 ? 3 : 4;
}

EffectRenderOpengl::EffectRenderOpengl(int32_t width, int32_t height, Clock clock)
    : width_(width),
      height_(height),
      clock_(clock ? std::move(clock) : &get_timestamp_milliseconds) {}

// GL deletes names in the current context, so the one they were made in must be current here.
// kNone marks objects that were never made.
EffectRenderOpengl::~EffectRenderOpengl() {
  for (uint32_t& b : pack_buffers_) {
    if (b != kNone) glDeleteBuffers(1, &b);
  }
  for (uint32_t* t : {&rgba_texture_, &luma_texture_, &chroma_texture_}) {
    if (*t != kNone) glDeleteTextures(1, t);
  }
}

// Pack buffers only grow: after 1280x720 (3,686,400 bytes) a 640x480 frame uses just the front of
// them. The caller asks for 4 bytes a pixel even for 3-byte codes, so a change of code at one size
// never reallocates.
void EffectRenderOpengl::ensure_objects(size_t pack_bytes, bool nv12) {
  if (pack_buffers_[0] == kNone || pack_bytes > pack_bytes_) {
    for (uint32_t& b : pack_buffers_) {
      if (b != kNone) glDeleteBuffers(1, &b);
      GLuint name = 0;
      glGenBuffers(1, &name);
      glBindBuffer(GL_PIXEL_PACK_BUFFER, name);
      glBufferData(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(pack_bytes), nullptr,
                   GL_STREAM_READ);
      b = name;
    }
    // Left bound, a pack buffer would turn the pointer of any later glReadPixels into an offset.
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    pack_bytes_ = pack_bytes;
  }
  if (nv12 && luma_texture_ == kNone) {
    make_texture(luma_texture_);
    make_texture(chroma_texture_);
  }
  if (!nv12 && rgba_texture_ == kNone) make_texture(rgba_texture_);
}

void EffectRenderOpengl::upload(const uint8_t* pixels, int32_t format, int32_t width,
                                int32_t height) {
  ae::FilterManager* manager = ae::FilterManager::get_instance();
  // Rows of these frames are packed; GL's default would pad them to 4 bytes.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (format == 0) {
    upload_plane(luma_texture_, GL_LUMINANCE, GL_LUMINANCE, width, height, pixels);
    // The chroma plane follows the luma directly, with one two-byte texel for each 2x2 block: U
    // lands in luminance, V in alpha. At 640x480 it starts at byte 307,200 and is 320x240 texels.
    upload_plane(chroma_texture_, GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, width / 2, height / 2,
                 pixels + static_cast<size_t>(width) * height);
    manager->update_source_texture(luma_texture_, chroma_texture_, width, height, ae::NO_ROTATION);
  } else {
    // The frame's own size: the engine window is kept equal to it, and a
    // larger window would read past the caller's pixels.
    const Formats f = formats_of(format);
    upload_plane(rgba_texture_, f.internal, f.upload, width, height, pixels);
    manager->update_source_texture(rgba_texture_, width, height, ae::NO_ROTATION);
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glBindTexture(GL_TEXTURE_2D, 0);
}

const uint8_t* EffectRenderOpengl::update_render(const uint8_t* pixels, int32_t format,
                                                 int32_t width, int32_t height) {
  std::lock_guard<std::mutex> hold(lock_);
  if (pixels == nullptr || width < 0 || height < 0) return nullptr;
  ensure_objects(static_cast<size_t>(width) * height * 4, format == 0);
  upload(pixels, format, width, height);
  ae::FilterManager::get_instance()->render(-1);

  auto attributes = ae::FramebufferObject::_s_default_framebuffer_attributes;
  // From here each way out must give the object back with release(true).
  ae::FramebufferObject* output =
      ae::Context::get_instance()->framebuffer_cache()->fetch_object(0, 0, &attributes);
  if (output == nullptr) return nullptr;
  if (output->bound_texture() == nullptr) {
    // Nothing was drawn into it: the pipeline has no output.
    output->release(true);
    return nullptr;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, output->framebuffer_id());
  const int bpp = bytes_per_pixel(format);
  // 3-byte rows are packed (stride 3 x width); alignment 4 would pad them.
  glPixelStorei(GL_PACK_ALIGNMENT, bpp == 3 ? 1 : 4);

  const double now = clock_();
  if (now - g_read_back.last_ms >= kRestartAfterMs) {
    g_read_back.filled[0] = g_read_back.filled[1] = false;
    g_read_back.index = 0;
  }
  g_read_back.last_ms = now;
  int read_into, take;
  // The first two frames after a restart wait for their own picture, since no earlier one is
  // ready. Then the roles alternate: frame 3 reads into buffer 0 and takes frame 2 from buffer 1,
  // frame 4 reads into 1 and takes frame 3 from 0.
  if (!g_read_back.filled[0]) {
    read_into = take = 0;
    g_read_back.filled[0] = true;
  } else if (!g_read_back.filled[1]) {
    read_into = take = 1;
    g_read_back.filled[1] = true;
  } else {
    read_into = g_read_back.index % 2;
    take = (g_read_back.index + 1) % 2;
    ++g_read_back.index;
  }
  // An NV12 frame comes back as RGBA, not as YUV.
  const GLenum read_format = format == 0 ? GL_RGBA : formats_of(format).read;
  glBindBuffer(GL_PIXEL_PACK_BUFFER, pack_buffers_[read_into]);
  // With a pack buffer bound, the null pointer is offset 0 in it, and the call need not wait for
  // the pixels.
  glReadPixels(0, 0, width, height, read_format, GL_UNSIGNED_BYTE, nullptr);

  const size_t bytes = static_cast<size_t>(width) * height * bpp;
  // A frame of no pixels is answered too, with a picture of no rows: the
  // buffer keeps at least one byte, so its pointer never reads as none.
  const size_t room = std::max<size_t>(bytes, 1);
  // Growing may move the memory, which is why a returned pointer ends with the next frame.
  if (staging_.size() < room) staging_.resize(room);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, pack_buffers_[take]);
  // GL rejects a mapping of zero length, so an empty frame skips it.
  const void* mapped = bytes == 0
                           ? nullptr
                           : glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0,
                                              static_cast<GLsizeiptr>(bytes), GL_MAP_READ_BIT);
  if (mapped != nullptr) {
    std::memcpy(staging_.data(), mapped, bytes);
    glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
  }
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  output->release(true);
  glFlush();
  return staging_.data();
}

void EffectRenderOpengl::release() {
  auto attributes = ae::FramebufferObject::_s_default_framebuffer_attributes;
  ae::FramebufferObject* output =
      ae::Context::get_instance()->framebuffer_cache()->fetch_object(0, 0, &attributes);
  if (output != nullptr) output->release(true);
}

}  // namespace qzar
