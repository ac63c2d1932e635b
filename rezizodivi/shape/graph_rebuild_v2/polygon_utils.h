#pragma once
// Corner analysis for the polygon builders: corners where a stroke turns sharply, corners where
// two strokes meet (at insert nodes), and the merging away of surplus candidates.
#include <tuple>
#include <utility>
#include <vector>

#include "rezizodivi/shape/graph_rebuild_v2/geometric.h"

namespace ocr_engine::geometric::polygon {

struct Angle {
  Point2D point;
  // At the corner: -1 straight on, 0 a right angle, towards 1 a hairpin.
  float cos = -1;
  // -1 within one stroke; for a junction, the distance between the two points that meet.
  float insert_dist = -1;
  int first_stroke = -1;
  int second_stroke = -1;
};

struct ParamGetCosAnglesByStrokes {
  int min_point_range = 0;
  float threshold_ratio = 0;
  float min_cos_angle = 0;
  float max_cos_angle = 0;
  float perimeter_param = 0;
  float end2end_perimeter_param = 0;
  float end2end_perimeter_thres = 0;
  float end2end_point_num_coeff = 4.5f;
};

struct ParamGetInsertNodes {
  float threshold_ratio = 0;
  float min_len_threshold = 0;
  float len_threshold_param = 0;
};

struct ParamGetVec {
  float threshold_ratio = 0;
  int min_point_range = 0;
  float min_len_threshold = 0;
  float perimeter_param = 0;
};

struct ParamGetCosAngleByInsertNodes {
  float min_cos_angle = 0;
  float max_cos_angle = 0;
  ParamGetInsertNodes insert;
  ParamGetVec vec;
};

// (index into the first stroke, index into the second, distance between the two points)
using InsertNode = std::tuple<int, int, float>;

// Clears angles and fills it with the corners along every stroke. Always 0.
int get_cos_angles_by_strokes(std::vector<Points> strokes, const ParamGetCosAnglesByStrokes& param,
                              std::vector<Angle>& angles);
std::vector<InsertNode> get_insert_nodes(const Points& a, const Points& b, const ParamGetInsertNodes& param);
// The direction from points[index] along its stroke; -1 when none is long enough.
int get_vec(const Points& points, int index, const Point2D& center, const ParamGetVec& param, Vector2D& out);
// Appends the corners where two strokes meet. Always 0.
int get_cos_angles_by_insert_nodes(std::vector<Points> strokes, const ParamGetCosAngleByInsertNodes& param,
                                   std::vector<Angle>& angles);
// Every (row, column) pair, ascending by its value.
std::vector<std::pair<int, int>> fmatrix_argsort(const std::vector<std::vector<float>>& matrix, int rows, int cols);
// Removes k angles, always one of the two closest remaining candidates. Always 0.
int merge_angles(std::vector<Angle>& angles, int k);

}  // namespace ocr_engine::geometric::polygon
