/*
 * Moves mesh points by a list of kneads and redraws pictures through triangle meshes with a small
 * barycentric rasteriser. Points are fractions of the picture's size when they reach the drawing
 * functions, which scale them to pixels and test pixel centres. The warp feeds each face's result
 * into the next face's pass, while the swap reads the untouched input throughout. In both, a later
 * triangle overwrites an earlier one, so triangle order matters where a mesh folds.
 */
#include "areffect/filters/tests/reference/knead_reference.h"

#include <algorithm>
#include <cmath>

namespace ae_reference {

std::vector<double> knead_points(const std::vector<double>& points, const std::vector<KneadMove>& moves) {
  std::vector<double> p = points;
  auto x = [&](int k) -> double& { return p[static_cast<size_t>(k) * 2]; };
  auto y = [&](int k) -> double& { return p[static_cast<size_t>(k) * 2 + 1]; };
  // Gives a minus b. For the three listed pairs it reads the unmoved `points`, so earlier moves in
  // the list don't change the distance; other pairs use the current positions. The sign `s` keeps
  // the result a minus b when a pair is asked for in reverse.
  const auto common = [&](int a, int b) {
    const int pairs[3][2] = {{108, 110}, {111, 114}, {49, 54}};
    for (const auto& pr : pairs) {
      if ((a == pr[0] && b == pr[1]) || (a == pr[1] && b == pr[0])) {
        const double s = a == pr[0] ? 1 : -1;
        const size_t i = static_cast<size_t>(pr[0]) * 2, j = static_cast<size_t>(pr[1]) * 2;
        return std::array<double, 2>{s * (points[i] - points[j]), s * (points[i + 1] - points[j + 1])};
      }
    }
    return std::array<double, 2>{x(a) - x(b), y(a) - y(b)};
  };
  for (const KneadMove& m : moves) {
    // Values of either sign work, but a magnitude of 0.03 or less does nothing. Written as a
    // negation, the test also skips NaN.
    if (!(std::fabs(m.value) > 0.03)) continue;
    const double w = m.value * m.ratio;
    const int o = m.origin;
    if (m.kind == "one_point_rotate") {
      // A value of 1 with ratio 1 turns the point by pi/36, which is 5 degrees. The offsets are
      // taken before either coordinate is written, as the y line needs the old x offset.
      const double angle = m.value * M_PI / 36 * m.ratio;
      const double dx = x(o) - x(m.target), dy = y(o) - y(m.target);
      x(o) = x(m.target) + dx * std::cos(angle) - dy * std::sin(angle);
      y(o) = y(m.target) + dx * std::sin(angle) + dy * std::cos(angle);
    } else if (m.kind == "one_point_stretch_distance") {
      const auto d = common(m.distance_origin, m.distance_target);
      x(o) += d[0] * w, y(o) += d[1] * w;
    } else if (m.kind == "two_point_symmetric_stretch_distance") {
      // The offset is fixed before anything moves, since either moved point may also be an end of
      // the distance. With an offset of 0.2 and w of 0.1, the origin moves by +0.02 and the target
      // by -0.02.
      const double dx = x(m.distance_origin) - x(m.distance_target);
      const double dy = y(m.distance_origin) - y(m.distance_target);
      x(o) += dx * w, y(o) += dy * w;
      x(m.target) -= dx * w, y(m.target) -= dy * w;
    } else if (m.kind == "one_point_stretch_center") {
      // Scales the point's distance from the midpoint by 1 + w: at w = 0.1, a point 0.3 away ends
      // 0.33 away.
      const double cx = (x(m.distance_origin) + x(m.distance_target)) / 2;
      const double cy = (y(m.distance_origin) + y(m.distance_target)) / 2;
      x(o) += (x(o) - cx) * w, y(o) += (y(o) - cy) * w;
    } else if (m.kind == "line_stretch") {
      const double rx = x(m.line_right), ry = y(m.line_right), lx = x(m.line_left), ly = y(m.line_left);
      // Zero for points on the line through the two ends and otherwise proportional to the
      // distance from it. The line's length cancels in the ratio below, so a point half as far off
      // as `line_max` gets half the movement. `line_max` must lie off the line, or the ratio
      // divides by zero.
      const auto line = [&](int k) { return x(k) * (ry - ly) + y(k) * (lx - rx) + (ly * rx - ry * lx); };
      const double w2 = m.value * std::fabs(line(o) / line(m.line_max)) * m.ratio;
      x(o) += (x(m.distance_origin) - x(m.distance_target)) * w2;
      y(o) += (y(m.distance_origin) - y(m.distance_target)) * w2;
    } else {  // one_point_stretch, and any kind it does not know
      // A positive w pushes the origin away from the target, a negative one pulls it closer.
      x(o) += (x(o) - x(m.target)) * w, y(o) += (y(o) - y(m.target)) * w;
    }
  }
  return p;
}

// `undeformed` needs an entry for each entry of `deformed`, with the same point numbering, because
// one index list addresses both.
Picture mesh_warp_reference(const Picture& input, const std::vector<std::vector<double>>& undeformed,
                            const std::vector<std::vector<double>>& deformed,
                            const std::vector<int>& triangles, std::vector<bool>* near_edges) {
  Picture current = input;
  if (near_edges != nullptr) near_edges->assign(static_cast<size_t>(input.width * input.height), false);
  for (size_t f = 0; f < deformed.size(); ++f) {
    // Starting from a copy keeps uncovered pixels. Triangles sample `current` and write `next`, so
    // no triangle reads what another drew in the same pass.
    Picture next = current;
    const auto& pos = deformed[f];
    const auto& uv = undeformed[f];
    for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
      const size_t i[3] = {static_cast<size_t>(triangles[t]) * 2, static_cast<size_t>(triangles[t + 1]) * 2,
                           static_cast<size_t>(triangles[t + 2]) * 2};
      double px[3], py[3];
      for (int k = 0; k < 3; ++k) px[k] = pos[i[k]] * input.width, py[k] = pos[i[k] + 1] * input.height;
      // Twice the signed area. Dividing by it makes the weights positive inside for either
      // winding, so flipped triangles are drawn too. A nonzero value also means no edge has zero
      // length, which the distance divisions rely on.
      const double area = (px[1] - px[0]) * (py[2] - py[0]) - (px[2] - px[0]) * (py[1] - py[0]);
      if (area == 0) continue;
      bool moved = false;
      // Exact comparison is enough: a triangle with unchanged points samples each pixel at its own
      // place, so its edges need no marking.
      for (size_t k : i) moved = moved || pos[k] != uv[k] || pos[k + 1] != uv[k + 1];
      // Clamping to the picture leaves an empty loop for a triangle wholly outside it.
      const int x0 = std::max(0, static_cast<int>(std::floor(std::min({px[0], px[1], px[2]}))));
      const int x1 = std::min(input.width - 1, static_cast<int>(std::ceil(std::max({px[0], px[1], px[2]}))));
      const int y0 = std::max(0, static_cast<int>(std::floor(std::min({py[0], py[1], py[2]}))));
      const int y1 = std::min(input.height - 1, static_cast<int>(std::ceil(std::max({py[0], py[1], py[2]}))));
      for (int yy = y0; yy <= y1; ++yy) {
        for (int xx = x0; xx <= x1; ++xx) {
          const double cx = xx + 0.5, cy = yy + 0.5;
          // Weights of the three corners at the pixel centre. For corners (0,0), (4,0), (0,4) and
          // pixel (1,0), the centre (1.5,0.5) gives 0.5, 0.375 and 0.125.
          const double b0 = ((px[1] - cx) * (py[2] - cy) - (px[2] - cx) * (py[1] - cy)) / area;
          const double b1 = ((px[2] - cx) * (py[0] - cy) - (px[0] - cx) * (py[2] - cy)) / area;
          const double b2 = 1 - b0 - b1;
          if (near_edges != nullptr && moved) {
            // Distance to each edge line: twice the sub-area over the edge's length.
            const double d[3] = {
                std::fabs(b0 * area) / std::hypot(px[2] - px[1], py[2] - py[1]),
                std::fabs(b1 * area) / std::hypot(px[0] - px[2], py[0] - py[2]),
                std::fabs(b2 * area) / std::hypot(px[1] - px[0], py[1] - py[0])};
            // The distances are to endless lines, so this bound drops pixels that lie near an
            // edge's extension but far from the triangle.
            const bool inside_band = b0 > -1 && b1 > -1 && b2 > -1;
            if (inside_band && std::min({d[0], d[1], d[2]}) < 1.5) {
              (*near_edges)[static_cast<size_t>(yy * input.width + xx)] = true;
            }
          }
          // A zero weight counts as inside, so a centre on a shared edge is drawn by both
          // triangles and the later one stays.
          if (b0 < 0 || b1 < 0 || b2 < 0) continue;
          const double s = b0 * uv[i[0]] + b1 * uv[i[1]] + b2 * uv[i[2]];
          const double tt = b0 * uv[i[0] + 1] + b1 * uv[i[1] + 1] + b2 * uv[i[2] + 1];
          const auto c = current.sample(s, tt);
          unsigned char* o = &next.rgba[static_cast<size_t>((yy * input.width + xx) * 4)];
          for (int k = 0; k < 3; ++k) o[k] = to_byte(c[static_cast<size_t>(k)]);
          o[3] = 255;
        }
      }
    }
    current = std::move(next);
  }
  return current;
}

}  // namespace ae_reference

namespace ae_reference {

// Here `near_edges` must not be null. With fewer than two faces the input comes back unchanged and
// no pixel is marked.
Picture face_swap_reference(const Picture& input, const Picture& mask,
                            const std::vector<std::vector<double>>& faces,
                            const std::vector<double>& mask_uv, const std::vector<int>& triangles,
                            std::vector<bool>* near_edges) {
  Picture out = input;
  near_edges->assign(static_cast<size_t>(input.width * input.height), false);
  const size_t n = faces.size();
  if (n < 2) return out;
  for (size_t f = 0; f < n; ++f) {
    const auto& pos = faces[f];
    // The faces form a ring: of three, 0 shows 1, 1 shows 2 and 2 shows 0.
    const auto& dest = faces[(f + 1) % n];
    for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
      const size_t i[3] = {static_cast<size_t>(triangles[t]) * 2, static_cast<size_t>(triangles[t + 1]) * 2,
                           static_cast<size_t>(triangles[t + 2]) * 2};
      double px[3], py[3];
      for (int k = 0; k < 3; ++k) px[k] = pos[i[k]] * input.width, py[k] = pos[i[k] + 1] * input.height;
      const double area = (px[1] - px[0]) * (py[2] - py[0]) - (px[2] - px[0]) * (py[1] - py[0]);
      if (area == 0) continue;
      // The box grows by 2 pixels so that the 1.5 pixel band outside the triangle is visited as
      // well; the weight test further down still stops drawing there.
      const int x0 = std::max(0, static_cast<int>(std::floor(std::min({px[0], px[1], px[2]}))) - 2);
      const int x1 = std::min(input.width - 1, static_cast<int>(std::ceil(std::max({px[0], px[1], px[2]}))) + 2);
      const int y0 = std::max(0, static_cast<int>(std::floor(std::min({py[0], py[1], py[2]}))) - 2);
      const int y1 = std::min(input.height - 1, static_cast<int>(std::ceil(std::max({py[0], py[1], py[2]}))) + 2);
      for (int yy = y0; yy <= y1; ++yy) {
        for (int xx = x0; xx <= x1; ++xx) {
          const double cx = xx + 0.5, cy = yy + 0.5;
          const double b0 = ((px[1] - cx) * (py[2] - cy) - (px[2] - cx) * (py[1] - cy)) / area;
          const double b1 = ((px[2] - cx) * (py[0] - cy) - (px[0] - cx) * (py[2] - cy)) / area;
          const double b2 = 1 - b0 - b1;
          const double d = std::min({std::fabs(b0 * area) / std::hypot(px[2] - px[1], py[2] - py[1]),
                                     std::fabs(b1 * area) / std::hypot(px[0] - px[2], py[0] - py[2]),
                                     std::fabs(b2 * area) / std::hypot(px[1] - px[0], py[1] - py[0])});
          if (b0 > -1 && b1 > -1 && b2 > -1 && d < 1.5) (*near_edges)[static_cast<size_t>(yy * input.width + xx)] = true;
          if (b0 < 0 || b1 < 0 || b2 < 0) continue;
          const auto at = [&](const std::vector<double>& v, size_t k) { return b0 * v[i[0] + k] + b1 * v[i[1] + k] + b2 * v[i[2] + k]; };
          // Both colours come from `input`, never `out`, so a face drawn earlier can't leak into a
          // later one's blend.
          const auto base = input.sample(cx / input.width, cy / input.height);
          const auto moved = input.sample(at(dest, 0), at(dest, 1));
          // A mask coordinate v of 0.25 is read at 0.75. Red at full strength shows the other
          // face, and zero keeps the pixel's own colour.
          const double a = mask.sample(at(mask_uv, 0), 1 - at(mask_uv, 1))[0];
          unsigned char* o = &out.rgba[static_cast<size_t>((yy * input.width + xx) * 4)];
          for (size_t k = 0; k < 3; ++k) o[k] = to_byte(moved[k] * a + base[k] * (1 - a));
          o[3] = 255;
        }
      }
    }
  }
  return out;
}

}  // namespace ae_reference
