#pragma once
// Cubic Bézier fitting of a normalised stroke: the stroke is cut at its corners, each piece is
// fitted by least squares with Newton reparameterisation of its samples, and a piece that does
// not fit is split at its sharpest turn near the middle. Pieces of more than 95 points are
// never fitted as one curve; a stroke keeps at most 48 segments.
#include <cstdint>

#include "rezizodivi/ocr_engine/stroke/stroke_types.h"

namespace hwsdk {

class StrokeFiter {
 public:
  StrokeFiter();

  // Fits count points into segs and seg_count. The corner records are changed where a piece
  // is split. Neither array is copied.
  void input(CornerItem* corners, const GridPoint* points, unsigned count);
  // True when a segment was added or the piece was split.
  bool track_sub_fit(unsigned first, unsigned last, bool check);
  // One piece without splitting: true with the error of the accepted iteration in `error`.
  bool do_bezier_fit(unsigned first, unsigned last, float& error);
  bool bz_fitter_try_fit(float& error);
  void bz_fitter_try_fit_p1p2();
  void bz_fitter_try_fit_tanv();
  void bz_fitter_try_fit_coeff();

  const SegItem* segments() const { return segs; }
  unsigned segment_count() const { return seg_count; }

  // Error bounds by iteration number (1 to 6; entry 0 is unused).
  static const int k_max_fit_error[7];

 private:
  // One sample of the piece: its parameter, the four Bernstein terms, t² and (1-t)², the point
  // minus the endpoint part of the curve, and the residual curve minus point.
  struct Sample {
    float t;
    float b0, b1, b2, b3;
    float tt;
    float uu;
    float x, y;
    float rx, ry;
  };

  void add_straight(unsigned first, unsigned last);
  void add_fit(unsigned first, unsigned last);
  float iteration_error() const;

  const GridPoint* points;
  CornerItem* corners;
  SegItem segs[kMaxSegments];
  uint32_t seg_count;
  float p1x, p1y, p2x, p2y;
  SegItem fit;
  const GridPoint* range_points;
  uint32_t range_count;
  uint32_t iteration;
  Sample samples[100];
};

}  // namespace hwsdk
