/*
 * Stateless geometry for the shape rebuild: centres and extents of point lists, arrow directions
 * with their barbs, samplers that turn a segment into points, and index sorting. The direction
 * methods return a name, and get_border_points and get_arrow_points_pair branch on those same
 * strings, so a renamed direction has to change in all four. point_distance underlies the path
 * length, the farthest pair and the cap on an arrow head. No method keeps anything between calls,
 * so there is no required order.
 */
#include "rezizodivi/shape/graph_rebuild/point_utils.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace ocr_engine::rebuild_graph {

namespace {

// The double-precision root of the squared length, as single precision.
float length_d(float dx, float dy) { return float(std::sqrt(double(dx) * dx + double(dy) * dy)); }

// less receives two indexes, not two values, so the caller's lambda looks the elements up itself.
// Values {3, 1, 2} give {1, 2, 0}. Not-a-number values would break the ordering std::stable_sort
// relies on.
template <typename Less>
std::vector<int> sorted_indexes(size_t n, Less less) {
  std::vector<int> idx(n);
  std::iota(idx.begin(), idx.end(), 0);
  // Stable, so equal values keep their order from one run to the next.
  std::stable_sort(idx.begin(), idx.end(), less);
  return idx;
}

}  // namespace

float point_distance(const Point2D& p, const Point2D& q) {
  const float dx = p.x - q.x, dy = p.y - q.y;
  // The sum is rounded to float before the root, whereas length_d takes the root in double;
  // exchanging them can shift the last bit and with it a tie or a threshold.
  return std::sqrt(float(double(dx) * dx + double(dy) * dy));
}

Point2D PointUtils::get_center_of_strokes(const std::vector<Point2D>& points) const {
  const float n = float(points.size());
  Point2D sum;
  for (const auto& p : points) sum.x += p.x, sum.y += p.y;
  return {sum.x / n, sum.y / n};
}

// Each point weighs the same, so long strokes pull the centre: one point at x = 0 and a stroke of
// three at x = 4 give 12 / 4 = 3, not the 2 of averaged stroke centres. Without a single point the
// result is not a number.
Point2D PointUtils::get_centre(const std::vector<std::vector<Point2D>>& strokes) const {
  Point2D sum;
  float n = 0;
  for (const auto& s : strokes) {
    for (const auto& p : s) sum.x += p.x, sum.y += p.y;
    n += float(s.size());
  }
  return {sum.x / n, sum.y / n};
}

float PointUtils::get_points_length(const std::vector<Point2D>& points) const {
  float length = 0;
  for (size_t i = 1; i < points.size(); ++i) length += point_distance(points[i - 1], points[i]);
  return length;
}

void PointUtils::get_max_dis_points_pair(const std::vector<Point2D>& points, float& distance,
                                         std::pair<Point2D, Point2D>& pair, int& i, int& j) const {
  distance = 0;
  i = j = 0;
  const size_t n = points.size();
  if (n < 2) return;
  for (size_t a = 0; a + 1 < n; ++a) {
    for (size_t b = a + 1; b < n; ++b) {
      const float d = point_distance(points[a], points[b]);
      // Strictly greater keeps the first pair of a tie. If all points coincide nothing beats 0, so
      // i and j stay 0 and pair is left untouched.
      if (d > distance) {
        distance = d;
        pair = {points[a], points[b]};
        i = int(a);
        j = int(b);
      }
    }
  }
}

// Dot product over the product of arm lengths: -1 for a straight line, 0 for a right angle,
// towards 1 as the arms fold together. An arm of zero length gives 0 / 0, not a number.
float PointUtils::get_angle_by_point(const Point2D& v, const Point2D& a, const Point2D& b) const {
  const float dot = (b.x - v.x) * (a.x - v.x) + (b.y - v.y) * (a.y - v.y);
  return dot / (length_d(a.x - v.x, a.y - v.y) * length_d(b.x - v.x, b.y - v.y));
}

std::string PointUtils::get_arrow_direc(const Point2D& s, const Point2D& e) const {
  if (e.x > s.x) return e.y > s.y ? "top_right" : s.y > e.y ? "down_right" : "hori_right";
  // Coinciding points end up here as "veti_down".
  if (e.x == s.x) return e.y > s.y ? "veti_top" : "veti_down";
  if (s.x > e.x) return e.y > s.y ? "top_left" : s.y > e.y ? "down_left" : "hori_left";
  return "";
}

std::string PointUtils::get_arrow_direc_refined(const Point2D& s, Point2D& e, float ratio) const {
  const float dx = std::fabs(e.x - s.x), dy = std::fabs(e.y - s.y);
  // With ratio 7, a movement from (0, 0) to (10, 80) passes since 80 > 70, and e becomes (0, 85).
  // dx was taken beforehand, as e.x is overwritten first. Coinciding points fail the test and give
  // the empty name.
  if (dy > ratio * dx) {
    e.x = s.x;
    if (e.y > s.y) {
      e.y = e.y + dx * 0.5f;
      return "veti_top";
    }
    e.y = e.y - dx * 0.5f;
    return "veti_down";
  }
  if (e.x > s.x) return e.y > s.y ? "top_right" : s.y > e.y ? "down_right" : "hori_right";
  if (s.x > e.x) return e.y > s.y ? "top_left" : s.y > e.y ? "down_left" : "hori_left";
  return "";
}

Point2D PointUtils::get_border_points(const std::vector<Point2D>& points, const std::string& name) const {
  Point2D best = points.front();
  for (size_t k = 1; k < points.size(); ++k) {
    const Point2D& p = points[k];
    bool better;
    if (name == "top_right") {
      // For diagonal names x decides and y only settles equal x: of (5, 0) and (4, 100),
      // "top_right" picks (5, 0).
      better = p.x > best.x || (p.x == best.x && p.y > best.y);
    } else if (name == "down_right") {
      better = p.x > best.x || (p.x == best.x && p.y < best.y);
    } else if (name == "hori_right") {
      better = p.x > best.x;
    } else if (name == "veti_top") {
      better = p.y > best.y;
    } else if (name == "veti_down") {
      better = p.y < best.y;
    } else if (name == "top_left") {
      better = p.x < best.x || (p.x == best.x && p.y > best.y);
    } else if (name == "down_left") {
      better = p.x < best.x || (p.x == best.x && p.y < best.y);
    } else {
      // "hori_left" and any unlisted name, the empty one included, land here.
      better = p.x < best.x;
    }
    if (better) best = p;
  }
  return best;
}

std::vector<Point2D> PointUtils::get_arrow_points_pair(const Point2D& s, const Point2D& t, const std::string& name,
                                                       int head_length) const {
  // The head is never longer than the shaft.
  const float L = std::min(float(head_length), point_distance(s, t));
  if (name == "hori_left") return {{t.x + L, t.y - L}, {t.x + L, t.y + L}};
  if (name == "hori_right") return {{t.x - L, t.y - L}, {t.x - L, t.y + L}};
  if (name == "veti_top") return {{t.x - L, t.y - L}, {t.x + L, t.y - L}};
  if (name == "veti_down") return {{t.x - L, t.y + L}, {t.x + L, t.y + L}};
  const bool right = name == "top_right" || name == "down_right";
  const bool left = name == "top_left" || name == "down_left";
  // An unlisted name still yields two points, both at the origin.
  if (!right && !left) return {{0, 0}, {0, 0}};
  const float k = (t.y - s.y) / (t.x - s.x);
  const float q = -1.0f / k;
  // Steps L back along the shaft to a base point, then L to either side along the perpendicular
  // slope q. From (0, 0) to (30, 40) with L = 10: k = 4/3, back = 6, base (24, 32), o = 8, barbs
  // (32, 26) and (16, 38).
  const float back = L / std::sqrt(k * k + 1.0f);
  const float bx = right ? t.x - back : t.x + back;
  const float by = (bx - t.x) * k + t.y;
  const float o = L / std::sqrt(q * q + 1.0f);
  auto y = [&](float x) { return (x - bx) * q + by; };
  return {{bx + o, y(bx + o)}, {bx - o, y(bx - o)}};
}

std::vector<Point2D> PointUtils::linespace(const Point2D& p1, const Point2D& p2, float n) const {
  std::vector<Point2D> out;
  auto sample = [&](float lo, float hi, auto at) {
    float step = (hi - lo) / n;
    if (step == 0) step = 1;
    // The 0.001 margin stops accumulated rounding from adding a near-duplicate just before hi,
    // which is appended exactly. From 0 to 10 with n = 4: 0, 2.5, 5, 7.5, 10.
    for (float v = lo; double(hi) - double(v) >= 0.001; v += step) out.push_back(at(v));
    out.push_back(at(hi));
  };
  if (p1.y == p2.y) {
    sample(std::min(p1.x, p2.x), std::max(p1.x, p2.x), [&](float x) { return Point2D{x, p1.y}; });
  } else if (p1.x == p2.x) {
    sample(std::min(p1.y, p2.y), std::max(p1.y, p2.y), [&](float y) { return Point2D{p1.x, y}; });
  } else {
    const float k = (p2.y - p1.y) / (p2.x - p1.x);
    const float ymin = std::min(p1.y, p2.y), ymax = std::max(p1.y, p2.y);
    const float xmin = std::min(p1.x, p2.x), xmax = std::max(p1.x, p2.x);
    // Samples along the longer axis, so steep segments don't get widely spaced points.
    if (ymax - ymin > xmax - xmin) {
      const Point2D& low = p1.y < p2.y ? p1 : p2;
      sample(ymin, ymax, [&](float y) { return Point2D{(y - low.y + low.x * k) / k, y}; });
    } else {
      const Point2D& left = p1.x < p2.x ? p1 : p2;
      sample(xmin, xmax, [&](float x) { return Point2D{x, (x - left.x) * k + left.y}; });
    }
  }
  // Both coordinates must differ from p1, which leaves horizontal and vertical segments in
  // ascending order. The sampled axis starts at an exact endpoint value, so rounding on the other
  // axis can't trigger a reversal.
  if (!out.empty() && out.front().x != p1.x && out.front().y != p1.y) std::reverse(out.begin(), out.end());
  return out;
}

std::vector<Point2D> PointUtils::linear_inter(const Point2D& a, const Point2D& b, int n) const {
  std::vector<Point2D> out = {a};
  const int ax = int(a.x), ay = int(a.y), bx = int(b.x), by = int(b.y);
  n = std::max(n, 1);
  if (ay == by) {
    const int lo = std::min(ax, bx), hi = std::max(ax, bx);
    // Whole-number division, raised to at least 1 so the loop advances; the count may therefore
    // exceed n.
    const int step = std::max(1, (hi - lo) / n);
    for (int x = lo + step; x <= hi; x += step) out.push_back({float(x), float(ay)});
  } else if (ax == bx) {
    const int lo = std::min(ay, by), hi = std::max(ay, by);
    const int step = std::max(1, (hi - lo) / n);
    for (int y = lo + step; y <= hi; y += step) out.push_back({float(ax), float(y)});
  } else {
    const int lo = std::min(ax, bx), hi = std::max(ax, bx);
    const int step = std::max(1, (hi - lo) / n);
    const float slope = float(by - ay) / float(bx - ax);
    // d counts from the smaller x, so y0 must be the y of that end. From (0, 0) to (10, 5) with n
    // = 4, step is 2 and the loop gives (2, 1) up to (10, 5); b is then appended once more.
    const int y0 = ax < bx ? ay : by;
    for (int d = step; lo + d <= hi; d += step) out.push_back({float(lo + d), float(int(float(d) * slope + float(y0)))});
  }
  out.push_back({float(bx), float(by)});
  return out;
}

// Ascending by cosine, so the sharpest corner comes last.
std::vector<int> PointUtils::argsort(const std::vector<Angle>& angles) const {
  return sorted_indexes(angles.size(), [&](int a, int b) { return angles[size_t(a)].value < angles[size_t(b)].value; });
}

std::vector<int> PointUtils::argsort(const std::vector<float>& values) const {
  return sorted_indexes(values.size(), [&](int a, int b) { return values[size_t(a)] < values[size_t(b)]; });
}

// Row-major, so the row count isn't needed: index 7 with 3 columns gives {2, 1}. columns must not
// be zero.
std::vector<int> PointUtils::unravel_index(int index, int, int columns) const { return {index / columns, index % columns}; }

}  // namespace ocr_engine::rebuild_graph
