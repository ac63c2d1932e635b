#pragma once
// Drawn figures as raw stroke points: polylines through given corners and ellipses, sampled
// at an even step, with seeded jitter, a chosen start point and direction.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "rezizodivi/ocr_engine/stroke/stroke_types.h"

namespace ocrtest {

using Stroke = std::vector<hwsdk::RawPoint>;

inline hwsdk::RawPoint rawPoint(double x, double y) {
  auto coordinate = [](double v) { return static_cast<unsigned short>(std::clamp(std::lround(v), 0L, 65534L)); };
  return {coordinate(x), coordinate(y)};
}

// Points every `step` units along the corners in order; closed adds the edge back to the start.
inline Stroke polyline(const std::vector<std::pair<double, double>>& corners, double step, bool closed = false) {
  Stroke out;
  if (corners.empty()) return out;
  std::vector<std::pair<double, double>> path = corners;
  if (closed) path.push_back(corners.front());
  out.push_back(rawPoint(path[0].first, path[0].second));
  for (size_t i = 1; i < path.size(); ++i) {
    const double dx = path[i].first - path[i - 1].first, dy = path[i].second - path[i - 1].second;
    const int n = std::max(1, int(std::ceil(std::hypot(dx, dy) / step)));
    for (int j = 1; j <= n; ++j) {
      out.push_back(rawPoint(path[i - 1].first + dx * j / n, path[i - 1].second + dy * j / n));
    }
  }
  return out;
}

// An ellipse (or an arc of `sweep` radians) from angle `start`, clockwise on screen when
// `clockwise` (y grows downwards), about `step` units between points.
inline Stroke ellipse(double cx, double cy, double rx, double ry, double start = 0, bool clockwise = true,
                      double step = 2, double sweep = 2 * M_PI) {
  Stroke out;
  const double perimeter = M_PI * (3 * (rx + ry) - std::sqrt((3 * rx + ry) * (rx + 3 * ry)));
  const int n = std::max(2, int(std::ceil(perimeter * sweep / (2 * M_PI) / step)));
  for (int i = 0; i <= n; ++i) {
    const double a = start + (clockwise ? 1 : -1) * sweep * i / n;
    out.push_back(rawPoint(cx + rx * std::cos(a), cy + ry * std::sin(a)));
  }
  return out;
}

// Moves every point by up to `amplitude` units in x and y, the same way for the same seed.
inline Stroke jitter(Stroke s, double amplitude, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> d(-amplitude, amplitude);
  for (auto& p : s) {
    const double dx = d(rng), dy = d(rng);
    p = rawPoint(p.x + dx, p.y + dy);
  }
  return s;
}

inline Stroke reversed(Stroke s) {
  std::reverse(s.begin(), s.end());
  return s;
}

// A closed figure started at another of its points.
inline Stroke startedAt(Stroke s, size_t index) {
  if (s.size() < 2) return s;
  s.pop_back();  // the closing point repeats the start
  std::rotate(s.begin(), s.begin() + long(index % s.size()), s.end());
  s.push_back(s.front());
  return s;
}

}  // namespace ocrtest
