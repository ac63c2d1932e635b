// Corner finding for the first-generation rebuild of triangles and quadrangles: turns inside
// a stroke, junctions between strokes, fusing close corners, and edges between the corners.
#include <algorithm>
#include <cmath>

#include "rezizodivi/ocr_engine/util/ocr_log.h"
#include "rezizodivi/shape/graph_rebuild/point_utils.h"

namespace ocr_engine::rebuild_graph {

namespace {

// Squares and adds in double, so that only the final root is rounded to float.
float length_d(float dx, float dy) { return float(std::sqrt(double(dx) * dx + double(dy) * dy)); }

// The cosine at the vertex between the vectors to f and to b; -1 on a straight run.
float corner_cosine(const Point2D& v, const Point2D& f, const Point2D& b) {
  // 0 is a right angle and values near 1 a sharp fold back. Neither f nor b may coincide with v,
  // since the lengths are divisors.
  const float fx = f.x - v.x, fy = f.y - v.y, bx = b.x - v.x, by = b.y - v.y;
  return (fx * bx + fy * by) / (length_d(fx, fy) * length_d(bx, by));
}

bool contains(const std::vector<int>& list, int v) { return std::find(list.begin(), list.end(), v) != list.end(); }

Point2D midpoint(const Point2D& a, const Point2D& b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

// The components lose their fractions before the length is taken: an offset of (3.7, -4.2) becomes
// (3, -4) with length 5.
DirectedVector directed(const Point2D& to, const Point2D& from) {
  DirectedVector v;
  v.direction = {std::trunc(to.x - from.x), std::trunc(to.y - from.y)};
  v.length = length_d(v.direction.x, v.direction.y);
  v.found = true;
  return v;
}

}  // namespace

// Finds corners inside each stroke. Every point is given the cosine between the nearest sampled
// points behind and ahead that lie farther than D, and the peak of each run above cos_thres
// becomes a corner carrying the stroke's index.
std::vector<Angle> PointUtils::get_angle_by_points(const std::vector<std::vector<Point2D>>& strokes, int min_step,
                                                   float step_ratio, float cos_thres) const {
  std::vector<Angle> out;
  for (size_t c = 0; c < strokes.size(); ++c) {
    const std::vector<Point2D>& s = strokes[c];
    const int n = int(s.size());
    if (n == 0) continue;
    // Sampling step in points: 40 points with a ratio of 0.25 and a min_step of 5 give 10.
    const int k = std::max(min_step, int(float(n) * step_ratio));
    const float L = get_points_length(s);
    const float D = L * step_ratio;
    // Points lacking a far enough neighbour on either side keep -1, the value of a straight run,
    // and so cannot be corners.
    std::vector<float> values(size_t(n), -1.0f);
    if (k > 0) {
      for (int i = k; i + k < n; ++i) {
        int back = -1, ahead = -1;
        for (int b = i - k; b >= 0; b -= k)
          if (point_distance(s[size_t(b)], s[size_t(i)]) > D) {
            back = b;
            break;
          }
        for (int f = i + k; f < n; f += k)
          if (point_distance(s[size_t(f)], s[size_t(i)]) > D) {
            ahead = f;
            break;
          }
        if (back >= 0 && ahead >= 0) values[size_t(i)] = corner_cosine(s[size_t(i)], s[size_t(ahead)], s[size_t(back)]);
      }
    }
    float best = -1;
    int at = 0;
    for (int i = 0; i < n; ++i) {
      const float v = values[size_t(i)];
      if (v > best && v > cos_thres) best = v, at = i;
      // Falling below the threshold closes the run, so neighbouring points of one turn give a
      // single corner at its highest cosine.
      if (cos_thres > v && at > 0) {
        out.emplace_back(s[size_t(at)], best, std::vector<int>{int(c)});
        best = -1;
        at = 0;
      }
    }
    // The stroke ended while a run was still open, so nothing has emitted its peak yet.
    if (best > cos_thres) {
      OCR_LOGW("[OCR][WARN][%s:96]the last nodes of a stroke have angles");
      out.emplace_back(s[size_t(at)], best, std::vector<int>{int(c)});
    }
    // The main scan cannot judge points near the ends. When a long stroke nearly closes on itself,
    // its last and first points are joined into one list and the seam is searched for a corner.
    if (k > 0 && L > 300.0f && D > point_distance(s.front(), s.back()) && n > 3 * k) {
      // With k = 10, m is 15: 14 points from the tail, without the very last, and 15 from the head
      // make 29, so windows start at 0 to 8.
      const int m = int(double(k) * 1.5);
      std::vector<Point2D> wrap;
      if (m > 1)
        for (int i = n - m; i <= n - 2; ++i) wrap.push_back(s[size_t(i)]);
      for (int i = 0; i < m && i < n; ++i) wrap.push_back(s[size_t(i)]);
      // Only a window that beats what the main scan carried over is a corner of its own: the
      // main scan has emitted that one already.
      bool beaten = false;
      for (int t = 0; t + 2 * k < int(wrap.size()); ++t) {
        const float v = corner_cosine(wrap[size_t(t + k)], wrap[size_t(t + 2 * k)], wrap[size_t(t)]);
        if (v > best && v > cos_thres) best = v, at = t, beaten = true;
      }
      // `at` is where the window starts; the vertex is its middle point, k further on.
      if (beaten && best > cos_thres) out.emplace_back(wrap[size_t(at + k)], best, std::vector<int>{int(c)});
    }
  }
  return out;
}

// Collects places where two strokes come close, one index pair per place. A closer pair replaces
// an earlier one within T2 of it along a; otherwise a new place must lie more than T2 from the
// latest.
void PointUtils::get_insert_nodes(const std::vector<Point2D>& a, const std::vector<Point2D>& b,
                                  std::vector<std::pair<int, int>>& pairs, std::vector<float>& distances, float ratio,
                                  float min_dist) const {
  // Lengths of 400 and 1000 with a ratio of 0.15 and a min_dist of 30 give T = 60, so places are
  // kept 120 apart.
  const float T = std::max(min_dist, std::min(get_points_length(a), get_points_length(b)) * ratio);
  const float T2 = 2 * T;
  for (size_t i = 0; i < a.size(); ++i) {
    for (size_t j = 0; j < b.size(); ++j) {
      const float d = point_distance(a[i], b[j]);
      if (!(d < T)) continue;
      if (distances.empty()) {
        pairs.emplace_back(int(i), int(j));
        distances.push_back(d);
        continue;
      }
      bool replaced = false;
      for (size_t e = 0; e < distances.size(); ++e) {
        if (point_distance(a[size_t(pairs[e].first)], a[i]) < T2 && d < distances[e]) {
          pairs[e] = {int(i), int(j)};
          distances[e] = d;
          replaced = true;
          break;
        }
      }
      if (!replaced && point_distance(a[i], a[size_t(pairs.back().first)]) > T2) {
        pairs.emplace_back(int(i), int(j));
        distances.push_back(d);
      }
    }
  }
}

// Gives the direction in which the stroke leaves the point at index, taken to a point farther than
// dmin so that jitter close to the vertex matters little. The search starts k points away on both
// sides and moves outward.
DirectedVector PointUtils::get_vec(const std::vector<Point2D>& points, int index, const Point2D& r, float ratio,
                                   float min_step, float min_dist) const {
  const int n = int(points.size());
  if (index < 0 || index >= n) return {};
  const Point2D& P = points[size_t(index)];
  const int k = int(std::max(min_step, float(n) * ratio));
  const float dmin = std::max(min_dist, get_points_length(points) * ratio);
  int back = index - k, ahead = index + k;
  auto far = [&](int i) { return point_distance(P, points[size_t(i)]) > dmin; };
  for (; ahead < n && back >= 0; --back, ++ahead) {
    // While both sides exist, the one nearer to r is tried first; this chooses a branch when the
    // point lies in the middle of a stroke.
    if (point_distance(points[size_t(ahead)], r) < point_distance(points[size_t(back)], r)) {
      if (far(ahead)) return directed(points[size_t(ahead)], P);
      if (far(back)) return directed(points[size_t(back)], P);
    } else if (far(back)) {
      return directed(points[size_t(back)], P);
    }
  }
  // One side has run out, so whichever remains is followed to its end.
  for (; back >= 0 || ahead < n; --back, ++ahead) {
    if (ahead < n && ahead >= 0 && far(ahead)) return directed(points[size_t(ahead)], P);
    if (back >= 0 && back < n && far(back)) return directed(points[size_t(back)], P);
  }
  // No point on the way was far enough; the stroke's centre, its last point and its first are
  // tried in turn. If all are too close, the result is not found and the caller has to test for
  // that.
  OCR_LOGW("[OCR][WARN][%s:196]Not fined centre directed vector.");
  const Point2D centre = get_center_of_strokes(points);
  if (length_d(centre.x - P.x, centre.y - P.y) > dmin) return directed(centre, P);
  OCR_LOGW("[OCR][WARN][%s:201]Not fined edge centre directed vector.");
  if (point_distance(P, points.back()) > dmin) return directed(points.back(), P);
  OCR_LOGW("[OCR][WARN][%s:206]Not fined edge end directed vector.");
  if (point_distance(P, points.front()) > dmin) return directed(points.front(), P);
  OCR_LOGW("[OCR][WARN][%s:211]Not fined edge started directed vector.");
  OCR_LOGW("[OCR][WARN][%s:212]Not fined edge started directed vector.");
  return {};
}

// Turns each close approach of two different strokes into a corner halfway between the two points,
// listing both strokes. The centre of both strokes together steers get_vec, so the two directions
// favour the side where the figure lies.
std::vector<Angle> PointUtils::get_angle_by_insert_nodes(const std::vector<std::vector<Point2D>>& strokes) const {
  std::vector<Angle> out;
  for (size_t a = 0; a < strokes.size(); ++a) {
    for (size_t b = a + 1; b < strokes.size(); ++b) {
      std::vector<std::pair<int, int>> pairs;
      std::vector<float> distances;
      get_insert_nodes(strokes[a], strokes[b], pairs, distances, 0.15f, 30.0f);
      std::vector<Point2D> both = strokes[a];
      both.insert(both.end(), strokes[b].begin(), strokes[b].end());
      const Point2D c = get_center_of_strokes(both);
      for (const auto& [i, j] : pairs) {
        const DirectedVector u = get_vec(strokes[a], i, c, 0.1f, 5, 20);
        const DirectedVector w = get_vec(strokes[b], j, c, 0.1f, 5, 20);
        if (!u.found || !w.found) continue;
        const float dot = u.direction.x * w.direction.x + u.direction.y * w.direction.y;
        out.emplace_back(midpoint(strokes[a][size_t(i)], strokes[b][size_t(j)]), dot / (u.length * w.length),
                         std::vector<int>{int(a), int(b)});
      }
    }
  }
  return out;
}

std::vector<Angle> PointUtils::merge_angles(std::vector<Angle> angles, int max_merges, float ratio) const {
  const int n = int(angles.size());
  // Only cells above the diagonal get a distance; the large filler is meant to keep the rest over
  // the threshold.
  std::vector<float> cells(size_t(n) * size_t(n), 99999.0f);
  int cmax = 0;
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) {
      const float d = point_distance(angles[size_t(i)].point, angles[size_t(j)].point);
      cells[size_t(i) * size_t(n) + size_t(j)] = d;
      // The largest distance is kept as a whole number: 250.7 becomes 250, and a ratio of 0.2 then
      // gives a threshold of 50.
      if (d > float(cmax)) cmax = int(d);
    }
  const float threshold = float(cmax) * ratio;
  std::vector<int> removed;
  for (int flat : argsort(cells)) {
    if (int(removed.size()) >= max_merges) break;
    const float v = cells[size_t(flat)];
    if (!(threshold > v)) continue;
    const std::vector<int> rc = unravel_index(flat, n, n);
    Angle& r = angles[size_t(rc[0])];
    const Angle& c = angles[size_t(rc[1])];
    // The lower-indexed corner survives and moves to the midpoint. The distances are not
    // recomputed, so later merges still go by the original positions.
    r.point = midpoint(r.point, c.point);
    // The longer stroke list is taken whole; the two are not united.
    if (rc[0] != rc[1] && r.strokes.size() < c.strokes.size()) r.strokes = c.strokes;
    // A corner counts once towards max_merges, even when it is merged into several others.
    if (!contains(removed, rc[1])) removed.push_back(rc[1]);
  }
  std::vector<Angle> out;
  for (int i = 0; i < n; ++i)
    if (!contains(removed, i)) out.push_back(angles[size_t(i)]);
  return out;
}

// Lays edges between three or four corners; with another number it logs an error and returns none.
// Three corners are joined by the strokes they share, four by their positions alone.
std::vector<std::vector<Point2D>> PointUtils::conenct_nodes(const std::vector<Angle>& angles) const {
  std::vector<std::vector<Point2D>> edges;
  if (angles.size() == 3) {
    const int order[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (const auto& [i, j] : order) {
      const Angle& a = angles[size_t(i)];
      const Angle& b = angles[size_t(j)];
      // The indices add up to 3, so for 0 and 2 the third corner is 1.
      const Angle& third = angles[size_t(3 - i - j)];
      for (int e : a.strokes) {
        if (!contains(b.strokes, e)) continue;
        // Between two junctions, a stroke that also touches the third corner is not taken as their
        // direct edge.
        if (a.strokes.size() >= 2 && b.strokes.size() >= 2 && contains(third.strokes, e)) continue;
        edges.push_back(linespace(a.point, b.point, 20));
      }
    }
    return edges;
  }
  if (angles.size() == 4) {
    std::vector<Point2D> p;
    for (const auto& a : angles) p.push_back(a.point);
    // Brings the leftmost corner to the front as the start of the outline.
    for (int s = 1; s < 4; ++s)
      if (p[0].x > p[size_t(s)].x) std::swap(p[0], p[size_t(s)]);
    std::vector<Point2D> outline = {p[0]};
    for (int cand = 1; cand < 4; ++cand) {
      // A vertical line has no slope to divide out, so this candidate is passed over.
      if (p[size_t(cand)].x == p[0].x) continue;
      std::vector<Point2D> others;
      for (int o = 1; o < 4; ++o)
        if (o != cand) others.push_back(p[size_t(o)]);
      const float slope = (p[size_t(cand)].y - p[0].y) / (p[size_t(cand)].x - p[0].x);
      auto offset = [&](const Point2D& o) { return p[0].y + slope * (o.x - p[0].x) - o.y; };
      // The corner opposite p[0] is the one whose line from p[0] separates the other two. For
      // (0,0), (10,0), (10,10), (0,10), the candidate (10,10) gives offsets 10 and -10, so the
      // outline goes round the square and does not cross itself.
      if (offset(others[0]) * offset(others[1]) < 0) outline.insert(outline.end(), {others[0], p[size_t(cand)], others[1]});
    }
    // Repeating the first corner closes the outline, so four corners give four edges.
    outline.push_back(p[0]);
    for (size_t i = 1; i < outline.size(); ++i) edges.push_back(linespace(outline[i - 1], outline[i], 20));
    return edges;
  }
  OCR_LOGE("[OCR][ERROR][%s:330]num_nodes != 3 or 4");
  return edges;
}

}  // namespace ocr_engine::rebuild_graph
