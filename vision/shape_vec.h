#pragma once
// The SDK's own landmark geometry: a shape held as one column (all x, then
// all y) and a similarity kept as a matrix and its inverse. In the crops the
// matrix maps crop to frame. Separate from the cascaded tracker's global
// ShapeVec and SimilarityTrans, whose selectors run the other way.

#include <opencv2/core.hpp>
#include <vector>

namespace qzface {

class ShapeVec : public cv::Mat_<float> {
 public:
  ShapeVec() = default;
  ShapeVec(const cv::Mat_<float>& m) : cv::Mat_<float>(m) {}  // NOLINT: a shape is its column
  ShapeVec& operator=(const cv::Mat_<float>& m) {
    cv::Mat_<float>::operator=(m);
    return *this;
  }

  int points_num() const { return rows / 2; }
  float X(int i) const { return at<float>(i, 0); }
  float& X(int i) { return at<float>(i, 0); }
  float Y(int i) const { return at<float>(i + rows / 2, 0); }
  float& Y(int i) { return at<float>(i + rows / 2, 0); }
  float get_x_mean() const;
  float get_y_mean() const;
  void zero_gravity();
  void translate(float dx, float dy);
  void scale(float s);
  // From interleaved x, y pairs, made n x 1 first when the shape is not; an
  // odd last value is dropped and its row is not written (0 when the shape
  // was made anew).
  void from_float_vec(const std::vector<float>& values);
  // Left unchanged unless `indices` holds exactly two points of the shape.
  void get_rot_rect(const std::vector<int>& indices, cv::RotatedRect& rect) const;
};

class SimilarityTrans {
 public:
  SimilarityTrans();

  void set_trans_matrix(const cv::Mat_<float>& m);
  // The matrix becomes dst's frame to src's, the inverse src onto dst.
  void set_trans_matrix(const ShapeVec& src, const ShapeVec& dst);
  void setInvM();
  // Selector 0 maps through the matrix, any other through the inverse.
  void trans_shape(const ShapeVec& src, ShapeVec& dst, int which) const;
  // Selector 0 warps through the inverse, any other through the matrix.
  void trans_image(const cv::Mat& src, cv::Mat& dst, int interpolation, int which) const;
  void set_transform_by_align(const ShapeVec& src, const ShapeVec& dst);
  void transform(const ShapeVec& src, ShapeVec& dst) const;

  cv::Mat_<float> matrix;
  cv::Mat_<float> inverse;
  float tx = 0;
  float ty = 0;
  float a = 1;
  float b = 0;
};

}  // namespace qzface
