#pragma once
// The durations of the stages of the last processed frame, in milliseconds.
// The record crosses the C interface by value: eleven doubles, 88 bytes.

namespace qzar {

struct qzar_time_cost_t {
  double pre_cost;           // making the working image
  double face_scale_cost;    // the small BGR copy for face tracking
  double face_detect_cost;   // the detector, when it ran this frame
  double face_track_cost;    // the landmark tracker
  double face_total_cost;    // detector + tracker when the face stage succeeded
  double img_scale_cost;     // the small BGR copy for segmentation
  double img_seg_cost;       // the segmentation library
  double algo_total_cost;    // all algorithms
  double render_cost;        // upload, render and read-back
  double after_cost;         // conversion back, caching and freeing
  double single_frame_cost;  // the whole processed frame
};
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
