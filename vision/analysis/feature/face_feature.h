#pragma once
// The feature abilities in four kinds: a patch per face, normalised by its
// own channel means and deviations, one batched run, a scrambled vector per
// face; the score map comes from the model header.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "vision/analysis/feature/face_feature_preprocess.h"
#include "vision/analysis/feature/qzface_feature.h"
#include "vision/face_ability.h"

namespace qzface {

// XOR-ed, with the byte's position, into every stored feature byte.
constexpr unsigned char kFeatureScrambleKey = 0x5A;
// Scrambles (or, applied again, restores) n bytes.
void scramble_feature_bytes(const unsigned char* in, unsigned char* out, size_t n);

struct FeatureInput {
  const QZFaceImageInstance* image;
  const QZFaceImageInstance* depth;  // kind 3 only
  const QZFaceLandmarkList* landmarks;
};

struct ScoreMap {
  std::vector<float> scores;
  std::vector<float> points;  // distances
};

// The header's "score_map": a count, that many scores, then the distance
// points. Empty when absent, or when the count exceeds the values.
ScoreMap read_score_map(const std::map<std::string, std::string>& header);

class FaceFeatureProcessor {
 public:
  int init() { return 0; }
  int run(INNPredictor* predictor, const std::vector<cv::Mat>& patches,
          std::vector<Tensor<float>>& outputs);
  int uninit() { return 0; }
  static void _calculate_standard_deviation(const cv::Mat& patch, const std::vector<float>& means,
                                            std::vector<float>& scales);
};

class FaceFeaturePostprocessor : public QZFaceFeatureList {
 public:
  FaceFeaturePostprocessor() : QZFaceFeatureList{0, nullptr} {}
  ~FaceFeaturePostprocessor() { uninit(); }
  FaceFeaturePostprocessor(const FaceFeaturePostprocessor&) = delete;
  FaceFeaturePostprocessor& operator=(const FaceFeaturePostprocessor&) = delete;
  int init() { return 0; }
  int run(const std::vector<Tensor<float>>& outputs, QZFaceFeatureList** list);
  int uninit();
};

class FaceAbilityFeature : public IFaceBaseAbility {
 public:
  explicit FaceAbilityFeature(int kind);
  int init(const void* conf, int64_t model_len, const unsigned char* model) override;
  int run(const void* input, void** result) override;
  const void* get_conf() override { return &conf_; }
  int uninit() override;
  const ScoreMap& get_score_map() const { return score_map; }

  ScoreMap score_map;

 private:
  int kind_;
  QZFaceInferenceConf conf_{};
  std::unique_ptr<INNPredictor> predictor_;
  FaceFeaturePreprocessor preprocessor_;
  FaceIDFeaturePreprocessor id_preprocessor_;
  FaceRGBDFeaturePreprocessor rgbd_preprocessor_;
  FaceFeatureProcessor processor_;
  FaceFeaturePostprocessor postprocessor_;
};

class FaceAbilityFeatureLivePhoto : public FaceAbilityFeature {
 public:
  static const char* const name;
  FaceAbilityFeatureLivePhoto() : FaceAbilityFeature(0) {}
};

class FaceAbilityFeatureIdPhoto : public FaceAbilityFeature {
 public:
  static const char* const name;
  FaceAbilityFeatureIdPhoto() : FaceAbilityFeature(1) {}
};

class FaceAbilityFeatureNIR : public FaceAbilityFeature {
 public:
  static const char* const name;
  FaceAbilityFeatureNIR() : FaceAbilityFeature(2) {}
};

class FaceAbilityFeatureRGBD : public FaceAbilityFeature {
 public:
  static const char* const name;
  FaceAbilityFeatureRGBD() : FaceAbilityFeature(3) {}
};

// The loaded ability of the kind, or null.
FaceAbilityFeature* find_feature_ability(QZFaceHandle instance, QZFaceFeatureType type);

}  // namespace qzface
