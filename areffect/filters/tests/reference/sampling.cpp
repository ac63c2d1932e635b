/*
 * Reads 8-bit pictures the way a GL texture unit would and measures how far a drawn picture strays
 * from a computed one. Filtered reads go through the clamped texel lookup, so a coordinate outside
 * the picture repeats its edge. Stages compute in doubles and come back to bytes through one
 * rounding function. Rows run bottom first in memory and are turned over when a picture strip is
 * saved.
 */
#include "areffect/filters/tests/reference/sampling.h"

#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace ae_reference {

std::array<double, 4> Picture::texel(int x, int y) const {
  x = std::clamp(x, 0, width - 1);
  y = std::clamp(y, 0, height - 1);
  const unsigned char* p = at(x, y);
  return {p[0] / 255.0, p[1] / 255.0, p[2] / 255.0, p[3] / 255.0};
}

std::array<double, 4> Picture::sample(double s, double t) const {
  // Texel centres lie at half steps, hence the shift: at width 4, s = 0.125 gives u = 0, texel 0
  // alone, and s = 0.5 gives u = 1.5, texels 1 and 2 in equal parts.
  const double u = s * width - 0.5;
  const double v = t * height - 0.5;
  // Floor, not a plain cast: s = 0 gives u = -0.5, which must become texel -1 with weight 0.5; a
  // cast would give 0 and a negative weight.
  const int x0 = static_cast<int>(std::floor(u));
  const int y0 = static_cast<int>(std::floor(v));
  const double fx = u - x0;
  const double fy = v - y0;
  const auto a = texel(x0, y0), b = texel(x0 + 1, y0), c = texel(x0, y0 + 1), d = texel(x0 + 1, y0 + 1);
  std::array<double, 4> out{};
  for (int i = 0; i < 4; ++i) {
    out[i] = (a[i] * (1 - fx) + b[i] * fx) * (1 - fy) + (c[i] * (1 - fx) + d[i] * fx) * fy;
  }
  return out;
}

Picture blank_picture(int width, int height) {
  Picture p;
  p.width = width;
  p.height = height;
  p.rgba.assign(static_cast<size_t>(width * height * 4), 0);
  return p;
}

unsigned char to_byte(double v) {
  return static_cast<unsigned char>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

// Both pictures must have the same size, since the loops follow `drawn` and at() checks no bounds.
Difference compare(const Picture& drawn, const Picture& reference, int tolerance, int border) {
  Difference out;
  for (int y = border; y < drawn.height - border; ++y) {
    for (int x = border; x < drawn.width - border; ++x) {
      int worst = 0;
      for (int c = 0; c < 4; ++c) worst = std::max(worst, std::abs(drawn.at(x, y)[c] - reference.at(x, y)[c]));
      out.max_level = std::max(out.max_level, worst);
      if (worst > tolerance) ++out.over_tolerance;
    }
  }
  return out;
}

void save_pictures(const std::string& name, const Picture& input, const Picture& drawn,
                   const Picture& reference) {
  const char* dir = std::getenv("AE_VIEW_PICTURES");
  if (dir == nullptr) return;
  const int w = drawn.width, h = drawn.height;
  std::vector<unsigned char> strip(static_cast<size_t>(w * 4 * h * 4), 0);
  const auto put = [&](int slot, int x, int y, const unsigned char* px) {
    // Top row first in the file.
    unsigned char* o = &strip[static_cast<size_t>(((h - 1 - y) * w * 4 + slot * w + x) * 4)];
    std::copy_n(px, 4, o);
  };
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (x < input.width && y < input.height) put(0, x, y, input.at(x, y));
      put(1, x, y, drawn.at(x, y));
      put(2, x, y, reference.at(x, y));
      unsigned char diff[4] = {0, 0, 0, 255};
      for (int c = 0; c < 3; ++c) {
        // A difference of 32 levels or more shows as full 255.
        diff[c] = static_cast<unsigned char>(std::min(255, 8 * std::abs(drawn.at(x, y)[c] - reference.at(x, y)[c])));
      }
      put(3, x, y, diff);
    }
  }
  stbi_write_png((std::string(dir) + "/" + name + ".png").c_str(), w * 4, h, 4, strip.data(), w * 4 * 4);
}

}  // namespace ae_reference
