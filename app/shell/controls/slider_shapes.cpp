/*
 * Paints the parts of a slider: track, thumb, halo, tick marks and value indicators. The shapes
 * hold at most a few fixed sizes; position, animation progress and style arrive with each paint
 * call, and the context's sliderTheme must be set because it is dereferenced unchecked. Track
 * painting goes from getPreferredRect through prepare, which picks the colours, to
 * paintSplitTrack. Colours fade between their disabled and enabled versions with enableAnimation,
 * while activation drives the size of halo and indicators and the depth of the thumb's shadow.
 */
#include "app/shell/controls/slider_shapes.h"

#include <algorithm>

#include "app/shell/controls/color_scheme.h"
#include "app/shell/controls/text_painter.h"

namespace {
// An unset colour becomes fully transparent, so the part is painted invisibly instead of an empty
// optional being read.
QColor orTransparent(const std::optional<QColor>& c) { return c.value_or(QColor(0, 0, 0, 0)); }
}  // namespace

// Traces the outline clockwise from the top left, adding an arc only at corners that are rounded.
// An empty rect gives an empty path, which fills nothing; that happens to one segment when the
// thumb stands at an end of the track.
QPainterPath sliderSegmentPath(const QRectF& rect, bool roundLeft, bool roundRight, double radius) {
  QPainterPath path;
  if (rect.width() <= 0 || rect.height() <= 0) return path;
  // The radius is capped at half of each side so that opposite arcs cannot overlap: a 10 by 4 rect
  // asked for radius 5 gets min(5, 5, 2) = 2, a half-round end.
  const double r = std::min({radius, rect.width() / 2, rect.height() / 2});
  const double l = rect.left(), t = rect.top(), rt = rect.right(), b = rect.bottom();
  const double rl = roundLeft ? r : 0;
  const double rr = roundRight ? r : 0;
  path.moveTo(l + rl, t);
  path.lineTo(rt - rr, t);
  // Qt measures arc angles counter-clockwise from three o'clock, so 90 with a sweep of -90 runs
  // from the top of the corner circle to its right side. The other corners continue from 0, 270
  // and 180.
  if (rr > 0) path.arcTo(QRectF(rt - 2 * rr, t, 2 * rr, 2 * rr), 90, -90);
  path.lineTo(rt, b - rr);
  if (rr > 0) path.arcTo(QRectF(rt - 2 * rr, b - 2 * rr, 2 * rr, 2 * rr), 0, -90);
  path.lineTo(l + rl, b);
  if (rl > 0) path.arcTo(QRectF(l, b - 2 * rl, 2 * rl, 2 * rl), 270, -90);
  path.lineTo(l, t + rl);
  if (rl > 0) path.arcTo(QRectF(l, t, 2 * rl, 2 * rl), 180, -90);
  path.closeSubpath();
  return path;
}

// Insets the track by half of the wider of thumb and halo at each end, which leaves room for them
// at the extreme values, and centres it vertically. With a 200 by 48 box, a 20 wide thumb, a 48
// wide halo and height 4, the track starts 24 in and 22 down and is 152 wide.
QRectF InsetTrackShape::getPreferredRect(const SliderStyle& style, QSizeF parentBox, QPointF offset,
                                         bool isEnabled, bool isDiscrete) const {
  const double thumbWidth =
      style.thumbShape ? style.thumbShape->getPreferredSize(isEnabled, isDiscrete).width() : 0;
  const double overlayWidth =
      style.overlayShape ? style.overlayShape->getPreferredSize(isEnabled, isDiscrete).width() : 0;
  const double inset = std::max(thumbWidth, overlayWidth);
  const double trackHeight = style.trackHeight.value_or(0);
  const double left = offset.x() + inset / 2;
  const double top = offset.y() + (parentBox.height() - trackHeight) / 2;
  // A box narrower than the inset gives width 0, never a negative one; the clamp in the rounded
  // track relies on this.
  return QRectF(left, top, std::max(0.0, parentBox.width() - inset), trackHeight);
}

std::optional<InsetTrackShape::TrackPaint> InsetTrackShape::prepare(
    QPointF offset, const SliderTrackPaintContext& context) const {
  const SliderStyle& s = *context.sliderTheme;
  if (s.trackHeight.value_or(0) <= 0) return std::nullopt;
  TrackPaint p;
  p.track = getPreferredRect(s, context.parentBox, offset, context.isEnabled, context.isDiscrete);
  // At enableAnimation 0 the disabled colour applies, at 1 the enabled one, and values between mix
  // the two while the slider changes state.
  const QColor active = lerpColor(orTransparent(s.disabledActiveTrackColor),
                                  orTransparent(s.activeTrackColor), context.enableAnimation);
  const QColor inactive = lerpColor(orTransparent(s.disabledInactiveTrackColor),
                                    orTransparent(s.inactiveTrackColor), context.enableAnimation);
  const bool rtl = context.textDirection == Qt::RightToLeft;
  // The active part lies on the side where the text starts, so right-to-left text swaps the
  // colours and leaves the geometry alone.
  p.left = rtl ? inactive : active;
  p.right = rtl ? active : inactive;
  return p;
}

// The two parts share the edge at split and stay square there, so they meet without a notch; only
// the outer ends are rounded. Radius 0 takes the plain rectangle route and leaves the painter's
// settings untouched.
void paintSplitTrack(QPainter& canvas, const QRectF& span, double split, const QColor& left,
                     const QColor& right, double radius) {
  const QRectF leftPart(QPointF(span.left(), span.top()), QPointF(split, span.bottom()));
  const QRectF rightPart(QPointF(split, span.top()), QPointF(span.right(), span.bottom()));
  if (radius <= 0) {
    canvas.fillRect(leftPart, left);
    canvas.fillRect(rightPart, right);
    return;
  }
  // Save and restore keep the antialiasing hint from leaking into whatever the caller paints next.
  canvas.save();
  canvas.setRenderHint(QPainter::Antialiasing);
  canvas.fillPath(sliderSegmentPath(leftPart, true, false, radius), left);
  canvas.fillPath(sliderSegmentPath(rightPart, false, true, radius), right);
  canvas.restore();
}

void RectangularTrackShape::paint(QPainter& canvas, QPointF offset,
                                  const SliderTrackPaintContext& context) const {
  if (const auto p = prepare(offset, context)) {
    paintSplitTrack(canvas, p->track, context.thumbCenter.x(), p->left, p->right, 0);
  }
}

void RoundedRectTrackShape::paint(QPainter& canvas, QPointF offset,
                                  const SliderTrackPaintContext& context) const {
  if (const auto p = prepare(offset, context)) {
    // Keeps the split on the track, so neither segment reaches past the track's ends when the
    // thumb centre lies outside it.
    const double x = std::clamp(context.thumbCenter.x(), p->track.left(), p->track.right());
    paintSplitTrack(canvas, p->track, x, p->left, p->right, p->track.height() / 2);
  }
}

CircleThumbShape::CircleThumbShape(double enabledThumbRadius, double elevation,
                                   double pressedElevation)
    : radius_(enabledThumbRadius), elevation_(elevation), pressedElevation_(pressedElevation) {}

// The diameter alone; the shadow reaches beyond this size and is not counted in it.
QSizeF CircleThumbShape::getPreferredSize(bool, bool) const {
  return QSizeF(2 * radius_, 2 * radius_);
}

void CircleThumbShape::paint(QPainter& canvas, QPointF center,
                             const SliderPaintContext& context) const {
  const SliderStyle& s = *context.sliderTheme;
  const QColor color = lerpColor(orTransparent(s.disabledThumbColor), orTransparent(s.thumbColor),
                                 context.enableAnimation);
  // Moves from the resting to the pressed elevation with the activation: with 1 and 6, an
  // activation of 0.5 gives 3.5.
  const double elevation = elevation_ + (pressedElevation_ - elevation_) * context.activation;
  canvas.save();
  canvas.setRenderHint(QPainter::Antialiasing);
  canvas.setPen(Qt::NoPen);
  // A soft shadow under the thumb that deepens while pressed.
  if (elevation > 0) {
    // Three faint discs are stacked from largest to smallest, so the shadow is darkest where they
    // overlap and fades outwards. At elevation 6 they reach 3, 2 and 1 beyond the thumb's radius
    // and sit 3 lower than the thumb.
    for (int i = 3; i >= 1; --i) {
      canvas.setBrush(QColor(0, 0, 0, 12));
      canvas.drawEllipse(QPointF(center.x(), center.y() + elevation / 2),
                         radius_ + elevation * i / 6, radius_ + elevation * i / 6);
    }
  }
  // The thumb goes on last, over the shadow; painted earlier it would be darkened by the discs.
  canvas.setBrush(color);
  canvas.drawEllipse(center, radius_, radius_);
  canvas.restore();
}

QSizeF CircleOverlayShape::getPreferredSize(bool, bool) const {
  return QSizeF(2 * radius_, 2 * radius_);
}

void CircleOverlayShape::paint(QPainter& canvas, QPointF center,
                               const SliderPaintContext& context) const {
  const SliderStyle& s = *context.sliderTheme;
  // With radius 24 and activation 0.5 the halo is drawn at radius 12. At rest the radius is 0 and
  // nothing is painted.
  const double radius = radius_ * context.activation;
  if (radius <= 0 || !s.overlayColor) return;
  canvas.save();
  canvas.setRenderHint(QPainter::Antialiasing);
  canvas.setPen(Qt::NoPen);
  canvas.setBrush(s.overlayColor->resolve({}));
  canvas.drawEllipse(center, radius, radius);
  canvas.restore();
}

QSizeF CircleTickMarkShape::getPreferredSize(const SliderStyle& style, bool) const {
  // A track height of 4 gives radius 1 and so a 2 by 2 tick. With neither a radius nor a track
  // height the size is 0, and paint draws nothing.
  const double r = radius_.value_or(style.trackHeight.value_or(0) / 4);
  return QSizeF(2 * r, 2 * r);
}

void CircleTickMarkShape::paint(QPainter& canvas, QPointF center,
                                const SliderTrackPaintContext& context) const {
  const SliderStyle& s = *context.sliderTheme;
  // In left-to-right text a tick exactly under the thumb's centre counts as active, because only
  // ticks strictly to the right are inactive.
  const bool rightOfThumb = center.x() > context.thumbCenter.x();
  const bool active = context.textDirection == Qt::RightToLeft ? rightOfThumb : !rightOfThumb;
  const QColor color =
      active ? lerpColor(orTransparent(s.disabledActiveTickMarkColor),
                         orTransparent(s.activeTickMarkColor), context.enableAnimation)
             : lerpColor(orTransparent(s.disabledInactiveTickMarkColor),
                         orTransparent(s.inactiveTickMarkColor), context.enableAnimation);
  const double r = getPreferredSize(s, context.isEnabled).width() / 2;
  if (r <= 0) return;
  canvas.save();
  canvas.setRenderHint(QPainter::Antialiasing);
  canvas.setPen(Qt::NoPen);
  canvas.setBrush(color);
  canvas.drawEllipse(center, r, r);
  canvas.restore();
}

namespace {
// Added on both sides of the label in width but only half of it in total in height, so a label
// gains 16 across and 4 down before the minimums apply.
constexpr double kIndicatorPadding = 8;
constexpr double kIndicatorMinWidth = 28;
constexpr double kIndicatorMinHeight = 24;
constexpr double kIndicatorPointer = 6;
constexpr double kIndicatorLift = 16;  // from the thumb centre to the pointer's tip
constexpr double kEdgeGap = 4;

// Keeps a box of `width` centred near `x` inside 0..`limit`, as a shift from `x`.
double shiftInside(double x, double width, double limit) {
  // Without a known area, or when the box and its two gaps cannot fit, the box stays centred on x.
  if (limit <= 0 || width + 2 * kEdgeGap >= limit) return 0;
  // With width 40 and limit 200, x = 10 puts the left edge at -10, so the shift is 14 and the box
  // spans 4..44. At x = 195 the right edge is 215, the shift is -19 and the box spans 156..196.
  const double left = x - width / 2;
  if (left < kEdgeGap) return kEdgeGap - left;
  const double right = x + width / 2;
  if (right > limit - kEdgeGap) return limit - kEdgeGap - right;
  return 0;
}
}  // namespace

QSizeF RectangularValueIndicatorShape::getPreferredSize(bool, bool) const {
  return QSizeF(kIndicatorMinWidth, kIndicatorMinHeight + kIndicatorPointer);
}

// Draws in coordinates whose origin is the pointer's tip, with the box above it at negative y.
// Near an end of the slider only the box and its label shift; the pointer keeps marking the thumb.
void RectangularValueIndicatorShape::paint(QPainter& canvas, QPointF center,
                                           const SliderPaintContext& context) const {
  const double scale = context.activation;
  if (scale <= 0 || !context.labelPainter) return;
  const TextPainter& label = *context.labelPainter;
  // A label 50 wide gives a box 66 wide; one 10 wide would give 26 and is raised to 28.
  const double w = std::max(kIndicatorMinWidth, label.width() + 2 * kIndicatorPadding);
  const double h = std::max(kIndicatorMinHeight, label.height() + kIndicatorPadding / 2);
  const double shift = shiftInside(center.x(), w, context.sizeWithOverflow.width());
  QPainterPath path;
  path.addRoundedRect(QRectF(-w / 2 + shift, -kIndicatorPointer - h, w, h), 4, 4);
  QPainterPath pointer;
  pointer.moveTo(0, 0);
  // The pointer's base reaches half a unit into the box, so the union joins them into one outline
  // without a seam.
  pointer.lineTo(-kIndicatorPointer, -kIndicatorPointer - 0.5);
  pointer.lineTo(kIndicatorPointer, -kIndicatorPointer - 0.5);
  pointer.closeSubpath();
  path = path.united(pointer);
  canvas.save();
  canvas.setRenderHint(QPainter::Antialiasing);
  // Translating before scaling makes the indicator grow out of its tip instead of sliding in from
  // the canvas origin.
  canvas.translate(center.x(), center.y() - kIndicatorLift);
  canvas.scale(scale, scale);
  canvas.fillPath(path, orTransparent(context.sliderTheme->valueIndicatorColor));
  label.paint(canvas,
              QPointF(shift - label.width() / 2, -kIndicatorPointer - h / 2 - label.height() / 2));
  canvas.restore();
}

QSizeF DropValueIndicatorShape::getPreferredSize(bool, bool) const {
  return QSizeF(2 * kIndicatorMinHeight / 2 + 8, 2 * kIndicatorMinHeight);
}

void DropValueIndicatorShape::paint(QPainter& canvas, QPointF center,
                                    const SliderPaintContext& context) const {
  const double scale = context.activation;
  if (scale <= 0 || !context.labelPainter) return;
  const TextPainter& label = *context.labelPainter;
  // A label 40 wide gives radius 26; one 10 wide would give 11 and is raised to 14.
  const double radius = std::max(14.0, label.width() / 2 + 6);
  // Places the head's lowest point at kIndicatorLift above the thumb's centre whatever the radius,
  // so a longer label makes the head grow upwards and sideways. For radius 26 the centre is at
  // -42.
  const double headY = -kIndicatorLift - radius;
  QPainterPath path;
  path.addEllipse(QPointF(0, headY), radius, radius);
  QPainterPath stem;
  stem.moveTo(0, -kIndicatorLift + 6);
  // At 0.7 of the radius both ways these corners lie about 0.99 radii from the head's centre, just
  // inside the circle, so the stem merges without protruding corners.
  stem.lineTo(-radius * 0.7, headY + radius * 0.7);
  stem.lineTo(radius * 0.7, headY + radius * 0.7);
  stem.closeSubpath();
  path = path.united(stem);
  canvas.save();
  canvas.setRenderHint(QPainter::Antialiasing);
  // The origin here is the thumb's centre, so the drop grows out of the thumb itself.
  canvas.translate(center);
  canvas.scale(scale, scale);
  canvas.fillPath(path, orTransparent(context.sliderTheme->valueIndicatorColor));
  label.paint(canvas, QPointF(-label.width() / 2, headY - label.height() / 2));
  canvas.restore();
}
