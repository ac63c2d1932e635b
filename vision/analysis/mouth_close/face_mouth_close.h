#pragma once
// Mouth state: each face's mouth region, everything else blacked out, cut
// around the mouth's corners; all faces go through the network in one batch.

#include <memory>
#include <opencv2/core.hpp>
#include <vector>

#include "vision/analysis/mouth_close/qzface_mouth_close.h"
#include "vision/face_ability.h"
#include "vision/nn_predictor.h"

namespace qzface {

class FaceMouthClosePreprocessor {
 public:
  int init() { return 0; }
  // -1 for no image or no face, and for a face that cannot be cut: fewer
  // than 72 points, points that are not numbers, corners at one x.
  int run(INNPredictor* predictor, const cv::Mat& image, const QZFaceLandmarkList& landmarks,
          std::vector<cv::Mat>& crops);
  int uninit() { return 0; }

  // The region inside the mouth's outline, outline included, as 255 in `region`.
  static void mask_mouth(const float* points, cv::Mat& region, cv::Mat& fill);

 private:
  static cv::Mat_<float> get_trans_matrix(const cv::Point2f& first, const cv::Point2f& second,
                                          int crop_width);
};

class FaceMouthCloseProcessor {
 public:
  int init() { return 0; }
  int run(INNPredictor* predictor, const std::vector<cv::Mat>& crops,
          std::vector<Tensor<float>>& outputs);
  int uninit() { return 0; }
};

class FaceMouthClosePostprocessor : public QZFaceMouthCloseList {
 public:
  FaceMouthClosePostprocessor() : QZFaceMouthCloseList{0, nullptr} {}
  ~FaceMouthClosePostprocessor() { uninit(); }
  FaceMouthClosePostprocessor(const FaceMouthClosePostprocessor&) = delete;
  FaceMouthClosePostprocessor& operator=(const FaceMouthClosePostprocessor&) = delete;
  int init() { return 0; }
  int run(const std::vector<Tensor<float>>& outputs, QZFaceMouthCloseList** list);
  int uninit();
};

class FaceAbilityMouthCloseRGB : public IFaceBaseAbility {
 public:
  static const char* const name;
  int init(const void* conf, int64_t model_len, const unsigned char* model) override;
  int run(const void* input, void** result) override;
  const void* get_conf() override { return &conf_; }
  int uninit() override;

 private:
  std::unique_ptr<INNPredictor> predictor_;
  QZFaceInferenceConf conf_{};
  FaceMouthClosePreprocessor preprocessor_;
  FaceMouthCloseProcessor processor_;
  FaceMouthClosePostprocessor postprocessor_;
};

}  // namespace qzface
