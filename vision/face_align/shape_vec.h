#pragma once
// The cascaded tracker's own geometry: a landmark set held as one column
// (all x, then all y) and a similarity transform kept as a crop-to-image
// matrix and its inverse. Separate from qzface::ShapeVec and
// qzface::SimilarityTrans, whose selectors run the other way.

#include <opencv2/core.hpp>
#include <vector>

class ShapeVec : public cv::Mat_<float> {
 public:
  ShapeVec() = default;
  ShapeVec(const cv::Mat_<float>& m) : cv::Mat_<float>(m) {}  // NOLINT: a set is its column
  ShapeVec& operator=(const cv::Mat_<float>& m) {
    cv::Mat_<float>::operator=(m);
    return *this;
  }

  int points() const { return rows / 2; }
  void zeroGravity();
  void doTranslate(float dx, float dy);
  float getXMean() const;
  float getYMean() const;
  void scaleToOne();
  void doScale(float s);
  // Fits a similarity onto the reference, applies it, then divides by the
  // dot product with the reference. Calls must not overlap.
  void alignTo(const ShapeVec& reference);
  // The box of the set aligned with the direction from point i to point j;
  // unchanged unless `pair` holds exactly two indices of the set.
  void getRotRect(const std::vector<int>& pair, cv::RotatedRect& rect) const;
};

// A list of points as one column and back.
ShapeVec to_shape_vec(const std::vector<cv::Point2f>& points);
std::vector<cv::Point2f> from_shape_vec(const ShapeVec& s);

// The inverse of a 2x3 affine matrix; all zero when its determinant is 0
// (a determinant that is no number gives an inverse of no number).
cv::Mat_<float> inverse_of(const cv::Mat_<float>& m);

class SimilarityTrans {
 public:
  SimilarityTrans();
  SimilarityTrans(const SimilarityTrans& other) = default;
  SimilarityTrans& operator=(const SimilarityTrans& other) = default;
  ~SimilarityTrans() = default;

  void setTransformByAlign(const ShapeVec& source, const ShapeVec& reference);
  void transform(const ShapeVec& source, ShapeVec& destination) const;
  void backTransform(const ShapeVec& source, ShapeVec& destination) const;
  // first: reference frame to source frame; second: source onto reference.
  void setTransMatrix(const ShapeVec& source, const ShapeVec& reference);
  float calculateOri(const ShapeVec& source, const ShapeVec& reference);
  // Selector 0 maps through the first matrix (crop points into the image).
  void transShape(const ShapeVec& source, ShapeVec& destination, int selector) const;
  // Selector 0 warps through the second matrix (cuts the crop out).
  void transImage(const cv::Mat& source, cv::Mat& destination, int interpolation,
                  int selector) const;

  cv::Mat_<float> first;
  cv::Mat_<float> second;
  float tx = 0;
  float ty = 0;
  float a = 1;
  float b = 0;
};
