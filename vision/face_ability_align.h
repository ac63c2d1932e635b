#pragma once
// Landmark alignment: one rotated square crop per face box, one network run
// for all of them, the points mapped back into the frame.

#include <memory>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "vision/face_ability.h"
#include "vision/nn_predictor.h"
#include "vision/qzface.h"
#include "vision/shape_vec.h"

namespace qzface {

struct FaceAlignInput {
  const QZFaceImageInstance* image;
  const QZFaceBBoxList* boxes;
};

// What init stores and get_conf hands out.
struct FaceAlignStoredConf {
  int32_t align_type;
  QZFaceAlignConf conf;
};

class FaceAlignPreprocessor {
 public:
  int init(int type);
  // Appends one transform and one normalised crop per box; -1 without a
  // frame or boxes.
  int run(INNPredictor* predictor, const cv::Mat* frame, const QZFaceBBoxList* boxes,
          std::vector<SimilarityTrans>& transforms, std::vector<cv::Mat>& crops);
  int uninit() { return 0; }

  float crop_scale = 1.5f;
  int align_type = 3;
};

class FaceAlignProcessor {
 public:
  int init() { return 0; }
  // -1 without crops; -2 when the prediction fails or gives fewer values
  // than the crops need. An answer without faces maps nothing.
  int run(INNPredictor* predictor, const std::vector<cv::Mat>& crops,
          const std::vector<SimilarityTrans>& transforms, std::vector<Tensor<float>>& outputs);
  int uninit() { return 0; }
};

// The list handed to the caller is the postprocessor itself.
class FaceAlignPostprocessor : public QZFaceLandmarkList {
 public:
  FaceAlignPostprocessor() : QZFaceLandmarkList{0, nullptr} {}
  FaceAlignPostprocessor(const FaceAlignPostprocessor&) = delete;
  FaceAlignPostprocessor& operator=(const FaceAlignPostprocessor&) = delete;
  ~FaceAlignPostprocessor() { uninit(); }
  int init() { return 0; }
  // -1 without an output; -2 when output 0 has no positive first dimension.
  int run(const std::vector<Tensor<float>>& outputs, QZFaceLandmarkList** out);
  int uninit();
};

class FaceAbilityAlign : public IFaceBaseAbility {
 public:
  static constexpr const char* name = "face_ability_align";
  int init(const void* conf, int64_t model_len, const unsigned char* model) override;
  int run(const void* input, void** result) override;
  const void* get_conf() override { return &stored_; }
  int uninit() override;

 private:
  std::unique_ptr<INNPredictor> predictor_;
  FaceAlignStoredConf stored_{};
  FaceAlignPreprocessor preprocessor_;
  FaceAlignProcessor processor_;
  FaceAlignPostprocessor postprocessor_;
};

// The registry key of an align type.
std::string align_key(int type);

}  // namespace qzface
