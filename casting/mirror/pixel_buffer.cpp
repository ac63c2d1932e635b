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

MVYuvBuffer MVYuvBuffer::filled(int width, int height, uint8_t y, uint8_t u, uint8_t v) {
  MVYuvBuffer out;
  out.width = width;
  out.height = height;
  out.strideY = width;
  out.strideU = out.strideV = (width + 1) / 2;
  out.y.assign(static_cast<size_t>(out.strideY) * height, y);
  out.u.assign(static_cast<size_t>(out.strideU) * ((height + 1) / 2), u);
  out.v.assign(static_cast<size_t>(out.strideV) * ((height + 1) / 2), v);
  return out;
}

bool MVYuvBuffer::valid() const {
  const size_t ch = static_cast<size_t>((height + 1) / 2);
  return width > 0 && height > 0 && width <= 16384 && height <= 16384 && strideY >= width &&
         strideU >= (width + 1) / 2 && strideV >= (width + 1) / 2 &&
         y.size() >= static_cast<size_t>(strideY) * height && u.size() >= strideU * ch &&
         v.size() >= strideV * ch;
}

}  // namespace casting
