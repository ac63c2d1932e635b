#include "vision/face_util.h"

#include <cstring>
#include <opencv2/core.hpp>
#include <vector>

namespace qzface {

template <>
void FaceUtil::set_net_data<float>(float* dst, const cv::Mat& image, bool subtract_mean,
                                   const float* mean, float scale, float shift) {
  const int channels = image.channels();
  cv::Mat values;
  if (subtract_mean) {
    image.convertTo(values, CV_MAKETYPE(CV_32F, channels), scale, shift);
    cv::Scalar offset;
    for (int c = 0; c < channels && c < 4; ++c) offset[c] = mean[c] * scale;
    cv::subtract(values, offset, values);
  } else {
    image.convertTo(values, CV_MAKETYPE(CV_32F, channels), 1.0, 0.0);
  }
  std::vector<cv::Mat> planes;
  cv::split(values, planes);
  const size_t plane = static_cast<size_t>(image.rows) * image.cols;
  for (int c = 0; c < channels; ++c) {
    const cv::Mat continuous = planes[c].isContinuous() ? planes[c] : planes[c].clone();
    std::memcpy(dst + c * plane, continuous.ptr<float>(), plane * sizeof(float));
  }
}

}  // namespace qzface
