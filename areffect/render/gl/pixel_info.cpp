/*
 * Builds CPU pixel buffers for read-backs and hands them back to the context's cache or drops
 * their reference. Construction only copies size and attributes; the bytes are allocated by the
 * first get_frame_pixel or alloc_pixel_buffer call. That allocation uses the size and format held
 * at that moment, so both must be settled before it.
 */
#include "areffect/render/gl/pixel_info.h"

#include <cstring>
#include <new>

#include "areffect/render/base/context.h"

namespace ae {

const PixelInfo::Attributes PixelInfo::_s_default_pixel_attributes;

int64_t PixelInfo::buffer_bytes(int32_t pixel_format, int w, int h) {
  const int64_t n = static_cast<int64_t>(w) * h;
  switch (pixel_format) {
    case 0:
    case 1:
      return n * 4;
    case 2:
    case 8:
      return n * 3;
    case 3:
    case 4:
    case 5:
    case 6:
      // The halving comes first and drops an odd pixel: 4 × 4 gives 8 · 3 = 24 bytes, 5 × 3 gives
      // 7 · 3 = 21.
      return (n / 2) * 3;
    default:
      return n;
  }
}

PixelInfo* PixelInfo::create(int w, int h, Cacheable::Attributes* attributes) {
  const auto* a = dynamic_cast<const Attributes*>(attributes);
  return new (std::nothrow) PixelInfo(w, h, a ? a : &_s_default_pixel_attributes);
}

PixelInfo::PixelInfo(int w, int h, const Attributes* attributes)
    : attributes_(std::make_unique<Attributes>(*attributes)) {
  width = w;
  height = h;
}

PixelInfo::PixelInfo(const PixelInfo& other)
    : Ref(), Cacheable(other), attributes_(std::make_unique<Attributes>()) {
  *this = other;
}

PixelInfo& PixelInfo::operator=(const PixelInfo& other) {
  // Without this check, assigning an object to itself would reset its scales to 1.
  if (this == &other) return *this;
  width = other.width;
  height = other.height;
  frame_time_stamp_ = other.frame_time_stamp_;
  source_id = other.source_id;
  user_value = other.user_value;
  attributes_->rotation_mode = other.attributes_->rotation_mode;
  attributes_->pixel_format = other.attributes_->pixel_format;
  attributes_->tex_type = other.attributes_->tex_type;
  attributes_->scale_x = 1.0f;
  attributes_->scale_y = 1.0f;
  return *this;
}

void PixelInfo::alloc_pixel_buffer() {
  if (pixel_buffer_) return;
  const int64_t n = buffer_bytes(attributes_->pixel_format, width, height);
  buffer_size_ = n > 0 ? n : 0;
  // An empty frame still gets one byte, so get_frame_pixel has a real array to return while
  // buffer_size_ stays 0.
  pixel_buffer_.reset(new unsigned char[static_cast<size_t>(buffer_size_) + (buffer_size_ == 0)]);
  std::memset(pixel_buffer_.get(), 0, static_cast<size_t>(buffer_size_));
}

unsigned char* PixelInfo::get_frame_pixel() {
  alloc_pixel_buffer();
  return pixel_buffer_.get();
}

void PixelInfo::release(bool to_cache) {
  if (!to_cache) {
    Ref::release();
    return;
  }
  release_to_cache(this, &Context::pixel_info_cache);
}

}  // namespace ae
