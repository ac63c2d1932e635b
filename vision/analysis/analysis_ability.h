#pragma once
// What the analysis abilities share: the checks of their C entries, in the
// order every family follows, around the instance's load, run and unload.

#include <cstdint>
#include <string>

#include "vision/face_ability_entry.h"
#include "vision/qzface.h"

namespace qzface {

// The input record of an image ability's run.
struct AnalysisInput {
  const QZFaceImageInstance* image;
  const QZFaceLandmarkList* landmarks;
};

// -3 no instance; -4 no model; then the instance's load (-12, -2, -10).
// `conf` null takes the defaults of qzface_inference_get_default_conf.
template <typename Ability>
int load_analysis_ability(QZFaceHandle instance, const std::string& name, int64_t model_len,
                          const unsigned char* model, const QZFaceInferenceConf* conf,
                          void (*adjust)(QZFaceInferenceConf&) = nullptr) {
  if (instance == nullptr) return QZFACE_ERR_INSTANCE;
  if (model_len < 1 || model == nullptr) return QZFACE_ERR_EMPTY_MODEL;
  QZFaceInferenceConf used{};
  if (conf != nullptr)
    used = *conf;
  else
    qzface_inference_get_default_conf(&used);
  if (adjust != nullptr) adjust(used);
  return load_base_ability<Ability>(instance_of(instance), name, &used, model_len, model);
}

inline int unload_analysis_ability(QZFaceHandle instance, const std::string& name) {
  if (instance == nullptr) return QZFACE_ERR_INSTANCE;
  instance_of(instance)->destroy_base_ability(name);
  return QZFACE_OK;
}

// -3, -9, -1 (no list, no output, no faces, or `image_ok` false), -11, -14.
// A list that counts faces but holds no records reaches the ability, whose
// pre-processor refuses it, so the caller sees -14 as for any failed run.
inline int run_analysis_ability(QZFaceHandle instance, const QZFaceImageInstance* image,
                                const QZFaceLandmarkList* landmarks, bool image_ok,
                                const std::string& name, void** out) {
  if (instance == nullptr) return QZFACE_ERR_INSTANCE;
  if (image == nullptr) return QZFACE_ERR_IMAGE;
  if (landmarks == nullptr || out == nullptr || landmarks->num <= 0 || !image_ok)
    return QZFACE_ERR_ARGUMENT;
  // A record claiming pixels it does not have cannot be wrapped.
  if (!wrappable_image(*image)) return QZFACE_ERR_IMAGE;
  const AnalysisInput input{image, landmarks};
  return run_base_ability(instance_of(instance), name, &input, out);
}

}  // namespace qzface
