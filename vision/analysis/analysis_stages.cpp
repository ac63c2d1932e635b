#include "vision/analysis/analysis_stages.h"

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
  // Every crop is written whole: one the network's slot cannot hold would
  // run past the batch.
  for (const cv::Mat& crop : crops)
    if (crop.rows != h || crop.cols != w || crop.channels() != c) return -1;
  Shape shape;
  shape.add_dims(static_cast<int>(crops.size()), c, h, w);
  Tensor<float> input;
  if (!input.reshape(shape) || input.data == nullptr) return -1;
  const size_t step = static_cast<size_t>(c) * h * w;
  const float means[4] = {mean, mean, mean, mean};
  for (size_t i = 0; i < crops.size(); ++i)
    FaceUtil::set_net_data(input.data + i * step, crops[i], subtract_mean, means, scale, 0.0f);
  predictor->predict(input, outputs);
  return 0;
}

}  // namespace qzface
