#pragma once
// The detector proper: scales the frame, cuts very large images into
// overlapping crops, runs the network on each and suppresses overlaps.

#include <cstdint>
#include <opencv2/core.hpp>
#include <vector>

#include "vision/bbox_nms.h"

namespace qzface {

class INNPredictor;

class FaceBoxesDetect {
 public:
  int init(float scale);
  // Rotated rectangles in frame pixels with their scores, highest first.
  int run(INNPredictor* predictor, const cv::Mat& image, std::vector<cv::RotatedRect>& rects,
          std::vector<float>& scores);

  // Replaces every rectangle larger than max_area by two overlapping halves
  // until none is.
  static void _get_crop_rois(int64_t max_area, int overlap, std::vector<cv::Rect>& rects);
  void _crop_large_imgs(std::vector<cv::Mat>& images, std::vector<cv::Point>& offsets,
                        std::vector<float>& scales) const;
  // 0 and the boxes in the image's pixels; -1 when the network gives no
  // usable output.
  int _predict(INNPredictor* predictor, const cv::Mat& image, std::vector<DetectedBBox>& boxes);
  int _merge_results(std::vector<DetectedBBox>& boxes, std::vector<DetectedBBox>& kept) const;

  float scale = 1.0f;
  int nms_top_k = 100;
  int64_t max_crop_area = 1800000;
  int crop_overlap = 24;
  float mean[3] = {104, 117, 123};
  float input_scale = 0.007843f;
  float input_shift = 0.0f;
  float nms_threshold = 0.5f;
  int class_num = 1;
};

}  // namespace qzface
