/*
 * Conv fixes the shapes, Random draws arrays of matching length, and Reference or Direct turns the
 * pair into the expected output, flattened in image, channel, row, column order. The loops index
 * the arrays without bounds checks, so a Data must be sized for the Conv it is used with. Direct
 * ignores offsets, masks and bias, so it agrees with Reference up to rounding when the offsets are
 * zero, the masks one and the bias empty.
 */
#pragma once
// Double-precision loops of the modulated deformable convolution and of an
// ordinary grouped convolution, for the kernel and model tests.

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace varsok::lite::kernels::host::reference {

// The defaults describe a 1×1 tap on a 3×3 plane. Strides and dilations are vertical first;
// paddings run top, bottom, left, right. No loop here reads step, so it cannot change the expected
// values.
struct Conv {
  int64_t n = 1, c = 1, h = 3, w = 3, cout = 1, kh = 1, kw = 1;
  int32_t groups = 1, step = 1;
  std::vector<int32_t> strides{1, 1}, paddings{0, 0, 0, 0}, dilations{1, 1};
  int64_t oh() const {
    // A dilated kernel spans dilation * (kh - 1) + 1 rows, and the division drops a leftover
    // partial stride. With h = 7, paddings 1 and 0, kh = 3 and stride 2 this is (8 - 3) / 2 + 1 =
    // 3.
    return (h + paddings[0] + paddings[1] - (dilations[0] * (kh - 1) + 1)) / strides[0] + 1;
  }
  int64_t ow() const {
    return (w + paddings[2] + paddings[3] - (dilations[1] * (kw - 1) + 1)) / strides[1] + 1;
  }
  int64_t offsets() const { return n * 2 * groups * kh * kw * oh() * ow(); }
  int64_t masks() const { return n * groups * kh * kw * oh() * ow(); }
};

struct Data {
  std::vector<float> input, filter, offset, mask, bias;
};

inline Data Random(const Conv& c, float offset_range, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f), moved(-offset_range, offset_range),
      scale(0.0f, 1.0f);
  Data d;
  for (int64_t i = 0; i < c.n * c.c * c.h * c.w; ++i) d.input.push_back(unit(gen));
  for (int64_t i = 0; i < c.cout * (c.c / c.groups) * c.kh * c.kw; ++i) {
    d.filter.push_back(unit(gen));
  }
  for (int64_t i = 0; i < c.offsets(); ++i) d.offset.push_back(moved(gen));
  // A zero range asks for the unmoved case, so the masks become one as well; otherwise they would
  // scale the taps and Direct would no longer match.
  for (int64_t i = 0; i < c.masks(); ++i) d.mask.push_back(offset_range == 0 ? 1.0f : scale(gen));
  return d;
}

// Bilinear value with zeros around the plane, as the kernel samples.
inline double Sample(const float* plane, int64_t h, int64_t w, double y, double x) {
  // Written as a negated conjunction so that NaN, which fails every comparison, also returns 0
  // before the casts below. A y of -0.5 passes and still takes half of row 0.
  if (!(y > -1 && x > -1 && y < h && x < w)) return 0;
  const auto yl = static_cast<int64_t>(std::floor(y)), xl = static_cast<int64_t>(std::floor(x));
  double v = 0;
  for (int64_t dy = 0; dy < 2; ++dy) {
    for (int64_t dx = 0; dx < 2; ++dx) {
      const int64_t r = yl + dy, q = xl + dx;
      // A neighbour off the plane counts as zero: at y = h - 1 the lower row is skipped, and its
      // weight is 0 anyway.
      if (r < 0 || q < 0 || r >= h || q >= w) continue;
      const double wy = dy ? y - yl : 1 - (y - yl), wx = dx ? x - xl : 1 - (x - xl);
      v += wy * wx * plane[r * w + q];
    }
  }
  return v;
}

// The modulated deformable convolution element by element, in double.
inline std::vector<double> Reference(const Conv& c, const Data& d) {
  const int64_t oh = c.oh(), ow = c.ow(), taps = c.kh * c.kw, cg = c.c / c.groups;
  const int64_t m = c.cout / c.groups;
  std::vector<double> out;
  for (int64_t b = 0; b < c.n; ++b) {
    for (int64_t o = 0; o < c.cout; ++o) {
      const int64_t g = o / m;
      for (int64_t y = 0; y < oh; ++y) {
        for (int64_t x = 0; x < ow; ++x) {
          double sum = d.bias.empty() ? 0 : d.bias[o];
          for (int64_t ci = 0; ci < cg; ++ci) {
            const int64_t ch = g * cg + ci;
            const float* plane = d.input.data() + (b * c.c + ch) * c.h * c.w;
            for (int64_t t = 0; t < taps; ++t) {
              const int64_t i = t / c.kw, j = t % c.kw, at = y * ow + x;
              // Each group of each image owns 2 * taps offset planes, where tap t has its vertical
              // shift in plane 2t and its horizontal one in 2t + 1. With 9 taps, group 1 of image
              // 0 starts at plane 18.
              const int64_t ob = ((b * c.groups + g) * 2 * taps) * oh * ow;
              const double dy = d.offset[ob + 2 * t * oh * ow + at];
              const double dx = d.offset[ob + (2 * t + 1) * oh * ow + at];
              const double mk = d.mask[((b * c.groups + g) * taps + t) * oh * ow + at];
              const double py = y * c.strides[0] - c.paddings[0] + i * c.dilations[0] + dy;
              const double px = x * c.strides[1] - c.paddings[2] + j * c.dilations[1] + dx;
              sum += d.filter[((o * cg + ci) * c.kh + i) * c.kw + j] * mk *
                     Sample(plane, c.h, c.w, py, px);
            }
          }
          out.push_back(sum);
        }
      }
    }
  }
  return out;
}

// An ordinary grouped convolution with zero padding.
inline std::vector<double> Direct(const Conv& c, const Data& d) {
  const int64_t oh = c.oh(), ow = c.ow(), cg = c.c / c.groups, m = c.cout / c.groups;
  std::vector<double> out;
  for (int64_t b = 0; b < c.n; ++b) {
    for (int64_t o = 0; o < c.cout; ++o) {
      for (int64_t y = 0; y < oh; ++y) {
        for (int64_t x = 0; x < ow; ++x) {
          double sum = 0;
          for (int64_t ci = 0; ci < cg; ++ci) {
            // Evaluated left to right: the division picks the group before the multiplication.
            // With m = 3 and cg = 2, output 4 is in group 1 and reads from channel 2 on.
            const int64_t ch = o / m * cg + ci;
            for (int64_t i = 0; i < c.kh; ++i) {
              for (int64_t j = 0; j < c.kw; ++j) {
                const int64_t r = y * c.strides[0] - c.paddings[0] + i * c.dilations[0];
                const int64_t q = x * c.strides[1] - c.paddings[2] + j * c.dilations[1];
                if (r < 0 || q < 0 || r >= c.h || q >= c.w) continue;
                sum += double{d.filter[((o * cg + ci) * c.kh + i) * c.kw + j]} *
                       d.input[((b * c.c + ch) * c.h + r) * c.w + q];
              }
            }
          }
          out.push_back(sum);
        }
      }
    }
  }
  return out;
}

}  // namespace varsok::lite::kernels::host::reference
