/*
 * Normalizes a rounded rectangle and derives its type from the final radii.
 */
#include "platform/gfx/geom/sk_rrect.h"

void SkRRect::setRectXY(const SkRect& rect, SkScalar rx, SkScalar ry) {
  rect_ = rect.makeSorted();
  radii_ = {0, 0};
  if (!rect_.isFinite() || rect_.isEmpty()) {
    if (!rect_.isFinite()) rect_.setEmpty();
    type_ = kEmpty_Type;
    return;
  }
  if (!std::isfinite(rx) || !std::isfinite(ry) || rx <= 0 || ry <= 0) {
    type_ = kRect_Type;
    return;
  }
  SkScalar w = rect_.width(), h = rect_.height();
  // One factor serves both axes. For 100 by 40 with radii 60 and 40, the limits are 100/120 and
  // 40/80, so 0.5 wins and the radii become 30 and 20.
  double scale = 1.0;
  if (rx + rx > w) scale = std::min(scale, double(w) / (double(rx) + rx));
  if (ry + ry > h) scale = std::min(scale, double(h) / (double(ry) + ry));
  if (scale < 1.0) {
    rx = SkScalar(rx * scale);
    ry = SkScalar(ry * scale);
  }
  radii_ = {rx, ry};
  type_ = (rx >= w / 2 && ry >= h / 2) ? kOval_Type : kSimple_Type;
}
