// The cascaded tracker's shapes and similarity transforms.
#include "vision/face_align/shape_vec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <opencv2/imgproc.hpp>

namespace {

ShapeVec shape_of(const std::vector<cv::Point2f>& points) {
  ShapeVec s(cv::Mat_<float>(2 * static_cast<int>(points.size()), 1));
  for (size_t k = 0; k < points.size(); ++k) {
    s(static_cast<int>(k)) = points[k].x;
    s(static_cast<int>(k + points.size())) = points[k].y;
  }
  return s;
}

TEST(ShapeVecTest, MeansScalingAndAlignment) {
  ShapeVec s = shape_of({{1, 2}, {3, 6}, {5, 10}});
  EXPECT_FLOAT_EQ(s.getXMean(), 3);
  EXPECT_FLOAT_EQ(s.getYMean(), 6);
  s.zeroGravity();
  EXPECT_FLOAT_EQ(s.getXMean(), 0);
  EXPECT_FLOAT_EQ(s(4), 0);
  s.doTranslate(1, -1);
  EXPECT_FLOAT_EQ(s(0), -1);
  EXPECT_FLOAT_EQ(s(3), -5);
  s.scaleToOne();
  EXPECT_NEAR(cv::norm(s), 1.0, 1e-6);

  // A centred set turned and scaled lands on the reference when aligned to
  // it, up to the final division by the dot product.
  ShapeVec ref = shape_of({{1, 0}, {0, 1}, {-1, 0}, {0, -1}});
  ShapeVec moved = shape_of({{0, 2}, {-2, 0}, {0, -2}, {2, 0}});  // turned 90, doubled
  ShapeVec aligned = moved.clone();
  aligned.alignTo(ref);
  const double d = cv::norm(ref) * cv::norm(ref);
  for (int k = 0; k < ref.rows; ++k) EXPECT_NEAR(aligned(k) * d, ref(k), 1e-3) << k;
}

TEST(ShapeVecTest, RotatedBoxOfASet) {
  struct Case {
    std::vector<cv::Point2f> points;
    std::vector<int> pair;
    cv::Point2f centre;
    float width, height, angle;
  };
  const Case cases[] = {
      {{{0, 0}, {10.5f, 0}, {10.5f, 4.5f}, {0, 4.5f}}, {0, 1}, {5.25f, 2.25f}, 10, 4, 0},
      {{{0, 0}, {9.99f, 0}, {9.99f, 3}, {0, 3}}, {0, 1}, {4.995f, 1.5f}, 9, 3, 0},
      // Along the y axis: the box turns by 90 degrees.
      {{{0, 0}, {0, 10}, {4, 10}, {4, 0}}, {0, 1}, {2, 5}, 10, 4, 90},
  };
  for (const auto& c : cases) {
    cv::RotatedRect rect;
    shape_of(c.points).getRotRect(c.pair, rect);
    EXPECT_NEAR(rect.center.x, c.centre.x, 1e-4);
    EXPECT_NEAR(rect.center.y, c.centre.y, 1e-4);
    EXPECT_EQ(rect.size.width, c.width);
    EXPECT_EQ(rect.size.height, c.height);
    EXPECT_NEAR(rect.angle, c.angle, 1e-4);
  }
  cv::RotatedRect kept(cv::Point2f(1, 2), cv::Size2f(3, 4), 5);
  for (const auto& pair :
       {std::vector<int>{0}, std::vector<int>{0, 1, 2}, std::vector<int>{0, 9}}) {
    shape_of({{0, 0}, {1, 1}}).getRotRect(pair, kept);
    EXPECT_EQ(kept.size.width, 3);
  }
}

TEST(SimilarityTransTest, FitsAndInverts) {
  const ShapeVec s = shape_of({{1, 1}, {4, 2}, {2, 5}});
  SimilarityTrans self;
  self.setTransformByAlign(s, s);
  EXPECT_NEAR(self.a, 1, 1e-6);
  EXPECT_NEAR(self.b, 0, 1e-6);
  EXPECT_NEAR(self.tx, 0, 1e-5);
  EXPECT_NEAR(self.ty, 0, 1e-5);

  SimilarityTrans t;
  t.a = 0.5f, t.b = 2, t.tx = 3, t.ty = -1;
  ShapeVec there, back;
  t.transform(s, there);
  t.backTransform(there, back);
  for (int k = 0; k < s.rows; ++k) EXPECT_NEAR(back(k), s(k), 1e-5);

  ShapeVec moved = s.clone();
  moved.doTranslate(5, -3);
  SimilarityTrans m;
  EXPECT_NEAR(m.calculateOri(s, moved), 0, 1e-6);
  const cv::Mat_<float> f = (cv::Mat_<float>(2, 3) << 1, 0, 5, 0, 1, -3);
  const cv::Mat_<float> i = (cv::Mat_<float>(2, 3) << 1, 0, -5, 0, 1, 3);
  EXPECT_LE(cv::norm(m.second, f, cv::NORM_INF), 1e-5);
  EXPECT_LE(cv::norm(m.first, i, cv::NORM_INF), 1e-5);

  // Selector 0 of transShape goes through the first matrix, of transImage
  // through the second.
  ShapeVec p = shape_of({{10, 10}});
  ShapeVec q;
  m.transShape(p, q, 0);
  EXPECT_FLOAT_EQ(q(0), 5);
  m.transShape(p, q, 1);
  EXPECT_FLOAT_EQ(q(0), 15);
  cv::Mat image = cv::Mat::zeros(20, 20, CV_8UC1);
  image.at<unsigned char>(10, 10) = 200;
  cv::Mat cut;
  m.transImage(image, cut, cv::INTER_NEAREST, 0);
  ASSERT_EQ(cut.size(), image.size());
  ASSERT_EQ(cut.type(), image.type());
  EXPECT_EQ(cut.at<unsigned char>(7, 15), 200);
  EXPECT_EQ(cv::countNonZero(cut), 1);
  cv::Mat other;
  m.transImage(image, other, cv::INTER_NEAREST, 1);
  EXPECT_EQ(other.at<unsigned char>(13, 5), 200);
}

// Sets without extent divide by zero as floats do: the results are no
// numbers, not a transform that stands still.
TEST(SimilarityTransTest, SetsWithoutExtentGiveNoNumbers) {
  const ShapeVec point = shape_of({{2, 3}, {2, 3}});
  const ShapeVec zeros = shape_of({{0, 0}, {0, 0}});
  ShapeVec scaled = zeros.clone();
  scaled.scaleToOne();
  EXPECT_TRUE(std::isnan(scaled(0)));

  // Onto a reference at the origin the fit is zero, and so is its dot
  // product with the reference.
  ShapeVec aligned = shape_of({{1, 0}, {-1, 0}});
  aligned.alignTo(zeros);
  EXPECT_TRUE(std::isnan(aligned(0)));

  SimilarityTrans fit;
  fit.setTransformByAlign(zeros, point);
  EXPECT_TRUE(std::isnan(fit.a));
  EXPECT_TRUE(std::isnan(fit.b));

  SimilarityTrans flat;
  flat.a = 0, flat.b = 0;
  ShapeVec back;
  flat.backTransform(point, back);
  EXPECT_TRUE(std::isnan(back(0)));
  EXPECT_TRUE(std::isnan(back(2)));

  SimilarityTrans m;
  m.setTransMatrix(point, shape_of({{0, 0}, {4, 0}}));
  EXPECT_TRUE(std::isnan(m.second(0, 0)));
  EXPECT_TRUE(std::isnan(m.first(0, 0))) << "the inverse of no number";

  // A zero determinant still inverts to zero.
  const cv::Mat_<float> singular = (cv::Mat_<float>(2, 3) << 1, 2, 3, 2, 4, 5);
  EXPECT_EQ(cv::countNonZero(inverse_of(singular)), 0);
}

}  // namespace
