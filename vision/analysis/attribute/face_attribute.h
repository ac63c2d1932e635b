#pragma once
// Attributes: one levelled float crop per face, all faces in one batch, six
// outputs (face count, age bins, four class scores) into one record a face.

#include <memory>
#include <opencv2/core.hpp>
#include <vector>

#include "vision/analysis/attribute/qzface_attribute.h"
#include "vision/face_ability.h"
#include "vision/nn_predictor.h"

namespace qzface {

class FaceAttributePreprocessor {
 public:
  int init() { return 0; }
  int run(INNPredictor* predictor, const cv::Mat& image, const QZFaceLandmarkList& landmarks,
          std::vector<cv::Mat>& crops);
  int uninit() { return 0; }

  // The crop of h x w about the face's centre, turned by `angle` degrees.
  static cv::Mat_<float> get_trans_matrix(const cv::Point2f& center, float angle, float scale,
                                          int h);

 private:
  float enlarge_ = 1.5f;
};

class FaceAttributeProcessor {
 public:
  int init() { return 0; }
  int run(INNPredictor* predictor, const std::vector<cv::Mat>& crops,
          std::vector<Tensor<float>>& outputs);
  int uninit() { return 0; }
};

class FaceAttributePostprocessor : public QZFaceAttributeList {
 public:
  FaceAttributePostprocessor() : QZFaceAttributeList{0, nullptr} {}
  ~FaceAttributePostprocessor() { uninit(); }
  FaceAttributePostprocessor(const FaceAttributePostprocessor&) = delete;
  FaceAttributePostprocessor& operator=(const FaceAttributePostprocessor&) = delete;
  int init() { return 0; }
  int run(const std::vector<Tensor<float>>& outputs, QZFaceAttributeList** list);
  int uninit();

 private:
  int _handle_varsok_result(const std::vector<Tensor<float>>& outputs, int faces);
};

class FaceAbilityAttributeRGB : public IFaceBaseAbility {
 public:
  static const char* const name;
  int init(const void* conf, int64_t model_len, const unsigned char* model) override;
  int run(const void* input, void** result) override;
  const void* get_conf() override { return &conf_; }
  int uninit() override;

 private:
  std::unique_ptr<INNPredictor> predictor_;
  QZFaceInferenceConf conf_{};
  FaceAttributePreprocessor preprocessor_;
  FaceAttributeProcessor processor_;
  FaceAttributePostprocessor postprocessor_;
};

}  // namespace qzface
