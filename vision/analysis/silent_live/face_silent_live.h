#pragma once
// Silent liveness in three kinds, each its own ability and model: a crop per
// face around its landmarks, one batched network run, a score per face.

#include <memory>
#include <opencv2/core.hpp>
#include <vector>

#include "vision/analysis/silent_live/qzface_silent_live.h"
#include "vision/face_ability.h"
#include "vision/nn_predictor.h"

namespace qzface {

class FaceSilentLivePreprocessor {
 public:
  int init(int kind);
  // One H x W crop per face, H and W from the network's input; -1 when a
  // face cannot be cropped (no points; a depth face with more than 20
  // unusable points).
  int run(INNPredictor* predictor, const cv::Mat& image, const QZFaceLandmarkList& landmarks,
          float factor, std::vector<cv::Mat>& crops);
  int uninit() { return 0; }

  // The crop around the points: their box's centre and width for 2, 9, 72
  // or 76 points, else the image's; scaled so the width is a `factor`-th of H.
  static int _preprocess_input_data(const cv::Mat& image, const float* coordinates, int count,
                                    float factor, cv::Mat& crop);
  static int _preprocess_depth_image(const cv::Mat& depth, const float* coordinates, int count,
                                     cv::Mat& out);

 private:
  int kind_ = 0;
};

class FaceSilentLiveProcessor {
 public:
  int init() { return 0; }
  int run(INNPredictor* predictor, const std::vector<cv::Mat>& crops,
          std::vector<Tensor<float>>& outputs);
  int uninit() { return 0; }
};

class FaceSilentLivePostprocessor : public QZFaceSilentLiveList {
 public:
  FaceSilentLivePostprocessor() : QZFaceSilentLiveList{0, nullptr} {}
  ~FaceSilentLivePostprocessor() { uninit(); }
  FaceSilentLivePostprocessor(const FaceSilentLivePostprocessor&) = delete;
  FaceSilentLivePostprocessor& operator=(const FaceSilentLivePostprocessor&) = delete;
  int init() { return 0; }
  int run(const std::vector<Tensor<float>>& outputs, QZFaceSilentLiveList** list);
  int uninit();
};

class FaceAbilitySilentLive : public IFaceBaseAbility {
 public:
  explicit FaceAbilitySilentLive(int kind) : kind_(kind) {}
  int init(const void* conf, int64_t model_len, const unsigned char* model) override;
  int run(const void* input, void** result) override;
  const void* get_conf() override { return &conf_; }
  int uninit() override;

 private:
  int kind_;
  QZFaceInferenceConf conf_{};
  std::unique_ptr<INNPredictor> predictor_;
  FaceSilentLivePreprocessor preprocessor_;
  FaceSilentLiveProcessor processor_;
  FaceSilentLivePostprocessor postprocessor_;
};

class FaceAbilitySilentLiveRGB : public FaceAbilitySilentLive {
 public:
  static const char* const name;
  FaceAbilitySilentLiveRGB() : FaceAbilitySilentLive(0) {}
};

class FaceAbilitySilentLiveNIR : public FaceAbilitySilentLive {
 public:
  static const char* const name;
  FaceAbilitySilentLiveNIR() : FaceAbilitySilentLive(1) {}
};

class FaceAbilitySilentLiveDEPTH : public FaceAbilitySilentLive {
 public:
  static const char* const name;
  FaceAbilitySilentLiveDEPTH() : FaceAbilitySilentLive(2) {}
};

}  // namespace qzface
