#pragma once

#include "app/shell/controls/slider_shapes.h"

namespace extended_track {

// A round-ended track that reaches half a thumb beyond each end of the usual
// track, so the thumb never overhangs it. Always drawn in the enabled colours.
class CustomTrackShape : public RoundedRectTrackShape {
 public:
  static constexpr double kCornerRadius = 11;

  void paint(QPainter& canvas, QPointF offset,
             const SliderTrackPaintContext& context) const override;
};

}  // namespace extended_track
