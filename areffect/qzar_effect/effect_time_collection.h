#pragma once
// The durations of the stages of the last processed frame, in milliseconds.
// The record (qzar_time_cost_t) crosses the C interface by value: eleven
// doubles, 88 bytes.

#include "areffect/qzar_effect/qzar_effect.h"

namespace qzar {

using ::qzar_time_cost_t;
static_assert(sizeof(qzar_time_cost_t) == 88, "eleven doubles cross the C interface");

class EffectTimeCollection {
 public:
  void reset();
  qzar_time_cost_t get_time_cost() const { return cost_; }

  void setPreCost(double ms) { cost_.pre_cost = ms; }
  void setFaceScaleCost(double ms) { cost_.face_scale_cost = ms; }
  void setFaceDetectCost(double ms) { cost_.face_detect_cost = ms; }
  void setFaceTrackCost(double ms) { cost_.face_track_cost = ms; }
  void setFaceTotalCost(double ms) { cost_.face_total_cost = ms; }
  void setImgScaleCost(double ms) { cost_.img_scale_cost = ms; }
  void setImgSegCost(double ms) { cost_.img_seg_cost = ms; }
  void setAlgoTotalCost(double ms) { cost_.algo_total_cost = ms; }
  void setRenderCost(double ms) { cost_.render_cost = ms; }
  void setAfterCost(double ms) { cost_.after_cost = ms; }
  void setSingleFrameCost(double ms) { cost_.single_frame_cost = ms; }

 private:
  qzar_time_cost_t cost_{};
};

}  // namespace qzar
