/*
 * Computes the expected pictures for colour tuning and haze removal. Tuning runs its steps on one
 * pixel at a time in double precision and rounds only when the pixel is stored, so the order of
 * the steps matters. Haze removal is a chain of whole pictures instead: a grey and a
 * darkest-channel picture at quarter size, a minimum filter, a guided filter, a Gaussian blur, and
 * a final full-size pass that divides the input by the blurred map. Each link of that chain reads
 * the bytes the previous one stored.
 */
#include "areffect/filters/tests/reference/colour_reference.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "areffect/filters/tests/reference/blur_reference.h"

namespace ae_reference {

namespace {

using Colour = std::array<double, 3>;

double dot(const Colour& a, const Colour& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// A matrix given by its columns times v.
Colour times(const Colour& c0, const Colour& c1, const Colour& c2, const Colour& v) {
  return {c0[0] * v[0] + c1[0] * v[1] + c2[0] * v[2], c0[1] * v[0] + c1[1] * v[1] + c2[1] * v[2],
          c0[2] * v[0] + c1[2] * v[1] + c2[2] * v[2]};
}

Picture blank(int w, int h) { return blank_picture(w, h); }

void put(Picture& p, int x, int y, const std::array<double, 4>& c) {
  unsigned char* o = &p.rgba[static_cast<size_t>((y * p.width + x) * 4)];
  for (int k = 0; k < 4; ++k) o[k] = to_byte(c[k]);
}

// A pass of `in` into a w × h picture: f gets the texture coordinate of each output pixel.
template <class F>
Picture pass(int w, int h, F f) {
  // The output size is independent of the picture f samples, so the same normalised coordinate
  // serves both shrinking and enlarging passes.
  Picture out = blank(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) put(out, x, y, f((x + 0.5) / w, (y + 0.5) / h));
  }
  return out;
}

}  // namespace

Picture tune_colour(const Picture& in, const Tuning& t, const Picture& curve) {
  Picture out = in;
  for (int y = 0; y < in.height; ++y) {
    for (int x = 0; x < in.width; ++x) {
      const auto c = in.texel(x, y);
      Colour rgb{c[0], c[1], c[2]};
      // Each step is skipped within 0.001 of its neutral value, so default tuning passes the
      // colour through untouched. Nothing is clamped between the steps, and a later one may
      // receive values outside 0 to 1.
      if (std::abs(t.saturation - 1) >= 0.001) {
        const double l = dot(rgb, {0.2125, 0.7154, 0.0721});
        for (double& v : rgb) v = l + (v - l) * t.saturation;
      }
      if (std::abs(t.temperature) >= 0.001 || std::abs(t.tint) >= 0.001) {
        Colour yiq = times({0.299, 0.587, 0.114}, {0.596, -0.274, -0.322}, {0.212, -0.523, 0.311}, rgb);
        // A tint of 1 shifts this component by 0.05226, a tenth of its limit.
        yiq[2] = std::clamp(yiq[2] + t.tint * 0.5226 * 0.1, -0.5226, 0.5226);
        const Colour k = times({1.0, 0.956, 0.621}, {1.0, -0.272, -0.647}, {1.0, -1.105, 1.702}, yiq);
        const Colour warm{0.93, 0.54, 0.0};
        for (int i = 0; i < 3; ++i) {
          // This is an overlay blend with the warm colour, doubling below 0.5 and mirrored above.
          // For red, 0.25 gives 2 * 0.25 * 0.93 = 0.465 and 0.75 gives 1 - 2 * 0.25 * 0.07 =
          // 0.965. A negative temperature moves the colour away from p.
          const double p = k[i] < 0.5 ? 2 * k[i] * warm[i] : 1 - 2 * (1 - k[i]) * (1 - warm[i]);
          rgb[i] = k[i] + (p - k[i]) * t.temperature;
        }
      }
      if (std::abs(t.hue) >= 0.001) {
        const double yy = dot(rgb, {0.299, 0.587, 0.114});
        double i = dot(rgb, {0.595716, -0.274453, -0.321263});
        double q = dot(rgb, {0.211456, -0.522591, 0.31135});
        // The hue is an angle in radians. Only the direction of (i, q) turns; its length and yy
        // are kept.
        const double angle = std::atan2(q, i) - t.hue;
        const double chroma = std::sqrt(i * i + q * q);
        i = chroma * std::cos(angle);
        q = chroma * std::sin(angle);
        rgb = {yy + 0.9563 * i + 0.6210 * q, yy - 0.2721 * i - 0.6474 * q, yy - 1.1070 * i + 1.7046 * q};
      }
      if (std::abs(t.curve_intensity) >= 0.001) {
        // Each channel's own value is the x coordinate into the curve, and the answer is read from
        // that same channel.
        const Colour looked{curve.sample(rgb[0], 0.5)[0], curve.sample(rgb[1], 0.5)[1],
                            curve.sample(rgb[2], 0.5)[2]};
        for (int k = 0; k < 3; ++k) rgb[k] += (looked[k] - rgb[k]) * t.curve_intensity;
      }
      if (std::abs(t.contrast - 1) >= 0.001) {
        // Contrast pivots on mid-grey: at 2, 0.5 stays and 0.8 becomes 1.1.
        for (double& v : rgb) v = (v - 0.5) * t.contrast + 0.5;
      }
      if (std::abs(t.brightness) >= 0.001) {
        for (double& v : rgb) v += t.brightness;
      }
      put(out, x, y, {rgb[0], rgb[1], rgb[2], c[3]});
    }
  }
  return out;
}

// A side of 90 at scale 0.25 gives 22.5 and so 23, where plain truncation would give 22.
int scaled_size(int size, double scale) { return static_cast<int>(std::round(size * scale)); }

Picture haze_transmission(const Picture& in) {
  const int w = scaled_size(in.width, 0.25), h = scaled_size(in.height, 0.25);
  const Picture gray = pass(w, h, [&](double s, double t) {
    const auto c = in.sample(s, t);
    const double v = (c[0] + c[1] + c[2]) / 3;
    return std::array<double, 4>{v, v, v, c[3]};
  });
  const Picture dark = pass(w, h, [&](double s, double t) {
    const auto c = in.sample(s, t);
    const double v = std::min({c[0], c[1], c[2]});
    return std::array<double, 4>{v, v, v, c[3]};
  });
  const Picture erode = pass(w, h, [&](double s, double t) {
    std::array<double, 4> m{1, 1, 1, 1};
    for (int i = 0; i < 5; ++i) {
      for (int j = 0; j < 5; ++j) {
        // The steps are fixed fractions of the picture, not one over its size. They equal one
        // texel only when the small picture is 180 × 320; at other sizes the 5 × 5 taps fall
        // between texels or skip some.
        const auto c = dark.sample(s + (j - 2) / 180.0, t + (i - 2) / 320.0);
        for (int k = 0; k < 4; ++k) m[k] = std::min(m[k], c[k]);
      }
    }
    // A darkest neighbour of 0.4 gives 1 - 0.38 = 0.62, so bright, hazy areas get a low
    // transmission.
    return std::array<double, 4>{1 - 0.95 * m[0], 1 - 0.95 * m[1], 1 - 0.95 * m[2], 1 - 0.95 * m[3]};
  });
  return pass(w, h, [&](double s, double t) {
    Colour mi{}, mp{}, mip{}, mii{};
    for (int i = -5; i <= 5; ++i) {
      for (int j = -5; j <= 5; ++j) {
        const auto g = gray.sample(s + i / 180.0, t + j / 320.0);
        const auto p = erode.sample(s + i / 180.0, t + j / 320.0);
        for (int k = 0; k < 3; ++k) {
          // The window is 11 × 11, so dividing each term by 121 accumulates means directly.
          mi[k] += g[k] / 121, mp[k] += p[k] / 121, mip[k] += p[k] * g[k] / 121, mii[k] += g[k] * g[k] / 121;
        }
      }
    }
    const auto centre = gray.sample(s, t);
    std::array<double, 4> out{0, 0, 0, centre[3]};
    for (int k = 0; k < 3; ++k) {
      // The slope is the covariance of guide and transmission over the guide's variance. The
      // 0.0001 keeps the division finite in flat areas, where a nears 0 and b becomes the mean
      // transmission.
      const double a = (mip[k] - mi[k] * mp[k]) / (mii[k] - mi[k] * mi[k] + 0.0001);
      const double b = mp[k] - a * mi[k];
      // The floor of 0.2 limits how far the later division can amplify dark transmission values.
      out[k] = std::max(a * centre[k] + b, 0.2);
    }
    return out;
  });
}

Picture haze_removal(const Picture& in, double amount, double blend) {
  const Picture blurred = gaussian_blur(haze_transmission(in), 4, 2.0f);
  return pass(in.width, in.height, [&](double s, double t) {
    const auto src = in.sample(s, t);
    const auto g = blurred.sample(s, t);
    std::array<double, 4> out{};
    for (int k = 0; k < 3; ++k) {
      // With src 0.6, blend 0.1 and g 0.4 this is 0.5 / 0.5 = 1. An amount of 0.5 then mixes it
      // with the source to 0.8, and an amount of 0 returns the source.
      const double defog = (src[k] - blend) / (g[k] + blend);
      out[k] = defog * amount + src[k] * (1 - amount);
    }
    out[3] = src[3];
    return out;
  });
}

}  // namespace ae_reference
