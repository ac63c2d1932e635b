#include "casting/mirror/pixel_buffer.h"

namespace casting {

MVPixelBuffer MVPixelBuffer::filled(int width, int height, uint8_t b, uint8_t g, uint8_t r) {
  MVPixelBuffer out;
  out.width = width;
  out.height = height;
  out.stride = width * 4;
  out.bgra.resize(static_cast<size_t>(out.stride) * height);
  for (size_t i = 0; i + 3 < out.bgra.size(); i += 4) {
    out.bgra[i] = b;
    out.bgra[i + 1] = g;
    out.bgra[i + 2] = r;
    out.bgra[i + 3] = 255;
  }
  return out;
}

bool MVPixelBuffer::valid() const {
  return width > 0 && height > 0 && width <= 16384 && height <= 16384 && stride >= width * 4 &&
         bgra.size() >= static_cast<size_t>(stride) * height;
}

}  // namespace casting
