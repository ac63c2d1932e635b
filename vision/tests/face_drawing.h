#pragma once
// Drawn faces for the tests that follow a face by lookup: the face
// template's parts as grey lines on a dark picture, with a bright blob at
// the face's centre for the networks to find.

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "vision/face_align/landmark_layout.h"
#include "vision/face_align/tests/face_template.h"

namespace qzface::testing {

using Points = std::vector<cv::Point2f>;

// The side of the box around a face of the template at `size`.
inline float extent_of(float size) {
  const Points p = face_template({0, 0}, size, 0);
  float lo_x = 1e9f, hi_x = -1e9f, lo_y = 1e9f, hi_y = -1e9f;
  for (const auto& q : p) {
    lo_x = std::min(lo_x, q.x), hi_x = std::max(hi_x, q.x);
    lo_y = std::min(lo_y, q.y), hi_y = std::max(hi_y, q.y);
  }
  return std::max(hi_x - lo_x, hi_y - lo_y);
}

inline cv::Mat draw_face(cv::Size size, cv::Point2f centre, float face_size, float degrees = 0) {
  cv::Mat frame(size, CV_8UC3, cv::Scalar(40, 40, 40));
  const Points points = face_template(centre, face_size, degrees);
  for (const auto& part : componets_idx_150) {
    std::vector<cv::Point> line;
    for (int i : part) line.emplace_back(cvRound(points[i].x), cvRound(points[i].y));
    cv::polylines(frame, line, true, cv::Scalar(150, 150, 150), 1, cv::LINE_AA);
  }
  const float sigma = 2.5f;
  for (int y = static_cast<int>(centre.y) - 8; y <= static_cast<int>(centre.y) + 8; ++y)
    for (int x = static_cast<int>(centre.x) - 8; x <= static_cast<int>(centre.x) + 8; ++x) {
      const float d2 = (x - centre.x) * (x - centre.x) + (y - centre.y) * (y - centre.y);
      const auto v = static_cast<uint8_t>(std::lround(255 * std::exp(-d2 / (2 * sigma * sigma))));
      auto& px = frame.at<cv::Vec3b>(y, x);
      for (int k = 0; k < 3; ++k) px[k] = std::max(px[k], v);
    }
  return frame;
}

}  // namespace qzface::testing
