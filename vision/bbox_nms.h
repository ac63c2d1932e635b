#pragma once
// The detector's box record and its greedy suppression by score. Overlap is
// the intersection over the weaker box's area, with pixel-inclusive sizes.

#include <vector>

namespace cv {
class RotatedRect;
}

namespace qzface {

struct BoxPoint {
  float x = 0;
  float y = 0;
};

class DetectedBBox {
 public:
  DetectedBBox() = default;
  // From the corner (x1, y1) to (x2, y2). A square is built on that
  // diagonal: c0 and c3 are its ends, c1 and c2 the other two corners.
  DetectedBBox(float x1, float y1, float x2, float y2, float score, bool is_square = false);

  static bool greater(const DetectedBBox& a, const DetectedBBox& b) { return a.score > b.score; }
  int to_rotated_rect(cv::RotatedRect& rect) const;
  // 0.75 of the area of the circle on the diagonal c0 to c3.
  float get_similarity_area() const;
  static float get_intersect_circle_area(float x1, float y1, float r1, float x2, float y2,
                                         float r2);
  static float get_similarity_intersect_area(const DetectedBBox& a, const DetectedBBox& b);

  BoxPoint points[4];
  float score = 0;
  bool is_square = false;
};

class BBoxNMS {
 public:
  // Kept boxes, highest score first; `boxes` is left sorted by score.
  static void nms(std::vector<DetectedBBox>& boxes, float threshold, int top_k,
                  bool merge_scores, std::vector<DetectedBBox>& kept);
  static void calculate_rects(std::vector<DetectedBBox>& boxes, float threshold, int top_k,
                              bool merge_scores, std::vector<bool>& keep);
  // The same suppression for squares, with overlap measured by their circles.
  static void calculate_squares(std::vector<DetectedBBox>& boxes, float threshold, int top_k,
                                bool merge_scores, std::vector<bool>& keep);
};

}  // namespace qzface
