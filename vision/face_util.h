#pragma once
// Geometry and network-input helpers the abilities share.

#include <opencv2/core.hpp>
#include <vector>

namespace qzface {

class FaceUtil {
 public:
  // Writes the image planar, one channel after the other, as floats. With
  // subtract_mean each value is pixel * scale + shift - mean[c] * scale;
  // without, the pixel itself.
  template <typename T>
  static void set_net_data(T* dst, const cv::Mat& image, bool subtract_mean, const float* mean,
                           float scale, float shift);

  // Box of the points with no negative coordinate; (5000, 5000) and 10000
  // wide and high when there are none. 0.
  static int get_points_center_boundary(const std::vector<cv::Point2f>& points,
                                        cv::Point2f& center, float& width, float& height);
  // 0 for 2, 9, 72 or 76 points; -1 (outputs untouched) for other counts.
  static int get_warp_affine_ratio(const std::vector<cv::Point2f>& points, cv::Point2f& center,
                                   float& scale, float& angle);
  static void _get_point_set_center_scale_ori(const cv::Mat_<float>& pairs, cv::Point2f& center,
                                              float& scale);
  static int landmark_list_to_points(int n, const float* values,
                                     std::vector<cv::Point2f>& points);
  // The box of the set along the line from point 0 to point 12; points at
  // (-1, -1) are missing. -1 with fewer than 13 points (rect untouched).
  static int get_rotate_rect(const std::vector<cv::Point2f>& points, cv::RotatedRect& rect);
  // Turns the face upright into a 400 x 400 image; the points follow.
  static void rotate_img_with_shape(cv::Mat& image, std::vector<cv::Point2f>& points,
                                    float factor);
  // Zeros for a singular matrix.
  static cv::Mat_<float> inverse_matrix(const cv::Mat_<float>& m);
  // Depth around the mean of the usable landmarks (13 onwards) into 8 bits;
  // the number of unusable landmarks.
  static int normaliize_depth_img(const cv::Mat& depth, cv::Mat& out,
                                  const std::vector<cv::Point2f>& points);
  static void normalize_img(const cv::Mat& src, cv::Mat& dst, const cv::Scalar& mean, float alpha,
                            float beta, bool subtract_mean);
  static int feed_net_data(const cv::Mat& image, float* buffer);
  // Degrees from p0 to p1; unchanged when a coordinate is -1 or not a number.
  static int get_rotate_radian(const cv::Point2f& p0, const cv::Point2f& p1, float& angle);

  // The rotated box of the points measured in the frame `forward` maps them
  // to, its corners brought back through `back`. Shared by the two box forms.
  static void bounded_rect(const std::vector<cv::Point2f>& points, const cv::Mat_<float>& forward,
                           const cv::Mat_<float>& back, bool skip_missing, bool double_sizes,
                           cv::RotatedRect& rect);
};

}  // namespace qzface
