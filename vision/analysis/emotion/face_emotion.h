#pragma once
// Emotion: one levelled 8-bit face crop per face, all faces in one batch,
// every class score kept with the best class.

#include <memory>
#include <opencv2/core.hpp>
#include <vector>

#include "vision/analysis/emotion/qzface_emotion.h"
#include "vision/face_ability.h"
#include "vision/nn_predictor.h"

namespace qzface {

class FaceEmotionPreprocessor {
 public:
  int init() { return 0; }
  int run(INNPredictor* predictor, const cv::Mat& image, const QZFaceLandmarkList& landmarks,
          std::vector<cv::Mat>& crops);
  int uninit() { return 0; }

  // Crop pixel to image point for a face of the given points (whole
  // numbers, at least 65); -1 when the face has no width.
  int crop_matrix(const std::vector<cv::Point2f>& points, int h, int w,
                  cv::Mat_<float>& m) const;

 private:
  float width_factor_ = 1.0f;
};

class FaceEmotionProcessor {
 public:
  int init() { return 0; }
  int run(INNPredictor* predictor, const std::vector<cv::Mat>& crops,
          std::vector<Tensor<float>>& outputs);
  int uninit() { return 0; }
};

class FaceEmotionPostprocessor : public QZFaceEmotionsList {
 public:
  FaceEmotionPostprocessor() : QZFaceEmotionsList{0, nullptr} {}
  ~FaceEmotionPostprocessor() { uninit(); }
  FaceEmotionPostprocessor(const FaceEmotionPostprocessor&) = delete;
  FaceEmotionPostprocessor& operator=(const FaceEmotionPostprocessor&) = delete;
  int init() { return 0; }
  int run(const std::vector<Tensor<float>>& outputs, QZFaceEmotionsList** list);
  int uninit();

 private:
  int classes_ = 0;  // the length of every record's scores
};

class FaceAbilityEmotion : public IFaceBaseAbility {
 public:
  static const char* const name;
  int init(const void* conf, int64_t model_len, const unsigned char* model) override;
  int run(const void* input, void** result) override;
  const void* get_conf() override { return &conf_; }
  int uninit() override;

 private:
  std::unique_ptr<INNPredictor> predictor_;
  QZFaceInferenceConf conf_{};
  FaceEmotionPreprocessor preprocessor_;
  FaceEmotionProcessor processor_;
  FaceEmotionPostprocessor postprocessor_;
};

}  // namespace qzface
