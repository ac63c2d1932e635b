#pragma once
// A 150-point face of the tracker's layout for tests: eyes left and right of
// the centre, the mouth below, everything else on a ring; placed by a
// similarity (centre, size, angle in degrees).

#include <cmath>
#include <opencv2/core.hpp>
#include <vector>

#include "vision/face_align/landmark_layout.h"

inline std::vector<cv::Point2f> face_template(cv::Point2f centre, float size, float degrees) {
  std::vector<cv::Point2f> unit(150);
  for (int i = 0; i < 150; ++i)
    unit[i] = {0.45f * std::cos(i * 0.42f), 0.45f * std::sin(i * 0.42f)};
  // Each part on a small ellipse of its own around its place.
  const auto place = [&](const std::vector<int>& part, cv::Point2f at, float rx, float ry) {
    for (size_t k = 0; k < part.size(); ++k) {
      const float t = static_cast<float>(2 * CV_PI * k / part.size());
      unit[part[k]] = at + cv::Point2f(rx * std::cos(t), ry * std::sin(t));
    }
  };
  place(componets_idx_150[3], {-0.2f, -0.12f}, 0.08f, 0.04f);
  place(componets_idx_150[4], {0.2f, -0.12f}, 0.08f, 0.04f);
  place(componets_idx_150[5], {0.0f, 0.05f}, 0.05f, 0.08f);
  place(componets_idx_150[6], {0.0f, 0.25f}, 0.16f, 0.07f);
  place(componets_idx_150[7], {0.0f, 0.25f}, 0.12f, 0.03f);
  const float t = degrees * static_cast<float>(CV_PI) / 180;
  const float c = std::cos(t) * size, s = std::sin(t) * size;
  std::vector<cv::Point2f> out(150);
  for (int i = 0; i < 150; ++i)
    out[i] = centre + cv::Point2f(c * unit[i].x - s * unit[i].y, s * unit[i].x + c * unit[i].y);
  return out;
}
