#pragma once
// Geometry on the points of hand-drawn strokes for the first-generation shape rebuild: centres,
// extents, arrow directions with their barbs, segment samplers and index helpers.
//
// Distances follow one convention throughout: the coordinate differences in single precision,
// their squares summed in double precision, the sum turned to single precision and its root
// taken in single precision. "Up" means greater y.
#include <string>
#include <utility>
#include <vector>

namespace ocr_engine::rebuild_graph {

struct Point2D {
  float x = 0;
  float y = 0;
  bool operator==(const Point2D& o) const { return x == o.x && y == o.y; }
};

// A corner candidate: where it is, the cosine of its angle (the greater, the sharper) and the
// strokes it belongs to.
struct Angle {
  Point2D point;
  float value = 0;
  std::vector<int> strokes;
  Angle() = default;
  Angle(const Point2D& p, float v, const std::vector<int>& s) : point(p), value(v), strokes(s) {}
};

// A direction leaving a stroke point: whole-number components and their length; all zero when
// none was found.
struct DirectedVector {
  float length = 0;
  bool found = false;
  Point2D direction;
};

float point_distance(const Point2D& p, const Point2D& q);

class PointUtils {
 public:
  // The mean of the points; an empty list gives not-a-number coordinates.
  Point2D get_center_of_strokes(const std::vector<Point2D>& points) const;
  Point2D get_centre(const std::vector<std::vector<Point2D>>& strokes) const;
  float get_points_length(const std::vector<Point2D>& points) const;
  // The farthest pair, i < j, the first of a tie; with fewer than two points distance, i and j
  // are 0 and pair keeps its value.
  void get_max_dis_points_pair(const std::vector<Point2D>& points, float& distance, std::pair<Point2D, Point2D>& pair,
                               int& i, int& j) const;
  // The cosine of the angle at the vertex.
  float get_angle_by_point(const Point2D& vertex, const Point2D& a, const Point2D& b) const;
  // One of "top_right", "down_right", "hori_right", "veti_top", "veti_down", "top_left",
  // "down_left", "hori_left"; empty when a coordinate is not a number.
  std::string get_arrow_direc(const Point2D& start, const Point2D& end) const;
  // As get_arrow_direc, but a movement steeper than ratio is made vertical (end moved onto the
  // start's x and lengthened by half the x extent); empty for equal x otherwise.
  std::string get_arrow_direc_refined(const Point2D& start, Point2D& end, float ratio) const;
  // The extreme point of a non-empty list in the named direction.
  Point2D get_border_points(const std::vector<Point2D>& points, const std::string& direction) const;
  // The two barb ends of an arrow head at the tip.
  std::vector<Point2D> get_arrow_points_pair(const Point2D& start, const Point2D& tip, const std::string& direction,
                                             int head_length) const;
  // About steps + 1 points along the segment; horizontal and vertical ones from the smaller
  // coordinate up, others starting at p1.
  std::vector<Point2D> linespace(const Point2D& p1, const Point2D& p2, float steps) const;
  // Whole-number points from a to b, a first and b last.
  std::vector<Point2D> linear_inter(const Point2D& a, const Point2D& b, int steps) const;
  std::vector<int> argsort(const std::vector<Angle>& angles) const;
  std::vector<int> argsort(const std::vector<float>& values) const;
  // (row, column) of a flat index.
  std::vector<int> unravel_index(int index, int rows, int columns) const;

  // Corners of a drawn polygon: sharp turns inside each stroke (a closed stroke's start
  // included), and junctions of two strokes with the directions leaving them.
  std::vector<Angle> get_angle_by_points(const std::vector<std::vector<Point2D>>& strokes, int min_step,
                                         float step_ratio, float cos_thres) const;
  void get_insert_nodes(const std::vector<Point2D>& a, const std::vector<Point2D>& b,
                        std::vector<std::pair<int, int>>& pairs, std::vector<float>& distances, float ratio,
                        float min_dist) const;
  DirectedVector get_vec(const std::vector<Point2D>& points, int index, const Point2D& reference, float ratio,
                         float min_step, float min_dist) const;
  std::vector<Angle> get_angle_by_insert_nodes(const std::vector<std::vector<Point2D>>& strokes) const;
  // Fuses the closest corners (closer than ratio of the widest spread) until max_merges are gone.
  std::vector<Angle> merge_angles(std::vector<Angle> angles, int max_merges, float ratio) const;
  // The edges of a triangle's or quadrangle's corners, each sampled with linespace(p, q, 20);
  // none for another number of corners.
  std::vector<std::vector<Point2D>> conenct_nodes(const std::vector<Angle>& angles) const;
};

}  // namespace ocr_engine::rebuild_graph
