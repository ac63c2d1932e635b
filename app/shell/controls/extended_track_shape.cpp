/*
 * Paints a slider track in two colours that meet at the thumb's centre, and draws nothing without
 * a positive track height.
 */
#include "app/shell/controls/extended_track_shape.h"

namespace extended_track {

void CustomTrackShape::paint(QPainter& canvas, QPointF offset,
                             const SliderTrackPaintContext& context) const {
  const SliderStyle& s = *context.sliderTheme;
  if (!s.trackHeight || *s.trackHeight <= 0) return;
  const QRectF track =
      getPreferredRect(s, context.parentBox, offset, context.isEnabled, context.isDiscrete);
  const double thumbWidth =
      s.thumbShape ? s.thumbShape->getPreferredSize(context.isEnabled, context.isDiscrete).width()
                   : 0;
  QColor left = s.activeTrackColor.value_or(QColor(0, 0, 0, 0));
  QColor right = s.inactiveTrackColor.value_or(QColor(0, 0, 0, 0));
  // In right-to-left text the active part lies to the right of the thumb.
  if (context.textDirection == Qt::RightToLeft) std::swap(left, right);
  // With a track from 10 to 110 and a thumb 20 wide, the span runs from 0 to 120.
  const QRectF span(QPointF(track.left() - thumbWidth / 2, track.top()),
                    QPointF(track.right() + thumbWidth / 2, track.bottom()));
  paintSplitTrack(canvas, span, context.thumbCenter.x(), left, right, kCornerRadius);
}

}  // namespace extended_track
