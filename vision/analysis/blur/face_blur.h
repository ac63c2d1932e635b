#pragma once
// Blur: one levelled 8-bit crop of the whole face per face, smoothed a
// little, all faces in one batch; the second value of each face's output
// pair is its score.

#include <memory>
#include <opencv2/core.hpp>
#include <vector>

#include "vision/analysis/blur/qzface_blur.h"
#include "vision/face_ability.h"
#include "vision/nn_predictor.h"

namespace qzface {

// Crop pixel to image point for a crop of `factor` face-rectangle widths
// across W, levelled on the rectangle's angle, whose point (hw, hh) samples
// the rectangle's centre. -1 for fewer than 13 points, a face without width
// or a matrix that is not finite.
int face_crop_matrix(const std::vector<cv::Point2f>& points, int w, float hw, float hh,
                     float factor, cv::Mat_<float>& m);

class FaceBlurPreprocessor {
 public:
  int init() { return 0; }
  int run(INNPredictor* predictor, const cv::Mat& image, const QZFaceLandmarkList& landmarks,
          std::vector<cv::Mat>& crops);
  int uninit() { return 0; }

 private:
  float width_factor_ = 1.2f;
};

class FaceBlurProcessor {
 public:
  int init() { return 0; }
  int run(INNPredictor* predictor, const std::vector<cv::Mat>& crops,
          std::vector<Tensor<float>>& outputs);
  int uninit() { return 0; }
};

class FaceBlurPostprocessor : public QZFaceBlurList {
 public:
  FaceBlurPostprocessor() : QZFaceBlurList{0, nullptr} {}
  ~FaceBlurPostprocessor() { uninit(); }
  FaceBlurPostprocessor(const FaceBlurPostprocessor&) = delete;
  FaceBlurPostprocessor& operator=(const FaceBlurPostprocessor&) = delete;
  int init() { return 0; }
  int run(const std::vector<Tensor<float>>& outputs, QZFaceBlurList** list);
  int uninit();
};

class FaceAbilityBlurRGB : public IFaceBaseAbility {
 public:
  static const char* const name;
  int init(const void* conf, int64_t model_len, const unsigned char* model) override;
  int run(const void* input, void** result) override;
  const void* get_conf() override { return &conf_; }
  int uninit() override;

 private:
  std::unique_ptr<INNPredictor> predictor_;
  QZFaceInferenceConf conf_{};
  FaceBlurPreprocessor preprocessor_;
  FaceBlurProcessor processor_;
  FaceBlurPostprocessor postprocessor_;
};

}  // namespace qzface
