#pragma once
// Face detection abilities: a preprocessor that owns the detector, the
// inference adapter, and a postprocessor that owns the returned box list.

#include <memory>
#include <opencv2/core.hpp>
#include <vector>

#include "vision/face_ability.h"
#include "vision/face_boxes_detect.h"
#include "vision/nn_predictor.h"
#include "vision/qzface.h"

namespace qzface {

class FaceDetectPreprocessor {
 public:
  int init(float scale, int min_face_size, int max_face_num, float score_threshold);
  // Boxes filtered by score and width, widest first, numbered from 1.
  int run(INNPredictor* predictor, const cv::Mat& image, std::vector<QZFaceBBox>& boxes);
  int uninit();

  int min_face_size = 0;
  int max_face_num = 0;
  float score_threshold = 0;
  std::unique_ptr<FaceBoxesDetect> detector;
};

// The list handed to the caller is the postprocessor itself.
class FaceDetectPostprocessor : public QZFaceBBoxList {
 public:
  FaceDetectPostprocessor() : QZFaceBBoxList{0, nullptr} {}
  FaceDetectPostprocessor(const FaceDetectPostprocessor&) = delete;
  FaceDetectPostprocessor& operator=(const FaceDetectPostprocessor&) = delete;
  ~FaceDetectPostprocessor() { uninit(); }
  int init() { return 0; }
  // -1 when the array cannot be allocated.
  int run(std::vector<QZFaceBBox>& boxes, QZFaceBBoxList** list);
  int uninit();
};

class FaceAbilityDetect : public IFaceBaseAbility {
 public:
  int init(const void* conf, int64_t model_len, const unsigned char* model) override;
  // input: the caller's QZFaceImageInstance*; *result: the QZFaceBBoxList*.
  int run(const void* input, void** result) override;
  const void* get_conf() override { return &conf_; }
  int uninit() override;

 protected:
  virtual bool inits_postprocessor() const { return false; }

 private:
  std::unique_ptr<INNPredictor> predictor_;
  QZFaceDetectConf conf_{};
  FaceDetectPreprocessor preprocessor_;
  FaceDetectPostprocessor postprocessor_;
};

class FaceAbilityDetectRGB : public FaceAbilityDetect {
 public:
  static constexpr const char* name = "face_ability_detect_rgb";
};

class FaceAbilityDetectNIR : public FaceAbilityDetect {
 public:
  static constexpr const char* name = "face_ability_detect_nir";

 protected:
  bool inits_postprocessor() const override { return true; }
};

}  // namespace qzface
