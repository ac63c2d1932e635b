/*
 * Does the geometry between landmark points and images, and turns pixels into network input. The
 * box and warp helpers share one pattern: build a 2x3 affine matrix between the image and an
 * upright frame, invert it, and use the pair to go both ways. rotate_img_with_shape takes centre,
 * size and angle from get_warp_affine_ratio, while get_rotate_rect derives its own frame and
 * leaves the measuring to bounded_rect. Network input passes through normalize_img and then
 * feed_net_data. No state is kept between calls.
 */
#include "vision/face_util.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

namespace qzface {

template <>
void FaceUtil::set_net_data<float>(float* dst, const cv::Mat& image, bool subtract_mean,
                                   const float* mean, float scale, float shift) {
  cv::Scalar offset;
  // The mean is scaled here because normalize_img subtracts it after scaling the pixel. With pixel
  // 200, mean 100, scale 0.01 and shift 0 the result is 2 - 1 = 1. The array is read even when
  // subtract_mean is false, so it needs an entry per channel, up to four, in either case.
  for (int c = 0; c < image.channels() && c < 4; ++c) offset[c] = mean[c] * scale;
  cv::Mat values;
  normalize_img(image, values, offset, scale, shift, subtract_mean);
  feed_net_data(values, dst);
}

}  // namespace qzface

namespace qzface {

namespace {

cv::Point2f apply(const cv::Mat_<float>& m, float x, float y) {
  return {m(0, 0) * x + m(0, 1) * y + m(0, 2), m(1, 0) * x + m(1, 1) * y + m(1, 2)};
}

// Both coordinates must be -1 within the tolerance; (-1, 50) still counts as a point.
bool is_missing(const cv::Point2f& p) {
  const float eps = 1.1920929e-07f;  // 2^-23
  return std::fabs(p.x + 1) <= eps && std::fabs(p.y + 1) <= eps;
}

}  // namespace

cv::Mat_<float> FaceUtil::inverse_matrix(const cv::Mat_<float>& m) {
  const float det = m(0, 0) * m(1, 1) - m(0, 1) * m(1, 0);
  const float r = det != 0 && !std::isnan(det) ? 1 / det : 0;
  cv::Mat_<float> i(2, 3);
  i(0, 0) = m(1, 1) * r;
  i(0, 1) = -m(0, 1) * r;
  i(1, 0) = -m(1, 0) * r;
  i(1, 1) = m(0, 0) * r;
  // The translation is the original one sent through the inverted 2x2 part and negated. Scale 2
  // with translation (10, 20) inverts to scale 0.5 with translation (-5, -10).
  i(0, 2) = -(i(0, 0) * m(0, 2) + i(0, 1) * m(1, 2));
  i(1, 2) = -(i(1, 0) * m(0, 2) + i(1, 1) * m(1, 2));
  return i;
}

void FaceUtil::bounded_rect(const std::vector<cv::Point2f>& points, const cv::Mat_<float>& forward,
                            const cv::Mat_<float>& back, bool skip_missing, bool double_sizes,
                            cv::RotatedRect& rect) {
  float min_x = 1e11f, min_y = 1e11f, max_x = -1e11f, max_y = -1e11f;
  for (const auto& p : points) {
    if (skip_missing && is_missing(p)) continue;
    const cv::Point2f q = apply(forward, p.x, p.y);
    min_x = std::min(min_x, q.x);
    max_x = std::max(max_x, q.x);
    min_y = std::min(min_y, q.y);
    max_y = std::max(max_y, q.y);
  }
  // Three corners are enough: the centre is the middle of the diagonal c0-c2, the sides are c0-c1
  // and c1-c2, and the angle is that of the edge c0-c1.
  const cv::Point2f c0 = apply(back, min_x, min_y);
  const cv::Point2f c1 = apply(back, max_x, min_y);
  const cv::Point2f c2 = apply(back, max_x, max_y);
  rect.center = (c0 + c2) * 0.5f;
  // Lengths lose their fraction, so 99.7 becomes 99. Near a whole number, float and double sums
  // can therefore land one apart, which is why the precision is the caller's choice.
  auto length = [double_sizes](cv::Point2f d) {
    return double_sizes ? std::trunc(static_cast<float>(std::sqrt(static_cast<double>(d.x) * d.x +
                                                                  static_cast<double>(d.y) * d.y)))
                        : std::trunc(std::sqrt(d.x * d.x + d.y * d.y));
  };
  rect.size = cv::Size2f(length(c1 - c0), length(c2 - c1));
  rect.angle = static_cast<float>(std::atan2(c1.y - c0.y, c1.x - c0.x) * 180 * 0.3183098861837907);
}

int FaceUtil::get_points_center_boundary(const std::vector<cv::Point2f>& points,
                                         cv::Point2f& center, float& width, float& height) {
  // The seeds limit the range: coordinates are expected to lie between 0 and 10000. A point with
  // either coordinate negative is left out entirely.
  float min_x = 10000, min_y = 10000, max_x = 0, max_y = 0;
  for (const auto& p : points) {
    if (p.x < 0 || p.y < 0) continue;
    min_x = std::min(min_x, p.x);
    min_y = std::min(min_y, p.y);
    max_x = std::max(max_x, p.x);
    max_y = std::max(max_y, p.y);
  }
  center = {(max_x + min_x) / 2, (max_y + min_y) / 2};
  width = std::fabs(max_x - min_x);
  height = std::fabs(max_y - min_y);
  return 0;
}

// Reads row 0 as x, y, x, y. The scale is the width of the box alone; the height is dropped. An
// empty matrix leaves both outputs as they were.
void FaceUtil::_get_point_set_center_scale_ori(const cv::Mat_<float>& pairs, cv::Point2f& center,
                                               float& scale) {
  if (pairs.empty()) return;
  std::vector<cv::Point2f> points;
  for (int k = 0; k + 1 < pairs.cols; k += 2) points.emplace_back(pairs(0, k), pairs(0, k + 1));
  float height = 0;
  get_points_center_boundary(points, center, scale, height);
}

int FaceUtil::get_warp_affine_ratio(const std::vector<cv::Point2f>& points, cv::Point2f& center,
                                    float& scale, float& angle) {
  const size_t n = points.size();
  float a = 0;
  if (n == 2) {
    a = std::atan2(points[1].y - points[0].y, points[1].x - points[0].x);
  } else if (n == 9) {
    a = std::atan2(points[4].y - points[0].y, points[4].x - points[0].x);
  } else if (n == 72 || n == 76) {
    // The direction runs from point 6 to the midpoint of points 56 and 47. As y grows downwards, a
    // midpoint straight above point 6 gives -pi/2, and the added quarter turn makes that upright
    // case 0.
    a = static_cast<float>(std::atan2((points[56].y + points[47].y) / 2 - points[6].y,
                                      (points[56].x + points[47].x) / 2 - points[6].x) +
                           1.5707963267948966);
  } else {
    return -1;
  }
  angle = a;
  cv::Mat_<float> pairs(1, static_cast<int>(2 * n));
  for (size_t k = 0; k < n; ++k) {
    pairs(0, static_cast<int>(2 * k)) = points[k].x;
    pairs(0, static_cast<int>(2 * k + 1)) = points[k].y;
  }
  _get_point_set_center_scale_ori(pairs, center, scale);
  return 0;
}

int FaceUtil::landmark_list_to_points(int n, const float* values,
                                      std::vector<cv::Point2f>& points) {
  // A null pointer or a count of zero or less gives an empty list, and an odd last value is
  // dropped: n = 5 yields 2 points.
  const int count = n > 0 && values != nullptr ? n / 2 : 0;
  points.assign(count, cv::Point2f(0, 0));
  for (int k = 0; k < count; ++k) points[k] = {values[2 * k], values[2 * k + 1]};
  return 0;
}

int FaceUtil::get_rotate_rect(const std::vector<cv::Point2f>& points, cv::RotatedRect& rect) {
  if (points.size() < 13) return -1;
  const cv::Point2f& p0 = points[0];
  const cv::Point2f& p6 = points[6];
  const cv::Point2f& p12 = points[12];
  const float cx = ((p0.x + p12.x) * 0.5f + p6.x) * 0.5f;
  const float cy = ((p0.y + p12.y) * 0.5f + p6.y) * 0.5f;
  const float theta = std::atan2(p12.y - p0.y, p12.x - p0.x);
  const float c = std::cos(theta), s = std::sin(theta);
  // Rotates by -theta, so the line from point 0 to point 12 becomes horizontal, and moves (cx, cy)
  // to (200, 200). For points 0, 6 and 12 at (100, 100), (200, 300) and (300, 100) that centre is
  // (200, 200). The matrix has no scaling, so sizes stay in image pixels.
  const cv::Mat_<float> m = (cv::Mat_<float>(2, 3) << c, s, 200 - (s * cy + c * cx), -s, c,
                             200 - (c * cy - s * cx));
  bounded_rect(points, m, inverse_matrix(m), true, true, rect);
  return 0;
}

void FaceUtil::rotate_img_with_shape(cv::Mat& image, std::vector<cv::Point2f>& points,
                                     float factor) {
  // These starting values are the fallback: get_warp_affine_ratio leaves them alone for point
  // counts it does not handle, and the warp then uses the image centre, the image width and no
  // rotation.
  cv::Point2f center(static_cast<float>(image.cols / 2), static_cast<float>(image.rows / 2));
  float scale = static_cast<float>(image.cols);
  float angle = 0;
  const std::vector<cv::Point2f> copy = points;
  get_warp_affine_ratio(copy, center, scale, angle);
  // Source pixels per output pixel, 0.0025 being 1/400. A face 200 wide with factor 1.5 gives
  // 0.75, so the 400-pixel output spans 300 source pixels.
  const float s = factor * 0.0025f * scale;
  cv::Mat_<float> m(2, 3);
  m(0, 0) = s * std::cos(angle);
  m(0, 1) = -s * std::sin(angle);
  m(1, 0) = s * std::sin(angle);
  m(1, 1) = s * std::cos(angle);
  // m maps output to source, and this translation puts output (200, 200) on the centre.
  // warpAffine, called without WARP_INVERSE_MAP, expects source to output, hence the inverse; the
  // points go through the same matrix to stay aligned with the pixels.
  m(0, 2) = center.x - 200 * (m(0, 0) + m(0, 1));
  m(1, 2) = center.y - 200 * (m(1, 0) + m(1, 1));
  const cv::Mat_<float> inv = inverse_matrix(m);
  cv::Mat out;
  cv::warpAffine(image, out, inv, cv::Size(400, 400), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                 cv::Scalar::all(0));
  for (auto& p : points) p = apply(inv, p.x, p.y);
  // warpAffine cannot work in place, so it fills a separate image. The assignment only rebinds the
  // header; other cv::Mat objects sharing the old pixels keep them.
  image = out;
}

int FaceUtil::normaliize_depth_img(const cv::Mat& depth, cv::Mat& out,
                                   const std::vector<cv::Point2f>& points) {
  out.create(depth.rows, depth.cols, CV_8UC1);
  int unusable = 0;
  double sum = 0;
  int count = 0;
  if (points.size() >= 14) {
    for (size_t k = 13; k < points.size(); ++k) {
      const cv::Point2f& p = points[k];
      // Written as a negated range test so that NaN coordinates fail it too and never reach the
      // integer casts below.
      if (!(p.y >= 0 && p.y < depth.rows && p.x >= 0 && p.x < depth.cols)) {
        ++unusable;
        continue;
      }
      const unsigned short d = depth.at<unsigned short>(static_cast<int>(p.y), static_cast<int>(p.x));
      // Depth 0 is treated as no reading; averaging it in would pull the mean down.
      if (d == 0) {
        ++unusable;
        continue;
      }
      sum += d;
      ++count;
    }
  }
  // The small terms avoid dividing by zero: with no usable landmark the mean comes out as 1.
  const double mean = (sum + 1e-8) / (count + 1e-8);
  for (int y = 0; y < depth.rows; ++y) {
    const unsigned short* in = depth.ptr<unsigned short>(y);
    unsigned char* o = out.ptr<unsigned char>(y);
    for (int x = 0; x < depth.cols; ++x) {
      const double d = in[x];
      o[x] = std::fabs(d - mean) > 127
                 ? 0
                 : static_cast<unsigned char>(
                       static_cast<int64_t>(d * 1.0039370078740157 + (127 - mean)) & 0xFF);
    }
  }
  return unusable;
}

void FaceUtil::normalize_img(const cv::Mat& src, cv::Mat& dst, const cv::Scalar& mean, float alpha,
                             float beta, bool subtract_mean) {
  if (subtract_mean) {
    src.convertTo(dst, CV_MAKETYPE(CV_32F, src.channels()), alpha, beta);
    cv::subtract(dst, mean, dst);
  } else {
    // Only the type changes on this path; alpha, beta and mean are all ignored.
    src.convertTo(dst, CV_MAKETYPE(CV_32F, src.channels()), 1.0, 0.0);
  }
}

// Expects CV_32F data and room for rows * cols * channels floats. For a 2 x 2 image with three
// channels, the second channel starts at buffer[4] and 12 floats are written.
int FaceUtil::feed_net_data(const cv::Mat& image, float* buffer) {
  std::vector<cv::Mat> planes;
  cv::split(image, planes);
  const size_t plane = static_cast<size_t>(image.rows) * image.cols;
  for (size_t k = 0; k < planes.size(); ++k) {
    // The memcpy below takes a whole plane at once, which is only valid without padding between
    // rows.
    const cv::Mat continuous = planes[k].isContinuous() ? planes[k] : planes[k].clone();
    std::memcpy(buffer + k * plane, continuous.ptr<float>(), plane * sizeof(float));
  }
  return 0;
}

int FaceUtil::get_rotate_radian(const cv::Point2f& p0, const cv::Point2f& p1, float& angle) {
  // A single coordinate of exactly -1 is enough to skip, unlike is_missing, which wants both. The
  // return value is 0 either way, so callers need to set angle beforehand.
  for (float v : {p0.x, p0.y, p1.x, p1.y})
    if (v == -1 || std::isnan(v)) return 0;
  angle = static_cast<float>(std::atan2(p1.y - p0.y, p1.x - p0.x) * 180 * 0.3183098861837907);
  return 0;
}

}  // namespace qzface
