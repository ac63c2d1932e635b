#include "rezizodivi/shape/graph_rebuild_v2/geometric.h"

#include <algorithm>
#include <cmath>

#include "rezizodivi/ocr_engine/util/ocr_log.h"

namespace ocr_engine::geometric {

namespace {

constexpr unsigned short kEndValue = 65535;

Point2D mean_of(const Points& a, const Points* b) {
  float sx = 0, sy = 0;
  for (const auto& p : a) sx += p.x, sy += p.y;
  size_t n = a.size();
  if (b) {
    for (const auto& p : *b) sx += p.x, sy += p.y;
    n += b->size();
  }
  return {sx / float(n), sy / float(n)};
}

// Float distances differ from true ones by a few float steps (about 1e-7 of the distance);
// a pair that ties the farthest one in float lies well within this share of the diameter.
constexpr double kTieMargin = 4e-6;
constexpr double kSmallestSpan = 1e-12;
constexpr double kLargestSpan = 1e18;

struct DPoint {
  double x = 0;
  double y = 0;
};

double length(DPoint v) { return std::sqrt(v.x * v.x + v.y * v.y); }

double cross(DPoint o, DPoint a, DPoint b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

double squared(DPoint a, DPoint b) {
  const double dx = a.x - b.x, dy = a.y - b.y;
  return dx * dx + dy * dy;
}

// The corners of the convex hull, counter-clockwise, without collinear or repeated points
// (monotone chain). One point when all points are the same.
std::vector<DPoint> convex_hull(const Points& points) {
  std::vector<DPoint> sorted;
  sorted.reserve(points.size());
  for (const Point2D& p : points) sorted.push_back({p.x, p.y});
  std::sort(sorted.begin(), sorted.end(),
            [](DPoint a, DPoint b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  sorted.erase(std::unique(sorted.begin(), sorted.end(), [](DPoint a, DPoint b) { return a.x == b.x && a.y == b.y; }),
               sorted.end());
  if (sorted.size() < 3) return sorted;
  std::vector<DPoint> hull(2 * sorted.size());
  size_t k = 0;
  for (const DPoint& p : sorted) {
    while (k >= 2 && cross(hull[k - 2], hull[k - 1], p) <= 0) --k;
    hull[k++] = p;
  }
  for (size_t i = sorted.size() - 1, lower = k + 1; i-- > 0;) {
    const DPoint& p = sorted[i];
    while (k >= lower && cross(hull[k - 2], hull[k - 1], p) <= 0) --k;
    hull[k++] = p;
  }
  hull.resize(k - 1);  // the last point is the first again
  return hull;
}

struct Diameter {
  double squared = 0;
  DPoint a, b;
};

// The largest distance between hull corners, by rotating calipers over the antipodal pairs.
Diameter hull_diameter(const std::vector<DPoint>& hull) {
  Diameter best;
  if (hull.empty()) return best;
  best.a = best.b = hull[0];
  const size_t h = hull.size();
  const auto consider = [&](DPoint a, DPoint b) {
    const double d = squared(a, b);
    if (d > best.squared) best = {d, a, b};
  };
  if (h <= 3) {
    for (size_t i = 0; i < h; ++i)
      for (size_t j = i + 1; j < h; ++j) consider(hull[i], hull[j]);
    return best;
  }
  size_t j = 1;
  for (size_t i = 0; i < h; ++i) {
    const size_t next = (i + 1) % h;
    // Advance the opposite corner while it moves away from the edge (i, next).
    for (size_t steps = 0; steps < h &&
                           cross(hull[i], hull[next], hull[(j + 1) % h]) > cross(hull[i], hull[next], hull[j]);
         ++steps)
      j = (j + 1) % h;
    consider(hull[i], hull[j]);
    consider(hull[next], hull[j]);
  }
  return best;
}

// The scan over the given indexes (ascending) that the farthest pair is defined by: for i in
// order and j > i in order, a pair replaces the best only when strictly farther in float.
std::pair<int, int> first_farthest_pair(const Points& points, const std::vector<int>& indexes) {
  std::pair<int, int> best{-1, -1};
  float far = -1;
  for (size_t a = 0; a < indexes.size(); ++a)
    for (size_t b = a + 1; b < indexes.size(); ++b) {
      const float d = distance(points[size_t(indexes[a])], points[size_t(indexes[b])]);
      if (d > far) {
        far = d;
        best = {indexes[a], indexes[b]};
      }
    }
  return best;
}

std::vector<int> all_indexes(const Points& points) {
  std::vector<int> out(points.size());
  for (size_t i = 0; i < out.size(); ++i) out[i] = int(i);
  return out;
}

}  // namespace

float distance(const Point2D& a, const Point2D& b) {
  const float dx = a.x - b.x, dy = a.y - b.y;
  return std::sqrt(dx * dx + dy * dy);
}

float radians(float degrees) { return float(double(degrees) * 0.017453292519943295); }

void swap(Point2D& a, Point2D& b) { std::swap(a, b); }

Point2D get_midpoint(const Point2D& a, const Point2D& b) { return {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f}; }

Points linspace(const Point2D& a, const Point2D& b, int n) {
  Points out;
  if (n < 1) return out;
  out.reserve(size_t(n));
  out.push_back(a);
  if (n == 1) return out;
  const float sx = (b.x - a.x) / float(n - 1), sy = (b.y - a.y) / float(n - 1);
  for (int i = 1; i < n; ++i) out.push_back({out.back().x + sx, out.back().y + sy});
  return out;
}

Point2D get_center_point(const Points& points) {
  if (points.empty()) {
    OCR_LOGE("[OCR][ERROR][%s:52]get_ceter_point(): stroke is empty");
    return {-1, -1};
  }
  return mean_of(points, nullptr);
}

Point2D get_center_point(const Points& a, const Points& b) {
  if (a.empty() || b.empty()) {
    OCR_LOGE("[OCR][ERROR][%s:68]get_ceter_point(): stroke is empty");
    return {-1, -1};
  }
  return mean_of(a, &b);
}

std::pair<int, int> get_farthest_point_pair(const Points& points) {
  if (points.size() < 2) return {-1, -1};
  for (const Point2D& p : points) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return first_farthest_pair(points, all_indexes(points));
  }
  const std::vector<DPoint> hull = convex_hull(points);
  const Diameter span = hull_diameter(hull);
  const double diameter = std::sqrt(span.squared);
  if (diameter == 0) return {0, 1};  // every point is the same one: the first pair, as a scan finds it
  // Outside these spans float distances underflow or overflow and no longer follow the true ones.
  if (diameter < kSmallestSpan || diameter > kLargestSpan) return first_farthest_pair(points, all_indexes(points));
  // The pair the all-pairs scan picks has the largest distance in float, which lies within a few
  // float steps of the true diameter; a point can be one end of such a pair only when some
  // point lies that far from it. Only those points are scanned.
  const double reach = diameter * (1.0 - kTieMargin);
  const DPoint mid{(span.a.x + span.b.x) / 2, (span.a.y + span.b.y) / 2};
  double radius = 0;
  for (const Point2D& p : points) radius = std::max(radius, length({p.x - mid.x, p.y - mid.y}));
  // No point is farther from p than its distance to mid plus the radius.
  std::vector<int> ends;
  for (size_t i = 0; i < points.size(); ++i) {
    if (length({points[i].x - mid.x, points[i].y - mid.y}) + radius >= reach) ends.push_back(int(i));
  }
  // The farthest point from p is a hull corner: where that look-up costs less than the pairs it
  // saves, only the points that truly reach that far stay.
  if (2 * hull.size() < ends.size()) {
    std::vector<int> kept;
    for (int i : ends) {
      const DPoint p{points[size_t(i)].x, points[size_t(i)].y};
      double farthest = 0;
      for (const DPoint& v : hull) farthest = std::max(farthest, length({p.x - v.x, p.y - v.y}));
      if (farthest >= reach) kept.push_back(i);
    }
    ends = std::move(kept);
  }
  return first_farthest_pair(points, ends);
}

float get_curve_perimeter(const Points& points) {
  if (points.size() < 2) return -1.0f;
  float sum = 0;
  for (size_t i = 1; i < points.size(); ++i) sum += distance(points[i - 1], points[i]);
  return sum;
}

int fix_position(Points& points) {
  if (points.empty()) return 0;
  float min_x = points[0].x, min_y = points[0].y;
  for (const auto& p : points) min_x = std::min(min_x, p.x), min_y = std::min(min_y, p.y);
  for (auto& p : points) {
    if (min_x < 0) p.x -= min_x;
    if (min_y < 0) p.y -= min_y;
  }
  return 0;
}

std::vector<float> points_to_f32vec(const Points& points) {
  std::vector<float> out;
  out.reserve(points.size() * 2);
  for (const auto& p : points) out.insert(out.end(), {p.x, p.y});
  return out;
}

Points u16vec_to_points(const std::vector<unsigned short>& values, bool dedupe) {
  Points out;
  if (values.empty() || values.size() % 2 != 0) {
    OCR_LOGE("[OCR][ERROR][%s:125]u16vec_to_points: illegal inputs");
    return out;
  }
  for (size_t i = 0; i < values.size(); i += 2) {
    const unsigned short x = values[i], y = values[i + 1];
    if (x == kEndValue || y == kEndValue) break;
    if (dedupe && i >= 2 && values[i - 2] == x && values[i - 1] == y) continue;
    out.push_back({float(x), float(y)});
  }
  return out;
}

std::vector<Points> u16mat_to_points(const std::vector<std::vector<unsigned short>>& strokes, int first, int last,
                                     bool dedupe) {
  std::vector<Points> out;
  if (first < 0 || last >= int(strokes.size())) {
    OCR_LOGE("[OCR][ERROR][%s:142]u16mat_to_points illegal inputs [%d, %d]", first, last);
    return out;
  }
  for (int s = first; s <= last; ++s) {
    Points points = u16vec_to_points(strokes[size_t(s)], dedupe);
    if (points.empty()) {
      OCR_LOGE("[OCR][ERROR][%s:150]empty stroke found");
      return {};
    }
    out.push_back(std::move(points));
  }
  return out;
}

}  // namespace ocr_engine::geometric
