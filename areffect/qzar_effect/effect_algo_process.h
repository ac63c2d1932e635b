#pragma once
// The algorithm side of the effect controller: it binds the face library,
// loads the models a model list names, and runs face tracking and portrait
// segmentation on each working image.
//
// A model list is a JSON object whose paths are relative to the list's
// folder: "detect", "align" (Intel CPUs) or "detect_arm", "align_arm"
// (others), and optional "eyes_position", "iris_position", "mouth_position"
// for faces; "model_path" or "model_path_arm" for segmentation.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "areffect/qzar_effect/qzar_image.h"

namespace qzar {

class EffectTimeCollection;
class FaceWrapper;
class ImgSegWrapper;
class OcuFunc;

// One algorithm's result of a frame: {1, faceAR::IFaceFrame*} or
// {16, qzar_img_seg_ret*}. destory_result frees it.
struct aglo_type_result_t {
  int32_t algo = 0;
  void* result = nullptr;
};

class EffectAlgoProcess {
 public:
  // Binds the library the setting QZAR_FACE_LIBRARY names. `costs` is the
  // controller's record, filled during process(); not owned.
  explicit EffectAlgoProcess(EffectTimeCollection* costs);
  EffectAlgoProcess(EffectTimeCollection* costs, std::unique_ptr<OcuFunc> binding);
  ~EffectAlgoProcess();
  EffectAlgoProcess(const EffectAlgoProcess&) = delete;
  EffectAlgoProcess& operator=(const EffectAlgoProcess&) = delete;

  // Loads the list for algorithm 1 or 16, replacing what that algorithm
  // had: 0; -1 detector file unreadable; -2 tracker unreadable or refused;
  // -5 detector refused; -12 segmentation model refused. 0 for any other
  // algorithm value.
  int set_model(int32_t algo, const std::string& list_path);
  // 1 when the face library is open and exports its OpenCL check, else -1.
  int varsok_status();
  // Unloads every model and frees both wrappers.
  int destroy();

  // Runs the enabled algorithms (bits 1 and 16) on the working image; the
  // face result comes first when both run.
  std::vector<aglo_type_result_t> process(const qzar_image_t* working, int32_t bits);
  int destory_result(int32_t algo, void* result);

  FaceWrapper* face_wrapper() const { return face_; }
  ImgSegWrapper* seg_wrapper() const { return seg_; }
  OcuFunc* binding() const { return binding_.get(); }

 private:
  void face_stage(const qzar_image_t* working, std::vector<aglo_type_result_t>& results);
  void segmentation_stage(const qzar_image_t* working, std::vector<aglo_type_result_t>& results);

  FaceWrapper* face_ = nullptr;
  ImgSegWrapper* seg_ = nullptr;
  EffectTimeCollection* costs_;
  std::unique_ptr<OcuFunc> binding_;
};

}  // namespace qzar
