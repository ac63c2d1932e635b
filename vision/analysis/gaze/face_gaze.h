#pragma once
// Gaze: two eye crops per face, each levelled on its contour and showing one
// and a half eye widths; all eyes in one batch, six scores a row.

#include <memory>
#include <opencv2/core.hpp>
#include <vector>

#include "vision/analysis/gaze/qzface_gaze.h"
#include "vision/face_ability.h"
#include "vision/nn_predictor.h"

namespace qzface {

class FaceGazePreprocessor {
 public:
  int init() { return 0; }
  int run(INNPredictor* predictor, const cv::Mat& image, const QZFaceLandmarkList& landmarks,
          std::vector<cv::Mat>& crops);
  int uninit() { return 0; }

 private:
  // Sixteen points a face: landmarks 13 to 20, then 30 to 37. -1 when a
  // face has too few points to hold landmark 37.
  static int _get_eye_pts(const QZFaceLandmarkList& landmarks, std::vector<cv::Point2f>& points);
  // The eye levelled in a 2H x 2W crop, its width half the crop's; -1 for
  // an eye without width.
  static int _get_pre_img(const cv::Mat& image, const cv::Point2f* eye, int h, int w,
                          cv::Mat& crop);
  // The centre 1.5W x 1.5H of the intermediate crop, normalised, as H x W.
  static void _get_output_img(const cv::Mat& crop, int h, int w, cv::Mat& out);

  int eyes_per_face_ = 2;
};

class FaceGazeProcessor {
 public:
  int init() { return 0; }
  int run(INNPredictor* predictor, const std::vector<cv::Mat>& crops,
          std::vector<Tensor<float>>& outputs);
  int uninit() { return 0; }
};

class FaceGazePostprocessor : public QZFaceGazeInfoList {
 public:
  FaceGazePostprocessor() : QZFaceGazeInfoList{0, nullptr} {}
  ~FaceGazePostprocessor() { uninit(); }
  FaceGazePostprocessor(const FaceGazePostprocessor&) = delete;
  FaceGazePostprocessor& operator=(const FaceGazePostprocessor&) = delete;
  int init() { return 0; }
  int run(const std::vector<Tensor<float>>& outputs, QZFaceGazeInfoList** list);
  int uninit();
};

class FaceAbilityGaze : public IFaceBaseAbility {
 public:
  static const char* const name;
  int init(const void* conf, int64_t model_len, const unsigned char* model) override;
  int run(const void* input, void** result) override;
  const void* get_conf() override { return &conf_; }
  int uninit() override;

 private:
  std::unique_ptr<INNPredictor> predictor_;
  QZFaceInferenceConf conf_{};
  FaceGazePreprocessor preprocessor_;
  FaceGazeProcessor processor_;
  FaceGazePostprocessor postprocessor_;
};

}  // namespace qzface
