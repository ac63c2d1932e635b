/*
 * Computes Gaussian blur, mean blur and guided-filter coefficients in double precision, as
 * expected pictures for tests. The two blurs are separable: a pass along x writes a whole byte
 * picture, and the pass along y reads that picture, so rounding between passes is part of the
 * result. The Gaussian takes its weights from gaussian_weights and merges neighbouring taps into
 * single bilinear samples. The guided part works in one pass on whole texels and limits itself to
 * pixels whose chroma lies in or near a fixed range.
 */
#include "areffect/filters/tests/reference/blur_reference.h"

#include <algorithm>
#include <cmath>


namespace ae_reference {

namespace {

// Reading past the last weight gives 0, which lets an odd radius fill its last pair. For radius 3
// the pairs are (1, 2) and (3, 4), and weight 4 does not exist.
double tap(const std::vector<float>& w, int j) { return j < static_cast<int>(w.size()) ? w[j] : 0.0; }

// The texel centre of (x, y) in normalised coordinates.
double centre(int x, int size) { return (x + 0.5) / size; }

// Shaders carry weights and offsets printed with six decimals.
double printed(double v) { return std::round(v * 1e6) / 1e6; }

}  // namespace

// One bilinear sample between two texels replaces two separate taps. It sits at their weighted
// mean position and carries the sum of their weights, so w[0] and radius / 2 pairs, rounded up,
// cover the kernel on both sides.
Picture gaussian_pass(const Picture& in, const std::vector<float>& w, int radius, bool horizontal) {
  Picture out = in;
  const int pairs = radius / 2 + radius % 2;
  std::vector<std::pair<double, double>> taps;  // offset, weight
  for (int i = 0; i < pairs; ++i) {
    const double a = tap(w, 2 * i + 1), b = tap(w, 2 * i + 2);
    const double weight = a + b;
    // With a = 0.2 at distance 1 and b = 0.1 at distance 2, the sample lies at 0.4 / 0.3 =
    // 1.333333 with weight 0.3. The sum a + b divides here, so it must not be zero.
    taps.emplace_back(printed(((2 * i + 1) * a + (2 * i + 2) * b) / weight), printed(weight));
  }
  const double dx = horizontal ? 1.0 / in.width : 0.0;
  const double dy = horizontal ? 0.0 : 1.0 / in.height;
  for (int y = 0; y < in.height; ++y) {
    for (int x = 0; x < in.width; ++x) {
      const double s = centre(x, in.width), t = centre(y, in.height);
      std::array<double, 4> sum{};
      const auto add = [&](double u, double v, double weight) {
        const auto c = in.sample(u, v);
        for (int k = 0; k < 4; ++k) sum[k] += c[k] * weight;
      };
      add(s, t, printed(w[0]));
      for (const auto& [offset, weight] : taps) {
        add(s + dx * offset, t + dy * offset, weight);
        add(s - dx * offset, t - dy * offset, weight);
      }
      unsigned char* o = &out.rgba[static_cast<size_t>((y * in.width + x) * 4)];
      for (int k = 0; k < 4; ++k) o[k] = to_byte(sum[k]);
    }
  }
  return out;
}

std::vector<float> gaussian_weights(int radius, double sigma) {
  std::vector<double> w(static_cast<size_t>(radius + 1));
  for (int j = 0; j <= radius; ++j) {
    w[j] = std::exp(-j * j / (2 * sigma * sigma)) / std::sqrt(2 * M_PI * sigma * sigma);
  }
  // Each weight but the centre one is used on both sides, hence the factor 2. After the division
  // w[0] + 2 * (w[1] + ... + w[R]) is 1 up to float rounding, so flat areas keep their level.
  double total = w[0];
  for (int j = 1; j <= radius; ++j) total += 2 * w[j];
  std::vector<float> out;
  for (const double v : w) out.push_back(static_cast<float>(static_cast<float>(v) / total));
  return out;
}

Picture gaussian_blur(const Picture& in, int radius, float sigma) {
  // This also keeps a zero sigma away from the divisions in gaussian_weights.
  if (radius <= 0 || sigma <= 0) return in;
  const std::vector<float> w = gaussian_weights(radius, sigma);
  return gaussian_pass(gaussian_pass(in, w, radius, true), w, radius, false);
}

namespace {

Picture mean_pass(const Picture& in, int n, bool horizontal) {
  Picture out = in;
  const double dx = horizontal ? 1.0 / in.width : 0.0;
  const double dy = horizontal ? 0.0 : 1.0 / in.height;
  for (int y = 0; y < in.height; ++y) {
    for (int x = 0; x < in.width; ++x) {
      // The first tap starts n / 2 pixels before the centre. For n = 4 the taps fall on texels -2
      // to 2; for n = 3 they fall at -1.5, -0.5, 0.5 and 1.5, where each sample averages two
      // texels.
      const double s0 = centre(x, in.width) - n * 0.5 * dx, t0 = centre(y, in.height) - n * 0.5 * dy;
      std::array<double, 4> sum{};
      for (int i = 0; i <= n; ++i) {
        const auto c = in.sample(s0 + i * dx, t0 + i * dy);
        for (int k = 0; k < 4; ++k) sum[k] += c[k];
      }
      unsigned char* o = &out.rgba[static_cast<size_t>((y * in.width + x) * 4)];
      for (int k = 0; k < 4; ++k) o[k] = to_byte(sum[k] / (n + 1));
    }
  }
  return out;
}

double smoothstep(double e0, double e1, double x) {
  const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

}  // namespace

Picture mean_blur(const Picture& in, int window) {
  return mean_pass(mean_pass(in, window, true), window, false);
}

Picture guided(const Picture& in, double smooth, int window) {
  Picture out = in;
  const double area = (2.0 * window + 1) * (2.0 * window + 1);
  for (int y = 0; y < in.height; ++y) {
    for (int x = 0; x < in.width; ++x) {
      unsigned char* o = &out.rgba[static_cast<size_t>((y * in.width + x) * 4)];
      // Pixels skipped below keep b = 0 and a = 1, which returns the guide unchanged when applied
      // as a * guide + b.
      o[0] = o[1] = o[2] = 0;
      o[3] = 255;
      const auto c = in.texel(x, y);
      const double u = -0.1482 * c[0] - 0.2910 * c[1] + 0.4392 * c[2] + 0.5;
      const double v = 0.4392 * c[0] - 0.3678 * c[1] - 0.0714 * c[2] + 0.5;
      // Each half is zero inside its range and the plain distance to the nearer end outside it.
      // For v = 0.7 it is (0.1784 + 0.0216 - 0.1568) / 2 = 0.0216, which is 0.7 - 0.6784.
      const double distance = (std::abs(v - 0.5216) + std::abs(v - 0.6784) - 0.1568) * 0.5 +
                              (std::abs(u - 0.3020) + std::abs(u - 0.4980) - 0.1960) * 0.5;
      // The factor 40 makes the probability fall to zero at a distance of 0.025.
      const double probability = smoothstep(0, 1, 1 - 40 * distance);
      if (smooth < 0.01 || probability <= 0.00001) continue;
      const double eps = 0.0015 * window * smooth * smooth * probability;
      if (eps <= 0.00001) continue;
      double mean_p[3] = {0, 0, 0}, mean_i = 0, corr_i = 0;
      for (int i = -window; i <= window; ++i) {
        for (int j = -window; j <= window; ++j) {
          const auto s = in.texel(x + i, y + j);
          for (int k = 0; k < 3; ++k) mean_p[k] += s[k] / area;
          // Green alone serves as the guide, so one a is shared by the three colour channels.
          mean_i += s[1] / area;
          corr_i += s[1] / area * s[1];
        }
      }
      const double variance = (corr_i - mean_i * mean_i) * 2.0;
      // In a flat window the variance is near 0, so a goes to 0 and b to the window mean, which
      // smooths. Where the variance is far above eps, a nears 1 and b nears 0, which keeps the
      // edge.
      const double a = std::clamp(variance / (variance + eps), 0.0, 1.0);
      for (int k = 0; k < 3; ++k) o[k] = to_byte(mean_p[k] - a * mean_p[k]);
      o[3] = to_byte(a);
    }
  }
  return out;
}

}  // namespace ae_reference
