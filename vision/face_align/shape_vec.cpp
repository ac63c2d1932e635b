/*
 * Does the geometry behind cropping and alignment on point sets stored as one column, all x before
 * all y. getRotRect boxes a set along a chosen direction, and SimilarityTrans fits a scale,
 * rotation and shift between two sets. It holds two separate states: setTransformByAlign fills a,
 * b, tx and ty for transform and backTransform, while setTransMatrix fills the two matrices for
 * transShape and transImage. Setting one does not update the other, so the matching setter has to
 * run first.
 */
#include "vision/face_align/shape_vec.h"

#include <cmath>
#include <opencv2/imgproc.hpp>

namespace {

float mean_of(const cv::Mat_<float>& m, int first_row, int count) {
  // An empty set has no rows to average and gets a mean of 0.
  if (count <= 0) return 0;
  return static_cast<float>(cv::mean(m.rowRange(first_row, first_row + count))[0]);
}

// Sums in double over the rows both columns have, so a longer column's tail is ignored.
double dot_of(const cv::Mat_<float>& p, const cv::Mat_<float>& q) {
  double s = 0;
  const int n = std::min(p.rows, q.rows);
  for (int i = 0; i < n; ++i) s += static_cast<double>(p(i)) * q(i);
  return s;
}

}  // namespace

// Both means are taken before doTranslate changes any value.
void ShapeVec::zeroGravity() { doTranslate(-getXMean(), -getYMean()); }

void ShapeVec::doTranslate(float dx, float dy) {
  const int n = points();
  for (int i = 0; i < n; ++i) {
    (*this)(i) += dx;
    (*this)(i + n) += dy;
  }
}

float ShapeVec::getXMean() const { return mean_of(*this, 0, points()); }
float ShapeVec::getYMean() const { return mean_of(*this, points(), points()); }

void ShapeVec::scaleToOne() { *this /= cv::norm(*this, cv::NORM_L2); }

void ShapeVec::doScale(float s) { *this *= s; }

void ShapeVec::alignTo(const ShapeVec& reference) {
  // Shared by all calls, which is why they must not overlap.
  static SimilarityTrans shared;
  shared.setTransformByAlign(*this, reference);
  shared.transform(*this, *this);
  // Makes the dot product with the reference equal to 1: if it was 4, the set is multiplied by
  // 0.25.
  doScale(static_cast<float>(1.0 / dot_of(*this, reference)));
}

void ShapeVec::getRotRect(const std::vector<int>& pair, cv::RotatedRect& rect) const {
  const int n = points();
  // A bad pair leaves the rectangle as the caller set it, so callers start from one with defined
  // values.
  if (pair.size() != 2 || pair[0] < 0 || pair[1] < 0 || pair[0] >= n || pair[1] >= n) return;
  const ShapeVec& s = *this;
  const int i = pair[0], j = pair[1];
  // The set is turned until the line from i to j is level, boxed there with plain minima and
  // maxima, and the box is turned back. For points (0,0), (10,0), (5,3) and the pair 0, 1, the box
  // is 10 by 3 with its centre at (5, 1.5).
  const double theta = std::atan2(s(j + n) - s(i + n), s(j) - s(i));
  const double c = std::cos(theta), sn = std::sin(theta);
  const double mx = (s(i) + s(j)) / 2.0, my = (s(i + n) + s(j + n)) / 2.0;
  // Rotation by -theta placing the midpoint at (200, 200), and its inverse.
  auto to_work = [&](double x, double y) {
    const double dx = x - mx, dy = y - my;
    return cv::Point2d(c * dx + sn * dy + 200, -sn * dx + c * dy + 200);
  };
  auto to_image = [&](double x, double y) {
    const double dx = x - 200, dy = y - 200;
    return cv::Point2d(c * dx - sn * dy + mx, sn * dx + c * dy + my);
  };
  double min_x = 1e11, min_y = 1e11, max_x = -1e11, max_y = -1e11;
  for (int k = 0; k < n; ++k) {
    const cv::Point2d p = to_work(s(k), s(k + n));
    min_x = std::min(min_x, p.x);
    min_y = std::min(min_y, p.y);
    max_x = std::max(max_x, p.x);
    max_y = std::max(max_y, p.y);
  }
  const cv::Point2d c0 = to_image(min_x, min_y);
  const cv::Point2d c1 = to_image(max_x, min_y);
  const cv::Point2d c2 = to_image(max_x, max_y);
  rect.center =
      cv::Point2f(static_cast<float>((c0.x + c2.x) / 2), static_cast<float>((c0.y + c2.y) / 2));
  // Sides are cut to whole numbers, so a box narrower than 1 gets a width of 0 and callers that
  // divide by it must expect that.
  rect.size = cv::Size2f(static_cast<float>(std::trunc(cv::norm(c1 - c0))),
                         static_cast<float>(std::trunc(cv::norm(c2 - c1))));
  rect.angle = static_cast<float>(std::atan2(c1.y - c0.y, c1.x - c0.x) * 180 * 0.3183098861837907);
}

// The matrices are allocated but not filled, so they hold no meaningful values before
// setTransMatrix.
SimilarityTrans::SimilarityTrans() : first(2, 3), second(2, 3) {}

// The products use the source as passed, so it should be centred on the origin for a least-squares
// fit. Source (1,0), (-1,0) and reference (0,2), (0,-2) give ss 2, a 0 and b 2: a quarter turn at
// double size.
void SimilarityTrans::setTransformByAlign(const ShapeVec& source, const ShapeVec& reference) {
  const double ss = dot_of(source, source);
  const int n = std::min(source.points(), reference.points());
  a = static_cast<float>(dot_of(reference, source) / ss);
  float cross = 0;
  for (int k = 0; k < n; ++k)
    cross +=
        reference(k + reference.points()) * source(k) - reference(k) * source(k + source.points());
  b = static_cast<float>(cross / ss);
  tx = reference.getXMean() + (b * source.getYMean() - a * source.getXMean());
  ty = reference.getYMean() - (a * source.getYMean() + b * source.getXMean());
}

void SimilarityTrans::transform(const ShapeVec& source, ShapeVec& destination) const {
  const int n = source.points();
  // A copy is read because source and destination may be the same set, as in alignTo.
  const cv::Mat_<float> in = source.clone();
  if (destination.rows != 2 * n || destination.cols != 1) destination = cv::Mat_<float>(2 * n, 1);
  for (int k = 0; k < n; ++k) {
    const float x = in(k), y = in(k + n);
    destination(k) = a * x - b * y + tx;
    destination(k + n) = b * x + a * y + ty;
  }
}

void SimilarityTrans::backTransform(const ShapeVec& source, ShapeVec& destination) const {
  const int n = source.points();
  const cv::Mat_<float> in = source.clone();
  if (destination.rows != 2 * n || destination.cols != 1) destination = cv::Mat_<float>(2 * n, 1);
  // Dividing by the squared scale undoes both the scale of transform and the one brought in by the
  // transposed rotation.
  const float m = a * a + b * b;
  for (int k = 0; k < n; ++k) {
    const float x = in(k)-tx, y = in(k + n) - ty;
    destination(k) = (a * x + b * y) / m;
    destination(k + n) = (a * y - b * x) / m;
  }
}

void SimilarityTrans::setTransMatrix(const ShapeVec& source, const ShapeVec& reference) {
  // Centres a copy, leaving the caller's set alone. The reference needs no centring: its mean
  // cancels against offsets that sum to 0.
  ShapeVec centred = source.clone();
  centred.zeroGravity();
  const int n = std::min(source.points(), reference.points());
  const double u = dot_of(reference, centred);
  const double v = dot_of(centred, centred);
  double w = 0;
  for (int k = 0; k < n; ++k)
    w += static_cast<double>(reference(k + reference.points())) * centred(k) -
         static_cast<double>(reference(k)) * centred(k + centred.points());
  cv::Mat_<float> f(2, 3);
  f(0, 0) = static_cast<float>(u / v);
  f(0, 1) = static_cast<float>(-w / v);
  f(1, 0) = static_cast<float>(w / v);
  f(1, 1) = f(0, 0);
  f(0, 2) = reference.getXMean() - (f(0, 1) * source.getYMean() + f(0, 0) * source.getXMean());
  f(1, 2) = reference.getYMean() - (f(1, 1) * source.getYMean() + f(1, 0) * source.getXMean());
  // Both matrices are replaced by new ones rather than written into, so copies of this object that
  // share the old data keep their values.
  first = inverse_of(f);
  second = f;
}

// Replaces both matrices as a side effect. The angle, in radians, is the rotation from source to
// reference, since inverting flips the sign of the off-diagonal entry.
float SimilarityTrans::calculateOri(const ShapeVec& source, const ShapeVec& reference) {
  setTransMatrix(source, reference);
  return std::atan2(first(0, 1), first(0, 0));
}

void SimilarityTrans::transShape(const ShapeVec& source, ShapeVec& destination,
                                 int selector) const {
  const cv::Mat_<float>& m = selector == 0 ? first : second;
  const int n = source.points();
  const cv::Mat_<float> in = source.clone();
  if (destination.rows != 2 * n || destination.cols != 1) destination = cv::Mat_<float>(2 * n, 1);
  for (int k = 0; k < n; ++k) {
    const float x = in(k), y = in(k + n);
    destination(k) = m(0, 0) * x + m(0, 1) * y + m(0, 2);
    destination(k + n) = m(1, 0) * x + m(1, 1) * y + m(1, 2);
  }
}

void SimilarityTrans::transImage(const cv::Mat& source, cv::Mat& destination, int interpolation,
                                 int selector) const {
  // The destination's size decides how much is cut out, so a caller wanting a crop allocates it
  // beforehand.
  if (destination.empty()) destination = cv::Mat::zeros(source.size(), source.type());
  // Cloned because the shift below must not reach the stored matrix.
  cv::Mat_<float> m = (selector == 0 ? second : first).clone();
  // Moves the mapping from pixel corners to pixel centres. At half scale the shift is 0.25 - 0.5 =
  // -0.25, so source pixels 0 and 1 land evenly around output pixel 0.
  m(0, 2) += (m(0, 0) + m(0, 1)) * 0.5f - 0.5f;
  m(1, 2) += (m(1, 0) + m(1, 1)) * 0.5f - 0.5f;
  cv::warpAffine(source, destination, m, destination.size(), interpolation, cv::BORDER_CONSTANT,
                 cv::Scalar::all(0));
}

ShapeVec to_shape_vec(const std::vector<cv::Point2f>& points) {
  const int n = static_cast<int>(points.size());
  // Points (1,2) and (3,4) become the column 1, 3, 2, 4.
  ShapeVec s(cv::Mat_<float>(2 * n, 1));
  for (int i = 0; i < n; ++i) {
    s(i) = points[i].x;
    s(i + n) = points[i].y;
  }
  return s;
}

std::vector<cv::Point2f> from_shape_vec(const ShapeVec& s) {
  const int n = s.points();
  std::vector<cv::Point2f> points(n);
  for (int i = 0; i < n; ++i) points[i] = {s(i), s(i + n)};
  return points;
}

cv::Mat_<float> inverse_of(const cv::Mat_<float>& m) {
  const float d = m(0, 0) * m(1, 1) - m(0, 1) * m(1, 0);
  const float r = d == 0 ? 0 : 1 / d;
  cv::Mat_<float> i(2, 3);
  i(0, 0) = r * m(1, 1);
  i(0, 1) = -r * m(0, 1);
  i(1, 0) = -r * m(1, 0);
  i(1, 1) = r * m(0, 0);
  // The shift is inverted with the already inverted 2x2 part, so that part must be ready first.
  // Scale 2 with shift 10 gives scale 0.5 with shift -5.
  i(0, 2) = -(i(0, 0) * m(0, 2) + i(0, 1) * m(1, 2));
  i(1, 2) = -(i(1, 0) * m(0, 2) + i(1, 1) * m(1, 2));
  return i;
}
