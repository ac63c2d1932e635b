/*
 * Builds tiled colour tables and applies them, with red and green choosing the place inside a tile
 * and blue choosing the tile. Both sides take the tile edge from lut_dimension, so a built table
 * and its lookup agree on the layout.
 */
#include "areffect/filters/tests/reference/lut_reference.h"

#include <cmath>

namespace ae_reference {

// Width to the power 2/3, rounded: 512 / 8 = 64.
double lut_dimension(double width) { return static_cast<double>(std::lround(width / std::cbrt(width))); }

Picture make_lut_table(int width, const std::function<std::array<int, 3>(int, int, int)>& map) {
  Picture t;
  t.width = t.height = width;
  t.rgba.resize(static_cast<size_t>(width * width * 4));
  const int d = static_cast<int>(lut_dimension(width));
  const int cols = width / d;
  const int levels = d - 1;
  for (int y = 0; y < width; ++y) {
    for (int x = 0; x < width; ++x) {
      const int k = (y / d) * cols + x / d;
      const auto c = map(x % d, y % d, k);
      unsigned char* p = &t.rgba[static_cast<size_t>((y * width + x) * 4)];
      // Scales a level to a byte, rounding to nearest: with 63 as the top level, 1 gives 286 / 63
      // = 4 and 63 gives 255.
      for (int i = 0; i < 3; ++i) p[i] = static_cast<unsigned char>((c[i] * 255 + levels / 2) / levels);
      p[3] = 255;
    }
  }
  return t;
}

std::array<double, 3> lut_colour(const std::array<double, 4>& c, const Picture& table, double intensity) {
  const double width = table.width, height = table.height, dimension = lut_dimension(table.width);
  const double rows = height / dimension, cols = width / dimension;
  const double n = rows * cols - 1.0;
  const double b = c[2] * n;
  // Blue falls between two tiles, which are mixed by its fraction. At 512, blue 0.5 gives b =
  // 31.5: tile 31 is row 3, column 7, tile 32 is row 4, column 0, and f is 0.5.
  const double y1 = std::floor(std::floor(b) / cols), x1 = std::floor(b) - y1 * rows;
  const double y2 = std::floor(std::ceil(b) / cols), x2 = std::ceil(b) - y2 * rows;
  // The half texel offset and the scale n keep reads between the tile's first and last texel
  // centres (0.5 to 63.5 at 512), so bilinear filtering doesn't mix in a neighbouring tile.
  const auto t1 = table.sample((x1 * dimension + 0.5 + c[0] * n) / width,
                               (y1 * dimension + 0.5 + c[1] * n) / height);
  const auto t2 = table.sample((x2 * dimension + 0.5 + c[0] * n) / width,
                               (y2 * dimension + 0.5 + c[1] * n) / height);
  const double f = b - std::floor(b);
  std::array<double, 3> out;
  for (int k = 0; k < 3; ++k) {
    const double t = t1[k] * (1 - f) + t2[k] * f;
    out[k] = c[k] * (1 - intensity) + t * intensity;
  }
  return out;
}

Picture lut_reference(const Picture& image, const Picture& table, double intensity) {
  Picture out = image;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      unsigned char* o = &out.rgba[static_cast<size_t>((y * image.width + x) * 4)];
      // Up to this intensity the pixel keeps its own alpha too; above it alpha becomes 255.
      if (intensity <= 0.01) continue;
      const auto c = lut_colour(image.texel(x, y), table, intensity);
      for (int k = 0; k < 3; ++k) o[k] = to_byte(c[k]);
      o[3] = 255;
    }
  }
  return out;
}

}  // namespace ae_reference
