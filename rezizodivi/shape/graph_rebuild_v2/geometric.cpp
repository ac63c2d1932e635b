#include "rezizodivi/shape/graph_rebuild_v2/geometric.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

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

// A distinct position of the list and the first index at which it occurs.
struct Site {
  DPoint at;
  int first = 0;
};

// The distinct positions, sorted by x, then y. Points at one position are at the same float
// distance from any other, so of each position only its first index can be an end of the
// scan's pair.
std::vector<Site> distinct_sites(const Points& points) {
  std::vector<Site> sites(points.size());
  for (size_t i = 0; i < points.size(); ++i) sites[i] = {{points[i].x, points[i].y}, int(i)};
  std::sort(sites.begin(), sites.end(), [](const Site& a, const Site& b) {
    if (a.at.x != b.at.x) return a.at.x < b.at.x;
    if (a.at.y != b.at.y) return a.at.y < b.at.y;
    return a.first < b.first;
  });
  sites.erase(std::unique(sites.begin(), sites.end(),
                          [](const Site& a, const Site& b) { return a.at.x == b.at.x && a.at.y == b.at.y; }),
              sites.end());
  return sites;
}

// The corners of the convex hull of sorted distinct positions, counter-clockwise, without
// collinear points (monotone chain).
std::vector<DPoint> convex_hull(const std::vector<Site>& sorted) {
  std::vector<DPoint> hull;
  if (sorted.size() < 3) {
    for (const Site& s : sorted) hull.push_back(s.at);
    return hull;
  }
  hull.resize(2 * sorted.size());
  size_t k = 0;
  for (const Site& s : sorted) {
    while (k >= 2 && cross(hull[k - 2], hull[k - 1], s.at) <= 0) --k;
    hull[k++] = s.at;
  }
  for (size_t i = sorted.size() - 1, lower = k + 1; i-- > 0;) {
    const DPoint& p = sorted[i].at;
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

// The scan that defines the farthest pair: for i in order and j > i in order, a pair replaces
// the best only when strictly farther in float.
std::pair<int, int> first_farthest_pair(const Points& points) {
  std::pair<int, int> best{-1, -1};
  float far = -1;
  for (size_t a = 0; a < points.size(); ++a)
    for (size_t b = a + 1; b < points.size(); ++b) {
      const float d = distance(points[a], points[b]);
      if (d > far) {
        far = d;
        best = {int(a), int(b)};
      }
    }
  return best;
}

// Sites by their direction from a centre that every site lies within `radius` of. A site q at
// `reach` or more from p lies nearly opposite p: with a = |p - centre| and b = |q - centre| <=
// radius, |p - q|^2 = a^2 + b^2 - 2ab cos(angle) is at most a^2 + radius^2 - 2a radius
// cos(angle) or a^2, so for a below reach cos(angle) <= (a^2 + radius^2 - reach^2) /
// (2a radius). Only the sites in that window of directions opposite p are looked at: a few for
// points on a circle, where every point is an end of a pair about as long as the diameter.
class OppositeSites {
 public:
  OppositeSites(std::vector<Site> sites, DPoint centre, double radius)
      : sites_(std::move(sites)), centre_(centre), radius_(radius) {
    std::vector<std::pair<double, Site>> byAngle;
    byAngle.reserve(sites_.size());
    for (const Site& s : sites_) byAngle.push_back({angleOf(s.at), s});
    std::sort(byAngle.begin(), byAngle.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    angles_.resize(byAngle.size());
    for (size_t i = 0; i < byAngle.size(); ++i) angles_[i] = byAngle[i].first, sites_[i] = byAngle[i].second;
  }
  const std::vector<Site>& sites() const { return sites_; }

  // Calls visit(k) for every site k (an index into sites()) that lies `reach` or farther from p,
  // and for some nearer ones.
  template <typename Visit>
  void forOpposite(DPoint p, double reach, Visit&& visit) const {
    const size_t n = sites_.size();
    if (n == 0) return;
    const double a = length({p.x - centre_.x, p.y - centre_.y});
    double halfWidth = kPi;  // every direction
    if (a > 0 && a < reach) {
      const double c = (a * a + radius_ * radius_ - reach * reach) / (2 * a * radius_);
      if (c < 1) halfWidth = kPi - std::acos(std::max(c, -1.0)) + kAngleSlack;
    }
    if (halfWidth >= kPi) {
      for (size_t k = 0; k < n; ++k) visit(k);
      return;
    }
    const double from = wrapped(angleOf(p) + kPi - halfWidth);
    size_t k = size_t(std::lower_bound(angles_.begin(), angles_.end(), from) - angles_.begin());
    for (size_t seen = 0; seen < n; ++seen, ++k) {
      if (k == n) k = 0;
      double past = angles_[k] - from;
      if (past < 0) past += 2 * kPi;
      if (past > 2 * halfWidth) break;
      visit(k);
    }
  }

 private:
  static constexpr double kPi = 3.141592653589793;
  // Far more than the rounding of the angles and of the window's cosine.
  static constexpr double kAngleSlack = 1e-9;

  double angleOf(DPoint p) const { return std::atan2(p.y - centre_.y, p.x - centre_.x); }
  // Into [-pi, pi).
  static double wrapped(double angle) {
    while (angle >= kPi) angle -= 2 * kPi;
    while (angle < -kPi) angle += 2 * kPi;
    return angle;
  }

  std::vector<Site> sites_;
  std::vector<double> angles_;
  DPoint centre_;
  double radius_;
};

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
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return first_farthest_pair(points);
  }
  const std::vector<Site> sites = distinct_sites(points);
  if (sites.size() == 1) return {0, 1};  // every point is the same one: the first pair, as a scan finds it
  const std::vector<DPoint> hull = convex_hull(sites);
  const Diameter span = hull_diameter(hull);
  const double diameter = std::sqrt(span.squared);
  // Outside these spans float distances underflow or overflow and no longer follow the true ones.
  if (diameter < kSmallestSpan || diameter > kLargestSpan) return first_farthest_pair(points);
  // The pair the scan picks has the largest distance in float, which lies within a few float
  // steps of the true diameter: only pairs of sites at least `reach` apart can be it.
  const double reach = diameter * (1.0 - kTieMargin);
  const DPoint mid{(span.a.x + span.b.x) / 2, (span.a.y + span.b.y) / 2};
  double radius = 0;
  for (const Site& s : sites) radius = std::max(radius, length({s.at.x - mid.x, s.at.y - mid.y}));
  // No site is farther from s than its distance to mid plus the radius.
  std::vector<Site> near;
  for (const Site& s : sites) {
    if (length({s.at.x - mid.x, s.at.y - mid.y}) + radius >= reach) near.push_back(s);
  }
  // The site farthest from any point is a hull corner: where there are far fewer corners than
  // such sites (a triangle's sides, say), only the sites with a corner `reach` away stay.
  std::vector<Site> ends;
  if (2 * hull.size() < near.size()) {
    std::vector<Site> corners;
    for (const DPoint& v : hull) corners.push_back({v, 0});
    const OppositeSites opposite(std::move(corners), mid, radius);
    for (const Site& s : near) {
      bool reaches = false;
      opposite.forOpposite(s.at, reach, [&](size_t k) {
        reaches = reaches || squared(s.at, opposite.sites()[k].at) >= reach * reach;
      });
      if (reaches) ends.push_back(s);
    }
  } else {
    ends = std::move(near);
  }
  const OppositeSites candidates(std::move(ends), mid, radius);
  // Among the pairs farthest in float, the scan meets first the one with the smallest first
  // index, then the smallest second; of two sites that is their first indexes in order.
  std::pair<int, int> best{-1, -1};
  float far = -1;
  for (const Site& from : candidates.sites()) {
    candidates.forOpposite(from.at, reach, [&](size_t k) {
      const Site& to = candidates.sites()[k];
      if (to.first == from.first) return;
      const float d = distance(points[size_t(from.first)], points[size_t(to.first)]);
      const std::pair<int, int> pair = std::minmax(from.first, to.first);
      if (d > far || (d == far && pair < best)) {
        far = d;
        best = pair;
      }
    });
  }
  return best;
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
