#pragma once
// Occlusion: one levelled 8-bit crop per face with the face's points carried
// into it, all faces in one batch; the model segments each crop and every
// part polygon is scored on the segmentation.

#include <memory>
#include <opencv2/core.hpp>
#include <vector>

#include "vision/analysis/occlusion/qzface_occlusion.h"
#include "vision/face_ability.h"
#include "vision/nn_predictor.h"

namespace qzface {

// Each face's points in its crop's pixel coordinates, in list order.
using CropLandmarks = std::vector<std::vector<cv::Point2f>>;

class FaceOcclusionPreprocessor {
 public:
  int init() { return 0; }
  int run(INNPredictor* predictor, const cv::Mat& image, const QZFaceLandmarkList& landmarks,
          std::vector<cv::Mat>& crops, CropLandmarks& crop_landmarks);
  int uninit() { return 0; }

 private:
  float width_factor_ = 1.5f;
};

class FaceOcclusionProcessor {
 public:
  int init() { return 0; }
  int run(INNPredictor* predictor, const std::vector<cv::Mat>& crops,
          std::vector<Tensor<float>>& outputs);
  int uninit() { return 0; }
};

class FaceOcclusionPostprocessor : public QZFaceOcclusionList {
 public:
  FaceOcclusionPostprocessor() : QZFaceOcclusionList{0, nullptr} {}
  ~FaceOcclusionPostprocessor() { uninit(); }
  FaceOcclusionPostprocessor(const FaceOcclusionPostprocessor&) = delete;
  FaceOcclusionPostprocessor& operator=(const FaceOcclusionPostprocessor&) = delete;
  int init() { return 0; }
  int run(const CropLandmarks& crop_landmarks, const std::vector<Tensor<float>>& outputs,
          QZFaceOcclusionList** list);
  int uninit();

  // Seven scores a face, appended to `scores` only when every face could be
  // scored; -1 otherwise.
  int _parse_result(const std::vector<Tensor<float>>& outputs, const CropLandmarks& crop_landmarks,
                    std::vector<std::vector<float>>& scores);
  // The class masks of every face of an [N, K, Ho, Wo] segmentation, face
  // by face in class order; -1 for any other layout.
  int _get_mask(const Tensor<float>& output, std::vector<std::vector<cv::Mat>>& masks);
};

class FaceAbilityOcclusionRGB : public IFaceBaseAbility {
 public:
  static const char* const name;
  int init(const void* conf, int64_t model_len, const unsigned char* model) override;
  int run(const void* input, void** result) override;
  const void* get_conf() override { return &conf_; }
  int uninit() override;

 private:
  std::unique_ptr<INNPredictor> predictor_;
  QZFaceInferenceConf conf_{};
  FaceOcclusionPreprocessor preprocessor_;
  FaceOcclusionProcessor processor_;
  FaceOcclusionPostprocessor postprocessor_;
};

}  // namespace qzface
