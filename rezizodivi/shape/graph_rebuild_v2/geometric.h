#pragma once
// Point geometry of the shape rebuilder: strokes as float points in the drawing's 16-bit
// coordinate space, converted from the recogniser's value lists. Bad or empty input gives an
// empty result (after an error line); nothing throws.
#include <utility>
#include <vector>

namespace ocr_engine::geometric {

struct Point2D {
  float x = 0;
  float y = 0;
};

struct Vector2D {
  float x = 0;
  float y = 0;
  float length = 0;
};

using Points = std::vector<Point2D>;

// Euclidean, in float.
float distance(const Point2D& a, const Point2D& b);
float radians(float degrees);
void swap(Point2D& a, Point2D& b);
Point2D get_midpoint(const Point2D& a, const Point2D& b);
// n points from a to b by repeated addition of the step; empty for n < 1.
Points linspace(const Point2D& a, const Point2D& b, int n);
// The mean; (-1, -1) for an empty list.
Point2D get_center_point(const Points& points);
// The mean over both lists; (-1, -1) when either is empty.
Point2D get_center_point(const Points& a, const Points& b);
// The first farthest pair (i < j) in scan order (i, then j, ascending; a pair wins only when
// strictly farther in float); (-1, -1) for fewer than 2 points. About n log n steps for strokes,
// circles and repeated points alike: the diameter comes from the convex hull of the distinct
// positions, and only pairs of positions about that far apart are compared.
std::pair<int, int> get_farthest_point_pair(const Points& points);
// The open polyline's length; -1 for fewer than 2 points.
float get_curve_perimeter(const Points& points);
// Moves an axis so its smallest coordinate is 0, only when that coordinate is negative. Always 0.
int fix_position(Points& points);
std::vector<float> points_to_f32vec(const Points& points);
// x, y pairs up to the first one holding 65535; with dedupe a pair equal to the one before it is
// skipped. Empty (after an error line) for an empty or odd-sized list.
Points u16vec_to_points(const std::vector<unsigned short>& values, bool dedupe);
// Strokes first to last; empty when the range is outside the strokes or any of them is empty.
std::vector<Points> u16mat_to_points(const std::vector<std::vector<unsigned short>>& strokes, int first, int last,
                                     bool dedupe);

}  // namespace ocr_engine::geometric
