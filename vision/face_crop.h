#pragma once
// Stand-alone crop abilities: a normalised square face image fitted on seven
// key landmarks, and a rectangle of the frame around a face.

#include "vision/face_ability.h"
#include "vision/qzface.h"

namespace qzface {

struct FaceCropFaceInput {
  const QZFaceImageInstance* image;
  const QZFaceLandmarkList* landmarks;
};

struct FaceCropImageInput {
  const QZFaceImageInstance* image;
  const QZFaceLandmark* landmark;
  const QZFaceBBox* box;
  int* out_of_bounds;
  float enlarge_ratio;
  bool use_rotation;
};

class FaceAbilityCropFace : public IFaceBaseAbility {
 public:
  static constexpr const char* name = "face_ability_crop_face";
  ~FaceAbilityCropFace() override;
  int init(const void* conf, int64_t, const unsigned char*) override;
  // -11 for an empty list or a first face of other than 7, 15 or 72 points.
  int run(const void* input, void** result) override;
  const void* get_conf() override { return &conf_; }
  int uninit() override;

 private:
  QZFaceCropFaceConf conf_{};
  QZFaceImageInstance* output_ = nullptr;
};

class FaceAbilityCropImage : public IFaceBaseAbility {
 public:
  static constexpr const char* name = "face_ability_crop_image";
  int init(const void*, int64_t, const unsigned char*) override { return 0; }
  // -11 without a landmark or a box; -14 for a crop below one pixel or a
  // rotated crop of fewer than 13 points.
  int run(const void* input, void** result) override;
  const void* get_conf() override { return nullptr; }
  int uninit() override { return 0; }
};

}  // namespace qzface
