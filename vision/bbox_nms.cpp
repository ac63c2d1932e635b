#include "vision/bbox_nms.h"

#include <algorithm>
#include <cmath>
#include <opencv2/core.hpp>

namespace qzface {

namespace {

double distance(BoxPoint a, BoxPoint b) {
  const double dx = static_cast<double>(a.x) - b.x;
  const double dy = static_cast<double>(a.y) - b.y;
  return std::sqrt(dx * dx + dy * dy);
}

BoxPoint centre(const DetectedBBox& box) {
  return {(box.points[0].x + box.points[3].x) / 2, (box.points[0].y + box.points[3].y) / 2};
}

// The greedy pass shared by rectangles and squares: `overlap(k, j)` is the
// measure of the weaker box j covered by the keeper k.
template <typename Overlap>
void suppress(std::vector<DetectedBBox>& boxes, float threshold, int top_k, bool merge_scores,
              std::vector<bool>& keep, Overlap overlap) {
  std::stable_sort(boxes.begin(), boxes.end(), DetectedBBox::greater);
  keep.assign(boxes.size(), false);
  if (top_k <= 0) return;
  std::vector<bool> suppressed(boxes.size(), false);
  int kept = 0;
  for (size_t k = 0; k < boxes.size() && kept < top_k; ++k) {
    if (suppressed[k]) continue;
    keep[k] = true;
    ++kept;
    for (size_t j = k + 1; j < boxes.size(); ++j) {
      if (suppressed[j] || !(overlap(k, j) > threshold)) continue;
      suppressed[j] = true;
      if (merge_scores) boxes[k].score += boxes[j].score;
    }
  }
}

}  // namespace

DetectedBBox::DetectedBBox(float x1, float y1, float x2, float y2, float s, bool square)
    : score(s), is_square(square) {
  points[0] = {x1, y1};
  points[3] = {x2, y2};
  if (square) {
    points[1] = {(x1 + x2 + y1 - y2) / 2, (y1 + y2 + x2 - x1) / 2};
    points[2] = {(x1 + x2 + y2 - y1) / 2, (y1 + y2 + x1 - x2) / 2};
  } else {
    points[1] = {x1, y2};
    points[2] = {x2, y1};
  }
}

int DetectedBBox::to_rotated_rect(cv::RotatedRect& rect) const {
  const BoxPoint c = centre(*this);
  rect.center = cv::Point2f(c.x, c.y);
  rect.size = cv::Size2f(static_cast<float>(distance(points[2], points[0])),
                         static_cast<float>(distance(points[0], points[1])));
  double angle = std::atan2(static_cast<double>(points[2].y) - points[0].y,
                            static_cast<double>(points[2].x) - points[0].x) *
                 57.29577951308232;
  if (is_square) angle += angle > 0 ? 0.5 : -0.5;
  rect.angle = static_cast<float>(angle);
  return 0;
}

float DetectedBBox::get_similarity_area() const {
  const double d = distance(points[0], points[3]);
  return static_cast<float>(0.5890486218750001 * d * d);
}

float DetectedBBox::get_intersect_circle_area(float x1, float y1, float r1, float x2, float y2,
                                              float r2) {
  const double d = distance({x1, y1}, {x2, y2});
  if (d <= 0 || r1 <= 0 || r2 <= 0) return 0;
  const double a1 = std::acos(std::clamp((r1 * r1 - r2 * r2 + d * d) / (2 * d * r1), -1.0, 1.0));
  const double a2 = std::acos(std::clamp((d * d + r2 * r2 - r1 * r1) / (2 * d * r2), -1.0, 1.0));
  const double area = 0.5 * (static_cast<double>(r1) * r1 * (2 * a1 - std::sin(2 * a1)) +
                             static_cast<double>(r2) * r2 * (2 * a2 - std::sin(2 * a2)));
  return area < 0 ? 0.0f : static_cast<float>(area);
}

float DetectedBBox::get_similarity_intersect_area(const DetectedBBox& a, const DetectedBBox& b) {
  const BoxPoint ca = centre(a);
  const BoxPoint cb = centre(b);
  const double ra = distance(a.points[0], a.points[3]) / 2;
  const double rb = distance(b.points[0], b.points[3]) / 2;
  const double d = distance(ca, cb);
  if (ra + rb <= d) return 0;
  if (std::max(ra, rb) >= std::min(ra, rb) + d)
    return ra < rb ? a.get_similarity_area() : b.get_similarity_area();
  return 0.75f * get_intersect_circle_area(ca.x, ca.y, static_cast<float>(ra), cb.x, cb.y,
                                           static_cast<float>(rb));
}

void BBoxNMS::calculate_rects(std::vector<DetectedBBox>& boxes, float threshold, int top_k,
                              bool merge_scores, std::vector<bool>& keep) {
  std::vector<float> areas;
  suppress(boxes, threshold, top_k, merge_scores, keep, [&](size_t k, size_t j) {
    if (areas.empty()) {
      for (const auto& b : boxes)
        areas.push_back((b.points[3].x + 1 - b.points[0].x) * (b.points[3].y + 1 - b.points[0].y));
    }
    const auto& a = boxes[k].points;
    const auto& b = boxes[j].points;
    const float w = std::min(a[3].x, b[3].x) - std::max(a[0].x, b[0].x) + 1;
    if (!(w > 0)) return 0.0f;
    const float h = std::min(a[3].y, b[3].y) - std::max(a[0].y, b[0].y) + 1;
    if (!(h > 0)) return 0.0f;
    return w * h / areas[j];
  });
}

void BBoxNMS::calculate_squares(std::vector<DetectedBBox>& boxes, float threshold, int top_k,
                                bool merge_scores, std::vector<bool>& keep) {
  suppress(boxes, threshold, top_k, merge_scores, keep, [&](size_t k, size_t j) {
    const float area = boxes[j].get_similarity_area();
    return area > 0 ? DetectedBBox::get_similarity_intersect_area(boxes[k], boxes[j]) / area : 1.0f;
  });
}

void BBoxNMS::nms(std::vector<DetectedBBox>& boxes, float threshold, int top_k,
                  bool merge_scores, std::vector<DetectedBBox>& kept) {
  kept.clear();
  if (boxes.empty()) return;
  std::vector<bool> keep;
  if (boxes.front().is_square)
    calculate_squares(boxes, threshold, top_k, merge_scores, keep);
  else
    calculate_rects(boxes, threshold, top_k, merge_scores, keep);
  for (size_t i = 0; i < boxes.size(); ++i)
    if (keep[i]) kept.push_back(boxes[i]);
}

}  // namespace qzface
