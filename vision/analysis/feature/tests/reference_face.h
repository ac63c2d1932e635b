#pragma once
// A 72-point face lying exactly where the feature alignment puts faces (the
// halved reference), for the feature tests.

#include <vector>

#include "vision/analysis/feature/face_feature_preprocess.h"

inline std::vector<float> reference_face() {
  struct Probe : qzface::FaceFeaturePreprocessor {
    std::vector<float> half() const {
      std::vector<float> out;
      for (float v : reference_) out.push_back(v * 0.5f);
      return out;
    }
  };
  return Probe().half();
}
