/*
 * Turns strokes into closed outlines by a shared sequence: strokes become points, points yield
 * corner candidates, surplus candidates are merged, and connect_nodes of the derived builder joins
 * what is left. PolygonShape::build runs that sequence with thresholds set by the constructor and
 * then by init, so init has to come first for a section to count. raw_points and
 * append_closed_curve serve builders that need no corners, while quad_corner_order and
 * close_outline serve the four-cornered ones.
 */
#include "rezizodivi/shape/graph_rebuild_v2/shapes/base_shape.h"

#include <cmath>

#include "rezizodivi/ocr_engine/config_parser.h"
#include "rezizodivi/ocr_engine/util/ocr_log.h"

namespace ocr_engine::geometric::shape {

namespace {

constexpr unsigned short kPenUp = 65535;

void read(ConfigParser& config, const char* key, int& value) {
  const int has = config.get_value(key, value);
  OCR_LOGI("[OCR][INFO][%s:30]ConfigParser: has_conf:%d %s:%d", has, key, value);
}

void read(ConfigParser& config, const char* key, float& value) {
  const int has = config.get_value(key, value);
  OCR_LOGI("[OCR][INFO][%s:35]ConfigParser: has_conf:%d %s:%f", has, key, double(value));
}

void read(ConfigParser& config, const char* key, bool& value) {
  const int has = config.get_value(key, value);
  OCR_LOGI("[OCR][INFO][%s:40]ConfigParser: has_conf:%d %s:%d", has, key, int(value));
}

}  // namespace

// The range is clipped to the strokes there are: 0 to 9 on three strokes reads all three, and a
// reversed range gives an empty list.
Points raw_points(const Strokes& strokes, int first, int last) {
  Points out;
  for (long s = std::max(first, 0); s <= last && s < long(strokes.size()); ++s) {
    const auto& values = strokes[size_t(s)];
    // The k + 1 bound leaves out an odd value at the end. A pen-up pair is stepped over and does
    // not end the stroke, so {10, 20, 65535, 0, 30, 40} gives (10, 20) and (30, 40).
    for (size_t k = 0; k + 1 < values.size(); k += 2) {
      if (values[k] == kPenUp) continue;
      out.push_back({float(values[k]), float(values[k + 1])});
    }
  }
  return out;
}

// end2end_point_num_coeff is not set here and keeps the 4.5 of its struct.
PolygonShape::PolygonShape(int corners, bool clears_points) : corners_(corners), clears_points_(clears_points) {
  strokes_param_.min_point_range = 2;
  strokes_param_.threshold_ratio = 0.04f;
  strokes_param_.min_cos_angle = 0.98f;
  strokes_param_.max_cos_angle = 0.995f;
  strokes_param_.perimeter_param = 0.01f;
  strokes_param_.end2end_perimeter_param = 0.2f;
  strokes_param_.end2end_perimeter_thres = 300;
  insert_param_.min_cos_angle = 0.98f;
  insert_param_.max_cos_angle = 0.995f;
  insert_param_.insert.threshold_ratio = 0.3f;
  insert_param_.insert.min_len_threshold = 110;
  insert_param_.insert.len_threshold_param = 0.9f;
  insert_param_.vec.threshold_ratio = 0.4f;
  insert_param_.vec.min_point_range = 5;
  insert_param_.vec.min_len_threshold = 20;
  insert_param_.vec.perimeter_param = 0.1f;
}

void append_closed_curve(std::vector<float>& points, const std::function<Point2D(float)>& at) {
  // The list may already hold values, so the curve has to close on its own first point and not on
  // the first one in the list.
  const size_t start = points.size();
  for (float t = 0; double(t) < 6.283185307179586; t = float(double(t) + 0.1)) {
    const Point2D p = at(t);
    points.push_back(p.x);
    points.push_back(p.y);
  }
  if (points.size() - start >= 2) {
    const float x = points[start], y = points[start + 1];
    points.push_back(x);
    points.push_back(y);
  }
}

// The result of each key read is logged but not acted on, so init returns 0 whatever the section
// holds.
int PolygonShape::init(ConfigParser* config) {
  if (config == nullptr) return 0;
  ConfigParser& c = *config;
  read(c, "a_min_point_range", strokes_param_.min_point_range);
  read(c, "a_threshold_ratio", strokes_param_.threshold_ratio);
  read(c, "a_min_cos_angle", strokes_param_.min_cos_angle);
  read(c, "a_max_cos_angle", strokes_param_.max_cos_angle);
  read(c, "a_perimeter_param", strokes_param_.perimeter_param);
  read(c, "a_end2end_perimeter_param", strokes_param_.end2end_perimeter_param);
  read(c, "a_end2end_perimeter_thres", strokes_param_.end2end_perimeter_thres);
  read(c, "a_end2end_point_num_coeff", strokes_param_.end2end_point_num_coeff);
  read(c, "ia_min_cos_angle", insert_param_.min_cos_angle);
  read(c, "ia_max_cos_angle", insert_param_.max_cos_angle);
  read(c, "ia_insert_threshold_ratio", insert_param_.insert.threshold_ratio);
  read(c, "ia_insert_min_len_threshold", insert_param_.insert.min_len_threshold);
  read(c, "ia_insert_len_threshold_param", insert_param_.insert.len_threshold_param);
  read(c, "ia_vec_threshold_ratio", insert_param_.vec.threshold_ratio);
  read(c, "ia_vec_min_point_range", insert_param_.vec.min_point_range);
  read(c, "ia_vec_min_len_threshold", insert_param_.vec.min_len_threshold);
  read(c, "ia_vec_perimeter_param", insert_param_.vec.perimeter_param);
  read_rotation(c);
  read(c, "uniq", uniq_);
  return 0;
}

int PolygonShape::build(const Strokes& strokes, int first, int last, std::vector<float>& points) {
  if (clears_points_) points.clear();
  const std::vector<Points> pts = u16mat_to_points(strokes, first, last, uniq_);
  std::vector<polygon::Angle> angles;
  // The order matters: the stroke analysis clears angles and the junction analysis appends to
  // them, so the other way round the junction corners would be lost.
  polygon::get_cos_angles_by_strokes(pts, strokes_param_, angles);
  if (pts.size() > 1) polygon::get_cos_angles_by_insert_nodes(pts, insert_param_, angles);
  if (int(angles.size()) < corners_) {
    OCR_LOGE("[OCR][ERROR][%s:108]rebuild failed, num_angles < %d", corners_);
    return -1;
  }
  // Candidates can be merged away but not made up, hence the failure above; six candidates for a
  // quadrangle lose two here.
  if (int(angles.size()) > corners_) polygon::merge_angles(angles, int(angles.size()) - corners_);
  const Edges edges = connect_nodes(angles);
  if (edges.empty()) {
    OCR_LOGE("[OCR][ERROR][%s:115]connect_nodes failed");
    return -1;
  }
  Points outline;
  for (const Points& edge : edges) outline.insert(outline.end(), edge.begin(), edge.end());
  // A fitted outline can reach past the drawn points and below zero, so it is shifted back before
  // it is flattened.
  fix_position(outline);
  points = points_to_f32vec(outline);
  return get_output_gid();
}

// Needs at least four angles. The swaps bring the two leftmost corners to A0 and A1, and the loop
// then looks for the corner opposite A0. For (0,0), (10,0), (10,10), (0,10) A1 becomes (0,10), the
// line to (10,10) has the other two at -10 and 10, and the result is (0,0), (0,10), (10,10),
// (10,0).
Points quad_corner_order(const std::vector<polygon::Angle>& angles) {
  Point2D A[4];
  for (int i = 0; i < 4; ++i) A[i] = angles[size_t(i)].point;
  if (A[0].x > A[1].x) {
    swap(A[0], A[1]);
    if (A[0].x > A[2].x) swap(A[0], A[2]);
  } else if (A[0].x > A[2].x) {
    swap(A[0], A[2]);
  }
  if (A[3].x < A[0].x) swap(A[0], A[3]);
  if (A[2].x < A[1].x) swap(A[1], A[2]);
  if (A[1].x > A[3].x) swap(A[1], A[3]);
  if (A[0].y > A[1].y) swap(A[0], A[1]);

  static constexpr int kOthers[4][2] = {{0, 0}, {2, 3}, {1, 3}, {1, 2}};
  for (int k = 1; k <= 3; ++k) {
    if (std::fabs(double(A[0].x) - double(A[k].x)) < 1e-5) continue;
    const float s = (A[0].y - A[k].y) / (A[0].x - A[k].x);
    // Positive when l has a smaller y than the line at its x, negative when larger. Opposite signs
    // mean the line parts the other two corners, and the one with the larger y is put right after
    // A0.
    auto side = [&](const Point2D& l) { return A[0].y + (s * (l.x - A[0].x) - l.y); };
    const Point2D& l0 = A[kOthers[k][0]];
    const Point2D& l1 = A[kOthers[k][1]];
    const float s0 = side(l0), s1 = side(l1);
    if (s0 * s1 < 0) {
      if (s0 > 0) return {A[0], l1, A[k], l0};
      return {A[0], l0, A[k], l1};
    }
  }
  return {A[0]};
}

// The modulo leads the last corner back to the first; a single corner gives one edge from itself
// to itself, and an empty list gives no edges.
Edges close_outline(const Points& corners, int per_edge) {
  Edges edges;
  for (size_t i = 0; i < corners.size(); ++i)
    edges.push_back(linspace(corners[i], corners[(i + 1) % corners.size()], per_edge));
  return edges;
}

}  // namespace ocr_engine::geometric::shape
