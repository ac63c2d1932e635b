#pragma once
// Eye state: a levelled strip through both eyes of each face, cut into two
// eye crops; both eyes of all faces go through the network in one batch.

#include <memory>
#include <opencv2/core.hpp>
#include <vector>

#include "vision/analysis/eye_close/qzface_eye_close.h"
#include "vision/face_ability.h"
#include "vision/nn_predictor.h"

namespace qzface {

// Images above 9,000,000 pixels are shrunk so their longer side is about
// 1280; `scale` is what a frame coordinate is divided by (1 when kept).
void reduce_large_image(const cv::Mat& image, cv::Mat& out, float& scale);
// A crop as the eye and mouth networks take it: resized to h x w, gray in
// three identical channels, shifted by -0.5.
cv::Mat normalise_state_crop(const cv::Mat& crop, int h, int w);
class FaceEyeClosePreprocessor {
 public:
  int init() { return 0; }
  int run(INNPredictor* predictor, const cv::Mat& image, const QZFaceLandmarkList& landmarks,
          std::vector<cv::Mat>& crops);
  int uninit() { return 0; }

  static cv::Mat_<float> get_trans_matrix(const cv::Point2f& first, const cv::Point2f& second,
                                          const cv::Size& image_size, const cv::Size& crop_size);

 private:
  // -1 when a face has too few points to hold landmark 34.
  static int _get_eyes_pts(const QZFaceLandmarkList& landmarks, std::vector<cv::Point2f>& points);
};

class FaceEyeCloseProcessor {
 public:
  int init() { return 0; }
  int run(INNPredictor* predictor, const std::vector<cv::Mat>& crops,
          std::vector<Tensor<float>>& outputs);
  int uninit() { return 0; }
};

class FaceEyeClosePostprocessor : public QZFaceEyeCloseList {
 public:
  FaceEyeClosePostprocessor() : QZFaceEyeCloseList{0, nullptr} {}
  ~FaceEyeClosePostprocessor() { uninit(); }
  FaceEyeClosePostprocessor(const FaceEyeClosePostprocessor&) = delete;
  FaceEyeClosePostprocessor& operator=(const FaceEyeClosePostprocessor&) = delete;
  int init() { return 0; }
  int run(const std::vector<Tensor<float>>& outputs, QZFaceEyeCloseList** list);
  int uninit();
};

class FaceAbilityEyeCloseRGB : public IFaceBaseAbility {
 public:
  static const char* const name;
  int init(const void* conf, int64_t model_len, const unsigned char* model) override;
  int run(const void* input, void** result) override;
  const void* get_conf() override { return &conf_; }
  int uninit() override;

 private:
  std::unique_ptr<INNPredictor> predictor_;
  QZFaceInferenceConf conf_{};
  FaceEyeClosePreprocessor preprocessor_;
  FaceEyeCloseProcessor processor_;
  FaceEyeClosePostprocessor postprocessor_;
};

}  // namespace qzface
