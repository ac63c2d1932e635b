#pragma once
// Illumination: a 64 x 64 gray crop about each face's box, without
// rotation; the value is the mean of its middle quarter.

#include <opencv2/core.hpp>
#include <vector>

#include "vision/analysis/illumination/qzface_illumination.h"
#include "vision/face_ability.h"

namespace qzface {

class FaceIllumPreprocessor {
 public:
  int init() { return 0; }
  // -1 without an image or faces, or for a face without usable points.
  int run(const cv::Mat& image, const QZFaceLandmarkList& landmarks, std::vector<cv::Mat>& crops);
  int uninit() { return 0; }

 private:
  int size_ = 64;
};

class FaceIllumProcessor {
 public:
  int init() { return 0; }
  int run(const std::vector<cv::Mat>& crops, std::vector<int32_t>& values);
  int uninit() { return 0; }
};

class FaceIllumPostprocessor : public QZFaceIlluminationList {
 public:
  FaceIllumPostprocessor() : QZFaceIlluminationList{0, nullptr} {}
  ~FaceIllumPostprocessor() { uninit(); }
  FaceIllumPostprocessor(const FaceIllumPostprocessor&) = delete;
  FaceIllumPostprocessor& operator=(const FaceIllumPostprocessor&) = delete;
  int init() { return 0; }
  int run(const std::vector<int32_t>& values, QZFaceIlluminationList** list);
  int uninit();
};

class FaceAbilityIllumRGB : public IFaceBaseAbility {
 public:
  static const char* const name;
  int init(const void*, int64_t, const unsigned char*) override { return 0; }
  int run(const void* input, void** result) override;
  const void* get_conf() override { return nullptr; }
  int uninit() override { return 0; }

 private:
  FaceIllumPreprocessor preprocessor_;
  FaceIllumProcessor processor_;
  FaceIllumPostprocessor postprocessor_;
};

}  // namespace qzface
