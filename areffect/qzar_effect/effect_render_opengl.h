#pragma once
// Moves one frame into the render core's camera source as textures, renders
// the pipeline and reads the picture back through two pixel-pack buffers, so
// that in a steady stream a frame's pixels are mapped one frame later, after
// the GPU has finished them. The GL context must be current on the calling
// thread.

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace qzar {

class EffectRenderOpengl {
 public:
  using Clock = std::function<double()>;  // milliseconds

  // `clock` defaults to qzar::get_timestamp_milliseconds.
  EffectRenderOpengl(int32_t width, int32_t height, Clock clock = nullptr);
  ~EffectRenderOpengl();
  EffectRenderOpengl(const EffectRenderOpengl&) = delete;
  EffectRenderOpengl& operator=(const EffectRenderOpengl&) = delete;

  // The read-back picture (height rows of width x bytes a pixel, bottom row
  // first as GL reads, rows packed), valid until the next frame, also for a
  // frame of no pixels; null when the pipeline has no output, without a
  // pixel pointer or for a negative size. Codes as qzar_image_format_t: 0 NV12, 3
  // BGRA, 7 RGB, 8 BGR, every other the RGBA family.
  const uint8_t* update_render(const uint8_t* pixels, int32_t format, int32_t width,
                               int32_t height);
  // Hands the pipeline's output framebuffer back to the engine's cache.
  void release();

  // Bytes a pixel of a frame code's read-back.
  static int bytes_per_pixel(int32_t format);

 private:
  static constexpr uint32_t kNone = 0xFFFFFFFFu;

  void ensure_objects(size_t pack_bytes, bool nv12);
  void upload(const uint8_t* pixels, int32_t format, int32_t width, int32_t height);

  std::mutex lock_;
  uint32_t rgba_texture_ = kNone;
  uint32_t luma_texture_ = kNone;
  uint32_t chroma_texture_ = kNone;
  uint32_t pack_buffers_[2] = {kNone, kNone};
  size_t pack_bytes_ = 0;
  std::vector<uint8_t> staging_;
  int32_t width_;
  int32_t height_;
  Clock clock_;
};

// Forgets which pack buffers hold a frame, as after a pause; for a process
// that tears its renderer down and makes a new one.
void reset_read_back_state();

}  // namespace qzar
