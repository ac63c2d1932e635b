#include "vision/analysis/analysis_stages.h"

#include <algorithm>

#include "vision/face_util.h"

namespace qzface {

int predict_crops(INNPredictor* predictor, const std::vector<cv::Mat>& crops,
                  std::vector<Tensor<float>>& outputs, bool subtract_mean, float mean,
                  float scale) {
  outputs.clear();
  if (crops.empty()) return -1;
  const Shape net = predictor->get_input_shape();
  const auto dim = [&](size_t i) { return net.dims.size() > i ? net.dims[i] : 0; };
  const int c = dim(1), h = dim(2), w = dim(3);
  // Every crop is written whole from the start of its slot: one holding more
  // values than the slot would run past the batch.
  const size_t step = c > 0 && h > 0 && w > 0 ? static_cast<size_t>(c) * h * w : 0;
  for (const cv::Mat& crop : crops)
    if (crop.total() * crop.channels() > step) return -1;
  Shape shape;
  shape.add_dims(static_cast<int>(crops.size()), c, h, w);
  Tensor<float> input;
  if (!input.reshape(shape)) return -1;
  const float means[4] = {mean, mean, mean, mean};
  for (size_t i = 0; i < crops.size() && step > 0; ++i) {
    float* slot = input.data + i * step;
    FaceUtil::set_net_data(slot, crops[i], subtract_mean, means, scale, 0.0f);
    // The planes a network of more channels than the crop has stay 0.
    const size_t written = crops[i].total() * crops[i].channels();
    std::fill(slot + written, slot + step, 0.0f);
  }
  predictor->predict(input, outputs);
  return 0;
}

std::vector<cv::Point2d> clip_polygon(const std::vector<cv::Point2d>& polygon,
                                      const cv::Size& picture) {
  // At most 2^30, so that every corner converts to an int.
  const double limit = std::min(
      std::max(1048576.0, 2.0 * std::max(picture.width, picture.height) + 4.0), 1073741824.0);
  std::vector<cv::Point2d> cut;
  for (const cv::Point2d& p : polygon)
    cut.emplace_back(std::clamp(p.x, -1e300, 1e300), std::clamp(p.y, -1e300, 1e300));
  // One side of the square at a time: x <= limit, x >= -limit, y <= limit,
  // y >= -limit, each as coordinate `axis` times `sign` at most `limit`.
  for (const auto& [axis, sign] : {std::pair{0, 1.0}, {0, -1.0}, {1, 1.0}, {1, -1.0}}) {
    const auto along = [axis = axis, sign = sign](const cv::Point2d& p) {
      return sign * (axis == 0 ? p.x : p.y);
    };
    std::vector<cv::Point2d> kept;
    for (size_t i = 0; i < cut.size(); ++i) {
      const cv::Point2d& from = cut[(i + cut.size() - 1) % cut.size()];
      const cv::Point2d& to = cut[i];
      const bool from_in = along(from) <= limit, to_in = along(to) <= limit;
      if (from_in != to_in) {
        // Where the edge crosses the side, placed on it exactly.
        const double t = (limit - along(from)) / (along(to) - along(from));
        cv::Point2d at = from + t * (to - from);
        (axis == 0 ? at.x : at.y) = sign * limit;
        kept.push_back(at);
      }
      if (to_in) kept.push_back(to);
    }
    cut = std::move(kept);
  }
  return cut;
}

}  // namespace qzface
