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
  std::pair<int, int> best{-1, -1};
  if (points.size() < 2) return best;
  float far = -1;
  for (size_t i = 0; i < points.size(); ++i)
    for (size_t j = i + 1; j < points.size(); ++j) {
      const float d = distance(points[i], points[j]);
      if (d > far) {
        far = d;
        best = {int(i), int(j)};
      }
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
