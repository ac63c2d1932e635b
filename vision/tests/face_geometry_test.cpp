// The SDK's own geometry: matrix inversion, similarity fits, rotated boxes
// of landmark sets, and the network-input helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <opencv2/imgproc.hpp>

#include "vision/face_util.h"
#include "vision/shape_vec.h"

namespace qzface {
namespace {

cv::Mat_<float> mat(std::initializer_list<float> v) {
  cv::Mat_<float> m(2, 3);
  std::copy(v.begin(), v.end(), m.begin());
  return m;
}

ShapeVec shape_of(const std::vector<cv::Point2f>& points) {
  ShapeVec s;
  std::vector<float> values;
  for (const auto& p : points) values.insert(values.end(), {p.x, p.y});
  s.from_float_vec(values);
  return s;
}

TEST(FaceGeometryTest, InverseAndSimilarityFit) {
  EXPECT_LE(cv::norm(FaceUtil::inverse_matrix(mat({2, 0, 4, 0, 2, 6})),
                     mat({0.5f, 0, -2, 0, 0.5f, -3}), cv::NORM_INF),
            1e-6);
  EXPECT_EQ(cv::countNonZero(FaceUtil::inverse_matrix(mat({0, 0, 0, 0, 0, 0}))), 0);

  const ShapeVec src = shape_of({{1, 2}, {4, 2}, {3, 7}, {-2, 5}});
  ShapeVec dst = src.clone();
  dst.scale(2);
  dst.translate(10, 0);
  SimilarityTrans t;
  t.set_trans_matrix(src, dst);
  EXPECT_LE(cv::norm(t.inverse, mat({2, 0, 10, 0, 2, 0}), cv::NORM_INF), 1e-4);
  EXPECT_LE(cv::norm(t.matrix, mat({0.5f, 0, -5, 0, 0.5f, 0}), cv::NORM_INF), 1e-4);

  // Shapes go through the matrix with selector 0, images through the inverse.
  ShapeVec p = shape_of({{20, 4}});
  ShapeVec q;
  t.trans_shape(p, q, 0);
  EXPECT_NEAR(q.X(0), 5, 1e-4);
  EXPECT_NEAR(q.Y(0), 2, 1e-4);
  t.trans_shape(p, q, 1);
  EXPECT_NEAR(q.X(0), 50, 1e-4);
  cv::Mat image = cv::Mat::zeros(40, 80, CV_8UC1);
  image.at<unsigned char>(3, 5) = 255;
  cv::Mat out;
  t.trans_image(image, out, cv::INTER_NEAREST, 0);
  ASSERT_EQ(out.size(), image.size());
  EXPECT_EQ(out.at<unsigned char>(6, 20), 255);

  // The separate similarity of a set onto itself is the identity.
  SimilarityTrans self;
  self.set_transform_by_align(src, src);
  EXPECT_NEAR(self.a, 1, 1e-6);
  EXPECT_NEAR(self.b, 0, 1e-6);
  ShapeVec same;
  self.transform(src, same);
  EXPECT_LE(cv::norm(same, src, cv::NORM_INF), 1e-4);
  // A source all at the origin divides 0 by 0.
  SimilarityTrans origin;
  origin.set_transform_by_align(shape_of({{0, 0}, {0, 0}}), src);
  EXPECT_TRUE(std::isnan(origin.a));
  EXPECT_TRUE(std::isnan(origin.b));
  EXPECT_TRUE(std::isnan(origin.tx));
}

TEST(FaceGeometryTest, InverseIsWrittenIntoStorageCopiesShare) {
  SimilarityTrans t;
  t.set_trans_matrix(mat({2, 0, 4, 0, 2, 6}));
  const SimilarityTrans copy = t;
  t.matrix(0, 0) = 4;  // the matrix is shared too
  t.matrix(1, 1) = 4;
  t.setInvM();
  EXPECT_LE(cv::norm(copy.inverse, mat({0.25f, 0, -1, 0, 0.25f, -1.5f}), cv::NORM_INF), 1e-6);
  EXPECT_EQ(copy.inverse.data, t.inverse.data);
}

TEST(FaceGeometryTest, MeansSplitTheRowsInHalves) {
  // Five rows: x in rows 0 and 1, y in rows 2 to 4.
  ShapeVec odd;
  odd.from_float_vec({1, 2, 3, 4, 5});  // x 1, 3; y 2, 4; the odd row 0
  odd(4) = 9;
  EXPECT_FLOAT_EQ(odd.get_x_mean(), 2);
  EXPECT_FLOAT_EQ(odd.get_y_mean(), 5);  // (2 + 4 + 9) / 3
  ShapeVec one;
  one.from_float_vec({7});
  one(0) = 7;
  EXPECT_FLOAT_EQ(one.get_x_mean(), 0);  // no x rows
  EXPECT_FLOAT_EQ(one.get_y_mean(), 7);
  EXPECT_FLOAT_EQ(ShapeVec().get_y_mean(), 0);
}

TEST(FaceGeometryTest, RotatedRectangles) {
  // Thirteen points on a face turned by 30 degrees, two of them missing.
  const float t = 30 * static_cast<float>(CV_PI) / 180;
  std::vector<cv::Point2f> points;
  for (int k = 0; k < 13; ++k) {
    const float x = k * 10.0f, y = (k == 6) ? 40.0f : 0.0f;  // a flat line with a chin
    points.emplace_back(100 + x * std::cos(t) - y * std::sin(t),
                        50 + x * std::sin(t) + y * std::cos(t));
  }
  points[3] = points[9] = {-1, -1};
  cv::RotatedRect rect;
  ASSERT_EQ(FaceUtil::get_rotate_rect(points, rect), 0);
  EXPECT_NEAR(rect.angle, 30, 1e-3);
  EXPECT_NEAR(rect.size.width, 120, 1);
  EXPECT_EQ(rect.size.width, std::trunc(rect.size.width));  // whole pixels
  EXPECT_NEAR(rect.size.height, 40, 1);
  cv::RotatedRect untouched(cv::Point2f(1, 1), cv::Size2f(2, 2), 3);
  EXPECT_EQ(FaceUtil::get_rotate_rect(std::vector<cv::Point2f>(12), untouched), -1);
  EXPECT_EQ(untouched.size.width, 2);

  const ShapeVec box = shape_of({{0, 0}, {10.5f, 0}, {10.5f, 4.5f}, {0, 4.5f}});
  box.get_rot_rect({0, 1}, rect);
  EXPECT_NEAR(rect.center.x, 5.25, 1e-4);
  EXPECT_NEAR(rect.center.y, 2.25, 1e-4);
  EXPECT_EQ(rect.size.width, 10);
  EXPECT_EQ(rect.size.height, 4);
  EXPECT_NEAR(rect.angle, 0, 1e-4);
  box.get_rot_rect({0, 1, 2}, untouched);
  EXPECT_EQ(untouched.size.width, 2);
  // An index beyond the shape names no point: nothing is read, not even
  // past a view's storage.
  std::vector<float> storage(box.begin(), box.end());
  const ShapeVec view(cv::Mat_<float>(8, 1, storage.data()));
  for (const std::vector<int>& indices : {std::vector<int>{0, 4}, {-1, 1}, {4, 0}}) {
    view.get_rot_rect(indices, untouched);
    EXPECT_EQ(untouched.size.width, 2);
  }
}

TEST(FaceGeometryTest, PointSets) {
  cv::Point2f centre;
  float w = -1, h = -1;
  FaceUtil::get_points_center_boundary({{3, 4}}, centre, w, h);
  EXPECT_EQ(centre, cv::Point2f(3, 4));
  EXPECT_EQ(w, 0);
  FaceUtil::get_points_center_boundary({{-1, 5}}, centre, w, h);
  EXPECT_EQ(centre, cv::Point2f(5000, 5000));
  EXPECT_EQ(w, 10000);
  EXPECT_EQ(h, 10000);

  float scale = 7, angle = 8;
  EXPECT_EQ(FaceUtil::get_warp_affine_ratio(std::vector<cv::Point2f>(10), centre, scale, angle),
            -1);
  EXPECT_EQ(scale, 7);
  EXPECT_EQ(angle, 8);
  ASSERT_EQ(FaceUtil::get_warp_affine_ratio({{0, 0}, {10, 10}}, centre, scale, angle), 0);
  EXPECT_NEAR(angle, CV_PI / 4, 1e-6);
  EXPECT_EQ(scale, 10);
  EXPECT_EQ(centre, cv::Point2f(5, 5));

  float degrees = 99;
  FaceUtil::get_rotate_radian({0, 0}, {1, 1}, degrees);
  EXPECT_NEAR(degrees, 45, 1e-5);
  degrees = 99;
  FaceUtil::get_rotate_radian({-1, 0}, {1, 1}, degrees);
  EXPECT_EQ(degrees, 99);

  std::vector<cv::Point2f> list(9);
  const float values[] = {1, 2, 3, 4, 5};
  FaceUtil::landmark_list_to_points(5, values, list);
  EXPECT_EQ(list, (std::vector<cv::Point2f>{{1, 2}, {3, 4}}));
  FaceUtil::landmark_list_to_points(1, values, list);
  EXPECT_TRUE(list.empty());
  // A count below 0 or a count with no array gives no points.
  list.assign(3, cv::Point2f(1, 1));
  FaceUtil::landmark_list_to_points(-4, values, list);
  EXPECT_TRUE(list.empty());
  list.assign(3, cv::Point2f(1, 1));
  FaceUtil::landmark_list_to_points(4, nullptr, list);
  EXPECT_TRUE(list.empty());

  ShapeVec odd;
  odd.from_float_vec({1, 2, 3});
  EXPECT_EQ(odd.rows, 3);
  EXPECT_EQ(odd(2), 0);
  // A shape of the right size is filled in place: the odd last row keeps its value.
  odd(2) = 9;
  odd.from_float_vec({4, 5, 6});
  EXPECT_EQ(odd.rows, 3);
  EXPECT_EQ(odd.X(0), 4);
  EXPECT_EQ(odd.Y(0), 5);
  EXPECT_EQ(odd(2), 9);
}

TEST(FaceGeometryTest, DepthAndUprightImages) {
  cv::Mat depth(4, 4, CV_16UC1, cv::Scalar(100));
  depth.at<unsigned short>(0, 0) = 200;
  cv::Mat out;
  EXPECT_EQ(FaceUtil::normaliize_depth_img(depth, out, std::vector<cv::Point2f>(13)), 0);
  EXPECT_EQ(out.at<unsigned char>(1, 1), 226);  // mean 1
  EXPECT_EQ(out.at<unsigned char>(0, 0), 0);
  std::vector<cv::Point2f> points(16, cv::Point2f(1, 1));
  points[14] = {9, 1};  // outside
  points[15] = {0, 0};  // depth 200 there, usable
  EXPECT_EQ(FaceUtil::normaliize_depth_img(depth, out, points), 1);
  // mean (100 + 200) / 2 = 150: 100 becomes 100 * 255 / 254 - 23.
  EXPECT_EQ(out.at<unsigned char>(1, 1), 77);
  // A point that is no number lies nowhere in the depth: unusable.
  points[14] = {std::nanf(""), 1};
  points.push_back({1, std::nanf("")});
  EXPECT_EQ(FaceUtil::normaliize_depth_img(depth, out, points), 2);
  EXPECT_EQ(out.at<unsigned char>(1, 1), 77);

  // Two points 100 apart: the upright image puts their midpoint at (200, 200);
  // factor 4 over a width of 100 keeps the scale at 1.
  cv::Mat image(300, 300, CV_8UC3, cv::Scalar(10, 20, 30));
  std::vector<cv::Point2f> eyes = {{100, 150}, {200, 150}};
  FaceUtil::rotate_img_with_shape(image, eyes, 4.0f);
  EXPECT_EQ(image.size(), cv::Size(400, 400));
  EXPECT_NEAR(eyes[0].x, 150, 1e-3);
  EXPECT_NEAR(eyes[1].x, 250, 1e-3);
  EXPECT_NEAR(eyes[0].y, 200, 1e-3);
}

}  // namespace
}  // namespace qzface
