/*
 * Computes what a triangle mesh should cover and checks drawn pictures against expectations. The
 * rasteriser records a triangle number and interpolated texture coordinates per pixel, and flags
 * doubtful pixels in `band`. The comparison takes a mask of the opposite sense, where true means
 * the pixel counts, so a band has to be inverted before it can serve as one.
 */
#include "areffect/filters/tests/reference/mesh_reference.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace ae_reference {

// `texcoords` must hold a pair for each point in `positions`; indices are checked against the
// positions alone.
MeshCoverage rasterise(const std::vector<float>& positions, const std::vector<float>& texcoords,
                       const std::vector<int>& indices, int width, int height, double band) {
  MeshCoverage m;
  m.width = width, m.height = height;
  const size_t n = static_cast<size_t>(width * height);
  m.triangle.assign(n, -1);
  m.u.assign(n, 0.0);
  m.v.assign(n, 0.0);
  m.band.assign(n, false);
  const int points = static_cast<int>(positions.size() / 2);
  for (size_t t = 0; t + 2 < indices.size(); t += 3) {
    const int a = indices[t], b = indices[t + 1], c = indices[t + 2];
    // A triangle with a bad index is dropped whole, yet still uses up its number, so recorded
    // numbers keep matching the index list.
    if (a < 0 || b < 0 || c < 0 || a >= points || b >= points || c >= points) continue;
    const double x[3] = {positions[2 * a] * double(width), positions[2 * b] * double(width),
                         positions[2 * c] * double(width)};
    const double y[3] = {positions[2 * a + 1] * double(height),
                         positions[2 * b + 1] * double(height),
                         positions[2 * c + 1] * double(height)};
    const double area = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]);
    if (std::fabs(area) < 1e-12) continue;
    double edge_length[3];
    for (int e = 0; e < 3; ++e) {
      const int p = (e + 1) % 3, q = (e + 2) % 3;
      edge_length[e] = std::hypot(x[q] - x[p], y[q] - y[p]);
    }
    const int x0 = std::max(0, static_cast<int>(std::floor(std::min({x[0], x[1], x[2]}))));
    const int x1 = std::min(width - 1, static_cast<int>(std::ceil(std::max({x[0], x[1], x[2]}))));
    const int y0 = std::max(0, static_cast<int>(std::floor(std::min({y[0], y[1], y[2]}))));
    const int y1 = std::min(height - 1, static_cast<int>(std::ceil(std::max({y[0], y[1], y[2]}))));
    for (int py = y0; py <= y1; ++py) {
      for (int px = x0; px <= x1; ++px) {
        const double sx = px + 0.5, sy = py + 0.5;
        double w[3];
        bool inside = true;
        double nearest = 1e9;
        for (int e = 0; e < 3; ++e) {
          const int p = (e + 1) % 3, q = (e + 2) % 3;
          // Weight of corner e, taken from the edge opposite it. The signed area makes it positive
          // inside for either winding.
          w[e] = ((x[q] - x[p]) * (sy - y[p]) - (y[q] - y[p]) * (sx - x[p])) / area;
          if (w[e] < 0) inside = false;
          // Turns the weight into pixels from the edge: weight 0.125, doubled area 16 and edge
          // length 4 give 0.5.
          nearest = std::min(nearest, std::fabs(w[e]) * std::fabs(area) / edge_length[e]);
        }
        const size_t i = m.at(px, py);
        if (!inside) {
          // A pixel just outside a triangle's edge is as uncertain as one just inside.
          if (nearest < band && w[0] > -1 && w[1] > -1 && w[2] > -1) m.band[i] = true;
          continue;
        }
        const int tri[3] = {a, b, c};
        // Where triangles overlap, blending passes apply twice: left out too.
        if (m.triangle[i] >= 0) m.band[i] = true;
        // The last triangle covering a pixel wins, and -1 stays where none does.
        m.triangle[i] = static_cast<int>(t / 3);
        // An earlier triangle may have left its sums here, so they restart from zero.
        m.u[i] = m.v[i] = 0;
        for (int k = 0; k < 3; ++k) {
          m.u[i] += w[k] * texcoords[2 * tri[k]];
          m.v[i] += w[k] * texcoords[2 * tri[k] + 1];
        }
        if (nearest < band) m.band[i] = true;
      }
    }
  }
  return m;
}

// Counts pure green pixels, ignoring alpha, and as stray those whose centre is 1.5 pixels or more
// from every listed segment. Indices into `points` are used unchecked.
WirePixels wire_pixels(const Picture& p, const std::vector<int>& lines,
                       const std::vector<double>& points) {
  WirePixels w;
  auto distance = [](double px, double py, double ax, double ay, double bx, double by) {
    const double dx = bx - ax, dy = by - ay, l = dx * dx + dy * dy;
    // Clamping keeps the nearest point on the segment itself; a segment of zero length is treated
    // as a single point.
    const double t = l > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / l, 0.0, 1.0) : 0;
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
  };
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      const unsigned char* c = p.at(x, y);
      if (!(c[0] == 0 && c[1] == 255 && c[2] == 0)) continue;
      ++w.green;
      bool on_line = false;
      for (size_t i = 0; i + 1 < lines.size() && !on_line; i += 2) {
        const size_t a = static_cast<size_t>(lines[i]), b = static_cast<size_t>(lines[i + 1]);
        on_line = distance(x + 0.5, y + 0.5, points[2 * a] * p.width, points[2 * a + 1] * p.height,
                           points[2 * b] * p.width, points[2 * b + 1] * p.height) < 1.5;
      }
      if (!on_line) ++w.stray;
    }
  }
  return w;
}

// `drawn` must be at least as large as `reference`, whose size sets the walk. Pixels beyond the
// end of `keep` are skipped.
Difference compare_where(const Picture& drawn, const Picture& reference, int tolerance,
                         const std::vector<bool>& keep) {
  Difference d;
  for (int y = 0; y < reference.height; ++y) {
    for (int x = 0; x < reference.width; ++x) {
      const size_t i = static_cast<size_t>(y * reference.width + x);
      if (i >= keep.size() || !keep[i]) continue;
      const unsigned char* p = drawn.at(x, y);
      const unsigned char* q = reference.at(x, y);
      int worst = 0;
      // A pixel is judged by its worst channel, alpha included, and counted once: differences 0,
      // 3, 1, 0 at tolerance 2 add one. The maximum also takes in pixels within tolerance.
      for (int c = 0; c < 4; ++c) worst = std::max(worst, std::abs(int(p[c]) - int(q[c])));
      d.max_level = std::max(d.max_level, worst);
      if (worst > tolerance) ++d.over_tolerance;
    }
  }
  return d;
}

}  // namespace ae_reference
