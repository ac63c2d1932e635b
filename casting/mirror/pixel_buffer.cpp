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

// Sizes are counted in 64 bits, so a picture of any side is judged by
// whether its rows are really there.
bool MVPixelBuffer::valid() const {
  return width > 0 && height > 0 && int64_t{stride} >= int64_t{width} * 4 &&
         bgra.size() >= static_cast<size_t>(stride) * static_cast<size_t>(height);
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
  if (width <= 0 || height <= 0) return false;
  const size_t ch = static_cast<size_t>(height / 2 + height % 2);
  const int64_t cw = int64_t{width} / 2 + width % 2;
  return strideY >= width && strideU >= cw && strideV >= cw &&
         y.size() >= static_cast<size_t>(strideY) * static_cast<size_t>(height) &&
         u.size() >= static_cast<size_t>(strideU) * ch &&
         v.size() >= static_cast<size_t>(strideV) * ch;
}

}  // namespace casting
