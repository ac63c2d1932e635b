#include "areffect/filters/tests/reference/lut_reference.h"

#include <cmath>

namespace ae_reference {

double lut_dimension(double width) { return static_cast<double>(std::lround(width / std::cbrt(width))); }

Picture lut_reference(const Picture& image, const Picture& table, double intensity) {
  Picture out = image;
  const double width = table.width, height = table.height, dimension = lut_dimension(table.width);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const auto c = image.texel(x, y);
      unsigned char* o = &out.rgba[static_cast<size_t>((y * image.width + x) * 4)];
      if (intensity <= 0.01) continue;
      const double rows = height / dimension, cols = width / dimension;
      const double n = rows * cols - 1.0;
      const double b = c[2] * n;
      const double y1 = std::floor(std::floor(b) / cols), x1 = std::floor(b) - y1 * rows;
      const double y2 = std::floor(std::ceil(b) / cols), x2 = std::ceil(b) - y2 * rows;
      const auto t1 = table.sample((x1 * dimension + 0.5 + c[0] * n) / width,
                                   (y1 * dimension + 0.5 + c[1] * n) / height);
      const auto t2 = table.sample((x2 * dimension + 0.5 + c[0] * n) / width,
                                   (y2 * dimension + 0.5 + c[1] * n) / height);
      const double f = b - std::floor(b);
      for (int k = 0; k < 3; ++k) {
        const double t = t1[k] * (1 - f) + t2[k] * f;
        o[k] = to_byte(c[k] * (1 - intensity) + t * intensity);
      }
      o[3] = 255;
    }
  }
  return out;
}

}  // namespace ae_reference
