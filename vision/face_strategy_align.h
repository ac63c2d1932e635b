#pragma once
// Strategy alignment: a frame around the cascaded tracker that turns the C
// records (this frame's boxes, the list returned for the previous frame)
// into the tracker's faces and the faces back into a list it owns.

#include "vision/face_ability.h"
#include "vision/face_align/tarvo_face_sdk.h"
#include "vision/qzface.h"

namespace qzface {

struct StrategyAlignParams {
  QZFaceStrategyAlignConf conf;
  int64_t angle_model_size;
  const char* angle_model;
  int64_t eye_model_size;
  const char* eye_model;
  int64_t mouth_model_size;
  const char* mouth_model;
  int64_t landmark_model_size;
  const char* landmark_model;
  int64_t iris_model_size;
  const char* iris_model;
};

struct StrategyAlignInput {
  QZFaceHandle instance;
  const QZFaceImageInstance* image;
  const QZFaceBBoxList* boxes;
  const QZFaceLandmarkList* landmarks;
};

class FaceAbilityStrategyAlign : public IFaceCompoundAbility {
 public:
  static const char* const name;

  FaceAbilityStrategyAlign() = default;
  ~FaceAbilityStrategyAlign() override;
  FaceAbilityStrategyAlign(const FaceAbilityStrategyAlign&) = delete;
  FaceAbilityStrategyAlign& operator=(const FaceAbilityStrategyAlign&) = delete;

  int init(FaceInstance* instance, const void* params) override;
  int run(const void* input, void** result) override;
  int uninit() override;

  StrategyAlignParams params{};
  TarvoFaceSDK tracker;
  QZFaceLandmarkList output{0, nullptr};
};

}  // namespace qzface
