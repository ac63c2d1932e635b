/*
 * Recomputes the skin filter's picture in two ways, chosen by the skin type. Types below 2 run a
 * guided filter on a small copy and apply its coefficients to the full frame. The others blur the
 * small copy, square and blur the detail that was lost, and use that as a measure of variance to
 * decide how much of the blur each frame pixel takes. Sharpening and whitening follow in the
 * merge. Each stage written here is rounded to bytes before the next one samples it.
 */
#include "areffect/filters/tests/reference/skin_reference.h"

#include <algorithm>
#include <cmath>

#include "areffect/filters/tests/reference/blur_reference.h"

namespace ae_reference {

namespace {

using Colour = std::array<double, 4>;

// Rounding happens here, so an intermediate picture carries the same kind of 8-bit loss as a
// texture; values outside 0..1 are clamped.
void put(Picture& p, int x, int y, const Colour& c) {
  unsigned char* o = &p.rgba[static_cast<size_t>((y * p.width + x) * 4)];
  for (int k = 0; k < 4; ++k) o[k] = to_byte(c[k]);
}

double mix(double a, double b, double t) { return a + (b - a) * t; }
double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }
double fract(double v) { return v - std::floor(v); }

// The brightening curve's base L for a source colour.
double whiten_base(const Colour& source, double whiten) {
  const double reference[3] = {0.62, 0.47, 0.43};
  double g = 0;
  // A channel at or above its reference adds a full 1, so only darker channels pull g down. A
  // bright pixel has g = 1 and r = 0.982, giving L = 1.88 at whiten 0.5; black has g = 0.49 and r
  // = 0.04, so it is hardly lifted.
  for (int k = 0; k < 3; ++k) g += 1 + std::min(source[k] - reference[k], 0.0);
  g /= 3;
  const double r = 1 / (1 + std::exp(10 - 14 * g));
  return whiten * 1.8 * r + 1;
}

// 16 blue levels in 4 × 4 tiles of a 64 × 64 table.
std::array<double, 3> skin_lookup(const Picture& table, const std::array<double, 3>& t) {
  const double b = t[2] * 15;
  const auto tile = [](double level) {
    return std::array<double, 2>{level - 4 * std::floor(level * 0.25), std::floor(level * 0.25)};
  };
  // Blue 0.5 gives level 7.5: level 7 is tile (3, 1), level 8 is tile (0, 2), and the two reads
  // are mixed half and half. A whole level picks the same tile twice.
  const auto t1 = tile(std::floor(b)), t2 = tile(std::ceil(b));
  // These are 15/64 and 0.5/64: 0 lands on the centre of a tile's first texel and 1 on that of its
  // sixteenth, so linear filtering never reaches into the neighbouring tile.
  const double bs = t[0] * 0.234375 + 0.0078125, bt = t[1] * 0.234375 + 0.0078125;
  const auto c1 = table.sample(t1[0] * 0.25 + bs, t1[1] * 0.25 + bt);
  const auto c2 = table.sample(t2[0] * 0.25 + bs, t2[1] * 0.25 + bt);
  return {mix(c1[0], c2[0], fract(b)), mix(c1[1], c2[1], fract(b)), mix(c1[2], c2[2], fract(b))};
}

// 64 blue levels in 8 × 8 tiles of a 512 × 512 table.
std::array<double, 3> table_lookup(const Picture& table, const std::array<double, 3>& c) {
  const double b = c[2] * 63;
  const auto tile = [](double level) {
    return std::array<double, 2>{level - 8 * std::floor(level / 8), std::floor(level / 8)};
  };
  const auto t1 = tile(std::floor(b)), t2 = tile(std::ceil(b));
  // Runs from 0.5/512 to 63.5/512, the centres of a tile's first and last texels, for the same
  // reason as in the smaller table.
  const double is = 0.5 / 512 + (0.125 - 1.0 / 512) * c[0];
  const double it = 0.5 / 512 + (0.125 - 1.0 / 512) * c[1];
  const auto c1 = table.sample(t1[0] / 8 + is, t1[1] / 8 + it);
  const auto c2 = table.sample(t2[0] / 8 + is, t2[1] / 8 + it);
  return {mix(c1[0], c2[0], fract(b)), mix(c1[1], c2[1], fract(b)), mix(c1[2], c2[2], fract(b))};
}

// Takes the colour through the gray curve, twice through the skin table and once through the main
// table. `lut`, `gray` and `skin` must all be set, which the caller checks.
std::array<double, 3> lut_whiten(const std::array<double, 3>& c0, double m, const SkinSettings& s) {
  std::array<double, 3> c, t;
  for (int k = 0; k < 3; ++k) c[k] = clamp01((c0[k] - 0.0258820) * 1.02657);
  for (int k = 0; k < 3; ++k) t[k] = s.gray->sample(c[k], 0.5)[k];
  for (int k = 0; k < 3; ++k) t[k] = clamp01(mix(c0[k], mix(c[k], t[k], 0.5), 0.7));
  const auto o = skin_lookup(*s.skin, t);
  for (int k = 0; k < 3; ++k) t[k] = clamp01(mix(o[k], c[k], 0.7));
  const auto second = skin_lookup(*s.skin, t);
  for (int k = 0; k < 3; ++k) c[k] = clamp01(second[k]);
  const auto lut = table_lookup(*s.lut, c);
  std::array<double, 3> out;
  for (int k = 0; k < 3; ++k) {
    const double v = mix(c0[k], lut[k], s.whiten);
    // The whitening strength counts twice, here and in `v`: whiten 0.8 with m = 0.5 moves the
    // colour by 0.8 × 0.8 × 0.5 = 0.32 of the way to the table's.
    out[k] = mix(c0[k], v, s.mask_to_whiten ? s.whiten * m : s.whiten);
  }
  return out;
}

Picture highpass_merge(const Picture& frame, const Picture& mean, const Picture& border,
                       const SkinSettings& s) {
  Picture out = frame;
  const double dx = 1.0 / frame.width, dy = 1.0 / frame.height;
  for (int y = 0; y < frame.height; ++y) {
    for (int x = 0; x < frame.width; ++x) {
      const double u = (x + 0.5) * dx, v = (y + 0.5) * dy;
      const Colour source = frame.texel(x, y);
      const Colour m = mean.sample(u, v);
      const Colour b = border.sample(u, v);
      const Colour mask = s.face_mask != nullptr ? s.face_mask->texel(x, y) : Colour{0, 0, 0, 1};
      // Gate on red, keeping dark pixels unsmoothed: 0 up to 0.2, rising to 1 at 0.45, for the
      // smaller of the source and the mean less 0.1.
      const double p = clamp01((std::min(source[0], m[0] - 0.1) - 0.2) * 4.0);
      const double mean_var = (b[0] + b[1] + b[2]) / 3;
      // Falls as local detail grows, so edges keep their source: a variance of 0 gives 1, 0.1
      // gives 0.5. The added 0.1 also keeps the division defined on flat areas.
      const double k_min = (1 - mean_var / (mean_var + 0.1)) * p * s.smooth;
      double smooth_mask = s.default_smooth_mask;
      // The mask counts only where its red exceeds the default. There a blue value overrides it:
      // blue 0.2 gives 0.8 whatever the red.
      if (mask[0] > 0.008 && mask[0] > s.default_smooth_mask) {
        smooth_mask = mask[2] > 0.008 ? 1 - mask[2] : mask[0];
      }
      std::array<double, 3> blur;
      for (int k = 0; k < 3; ++k) {
        blur[k] = mix(source[k], m[k], s.mask_to_smooth ? k_min * smooth_mask : k_min);
      }
      // A 3 × 3 kernel on green whose weights sum to 1. The centre is the smoothed value but the
      // neighbours come from the untouched frame; a flat area gives h = 0.5, which changes nothing
      // below.
      double sum = 0.25 * blur[1];
      for (const auto& [i, j] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
        sum += 0.125 * frame.texel(x + i, y + j)[1];
      }
      for (const auto& [i, j] : {std::pair{1, 1}, {-1, 1}, {1, -1}, {-1, -1}}) {
        sum += 0.0625 * frame.texel(x + i, y + j)[1];
      }
      const double h = blur[1] - sum + 0.5;
      std::array<double, 3> blended;
      for (int k = 0; k < 3; ++k) {
        const double colour =
            h < 0.5 ? std::max(0.0, 2 * h + blur[k] - 1) : std::min(1.0, blur[k] + 2 * h - 1);
        blended[k] = mix(blur[k], colour, s.sharpness);
      }
      std::array<double, 3> result = blended;
      const double whiten_mask =
          mask[1] > 0.008 && mask[1] > s.default_whiten_mask ? mask[1] : s.default_whiten_mask;
      if (s.whiten > 0.05) {
        if (s.lut != nullptr && s.gray != nullptr && s.skin != nullptr) {
          result = lut_whiten(blended, whiten_mask, s);
        } else {
          const double l = whiten_base(source, s.whiten);
          // At L = 1 the curve would divide by log(1) = 0, so a pixel with almost no lift keeps
          // its colour.
          if (std::abs(l - 1) > 0.01) {
            for (int k = 0; k < 3; ++k) {
              // The curve holds 0 and 1 in place and lifts what lies between: with L = 2, 0.5
              // becomes log 1.5 / log 2 = 0.585.
              const double white = std::log(blended[k] * (l - 1) + 1) / std::log(l);
              result[k] = s.mask_to_whiten ? mix(blended[k], white, whiten_mask) : white;
            }
          }
        }
      }
      put(out, x, y, {result[0], result[1], result[2], 1.0});
    }
  }
  return out;
}

Picture guided_merge(const Picture& frame, const Picture& coefficients, const SkinSettings& s) {
  Picture out = frame;
  for (int y = 0; y < frame.height; ++y) {
    for (int x = 0; x < frame.width; ++x) {
      const Colour source = frame.texel(x, y);
      const Colour g = coefficients.sample((x + 0.5) / frame.width, (y + 0.5) / frame.height);
      Colour o = source;
      // Alpha holds the gain shared by the three channels, and red, green and blue hold each one's
      // offset. Source alpha is kept.
      for (int k = 0; k < 3; ++k) o[k] = g[3] * source[k] + g[k];
      if (s.whiten > 0.05) {
        const double l = whiten_base(source, s.whiten);
        if (std::abs(l - 1) > 0.01) {
          for (int k = 0; k < 3; ++k) o[k] = std::log(o[k] * (l - 1) + 1) / std::log(l);
        }
      }
      put(out, x, y, o);
    }
  }
  return out;
}

}  // namespace

Picture downscale(const Picture& in, int width, int height) {
  Picture out = blank_picture(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      put(out, x, y, in.sample((x + 0.5) / width, (y + 0.5) / height));
    }
  }
  return out;
}

Picture face_mask_reference(const Picture& mask, const MeshCoverage& mesh) {
  Picture out = blank_picture(mesh.width, mesh.height);
  for (int y = 0; y < mesh.height; ++y) {
    for (int x = 0; x < mesh.width; ++x) {
      const size_t i = mesh.at(x, y);
      put(out, x, y,
          mesh.triangle[i] < 0 ? Colour{0, 0, 0, 1} : mask.sample(mesh.u[i], 1 - mesh.v[i]));
    }
  }
  return out;
}

Picture skin_reference(const Picture& frame, const SkinSettings& s) {
  const Picture small = downscale(frame, s.small_width, s.small_height);
  if (s.skin_type < 2) {
    // The guided filter takes the smoothing clamped to 0..1.
    const Picture coefficients = guided(small, clamp01(s.smooth), s.skin_type == 1 ? 2 : 3);
    return guided_merge(frame, coefficients, s);
  }
  const Picture mean = s.skin_type == 2 ? gaussian_blur(small, 4, 2.0f) : mean_blur(small, 4);
  Picture high = small;
  for (int y = 0; y < small.height; ++y) {
    for (int x = 0; x < small.width; ++x) {
      const Colour a = small.texel(x, y), b = mean.texel(x, y);
      Colour c{0, 0, 0, 1};
      for (int k = 0; k < 3; ++k) {
        // 7.07 squared is about 50: a difference of 0.1 gives 0.5, and from about 0.142 on the
        // result saturates at 1.
        const double d = (a[k] - b[k]) * 7.07;
        c[k] = std::min(d * d, 1.0);
      }
      put(high, x, y, c);
    }
  }
  // Blurring the squared detail turns it into the local variance that the merge reads.
  return highpass_merge(frame, mean, mean_blur(high, 4), s);
}

}  // namespace ae_reference
