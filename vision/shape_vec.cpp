#include "vision/shape_vec.h"

#include <cmath>
#include <opencv2/imgproc.hpp>

#include "vision/face_util.h"

namespace qzface {

namespace {

// The mean of rows [from, to); 0 for no rows, as the mean of nothing is.
float mean_of_rows(const cv::Mat_<float>& m, int from, int to) {
  return from < to ? static_cast<float>(cv::mean(m.rowRange(from, to))[0]) : 0.0f;
}

}  // namespace

// The y part runs to the last row: an odd last row counts among the y.
float ShapeVec::get_x_mean() const { return mean_of_rows(*this, 0, rows / 2); }

float ShapeVec::get_y_mean() const { return mean_of_rows(*this, rows / 2, rows); }

void ShapeVec::zero_gravity() { translate(-get_x_mean(), -get_y_mean()); }

void ShapeVec::translate(float dx, float dy) {
  for (int i = 0; i < points_num(); ++i) {
    X(i) += dx;
    Y(i) += dy;
  }
}

void ShapeVec::scale(float s) { convertTo(*this, CV_32F, s, 0); }

void ShapeVec::from_float_vec(const std::vector<float>& values) {
  const int n = static_cast<int>(values.size());
  if (rows != n || cols != 1 || type() != CV_32F) *this = cv::Mat_<float>(n, 1, 0.0f);
  if (n < 2) return;
  // An odd last row is not written: it keeps what the shape held (0 in a
  // shape made here).
  for (int k = 0; k < n / 2; ++k) {
    at<float>(k, 0) = values[2 * k];
    at<float>(n / 2 + k, 0) = values[2 * k + 1];
  }
}

void ShapeVec::get_rot_rect(const std::vector<int>& indices, cv::RotatedRect& rect) const {
  const int n = points_num();
  if (indices.size() != 2) return;
  const int i = indices[0], j = indices[1];
  if (i < 0 || j < 0 || i >= n || j >= n) return;
  const float theta = std::atan2(Y(j) - Y(i), X(j) - X(i));
  const float c = std::cos(theta), s = std::sin(theta);
  const float mx = (X(i) + X(j)) * 0.5f, my = (Y(i) + Y(j)) * 0.5f;
  cv::Mat_<float> m =
      (cv::Mat_<float>(2, 3) << c, s, mx - 200 * (s + c), -s, c, my - 200 * (c - s));
  // A rigid turn by -theta: boxed in its frame, the corners come back through its inverse.
  const cv::Mat_<float> inv = FaceUtil::inverse_matrix(m);
  std::vector<cv::Point2f> points;
  for (int k = 0; k < n; ++k) points.emplace_back(X(k), Y(k));
  FaceUtil::bounded_rect(points, m, inv, false, false, rect);
}

SimilarityTrans::SimilarityTrans() : matrix(2, 3), inverse(2, 3) {}

void SimilarityTrans::set_trans_matrix(const cv::Mat_<float>& m) {
  matrix = m;
  setInvM();
}

void SimilarityTrans::set_trans_matrix(const ShapeVec& src, const ShapeVec& dst) {
  const int n = std::min(src.points_num(), dst.points_num());
  const float xs = src.get_x_mean(), ys = src.get_y_mean();
  double d = 0, q = 0, k = 0;
  for (int i = 0; i < n; ++i) {
    const double cx = src.X(i) - xs, cy = src.Y(i) - ys;
    d += cx * dst.X(i) + cy * dst.Y(i);
    q += cx * cx + cy * cy;
    k += cx * dst.Y(i) - cy * dst.X(i);
  }
  const float fa = q != 0 ? static_cast<float>(d / q) : 0.0f;
  const float fb = q != 0 ? static_cast<float>(k / q) : 0.0f;
  const float xd = dst.get_x_mean(), yd = dst.get_y_mean();
  cv::Mat_<float> t = (cv::Mat_<float>(2, 3) << fa, -fb, xd - (-fb * ys + fa * xs), fb, fa,
                       yd - (fb * xs + fa * ys));
  inverse = t;
  matrix = FaceUtil::inverse_matrix(t);
}

// Written into the inverse's own storage, so copies that share it see it too.
void SimilarityTrans::setInvM() { FaceUtil::inverse_matrix(matrix).copyTo(inverse); }

void SimilarityTrans::trans_shape(const ShapeVec& src, ShapeVec& dst, int which) const {
  const cv::Mat_<float>& m = which == 0 ? matrix : inverse;
  cv::Mat_<float> out(src.rows, src.cols);
  const int n = src.points_num();
  for (int i = 0; i < n; ++i) {
    const float x = src.X(i), y = src.Y(i);
    out(i, 0) = m(0, 0) * x + m(0, 1) * y + m(0, 2);
    out(i + n, 0) = m(1, 0) * x + m(1, 1) * y + m(1, 2);
  }
  dst = out;
}

void SimilarityTrans::trans_image(const cv::Mat& src, cv::Mat& dst, int interpolation,
                                  int which) const {
  if (dst.empty()) dst = cv::Mat::zeros(src.size(), src.type());
  cv::warpAffine(src, dst, which != 0 ? matrix : inverse, dst.size(), interpolation,
                 cv::BORDER_CONSTANT, cv::Scalar::all(0));
}

void SimilarityTrans::set_transform_by_align(const ShapeVec& src, const ShapeVec& dst) {
  const int n = std::min(src.points_num(), dst.points_num());
  double ss = 0, ds = 0, cross = 0;
  for (int i = 0; i < n; ++i) {
    ss += static_cast<double>(src.X(i)) * src.X(i) + static_cast<double>(src.Y(i)) * src.Y(i);
    ds += static_cast<double>(dst.X(i)) * src.X(i) + static_cast<double>(dst.Y(i)) * src.Y(i);
    cross += static_cast<double>(src.X(i)) * dst.Y(i) - static_cast<double>(src.Y(i)) * dst.X(i);
  }
  // A source at the origin divides 0 by 0: the similarity is no number.
  a = static_cast<float>(ds / ss);
  b = static_cast<float>(cross / ss);
  tx = dst.get_x_mean() + (b * src.get_y_mean() - a * src.get_x_mean());
  ty = dst.get_y_mean() - (a * src.get_y_mean() + b * src.get_x_mean());
}

void SimilarityTrans::transform(const ShapeVec& src, ShapeVec& dst) const {
  const int n = src.points_num();
  const cv::Mat_<float> in = src.clone();
  const ShapeVec source(in);
  if (dst.rows != 2 * n || dst.cols != 1 || dst.type() != CV_32F || dst.empty())
    dst = cv::Mat_<float>(2 * n, 1);
  for (int i = 0; i < n; ++i) {
    const float x = source.X(i), y = source.Y(i);
    dst.X(i) = a * x + tx - b * y;
    dst.Y(i) = a * y + b * x + ty;
  }
}

}  // namespace qzface
