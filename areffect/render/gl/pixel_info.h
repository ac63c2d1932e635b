#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "areffect/render/base/ref.h"
#include "areffect/render/base/render_types.h"

// A CPU-side pixel buffer and the description of a read-back: size, pixel
// format, rotation and scale, where the reader attaches, and a value that
// travels into every buffer read through it.
namespace ae {

class PixelInfo : public Cacheable {
 public:
  struct Attributes : Cacheable::Attributes {
    RotationMode rotation_mode = NO_ROTATION;
    int32_t pixel_format = 2;
    int32_t tex_type = 0;
    float scale_x = 1.0f;
    float scale_y = 1.0f;
    Attributes() = default;
    Attributes(RotationMode r, int32_t fmt, int32_t tex, float sx, float sy)
        : rotation_mode(r), pixel_format(fmt), tex_type(tex), scale_x(sx), scale_y(sy) {}
    // Pixel format and texture type only.
    std::string _get_hash() const override {
      return std::to_string(pixel_format) + ":" + std::to_string(tex_type);
    }
  };
  static const Attributes _s_default_pixel_attributes;

  // Bytes of a w × h buffer in the format: 4 per pixel for 0 and 1, 3 for 2
  // and 8, (w·h/2)·3 for the YUV layouts 3-6, 1 otherwise; counted wide, so
  // a frame of any int sides has its count.
  static int64_t buffer_bytes(int32_t pixel_format, int w, int h);

  static PixelInfo* create(int w, int h, Cacheable::Attributes* attributes);
  PixelInfo(int w, int h, const Attributes* attributes);
  // Everything but the buffer; the scales come out 1, 1.
  PixelInfo(const PixelInfo& other);
  PixelInfo& operator=(const PixelInfo& other);
  ~PixelInfo() override = default;
  PixelInfo* clone() const { return new PixelInfo(*this); }

  const Cacheable::Attributes* get_attributes() const override { return attributes_.get(); }

  // Allocated, zero-filled, once; never reallocated.
  void alloc_pixel_buffer();
  unsigned char* get_frame_pixel();
  int64_t buffer_size() const { return buffer_size_; }
  void set_frame_time_stamp(int64_t t) { frame_time_stamp_ = t; }
  int64_t get_frame_time_stamp() const { return frame_time_stamp_; }
  int32_t get_pixel_format() const { return attributes_->pixel_format; }
  RotationMode get_rotation_mode() const { return attributes_->rotation_mode; }
  int32_t get_tex_type() const { return attributes_->tex_type; }
  float get_scale_x() const { return attributes_->scale_x; }
  float get_scale_y() const { return attributes_->scale_y; }
  void release(bool to_cache);
  using Ref::release;

  std::string source_id;
  int32_t user_value = 0;

 private:
  int64_t frame_time_stamp_ = 0;
  int64_t buffer_size_ = 0;
  std::unique_ptr<unsigned char[]> pixel_buffer_;
  std::unique_ptr<Attributes> attributes_;
};

}  // namespace ae
