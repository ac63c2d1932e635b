/*
 * Gives the slider's track the full width of its box and centres it vertically: a 4-high track in
 * a 40-high box starts 18 down.
 */
#include "app/shell/controls/full_width_track_shape.h"

namespace full_width_track {

QRectF CustomTrackShape::getPreferredRect(const SliderStyle& style, QSizeF parentBox,
                                          QPointF offset, bool, bool) const {
  const double trackHeight = style.trackHeight.value_or(0);
  return QRectF(offset.x(), offset.y() + (parentBox.height() - trackHeight) / 2, parentBox.width(),
                trackHeight);
}

}  // namespace full_width_track
