#pragma once

#include "app/shell/controls/slider_shapes.h"

namespace full_width_track {

// A square-ended track that fills the slider's box from edge to edge, with no
// inset for the thumb or its halo.
class CustomTrackShape : public RectangularTrackShape {
 public:
  QRectF getPreferredRect(const SliderStyle& style, QSizeF parentBox, QPointF offset = {},
                          bool isEnabled = false, bool isDiscrete = false) const override;
};

}  // namespace full_width_track
