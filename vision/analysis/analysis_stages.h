#pragma once
// What the model-backed image abilities share between their stages: the one
// batched inference of their crops, and the drive of the three stages over
// a BGR frame.

#include <new>
#include <opencv2/core.hpp>
#include <vector>

#include "vision/analysis/analysis_ability.h"
#include "vision/nn_predictor.h"

namespace qzface {

// Writes the crops into one [n, C, H, W] batch, crop i from element
// i x C x H x W, and runs it once; -1 for no crops or a crop of more values
// than C x H x W. A network input of no pixels runs as an empty batch. With
// `subtract_mean` each value is (p - mean) * scale, else p itself.
int predict_crops(INNPredictor* predictor, const std::vector<cv::Mat>& crops,
                  std::vector<Tensor<float>>& outputs, bool subtract_mean = false, float mean = 0,
                  float scale = 1);

// The polygon cut to a square around the origin that reaches a million
// pixels and twice the larger side of `picture` out (2^30 at most), each infinite
// coordinate first held at a far finite value. Corners inside the square
// stay as they are, and every pixel of the square, so of the picture, is
// covered as by the whole polygon; drawing toward a corner further out
// would walk every row to it, and beyond int a corner would not convert.
std::vector<cv::Point2d> clip_polygon(const std::vector<cv::Point2d>& polygon,
                                      const cv::Size& picture);

// Wraps the input's image as three 8-bit channels and drives the stages:
// -12 without a predictor, -8, -9 and -10 for the failing stage. What the
// pre-processor fills beside its crops for the post-processor, if anything,
// is passed as `extra`.
template <typename List, typename Pre, typename Proc, typename Post, typename... Extra>
int run_bgr_stages(INNPredictor* predictor, const void* input, Pre& pre, Proc& proc, Post& post,
                   void** result, Extra&... extra) {
  if (predictor == nullptr) return -12;
  const auto& in = *static_cast<const AnalysisInput*>(input);
  const QZFaceImageInstance& image = *in.image;
  const cv::Mat frame(image.height, image.width, CV_8UC3, image.data,
                      static_cast<size_t>(image.width) * 3);
  std::vector<cv::Mat> crops;
  std::vector<Tensor<float>> outputs;
  try {
    if (pre.run(predictor, frame, *in.landmarks, crops, extra...) != 0) return -8;
    if (proc.run(predictor, crops, outputs) != 0) return -9;
  } catch (const cv::Exception&) {
    return -8;
  } catch (const std::bad_alloc&) {
    return -8;
  }
  List* list = nullptr;
  if (post.run(extra..., outputs, &list) != 0) return -10;
  *result = list;
  return 0;
}

}  // namespace qzface
