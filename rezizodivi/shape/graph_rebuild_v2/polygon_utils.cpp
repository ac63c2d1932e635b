/*
 * Finds corners in strokes, each as a point with the cosine between the two directions leaving it:
 * -1 is a straight run, and the value rises as the turn sharpens. One pass looks inside each
 * stroke and at the place where a closed stroke meets itself. Another takes strokes in pairs,
 * finds where they come close and measures the angle between them there. The first pass empties
 * the angle list and the second appends, so they can share a list only in that order. merge_angles
 * thins such a list by dropping angles from the closest pairs.
 */
#include "rezizodivi/shape/graph_rebuild_v2/polygon_utils.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "rezizodivi/ocr_engine/util/ocr_log.h"

namespace ocr_engine::geometric::polygon {

namespace {

Point2D minus(const Point2D& a, const Point2D& b) { return {a.x - b.x, a.y - b.y}; }

float length(const Point2D& v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// Neither vector may have length zero, since both lengths are divisors. (3, 0) and (-2, 0) give
// -1, (3, 0) and (0, 4) give 0.
float cosine(const Point2D& a, const Point2D& b) { return (a.x * b.x + a.y * b.y) / (length(a) * length(b)); }

// The cosine at point j between the first points r, 2r, ... behind and ahead of it that lie
// farther than arm from it; -1 when either is missing.
float cos_at(const Points& p, int j, int r, float arm) {
  // With j = 10 and r = 3 the search tries points 7, 4, 1 behind and 13, 16 and so on ahead. r
  // must be at least 1 or the loops would not advance; the caller sees to that.
  const int m = int(p.size());
  // Nearer than r points to an end, one side has no candidate. The -1 reads as straight, so such a
  // point is not taken as a corner.
  if (j - r < 0 || j + r >= m) return -1;
  int back = -1, ahead = -1;
  for (int b = j - r; b >= 0; b -= r)
    if (distance(p[size_t(b)], p[size_t(j)]) > arm) {
      back = b;
      break;
    }
  if (back < 0) return -1;
  for (int f = j + r; f < m; f += r)
    if (distance(p[size_t(f)], p[size_t(j)]) > arm) {
      ahead = f;
      break;
    }
  if (ahead < 0) return -1;
  return cosine(minus(p[size_t(back)], p[size_t(j)]), minus(p[size_t(ahead)], p[size_t(j)]));
}

// The corner where a closed stroke meets its own start, if it has one.
bool closing_corner(const Points& p, int r, const ParamGetCosAnglesByStrokes& P, Angle& corner) {
  // Tries twice: first the midpoint of the narrowest gap between the stroke's two ends, then, if
  // the angle there is out of range, the sharpest allowed turn along the end and start joined
  // together.
  const int m = int(p.size());
  // With r = 4 the window is 18 points: in a stroke of 100, points 0 to 17 are compared with
  // points 82 to 99.
  const double w = 4.5 * r;
  int best_i = 0, best_k = m - 1;
  float best = distance(p[0], p[size_t(m - 1)]);
  const int s0 = int(m - w);
  if (w > 0 && s0 < m) {
    // Both ranges stay inside the stroke, also when it is shorter than 4.5 r.
    for (int i = 0; i < w && i < m; ++i)
      for (int k = std::max(s0, 0); k < m; ++k) {
        const float d = distance(p[size_t(i)], p[size_t(k)]);
        if (d < best) best = d, best_i = i, best_k = k;
      }
  }
  const Point2D g = get_midpoint(p[size_t(best_i)], p[size_t(best_k)]);
  const int r2 = std::max(int(1.5 * r), P.min_point_range);
  // The arms reach r2 points back from the tail side and r2 forward from the head side; clamping
  // keeps them inside a short stroke.
  const Point2D a = minus(p[size_t(std::max(best_k - r2, 0))], g);
  const Point2D b = minus(p[size_t(std::min(best_i + r2, m - 1))], g);
  if (length(a) > 0 && length(b) > 0) {
    const float c = cosine(a, b);
    if (c > P.min_cos_angle && c < P.max_cos_angle) {
      corner.point = g;
      corner.cos = c;
      return true;
    }
  }
  const int n = 10 * r2;
  // The second try needs more than n points: with r2 = 6, a stroke of 60 or fewer stops here.
  if (n <= 0 || n >= m) return false;
  // The tail goes first and the head after it, so the seam lies at index n and the scan crosses it
  // as if the stroke ran on.
  Points q(p.end() - n, p.end());
  q.insert(q.end(), p.begin(), p.begin() + n);
  std::vector<float> recorded;
  for (int t = 0; t + 2 * r2 <= 2 * n - 2; ++t) {
    const Point2D& back = q[size_t(t)];
    const Point2D& centre = q[size_t(t + r2)];
    const Point2D& ahead = q[size_t(t + 2 * r2)];
    // Coinciding points would make cosine divide by zero. The scan ends here but keeps the values
    // recorded so far.
    if (distance(back, centre) < 1e-5f || distance(ahead, centre) < 1e-5f) break;
    recorded.push_back(cosine(minus(back, centre), minus(ahead, centre)));
  }
  float top = -1;
  int at = -1;
  for (size_t t = 0; t < recorded.size(); ++t)
    if (recorded[t] > top && recorded[t] < P.max_cos_angle) top = recorded[t], at = int(t);
  if (at < 0 || !(top > P.min_cos_angle && top < P.max_cos_angle)) return false;
  // recorded is indexed by the back point, and the corner is the centre point r2 further on.
  corner.point = q[size_t(at + r2)];
  corner.cos = top;
  return true;
}

}  // namespace

int get_cos_angles_by_strokes(std::vector<Points> strokes, const ParamGetCosAnglesByStrokes& P,
                              std::vector<Angle>& angles) {
  angles.clear();
  for (size_t l = 0; l < strokes.size(); ++l) {
    const Points& p = strokes[l];
    const int m = int(p.size());
    // The closing test below reads the first and last points, so an empty stroke cannot go on.
    if (m == 0) continue;
    // A range of 0 would never step away from the point.
    const int r = std::max({int(P.threshold_ratio * float(m)), P.min_point_range, 1});
    const float u = get_curve_perimeter(p);
    const float arm = P.perimeter_param * u;
    std::vector<float> c(static_cast<size_t>(m));
    for (int j = 0; j < m; ++j) c[size_t(j)] = cos_at(p, j, r, arm);

    // Each run of cosines above the minimum yields its highest value as one corner. With limits
    // -0.8 and 0.9, the cosines -1, -0.5, 0.2, -0.3, -0.95 give one corner at 0.2, pushed when
    // -0.95 ends the run. at = 0 can mean "none" because point 0 has nothing behind it and gets
    // -1.
    float best = -1;
    int at = 0;
    for (int j = 0; j < m; ++j) {
      const float v = c[size_t(j)];
      if (v > P.min_cos_angle && v > best && v < P.max_cos_angle) best = v, at = j;
      if (v < P.min_cos_angle && at > 0) {
        angles.push_back({p[size_t(at)], best, -1, int(l), -1});
        best = -1;
        at = 0;
      }
    }
    // A run still open when the points end has not been pushed by the loop.
    if (best > P.min_cos_angle && best < P.max_cos_angle) {
      OCR_LOGW("[OCR][WARN][%s:104]get_cos_angles_by_strokes: the last nodes of a stroke have angles.");
      angles.push_back({p[size_t(at)], best, -1, int(l), -1});
    }

    // Counts as closed only if the stroke is long enough, its ends are close for its length and it
    // has enough points for its step. With a length of 400 and a gap factor of 0.1, the ends may
    // lie 40 apart.
    if (u >= P.end2end_perimeter_thres && distance(p[0], p[size_t(m - 1)]) <= u * P.end2end_perimeter_param &&
        float(m) > float(r) * P.end2end_point_num_coeff) {
      Angle corner{{}, -1, -1, int(l), -1};
      if (closing_corner(p, r, P, corner)) angles.push_back(corner);
    }
  }
  return 0;
}

std::vector<InsertNode> get_insert_nodes(const Points& a, const Points& b, const ParamGetInsertNodes& Q) {
  // The shorter stroke sets the reach, with a floor for small ones: lengths 200 and 80, ratio 0.25
  // and floor 10 give 20.
  const float L =
      std::max(Q.min_len_threshold, std::min(get_curve_perimeter(a), get_curve_perimeter(b)) * Q.threshold_ratio);
  const float near = Q.len_threshold_param * L;
  std::vector<InsertNode> nodes;
  for (size_t i = 0; i < a.size(); ++i) {
    for (size_t j = 0; j < b.size(); ++j) {
      const float d = distance(a[i], b[j]);
      if (!(d < L)) continue;
      if (nodes.empty()) {
        nodes.emplace_back(int(i), int(j), d);
        continue;
      }
      bool replaced = false;
      float h = 0;
      for (auto& node : nodes) {
        h = distance(a[i], a[size_t(std::get<0>(node))]);
        // A closer pair takes over a node whose point on a lies nearby, so one meeting place does
        // not yield a node for each pair of points within reach. Nearness is measured along a
        // alone.
        if (h < near && d < std::get<2>(node)) {
          node = InsertNode(int(i), int(j), d);
          replaced = true;
          break;
        }
      }
      if (!replaced && h > near) nodes.emplace_back(int(i), int(j), d);
    }
  }
  return nodes;
}

int get_vec(const Points& p, int index, const Point2D& c, const ParamGetVec& V, Vector2D& out) {
  const int n = int(p.size());
  if (index < 0 || index >= n) {
    OCR_LOGW("[OCR][WARN][%s:160]get_vec: stroke too short");
    return -1;
  }
  const Point2D s = p[size_t(index)];
  const int r = std::max(int(float(n) * V.threshold_ratio), V.min_point_range);
  const float L = std::max(V.min_len_threshold, get_curve_perimeter(p) * V.perimeter_param);
  auto take = [&](const Point2D& v) {
    out = {v.x, v.y, length(v)};
    return 0;
  };
  // j and f start r points either side of index and move apart one point at a time, ending when
  // both have left the stroke. With 40 points, r = 10 and index 5, j starts at -5 and only f is in
  // play.
  for (int j = index - r, f = index + r;; --j, ++f) {
    const bool back = j >= 0 && j < n, ahead = f >= 0 && f < n;
    if (back && ahead) {
      if ((distance(c, p[size_t(j)]) > distance(c, p[size_t(f)]) && distance(s, p[size_t(f)]) > L) ||
          distance(s, p[size_t(j)]) > L)
        return take(minus(p[size_t(j)], s));
    } else if (ahead) {
      if (distance(s, p[size_t(f)]) > L) return take(minus(p[size_t(f)], s));
    } else if (back) {
      if (distance(s, p[size_t(j)]) > L) return take(minus(p[size_t(j)], s));
    } else {
      break;
    }
  }
  OCR_LOGW("[OCR][WARN][%s:182]get_vec: center directed vector not found");
  // No point along the walk was far enough, so the stroke's own centre, its last point and its
  // first point are tried in turn, each needing to lie farther than L.
  const Point2D to_centre = minus(get_center_point(p), s);
  if (length(to_centre) > L) return take(to_centre);
  if (distance(s, p[size_t(n - 1)]) > L) return take(minus(p[size_t(n - 1)], s));
  if (distance(s, p[0]) > L) return take(minus(p[0], s));
  OCR_LOGW("[OCR][WARN][%s:188]get_vec: stroke too short");
  return -1;
}

int get_cos_angles_by_insert_nodes(std::vector<Points> strokes, const ParamGetCosAngleByInsertNodes& Q,
                                   std::vector<Angle>& angles) {
  if (strokes.size() < 2) return 0;
  for (size_t a = 0; a < strokes.size(); ++a) {
    for (size_t b = a + 1; b < strokes.size(); ++b) {
      const Points& pa = strokes[a];
      const Points& pb = strokes[b];
      const std::vector<InsertNode> nodes = get_insert_nodes(pa, pb, Q.insert);
      const Point2D c = get_center_point(pa, pb);
      for (const auto& [i, j, d] : nodes) {
        Vector2D da, db;
        // A node where either stroke gives no direction is dropped, as no angle can be formed.
        if (get_vec(pa, i, c, Q.vec, da) != 0 || get_vec(pb, j, c, Q.vec, db) != 0) continue;
        const float cos = (da.x * db.x + da.y * db.y) / (da.length * db.length);
        // Both limits are inclusive here, unlike the strict ones for corners inside a stroke.
        if (cos >= Q.min_cos_angle && cos <= Q.max_cos_angle)
          angles.push_back({get_midpoint(pa[size_t(i)], pb[size_t(j)]), cos, d, int(a), int(b)});
      }
    }
  }
  return 0;
}

std::vector<std::pair<int, int>> fmatrix_argsort(const std::vector<std::vector<float>>& M, int rows, int cols) {
  std::vector<std::pair<int, int>> pairs;
  if (rows <= 0 || cols <= 0) return pairs;
  // The extra size checks allow a matrix smaller than rows by cols, or one with rows of unequal
  // length.
  for (int i = 0; i < rows && size_t(i) < M.size(); ++i)
    for (int j = 0; j < cols && size_t(j) < M[size_t(i)].size(); ++j) pairs.emplace_back(i, j);
  // Smallest value first; std::sort promises no order among equal values.
  std::sort(pairs.begin(), pairs.end(), [&M](const auto& a, const auto& b) {
    return M[size_t(a.first)][size_t(a.second)] < M[size_t(b.first)][size_t(b.second)];
  });
  return pairs;
}

// k is how many angles to drop, not how many to keep.
int merge_angles(std::vector<Angle>& angles, int k) {
  const int n = int(angles.size());
  if (k <= 0 || n == 0) return 0;
  // The diagonal keeps 1e10, so an angle paired with itself sorts behind the real pairs.
  std::vector<std::vector<float>> D(size_t(n), std::vector<float>(size_t(n), 1e10f));
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j)
      D[size_t(i)][size_t(j)] = D[size_t(j)][size_t(i)] = distance(angles[size_t(i)].point, angles[size_t(j)].point);
  std::set<int> removed;
  for (const auto& [f, m] : fmatrix_argsort(D, n, n)) {
    const Angle& F = angles[size_t(f)];
    const Angle& M = angles[size_t(m)];
    // Gaps are compared only when both angles come from the same two strokes. Angles inside one
    // stroke have second_stroke -1 and no gap to compare.
    const bool same = F.first_stroke == M.first_stroke && F.second_stroke >= 0 && M.second_stroke >= 0 &&
                      F.second_stroke == M.second_stroke;
    int mark;
    // The sharper angle normally survives, but between the same two strokes a smaller gap wins. If
    // F has cosine 0.2 and gap 3, and M has 0.5 and 5, M is marked.
    if (M.cos > F.cos) {
      mark = same && (F.insert_dist < M.insert_dist || std::fabs(F.insert_dist - M.insert_dist) < 1e-5f) ? m : f;
    } else {
      mark = same && M.insert_dist < F.insert_dist ? f : m;
    }
    // Each pair comes up in both orders, and the set keeps a repeated mark from counting towards
    // k.
    if (removed.insert(mark).second && int(removed.size()) == k) break;
  }
  // Erasing from the highest index down keeps the remaining indices valid.
  for (auto it = removed.rbegin(); it != removed.rend(); ++it) angles.erase(angles.begin() + *it);
  return 0;
}

}  // namespace ocr_engine::geometric::polygon
