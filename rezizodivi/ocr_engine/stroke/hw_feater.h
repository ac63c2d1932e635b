#pragma once
// The feature sequence the recognition models read: one step of 8 floats per Bézier segment of
// the kept strokes, and one pen-up step between two strokes.
//
//   index  segment step (pen down)        pen-up step (e: end of one stroke, s: next start)
//   0      |p3 - p0| / N                  |e - s| / N
//   1, 2   (p3 - p0) / N                  (e - s) / N
//   3      |p1 - p0| / N                  0
//   4      |p2 - p3| / N                  0
//   5      cos(p1 - p0, p3 - p0)          1
//   6      cos(p3 - p2, p3 - p0)          1
//   7      1                              0
//
// Batch features (all strokes at the end) are at most 800 steps, normed by a fixed value or
// the height of all strokes and optionally clamped; streamed features (each stroke as it
// arrives) use the norm 128, unclamped, and stop for the rest of the input once 800 steps
// have been given.
#include "rezizodivi/ocr_engine/stroke/stroke_tracker.h"

namespace hwsdk {

class HwFeater : public StrokeTracker {
 public:
  static constexpr unsigned kStepSize = 8;
  static constexpr unsigned kMaxSteps = 800;

  HwFeater();
  // norm_val above 0 is the batch norm, 0 means 128, below 0 the height of all strokes.
  HwFeater(int norm_val, bool need_clip);

  // Steps that output_feats will write; 0 without strokes.
  unsigned seqlen() const;
  // Writes seqlen() steps into out (8 floats each) and returns their number.
  unsigned output_feats(float* out) const;
  unsigned stk2feat(const StrokeItem* strokes, unsigned item_count, unsigned norm, float* out,
                    unsigned max_steps) const;
  static void bz2feat(const ChainPoint* points, unsigned norm, float* out, bool clip);
  static void ebp2feat(const ChainPoint& e, const ChainPoint& s, unsigned norm, float* out, bool clip);

  // After each streamed stroke: the number of steps it gives, and 0 for the rest of the input
  // once the 800 steps would be passed (or when the stroke was not kept).
  unsigned seqlen_stream();
  // Writes the last stroke's steps (as many as the last seqlen_stream()) and returns the
  // number of kept strokes; 0 without a stroke or once the limit has been passed.
  unsigned output_feats_stream(float* out);
  unsigned stk2feat_stream(const StrokeItem* strokes, unsigned item_count, float* out);

  int norm() const { return norm_val; }
  bool clips() const { return need_clip; }

 private:
  unsigned batch_norm() const;

  int32_t fixed_norm;
  int32_t norm_val;
  bool need_clip;
};

}  // namespace hwsdk
